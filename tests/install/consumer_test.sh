#!/usr/bin/env bash
# Installs the build into a fresh prefix, then builds and runs two applications against it
# alone: a CMake project (find_package(Orv)) and a C program built with pkg-config's flags.
#   consumer_test.sh BUILD_DIR SOURCE_DIR WORK_DIR
set -euo pipefail
build=$1 source=$2 work=$3
rm -rf "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in include/orv_status.h include/orv_wireless.h include/vorsk.h include/orv.hpp include/orv_sim.h \
         lib/libOrv_wireless.so lib/libVorsk.so lib/libOrvSim.so bin/orv \
         lib/cmake/Orv/OrvConfig.cmake lib/cmake/Orv/OrvConfigVersion.cmake \
         lib/pkgconfig/orv-wireless.pc lib/pkgconfig/orv-gpio.pc lib/pkgconfig/orv-sim.pc \
         share/man/man1/orv.1 \
         share/bash-completion/completions/orv; do
    [ -e "$prefix/$f" ] || { echo "missing from the install: $f"; exit 1; }
done
"$prefix/bin/orv" --version

cmake -S "$source/tests/install/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/consumer"

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
pkg-config --modversion orv-wireless orv-gpio orv-sim
# shellcheck disable=SC2046
cc -o "$work/consumer_c" "$source/tests/install/consumer.c" $(pkg-config --cflags --libs orv-wireless orv-gpio) \
   -Wl,-rpath,"$prefix/lib"
"$work/consumer_c"
# shellcheck disable=SC2046
cc -o "$work/consumer_sim" "$source/tests/install/consumer_sim.c" \
   $(pkg-config --cflags --libs orv-wireless orv-sim) -Wl,-rpath,"$prefix/lib"
"$work/consumer_sim"
