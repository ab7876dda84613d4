#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of the build folder; the exit status is the
# program's, so a failed check or a crash fails the test.
#   wine_run.sh WINE64 PREFIX OUTPUT PROGRAM [ARGS...]
#   wine_run.sh WINE64 PREFIX --shutdown      ends the prefix's Wine server and services
# The prefix is created on first use. Wine's server and services are started here with their
# standard streams detached: started by the program itself they would inherit its output pipe
# and keep the caller (ctest) waiting. The program's output goes to OUTPUT and is printed.
set -u
wine=$1 prefix=$2 output=$3
wineserver=$(dirname "$wine")/wineserver
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
if [ "$output" = --shutdown ]; then
    [ -f "$prefix/system.reg" ] && "$wineserver" -k </dev/null >/dev/null 2>&1
    exit 0
fi
program=$4
shift 4
# No Mono/Gecko installers, and no crash debugger: a crash must end the program with its fault
# status instead of a debugger that may report 0.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

mkdir -p "$(dirname "$prefix")"
(
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
        echo "creating the Wine prefix $prefix"
        "$wine" wineboot -i </dev/null >"$prefix.log" 2>&1
        "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
            /v Debugger /t REG_SZ /d "" /f </dev/null >>"$prefix.log" 2>&1
        "$wineserver" -w
    fi
) 9>"$prefix.lock"

# Kept running for a minute after the last program ends; starting it again is harmless.
"$wineserver" -p60 </dev/null >/dev/null 2>&1
"$wine" cmd /c exit </dev/null >/dev/null 2>&1

cd "$(dirname "$program")"
"$wine" "$program" "$@" </dev/null >"$output" 2>&1
status=$?
tr -d '\r' <"$output"
if [ $status -ne 0 ]; then
    echo "$(basename "$program") ended with status $status"
fi
exit $status
