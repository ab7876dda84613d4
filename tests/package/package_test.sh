#!/usr/bin/env bash
# Makes a release package of a build with scripts/package.sh, unpacks it, checks that it holds
# exactly what it should, and runs the unpacked tool's --version (under Wine for Windows).
#   package_test.sh windows BUILD_DIR WORK_DIR WINE64 WINE_PREFIX
#   package_test.sh linux   BUILD_DIR WORK_DIR
set -euo pipefail
kind=$1 build=$2 work=$3
source=$(cd "$(dirname "$0")/../.." && pwd)
version=$(head -n1 "$source/VERSION")
rm -rf "$work"
mkdir -p "$work/unpacked"
export ORV_DIST=$work/dist
if [ "$kind" = windows ]; then
    ORV_WINDOWS_BUILD=$build bash "$source/scripts/package.sh" windows >/dev/null
    archive=$ORV_DIST/orv-$version-windows-x64.zip
else
    ORV_LINUX_BUILD=$build bash "$source/scripts/package.sh" linux >/dev/null
    archive=$ORV_DIST/orv-$version-linux-x64.tar.gz
fi
[ "$(ls "$ORV_DIST")" = "$(basename "$archive")" ] || { echo "dist holds: $(ls "$ORV_DIST")"; exit 1; }
cmake -E chdir "$work/unpacked" cmake -E tar xf "$archive"
root=$work/unpacked/orv-$version-$kind-x64
[ -d "$root" ] && [ "$(ls "$work/unpacked")" = "$(basename "$root")" ] || {
    echo "the archive's one folder should be $(basename "$root"): $(ls "$work/unpacked")"; exit 1; }

expected=(LICENSE README.md include/orv.hpp include/orv_status.h include/orv_wireless.h
          include/vorsk.h lib/cmake/Orv/OrvConfig.cmake lib/cmake/Orv/OrvConfigVersion.cmake
          lib/cmake/Orv/OrvTargets-CONFIG.cmake lib/cmake/Orv/OrvTargets.cmake
          lib/pkgconfig/orv-gpio.pc lib/pkgconfig/orv-wireless.pc)
if [ "$kind" = windows ]; then
    expected+=(bin/Orv_wireless.dll bin/Vorsk.dll bin/orv.exe lib/Orv_wireless.def
               lib/Orv_wireless.dll.a lib/Orv_wireless.lib lib/Vorsk.def lib/Vorsk.dll.a lib/Vorsk.lib
               python/orv-$version-py3-none-win_amd64.whl)
    # The simulated machine, when the build has it.
    if [ -f "$build/bin/OrvSim.dll" ]; then
        expected+=(sim/OrvSim.dll sim/OrvGpioRuntime.dll sim/bthprops.cpl sim/iphlpapi.dll sim/wlanapi.dll)
    fi
else
    expected+=(bin/orv lib/libOrvSim.so.$version lib/libOrv_wireless.so.$version lib/libVorsk.so.$version
               share/man/man1/orv.1 share/bash-completion/completions/orv
               python/orv-$version-py3-none-linux_x86_64.whl)
fi
found=$(cd "$root" && find . -type f | sed 's|^\./||; s|OrvTargets-[a-z]*\.cmake$|OrvTargets-CONFIG.cmake|' | LC_ALL=C sort)
want=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
if [ "$found" != "$want" ]; then
    echo "the package holds:"; echo "$found"; echo "expected:"; echo "$want"
    diff <(echo "$want") <(echo "$found") || true
    exit 1
fi
grep -q "MIT License" "$root/LICENSE"

if [ "$kind" = windows ]; then
    wine=$4 prefix=$5
    out=$(bash "$source/tests/windows/wine_run.sh" "$wine" "$prefix" "$work/version.out" "$root/bin/orv.exe" --version)
else
    out=$("$root/bin/orv" --version)
    # Moved away from where it was installed, the tool still finds its libraries.
    "$root/bin/orv" interfaces --json | grep -q '"guid": "{6B29FC40-CA47-1067-B31D-00DD010662DA}"'
fi
want="orv $version
Orv_wireless $version
Vorsk $version"
[ "$out" = "$want" ] || { echo "orv --version: $out"; exit 1; }
echo "$(basename "$archive"): ${#expected[@]} files, $(head -n1 <<<"$out")"
