#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60), with the corpus
# kept in build/fuzz/corpus. A longer run: bash scripts/fuzz.sh 3600
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/deps.sh clang libclang-rt-14-dev cmake rapidjson-dev nlohmann-json3-dev
cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_FUZZ=ON \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/fuzz -j "$(nproc)" >/dev/null
for target in build/fuzz/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  mkdir -p "build/fuzz/corpus/$name"
  # A target may come with a dictionary (tests/fuzz/NAME.dict); the scenario reader also starts
  # from the test scenarios (new inputs go to the first folder, build/fuzz/corpus/NAME).
  flags=() seeds=()
  [ -f "tests/fuzz/$name.dict" ] && flags+=(-dict="tests/fuzz/$name.dict")
  [ "$name" = fuzz_scenario ] && seeds+=(tests/scenarios)
  echo "== $name for ${seconds}s"
  log=build/fuzz/$name.log
  if ! ASAN_OPTIONS=detect_leaks=1 "$target" -max_total_time="$seconds" -print_final_stats=1 \
         -artifact_prefix="build/fuzz/$name-" \
         "${flags[@]}" "build/fuzz/corpus/$name" "${seeds[@]}" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "$name failed"
    exit 1
  fi
  grep -E '^stat::number_of_executed_units' "$log" || true
done
