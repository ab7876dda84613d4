#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of the build folder; the exit status is the
# program's, so a failed check or a crash fails the test.
#   wine_run.sh WINE64 PREFIX OUTPUT PROGRAM [ARGS...]    (OUTPUT -: a temporary file)
#   wine_run.sh WINE64 PREFIX --stdio PROGRAM [ARGS...]   as the program itself would run: the
#       caller's standard input and working folder, its standard output and error apart, the
#       carriage return that the C runtime's text mode adds before each line feed taken out, and
#       its exit status
#   wine_run.sh WINE64 PREFIX --shutdown      ends the prefix's Wine server and services
# The prefix is created on first use. Wine's server and services are started here with their
# standard streams detached: started by the program itself they would inherit its output pipe
# and keep the caller (ctest) waiting. The program's output goes to OUTPUT and is printed.
#
# With ORV_WINE_STANDINS=1 the program runs against the simulated machine: the stand-ins of
# wlanapi.dll, iphlpapi.dll and bthprops.cpl in its folder are loaded instead of Wine's own (the
# builtin iphlpapi.dll is also allowed, loaded by the stand-in beside it), and
# the prefix (one of its own: the registration is the prefix's) has the GPIO controller class
# registered to OrvGpioRuntime.dll from that folder. Otherwise Wine's own DLLs are used, and the
# class is not registered.
# ORV_WINE_TIMEOUT (seconds, default 120) bounds the program's run: a hang fails.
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
stdio=0
if [ "$output" = - ] || [ "$output" = --stdio ]; then
    [ "$output" = --stdio ] && stdio=1
    output=$(mktemp)
    errors=$(mktemp)
    trap 'rm -f "$output" "$errors"' EXIT
fi
# No Mono/Gecko installers, and no crash debugger: a crash must end the program with its fault
# status instead of a debugger that may report 0.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
standins=${ORV_WINE_STANDINS:-0}
if [ "$standins" = 1 ]; then
    # wlanapi and iphlpapi native first, then builtin: their stand-ins load the builtin by its
    # path for the functions the machine does not simulate.
    WINEDLLOVERRIDES+=";bthprops.cpl=n;wlanapi,iphlpapi=n,b"
else
    WINEDLLOVERRIDES+=";wlanapi,iphlpapi,bthprops.cpl=b"
fi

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
    # The GPIO classes, registered once per prefix (a prefix made before a class was added gets
    # it at its next use).
    if [ "$standins" = 1 ] && [ ! -f "$prefix/orv-gpio-classes-2" ]; then
        component=$("$wine" winepath -w "$(dirname "$program")/OrvGpioRuntime.dll" 2>/dev/null)
        for class in GpioController GpioChangeReader; do
            "$wine" reg add "HKLM\\Software\\Microsoft\\WindowsRuntime\\ActivatableClassId\\Windows.Devices.Gpio.$class" \
                /v DllPath /t REG_SZ /d "$component" /f </dev/null >>"$prefix.log" 2>&1
        done
        touch "$prefix/orv-gpio-classes-2"
    fi
) 9>"$prefix.lock"

# Kept running for a minute after the last program ends; starting it again is harmless.
"$wineserver" -p60 </dev/null >/dev/null 2>&1
"$wine" cmd /c exit </dev/null >/dev/null 2>&1

if [ $stdio = 1 ]; then
    # Files, not pipes: Wine's background processes would keep pipes open.
    timeout -k 10 "${ORV_WINE_TIMEOUT:-120}" "$wine" "$program" "$@" >"$output" 2>"$errors"
    status=$?
    sed 's/\r$//' "$output"
    sed 's/\r$//' "$errors" >&2
    exit $status
fi

cd "$(dirname "$program")"
timeout -k 10 "${ORV_WINE_TIMEOUT:-120}" "$wine" "$program" "$@" </dev/null >"$output" 2>&1
status=$?
# Every program run here writes something when it fails, so status 1 with no output at all is
# Wine not having run it: about one process in several thousand cannot map the shared user data
# at its start (docs/windows.md, "A program that Wine does not start"). It runs once more, and
# the retry is reported.
if [ $status -eq 1 ] && [ ! -s "$output" ]; then
    echo "RETRIED $(basename "$program") $*: Wine ended with status 1 and no output"
    timeout -k 10 "${ORV_WINE_TIMEOUT:-120}" "$wine" "$program" "$@" </dev/null >"$output" 2>&1
    status=$?
fi
if [ $status -eq 124 ]; then
    echo "$(basename "$program") did not end within ${ORV_WINE_TIMEOUT:-120} s" >>"$output"
fi
# Some crashes (a stack overflow) end a Wine process with status 0: a GoogleTest run must also
# have printed its closing summary.
case " $* " in
*" --gtest_list_tests "*) ;;
*" --gtest_filter="*)
    if [ $status -eq 0 ] && ! grep -q '^\[==========\] .* ran\.' "$output"; then
        echo "$(basename "$program") ended without finishing its tests" >>"$output"
        status=70
    fi
    ;;
esac
tr -d '\r' <"$output"
if [ $status -ne 0 ]; then
    echo "$(basename "$program") ended with status $status"
fi
exit $status
