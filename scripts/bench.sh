#!/usr/bin/env bash
# The benchmark of the library's data paths: instructions per export call under callgrind, the
# library's own apart from the simulator's, at each N (default 10 1000 10000); for the two record
# exports that have one, the ratio to their hand-written floor (bench/floor.cpp).
#
#   bash scripts/bench.sh [N ...]
#
# The scenarios come from bench/gen_scenarios.py; the build is build/bench (RelWithDebInfo, as the
# test suite), BENCH_BUILD names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build-essential cmake rapidjson-dev libgtest-dev libpugixml-dev valgrind
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10 1000 10000)
build=${BENCH_BUILD:-build/bench}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${BENCH_JOBS:-$(nproc)}" --target orv_bench >/dev/null

work=$build/bench-run
rm -rf "$work"
mkdir -p "$work/scenarios" "$work/dumps"
python3 bench/gen_scenarios.py "$work/scenarios" "${sizes[@]}" >/dev/null
for n in "${sizes[@]}"; do
  # Collection only around each measured call (orv_bench toggles it); one dump per call.
  valgrind --tool=callgrind --collect-atstart=no \
    --callgrind-out-file="$work/dumps/n$n.%p" -q \
    "$build/bench/orv_bench" measure "$work/scenarios" "$n"
done
# A floor is the cost of the same work: the same records by the same platform calls, checked here
# on each scenario (the printed records apart from their heading, and the traces).
for n in "${sizes[@]}"; do
  for e in OrvGetBTInfo+free OrvWifiGetNetworkListInfo+destroy; do
    for side in "$e" "floor:$e"; do
      ORV_SIM_TRACE="$work/trace-$n-${side%%:*}" "$build/bench/orv_bench" print "$work/scenarios" "$n" "$side" |
        tail -n +2 >"$work/print-$n-${side%%:*}"
    done
    if ! cmp -s "$work/print-$n-$e" "$work/print-$n-floor" || ! cmp -s "$work/trace-$n-$e" "$work/trace-$n-floor"; then
      echo "bench.sh: the floor of $e at N=$n does not build the same records by the same calls" >&2
      exit 1
    fi
    rm -f "$work"/print-$n-* "$work"/trace-$n-*
  done
done
python3 bench/report.py libOrvSim.so "$work"/dumps/n*
