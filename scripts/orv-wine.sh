#!/usr/bin/env bash
# Runs the Windows build of `orv` (orv.exe, Orv_wireless.dll, Vorsk.dll) under Wine against the
# simulated machine: the stand-ins of wlanapi.dll, iphlpapi.dll and bthprops.cpl beside it, and
# the GPIO controller class registered in a Wine prefix of the build folder. ORV_SIM_SCENARIO and
# ORV_SIM_TRACE work as on Linux; standard input, output, error and the exit status are orv's.
#   bash scripts/orv-wine.sh [ARGS...]
# ORV_WINDOWS_BUILD: an existing Windows build folder to use; otherwise build/windows is built
# (what is missing) first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${ORV_WINDOWS_BUILD:-}" ] && [ -d "$ORV_WINDOWS_BUILD" ]; then
    build=$(cd "$ORV_WINDOWS_BUILD" && pwd)
else
    build=$root/build/windows
    bash "$root/scripts/deps.sh" cmake rapidjson-dev g++-mingw-w64-x86-64-posix wine wine64 \
        googletest librapidxml-dev >&2
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    cmake --build "$build" -j "$(nproc)" --target orv orv_sim >/dev/null
fi
wine=$(grep -m1 '^ORV_WINE64:' "$build/CMakeCache.txt" | cut -d= -f2-)
if [ ! -x "$wine" ]; then
    echo "orv-wine.sh: wine64 not found (Debian: apt-get install wine64)" >&2
    exit 2
fi
ORV_WINE_STANDINS=1 ORV_WINE_TIMEOUT=${ORV_WINE_TIMEOUT:-600} exec \
    bash "$root/tests/windows/wine_run.sh" "$wine" "$build/wine-prefix-sim" --stdio \
    "$build/bin/orv.exe" "$@"
