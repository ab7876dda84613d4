#!/usr/bin/env bash
# Runs the concurrency tests of the sanitizer suites (ASan+UBSan and TSan) N times (default 50),
# every run in a process of its own, all runs shuffled together with twice as many jobs as cores,
# so that threads are preempted anywhere in what they do. Prints each failure with its log and the
# slowest runs (what the tests' hang guards must stay far above), and exits 1 on any failure.
#   bash scripts/repeat-tests.sh [N]
# ORV_REPEAT_TESTS (an extended regular expression over the full test names) chooses other tests;
# ORV_REPEAT_JOBS another number of jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-50}
if ! [[ $rounds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: bash scripts/repeat-tests.sh [N]" >&2
  exit 2
fi
bash scripts/deps.sh build-essential cmake rapidjson-dev libgtest-dev libpugixml-dev
cores=$(nproc)
jobs=${ORV_REPEAT_JOBS:-$((2 * cores))}
# The tests with threads of their own or with the simulated runtime's and WLAN service's
# threads: every GPIO test (callbacks come on those threads; also through orv.hpp), the threads
# test, the concurrent snapshots, Vorsk unloaded and swept with its callbacks registered, scans
# and connections waited for, each thread's last error; and those that wait for another process
# or bound a time: the tool's (in a terminal too), the trace file inherited, the linear reading
# of large scenarios.
tests=${ORV_REPEAT_TESTS:-'^(Gpio[./]|Threads\.|VorskUnload\.|Exports/VorskSweep\.|Tool\.|Scan\.|ConnectAndWait\.|OrvHpp\.Gpio)|Concurrent|Wait|^LastErrorTest\.ThreadsNeverMix$|^Scenario\.(TraceFileIsNotInherited|LargeObjectsAreReadInLinearTime)$'}

build() {  # dir, extra cmake arguments...
  local dir=$1
  shift
  echo "== building $dir"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$cores" >/dev/null
}
build build/asan -DORV_SANITIZE=address,undefined
build build/tsan -DORV_SANITIZE=thread

out=build/repeat
rm -rf "$out"
mkdir -p "$out/runs"

# One line per run: suite, program, test, round.
list() {  # suite, program
  "$2" --gtest_list_tests | awk -v suite="$1" -v program="$2" -v rounds="$rounds" '
    /^[^ ]/ { sub(/ .*/, ""); group = $0; next }
    /^  / { sub(/^  /, ""); sub(/ .*/, ""); for (r = 1; r <= rounds; ++r) print suite, program, group $0, r }'
}
for suite in asan tsan; do
  for program in build/$suite/tests/{orv_tests,vorsk_unload_tests,orv_hpp_tests}; do
    list "$suite" "$program"
  done
done | TESTS=$tests awk '$3 ~ ENVIRON["TESTS"]' | shuf >"$out/runs.txt"
count=$(wc -l <"$out/runs.txt")
if [ "$count" -eq 0 ]; then
  echo "no test matches $tests" >&2
  exit 2
fi
names=$(awk '{print $1, $3}' "$out/runs.txt" | sort -u | wc -l)
echo "== $names tests x $rounds rounds = $count runs, $jobs jobs on $cores cores"

# A run: the test alone in its process, as ctest runs it, under the options of scripts/test.sh.
# The time limit only guards against a hang (ctest's is 120 s a test).
run() {  # suite, program, test, round
  local log="$out/runs/$1.${3//\//_}.$4.log" start end status=0
  start=$(date +%s%N)
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 TSAN_OPTIONS=halt_on_error=1 \
    timeout -k 10 300 "$2" --gtest_filter="$3" >"$log" 2>&1 || status=$?
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $1 $3" >>"$out/times.txt"
  if [ "$status" -ne 0 ]; then
    echo "FAILED ($status): $1 $3, round $4: $log"
    echo "$1 $3 $4 $status $log" >>"$out/failures.txt"
  else
    rm -f "$log"
  fi
}
export -f run
export out

started=$(date +%s)
xargs -P "$jobs" -L 1 bash -c 'run "$@"' _ <"$out/runs.txt"
seconds=$(( $(date +%s) - started ))

echo "== slowest runs (ms)"
sort -rn "$out/times.txt" | awk 'NR <= 8'  # reads all: no broken pipe under pipefail
failures=0
[ -f "$out/failures.txt" ] && failures=$(wc -l <"$out/failures.txt")
echo "== $count runs ($names tests x $rounds) with $jobs jobs on $cores cores in ${seconds}s: $failures failed"
if [ "$failures" -ne 0 ]; then
  awk '{print $1, $2}' "$out/failures.txt" | sort | uniq -c
  while read -r suite name round status log; do
    echo "---- $suite $name, round $round (status $status)"
    tail -n 40 "$log"
  done < <(head -n 5 "$out/failures.txt")
  exit 1
fi
