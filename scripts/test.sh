#!/usr/bin/env bash
# Builds and runs the whole test suite: the normal build, then the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, and under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build-essential cmake rapidjson-dev libgtest-dev libpugixml-dev
jobs=$(nproc)

suite() {  # name, extra cmake arguments...
  local dir=build/$1
  shift
  echo "== $dir"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" >/dev/null
  (cd "$dir" && ctest -j "$jobs" --output-on-failure --timeout 300)
}

suite test
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 suite asan -DORV_SANITIZE=address,undefined
TSAN_OPTIONS=halt_on_error=1 suite tsan -DORV_SANITIZE=thread

# The fuzz targets, a minute each (a longer run: bash scripts/fuzz.sh SECONDS).
bash scripts/fuzz.sh 60
