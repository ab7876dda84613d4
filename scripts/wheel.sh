#!/usr/bin/env bash
# Builds the Python package's wheel with the libraries inside, offline (the build backend is
# Debian's python3-setuptools and python3-wheel; nothing is fetched):
#   bash scripts/wheel.sh INSTALL_DIR OUT_DIR
# INSTALL_DIR is a `cmake --install` tree. Of a Windows build it takes bin/Orv_wireless.dll and
# bin/Vorsk.dll (py3-none-win_amd64); of a Linux build lib/libOrv_wireless, lib/libVorsk and the
# simulated machine lib/libOrvSim, each under its soname, the name the others load it by
# (py3-none-linux_x86_64). Prints the wheel's path.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: wheel.sh INSTALL_DIR OUT_DIR" >&2; exit 2; }
source=$(cd "$(dirname "$0")/.." && pwd)
install_dir=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3  # Debian's, which has the build backend
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A copy of the package, so that the build leaves nothing in the source tree.
mkdir -p "$work/python"
cp -r "$source/python/orv" "$source/python/pyproject.toml" "$source/python/setup.py" \
    "$source/LICENSE" "$work/python/"
cp "$source/VERSION" "$work/"
find "$work/python" -name __pycache__ -prune -exec rm -rf {} +
if [ -f "$install_dir/bin/Orv_wireless.dll" ]; then
    cp "$install_dir/bin/Orv_wireless.dll" "$install_dir/bin/Vorsk.dll" "$work/python/orv/"
else
    for base in Orv_wireless Vorsk OrvSim; do
        file=$(readlink -f "$install_dir/lib/lib$base.so")
        soname=$(readelf -d "$file" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
        cp "$file" "$work/python/orv/${soname:-lib$base.so}"
    done
fi
"$python" -m pip wheel --quiet --no-index --no-build-isolation --no-deps --wheel-dir "$work/dist" \
    "$work/python" >&2
wheel=$(ls "$work/dist"/*.whl)
cp "$wheel" "$out/"
echo "$out/$(basename "$wheel")"
