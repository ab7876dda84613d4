#!/usr/bin/env bash
# Checks the include graph (scripts/check-includes.sh), then builds and runs the whole test suite:
# the normal build (and the benchmark at N = 10), then the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer and under ThreadSanitizer, then
# the Windows DLLs cross-built with mingw-w64 and checked under Wine (its prefix, about 700 MB, is
# made once in build/windows), then the fuzz targets for a minute each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build-essential cmake rapidjson-dev libgtest-dev googletest libpugixml-dev \
    librapidxml-dev g++-mingw-w64-x86-64-posix wine wine64 iproute2 python3 python3-pytest \
    python3-setuptools python3-wheel python3-pip python3-venv python3-mypy clang lld llvm zip pkgconf valgrind
jobs=$(nproc)

# The include graph first (the libraries' and, through it, the simulator's): it needs no build.
bash scripts/check-includes.sh

suite() {  # name, extra cmake arguments...
  local dir=build/$1
  shift
  echo "== $dir"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" >/dev/null
  (cd "$dir" && ctest -j "$jobs" --output-on-failure --timeout 300)
}

suite test
# The benchmark at its smallest size, to keep it working (instruction counts, not a timed test).
BENCH_BUILD=build/test bash scripts/bench.sh 10
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 suite asan -DORV_SANITIZE=address,undefined
TSAN_OPTIONS=halt_on_error=1 suite tsan -DORV_SANITIZE=thread
suite windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake

# The fuzz targets, a minute each (a longer run: bash scripts/fuzz.sh SECONDS).
bash scripts/fuzz.sh 60
