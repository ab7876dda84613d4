#!/usr/bin/env bash
# The Python wheel of a build (scripts/wheel.sh), checked by its listing and, for Linux,
# installed into a clean virtual environment and used from there: no ORV_LIBRARY_DIR, no
# source tree on the path, the libraries and the simulated machine from inside the wheel.
#   wheel_test.sh linux   BUILD_DIR WORK_DIR
#   wheel_test.sh windows BUILD_DIR WORK_DIR      (the listing only: no Windows Python here)
set -euo pipefail
kind=$1 build=$2 work=$3
source=$(cd "$(dirname "$0")/../.." && pwd)
version=$(head -n1 "$source/VERSION")
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/stage" >/dev/null
wheel=$(bash "$source/scripts/wheel.sh" "$work/stage" "$work/dist")
if [ "$kind" = windows ]; then
    platform=win_amd64 libraries=(orv/Orv_wireless.dll orv/Vorsk.dll)
else
    platform=linux_x86_64 libraries=()
    for base in Orv_wireless Vorsk OrvSim; do  # each under its soname
        soname=$(readelf -d "$(readlink -f "$work/stage/lib/lib$base.so")" |
                 sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
        libraries+=("orv/$soname")
    done
fi
[ "$(basename "$wheel")" = "orv-$version-py3-none-$platform.whl" ] || { echo "wheel: $wheel"; exit 1; }
python=/usr/bin/python3
found=$("$python" -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$wheel")
want=$(printf '%s\n' orv/__init__.py orv/_native.py orv/_records.py orv/py.typed orv/sim.py "${libraries[@]}" \
       "orv-$version.dist-info/"{LICENSE,METADATA,RECORD,WHEEL,top_level.txt} | LC_ALL=C sort)
if [ "$found" != "$want" ]; then
    echo "the wheel holds:"; echo "$found"; echo "expected:"; echo "$want"; exit 1
fi
[ "$kind" = windows ] && { echo "wheel ok: $(basename "$wheel")"; exit 0; }

"$python" -m venv "$work/venv"
"$work/venv/bin/python" -m pip install --quiet --no-index "$wheel"
cd "$work"  # nowhere near the source tree
env -u ORV_LIBRARY_DIR -u PYTHONPATH -u ORV_SIM_SCENARIO -u ORV_SIM_TRACE \
    "$work/venv/bin/python" - "$work/venv" "$version" <<'PY'
import pathlib, sys, threading
import orv
venv, version = pathlib.Path(sys.argv[1]), sys.argv[2]
package = pathlib.Path(orv.__file__).parent
assert venv in package.parents, package
assert orv.__version__ == version, orv.__version__
assert (package / "py.typed").is_file()
assert pathlib.Path(orv._native.library_path("Orv_wireless")).parent == package
wifi, = orv.interfaces()
assert wifi.state is orv.InterfaceState.CONNECTED and orv.networks(wifi.guid.lower())
changed = threading.Event()
with orv.Gpio() as gpio:
    gpio.on_change(17, lambda pin, edge, level: changed.set())
    gpio.set_level(17, 0)
    assert changed.wait(60), "no callback"
from orv import sim  # the simulated machine's control API, from inside the wheel too
assert pathlib.Path(orv._native.library_path("OrvSim")).parent == package
assert sim.pin_status(17)["level"] == 0
print("wheel ok:", wifi.description)
PY
