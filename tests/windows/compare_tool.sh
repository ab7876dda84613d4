#!/usr/bin/env bash
# Every orv command, in every form, on the built-in scenario and on every scenario file: the
# Windows build under Wine (scripts/orv-wine.sh) prints byte for byte what the Linux build
# prints, on standard output and standard error, with the same exit status.
#   compare_tool.sh LINUX_ORV WINDOWS_BUILD SCENARIO_DIR WORK_DIR
# Exit 77 (skipped) when the Linux build's orv is missing.
set -u
linux=$1 build=$2 scenarios=$3 work=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ ! -x "$linux" ]; then
    echo "skipped: no Linux orv at $linux (build the Linux suite first)"
    exit 77
fi
mkdir -p "$work"

# The forms of every command; GUID and UUID are the scenario's first interface and adapter.
forms() {
    local guid=$1 uuid=$2
    printf '%s\n' "" "--help" "nosuch" "interfaces" "interfaces --json" "interfaces --nosuch" \
        "networks $guid" "networks $guid --json" "networks {00000000-0000-0000-0000-000000000000}" \
        "networks" "profile $guid Home" "profile $guid Home --user alice --auto" \
        "profile $guid Home --user" "connect $guid Home" "connect $guid" "disconnect $guid" \
        "disconnect nosuch" "hosted create Shop" "hosted start --seconds 0" "hosted stop" "hosted info" \
        "hosted info --json" "hosted" "bluetooth" "bluetooth --json" "connections" \
        "connections --json" "connections --wifi" "connections $uuid" "connections $uuid --json" \
        "connections {00000000-0000-0000-0000-000000000000}" "gpio count" "gpio get 4" \
        "gpio get 99" "gpio set 4 1" "gpio set 4 2" "gpio mode 4" "gpio mode 4 1" \
        "gpio mode 4 9" "gpio watch 4 --seconds 1" "gpio" "gpio nosuch" "profiles $guid" \
        "profile delete $guid Home" "gpio debounce 4" "gpio debounce 4 25" "--json" "--version" \
        "networks --help" "gpio count --json" "gpio mode 4 1 --json" \
        "scan $guid --json" "hosted stop --json" "scan $guid --timeout 50" "doctor" \
        "doctor --json" "bss $guid" "bss $guid --json" "bss $guid Home" "bss $guid Nowhere" "bss" \
        "radio $guid" "radio $guid --json" "radio $guid off" "radio $guid up" \
        "events --seconds 0" "events $guid --seconds 0 --json" "events nosuch"
}

compare() {  # scenario file ("" for the built-in one)
    local scenario=$1 name guid uuid failures=0 n=0
    name=$(basename "${scenario:-built-in}" .json)
    guid=$(grep -o '"guid": *"[^"]*"' "${scenario:-/dev/null}" 2>/dev/null | head -1 | cut -d'"' -f4)
    uuid=$(grep -o '"adapterName": *"[^"]*"' "${scenario:-/dev/null}" 2>/dev/null | head -1 |
           cut -d'"' -f4)
    guid=${guid:-{6B29FC40-CA47-1067-B31D-00DD010662DA\}}
    uuid=${uuid:-$guid}
    while IFS= read -r form; do
        n=$((n + 1))
        local out=$work/$name.$n
        # shellcheck disable=SC2086  # the form is split into arguments on purpose
        printf 'secret-passphrase\n' | ORV_SIM_SCENARIO=$scenario "$linux" $form \
            >"$out.linux.out" 2>"$out.linux.err"
        echo "status $?" >>"$out.linux.err"
        # A form takes 10 s at the most: 120 s only bounds a hang.
        wine_form() {
            printf 'secret-passphrase\n' | ORV_SIM_SCENARIO=$scenario ORV_WINDOWS_BUILD=$build \
                ORV_WINE_TIMEOUT=120 bash "$root/scripts/orv-wine.sh" $form >"$out.wine.out" \
                2>"$out.wine.err"
            echo "status $?" >>"$out.wine.err"
        }
        wine_form
        # orv never fails without a word, so status 1 with no output at all is Wine not having run
        # it (docs/windows.md, "A program that Wine does not start"): that form runs once more,
        # and the retry is reported. A form that did not end (status 124) is not run again: it
        # fails (docs/windows.md, "The end of a process").
        # Nor does orv write "wine client error:": a form whose standard error holds Wine's own
        # message of a failed call of the Wine server (seen once at a process's end, docs/windows.md,
        # "The end of a process") runs once more too.
        if [ ! -s "$out.wine.out" ] && [ "$(cat "$out.wine.err")" = "status 1" ]; then
            echo "RETRIED [$name] orv $form: Wine ended with status 1 and no output"
            wine_form
        elif grep -q '^wine client error:' "$out.wine.err"; then
            echo "RETRIED [$name] orv $form: Wine wrote a message of its own: $(grep -m1 '^wine client error:' "$out.wine.err")"
            wine_form
        fi
        if ! cmp -s "$out.linux.out" "$out.wine.out" || ! cmp -s "$out.linux.err" "$out.wine.err"
        then
            echo "DIFFERS [$name] orv $form"
            diff "$out.linux.out" "$out.wine.out" | head -20
            diff "$out.linux.err" "$out.wine.err" | head -20
            failures=$((failures + 1))
        fi
    done < <(forms "$guid" "$uuid")
    echo "[$name] $n forms, $failures differ"
    [ $failures -eq 0 ]
}

pids=()
compare "" >"$work/built-in.log" 2>&1 &
pids+=($!)
for scenario in "$scenarios"/*.json; do
    compare "$scenario" >"$work/$(basename "$scenario" .json).log" 2>&1 &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
cat "$work"/*.log
exit $status
