#!/usr/bin/env bash
# Release packages, in dist/ (or $ORV_DIST):
#   orv-VERSION-windows-x64.zip     bin/ (Orv_wireless.dll, Vorsk.dll, orv.exe), lib/ (the MSVC
#                                   import libraries .lib, mingw's .dll.a, the .def files, the CMake
#                                   package and pkg-config files), include/, sim/ (the simulated
#                                   machine for Windows: OrvSim.dll and stand-ins of the system
#                                   DLLs)
#   orv-VERSION-linux-x64.tar.gz    the same for Linux, whose libraries talk to the simulated
#                                   machine (lib/libOrvSim.so.*), with the manual page and bash
#                                   completion in share/
# and in each: README.md (the package's own: what is inside, the first steps), LICENSE, docs/,
# scenarios/ (example scenarios of the simulated machine), and python/, the Python package's
# wheel of its platform with the libraries inside (scripts/wheel.sh).
#   bash scripts/package.sh [windows|linux|all]      (default: all)
# Release builds are made in build/package-windows and build/package-linux; ORV_WINDOWS_BUILD
# and ORV_LINUX_BUILD name an existing build folder to package instead.
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
case $what in windows|linux|all) ;; *) echo "usage: package.sh [windows|linux|all]" >&2; exit 2 ;; esac
version=$(head -n1 VERSION)
dist=$(mkdir -p "${ORV_DIST:-dist}" && cd "${ORV_DIST:-dist}" && pwd)
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))

build() {  # folder, cmake arguments...
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    cmake --build "$dir" -j "$jobs" >/dev/null
}

stage() {  # build folder, package name, windows|linux: installs into a fresh folder of that name
    local stage_dir=$dist/stage/$2
    rm -rf "$stage_dir"
    cmake --install "$1" --prefix "$stage_dir" >/dev/null
    sed "s/@VERSION@/$version/g" "scripts/release/README-$3.md" >"$stage_dir/README.md"
    cp LICENSE "$stage_dir/"
    cp -r docs "$stage_dir/docs"
    mkdir "$stage_dir/scenarios"
    cp tests/scenarios/*.json "$stage_dir/scenarios/"
    echo "$stage_dir"
}

if [ "$what" != linux ]; then
    bash scripts/deps.sh cmake rapidjson-dev g++-mingw-w64-x86-64-posix llvm zip
    windows=${ORV_WINDOWS_BUILD:-}
    if [ -z "$windows" ]; then
        windows=build/package-windows
        build "$windows" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
    fi
    name=orv-$version-windows-x64
    dir=$(stage "$windows" "$name" windows)
    bash scripts/deps.sh python3 python3-setuptools python3-wheel python3-pip
    bash scripts/wheel.sh "$dir" "$dir/python" >/dev/null
    if cmake --install "$windows" --component simulator --prefix "$dir/sim" >/dev/null 2>&1 &&
       [ -n "$(ls -A "$dir/sim" 2>/dev/null)" ]; then :; else rm -rf "$dir/sim"; fi
    for f in lib/Orv_wireless.lib lib/Vorsk.lib; do
        [ -f "$dir/$f" ] || { echo "package.sh: $f was not built (llvm-dlltool missing?)" >&2; exit 1; }
    done
    rm -f "$dist/$name.zip"
    (cd "$dist/stage" && zip -qr -X "$dist/$name.zip" "$name")
    echo "$dist/$name.zip"
fi

if [ "$what" != windows ]; then
    bash scripts/deps.sh build-essential cmake rapidjson-dev
    linux=${ORV_LINUX_BUILD:-}
    if [ -z "$linux" ]; then
        linux=build/package-linux
        build "$linux" -DORV_BUILD_TESTS=OFF
    fi
    name=orv-$version-linux-x64
    dir=$(stage "$linux" "$name" linux)
    bash scripts/deps.sh python3 python3-setuptools python3-wheel python3-pip
    bash scripts/wheel.sh "$dir" "$dir/python" >/dev/null
    tar -C "$dist/stage" --owner=0 --group=0 -czf "$dist/$name.tar.gz" "$name"
    echo "$dist/$name.tar.gz"
fi
rm -rf "$dist/stage"
