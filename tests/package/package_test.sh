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

expected=(LICENSE README.md include/orv.hpp include/orv_sim.h include/orv_status.h include/orv_wireless.h
          include/vorsk.h lib/cmake/Orv/OrvConfig.cmake lib/cmake/Orv/OrvConfigVersion.cmake
          lib/cmake/Orv/OrvTargets.cmake lib/pkgconfig/orv-gpio.pc lib/pkgconfig/orv-wireless.pc)
# The documents and the example scenarios, all of them.
mapfile -t -O "${#expected[@]}" expected < <(cd "$source" && find docs -type f; cd tests && ls scenarios/*.json)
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
               lib/cmake/Orv/OrvTargets-CONFIG.cmake lib/pkgconfig/orv-sim.pc share/man/man1/orv.1
               share/bash-completion/completions/orv python/orv-$version-py3-none-linux_x86_64.whl)
fi
found=$(cd "$root" && find . -type f | sed 's|^\./||; s|OrvTargets-[a-z]*\.cmake$|OrvTargets-CONFIG.cmake|' | LC_ALL=C sort)
want=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
if [ "$found" != "$want" ]; then
    echo "the package holds:"; echo "$found"; echo "expected:"; echo "$want"
    diff <(echo "$want") <(echo "$found") || true
    exit 1
fi
grep -q "MIT License" "$root/LICENSE"
# The package's own README: its version, its first steps.
grep -q "^# Orv $version for " "$root/README.md" && grep -q "^## First steps" "$root/README.md" ||
    { echo "README.md is not the package's:"; head -5 "$root/README.md"; exit 1; }
# No file names the folders of the machine that built it (the build maps them to the repository's
# paths: a diagnostic names wireless/hosted/accesspoint.cpp).
if built_here=$(grep -rlaF "$source" "$root"); then
    echo "these files hold the build machine's path $source:"; echo "$built_here"; exit 1
fi

if [ "$kind" = windows ]; then
    wine=$4 prefix=$5
    # DLLs built against msvcrt.dll tell orv.hpp so through the CMake package and pkg-config.
    crt=$(sed -n 's/^ORV_MINGW_CRT:[A-Z]*=//p' "$build/CMakeCache.txt")
    definitions=
    [ "$crt" = msvcrt ] && definitions=ORV_CRT_MSVCRT
    cflags=$(grep '^Cflags:' "$root/lib/pkgconfig/orv-wireless.pc")
    [ "$cflags" = "Cflags: -I\${includedir}${definitions:+ -D$definitions}" ] ||
        { echo "orv-wireless.pc of a $crt build: $cflags"; exit 1; }
    out=$(bash "$source/tests/windows/wine_run.sh" "$wine" "$prefix" "$work/version.out" "$root/bin/orv.exe" --version)
    # Applications built against the package with find_package(Orv), Debug and Release: mingw-w64
    # links the .dll.a, clang for the MSVC target (as Visual Studio) the .lib; both run.
    msvc_expected="OrvGetWifiInterfaceJasonInfo 0xFFFFFBFF
OrvHostedNetworkCreate 0xFFFFFEFF
OrvFreeWirelessJsonBuffer 0x00000000
VorskGetPinCount 0xFFFFFEFF
VorskInitialize 0xFFFFFCFF"
    for config in Debug Release; do
        for toolchain in mingw msvc; do
            consumer=$work/consumer-$toolchain-$config
            if [ $toolchain = mingw ]; then
                options=(-DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64.cmake")
                suffix=.dll.a want="wireless 0xFFFFFBFF gpio 0xFFFFFCFF"
            else
                command -v clang >/dev/null || { echo "skipped: no clang for the MSVC target"; continue; }
                options=(-DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER=clang
                         -DCMAKE_C_COMPILER_TARGET=x86_64-pc-windows-msvc)
                suffix=.lib want=$msvc_expected
            fi
            cmake -S "$source/tests/package/windows_consumer" -B "$consumer" -DCMAKE_BUILD_TYPE=$config \
                  -DOrv_DIR="$root/lib/cmake/Orv" "${options[@]}" >"$work/consumer.log" 2>&1 &&
                cmake --build "$consumer" >>"$work/consumer.log" 2>&1 ||
                { cat "$work/consumer.log"; echo "the $toolchain $config consumer did not build"; exit 1; }
            linked=$(cat "$consumer/linked-$config.txt")
            [ "$linked" = "$root/lib/Orv_wireless$suffix $root/lib/Vorsk$suffix" ] ||
                { echo "the $toolchain $config consumer linked $linked"; exit 1; }
            used=$(cat "$consumer/definitions-$config.txt")
            [ "$used" = "$definitions" ] ||
                { echo "the $toolchain $config consumer of a $crt build is compiled with: $used"; exit 1; }
            cp "$root"/bin/*.dll "$consumer/"
            ran=$(bash "$source/tests/windows/wine_run.sh" "$wine" "$prefix" "$consumer/run.out" "$consumer/consumer.exe")
            [ "$ran" = "$want" ] || { echo "the $toolchain $config consumer printed: $ran"; exit 1; }
        done
    done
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
