#!/usr/bin/python3
"""orv.exe's secret prompt under Wine, typed at in a pseudo-terminal.

    pty_prompt.py WINE64 PREFIX ORV_EXE

Each case types keys at `orv hosted create` and reads the outcome. Wine has no hosted network,
so a key that reaches the library fails with ERROR; one shorter than 8 characters is refused
with INVALID_PARAMETER before any call. So "1234567" and one more key shows whether that key
became part of the passphrase: Backspace deletes, arrow and function keys and control keys are
dropped, Ctrl-C ends the tool without a call. Nothing typed is echoed.
"""
import os
import pty
import re
import select
import subprocess
import sys
import termios
import time

wine, prefix, orv = sys.argv[1:4]
env = dict(os.environ, WINEPREFIX=prefix, WINEARCH="win64", WINEDEBUG="-all",
           WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d")
# Wine's server and services started apart, so that they do not hold on to a terminal.
quiet = dict(env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
subprocess.run([os.path.join(os.path.dirname(wine), "wineserver"), "-p60"], **quiet)
subprocess.run([wine, "cmd", "/c", "exit"], **quiet)

PROMPT = "Passphrase(8to63characters):"
CASES = [  # (what, keys, outcome)
    ("eight characters reach the call", [b"1234567", b"8", b"\r"], "orv:hostednetworkcreate:ERROR"),
    ("Backspace (DEL) deletes", [b"1234567", b"8", b"\x7f", b"\r"], "orv:hostednetworkcreate:INVALID_PARAMETER"),
    ("Backspace (Ctrl-H) deletes", [b"1234567", b"8", b"\x08", b"\r"], "orv:hostednetworkcreate:INVALID_PARAMETER"),
    ("Backspace on nothing", [b"\x7f", b"12345678", b"\r"], "orv:hostednetworkcreate:ERROR"),
    ("an arrow key (0xE0 prefix) is dropped", [b"1234567", b"\x1b[A", b"\r"], "orv:hostednetworkcreate:INVALID_PARAMETER"),
    ("a function key (0x00 prefix) is dropped", [b"1234567", b"\x1bOP", b"\r"], "orv:hostednetworkcreate:INVALID_PARAMETER"),
    ("control keys are dropped", [b"1234567", b"\x01", b"\t", b"\x05", b"\r"], "orv:hostednetworkcreate:INVALID_PARAMETER"),
    ("Ctrl-C cancels", [b"1234567", b"\x03"], "orv:cancelled,nothingwaschanged"),
]
ANSI = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07")


def shown(raw):
    """What the terminal shows, without its control sequences and spaces."""
    return re.sub(r"\s", "", ANSI.sub(b"", raw).decode("utf-8", "replace"))


class Prompt:
    """One run of the tool in a terminal of its own."""

    def __init__(self, keys):
        self.keys, self.raw, self.typed, self.done, self.status = keys, b"", False, False, None
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(os.path.dirname(orv))
            os.execve(wine, [wine, orv, "hosted", "create", "Spot"], env)

    def type_when_ready(self):
        # Once the prompt shows and Wine's console has taken the terminal (echo off).
        if not self.typed and PROMPT in shown(self.raw) and not termios.tcgetattr(self.fd)[3] & termios.ECHO:
            for k in self.keys:
                os.write(self.fd, k)
            self.typed = True

    def read(self):
        try:
            data = os.read(self.fd, 4096)
        except OSError:
            data = b""
        self.raw += data
        self.done = not data

    def exited(self):
        """The tool has ended; what it wrote is read up to the end."""
        pid, status = os.waitpid(self.pid, os.WNOHANG)
        if not pid:
            return False
        self.status, self.done = status, True
        while select.select([self.fd], [], [], 0)[0]:
            try:
                data = os.read(self.fd, 4096)
            except OSError:
                break
            if not data:
                break
            self.raw += data
        return True

    def finish(self):
        if not self.done:
            os.kill(self.pid, 9)
        if self.status is None:
            _, self.status = os.waitpid(self.pid, 0)
        os.close(self.fd)
        return shown(self.raw), os.waitstatus_to_exitcode(self.status)


# All cases at once, each in its own terminal.
runs = [Prompt(keys) for _, keys, _ in CASES]
deadline = time.time() + 120  # a hang guard only
while time.time() < deadline and not all(r.done for r in runs):
    waiting = {r.fd: r for r in runs if not r.done}
    for r in waiting.values():
        r.type_when_ready()
    ready, _, _ = select.select(list(waiting), [], [], 0.1)
    for fd in ready:
        waiting[fd].read()
    for r in waiting.values():
        r.exited()

failures = 0
for (what, keys, outcome), r in zip(CASES, runs):
    text, status = r.finish()
    ok = text == PROMPT + outcome and status == 1 and "1234567" not in text
    print(("ok   " if ok else "FAIL ") + what + ("" if ok else f" -- status {status}, shown {text!r}"))
    failures += not ok
print(f"prompt: {failures} failed")
sys.exit(1 if failures else 0)
