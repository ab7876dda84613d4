#!/usr/bin/python3
"""orv.exe's secret prompt under Wine, typed at in a pseudo-terminal.

    pty_prompt.py WINE64 PREFIX ORV_EXE

The tool runs against the simulated machine (the stand-in DLLs beside it; PREFIX is the one in
which they are set up), so the trace shows the key that the hosted network was given. Each case
types keys at `orv hosted create Spot`: Backspace deletes, arrow, function and control keys are
dropped, Ctrl-C ends the tool without a call, characters arrive in the ANSI code page; nothing
typed is echoed.
"""
import os
import pty
import re
import select
import subprocess
import sys
import tempfile
import termios
import time

wine, prefix, orv = sys.argv[1:4]
env = dict(os.environ, WINEPREFIX=prefix, WINEARCH="win64", WINEDEBUG="-all",
           WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d;wlanapi,bthprops.cpl=n;iphlpapi=n,b")
# Wine's server and services started apart, so that they do not hold on to a terminal.
quiet = dict(env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
subprocess.run([os.path.join(os.path.dirname(wine), "wineserver"), "-p60"], **quiet)
subprocess.run([wine, "cmd", "/c", "exit"], **quiet)

PROMPT = "Passphrase(8to64bytes):"
DONE = "hostednetworkSpotallowedandconfigured"
CASES = [  # (what, keys, the key configured or None for no call, what the tool shows last)
    ("typed keys are the key", [b"12345678"], b"12345678", DONE),
    ("Backspace (DEL) deletes", [b"123456789", b"\x7f"], b"12345678", DONE),
    ("Backspace (Ctrl-H) deletes", [b"abcdefghij", b"\x08", b"\x08", b"XY"], b"abcdefghXY", DONE),
    ("Backspace on nothing deletes nothing", [b"\x7f", b"12345678"], b"12345678", DONE),
    ("an arrow key is dropped", [b"1234", b"\x1b[D", b"5678"], b"12345678", DONE),
    ("a function key is dropped", [b"1234", b"\x1bOP", b"5678"], b"12345678", DONE),
    ("control keys are dropped", [b"1234", b"\x01", b"\t", b"\x05", b"5678"], b"12345678", DONE),
    # Typed characters reach the library in the ANSI code page (1252 here), \xE0 (the byte of
    # _getch's arrow-key prefix) included; one that the code page lacks is refused.
    ("characters in the ANSI code page", [b"caf\xc3\xa9 \xc3\xa0 1234"], b"caf\xe9 \xe0 1234", DONE),
    ("a character the ANSI code page lacks", [b"12345678\xc5\x82"], None,
     "orv:thepassphrasehascharactersthattheANSIcodepagelacks;nothingwaschanged"),
    ("Ctrl-C ends the tool without a call", [b"1234", b"\x03"], None, "orv:cancelled,nothingwaschanged"),
]
ANSI = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07")


def shown(raw):
    """What the terminal shows, without its control sequences and spaces."""
    return re.sub(r"\s", "", ANSI.sub(b"", raw).decode("utf-8", "replace"))


class Prompt:
    """One run of the tool in a terminal of its own."""

    def __init__(self, keys, trace):
        self.keys, self.raw, self.typed, self.done, self.status = keys, b"", False, False, None
        self.trace = trace
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(os.path.dirname(orv))
            os.execve(wine, [wine, orv, "hosted", "create", "Spot"], dict(env, ORV_SIM_TRACE="Z:" + trace))

    def type_when_ready(self):
        # Once the prompt shows and Wine's console has taken the terminal (echo off).
        if not self.typed and PROMPT in shown(self.raw) and not termios.tcgetattr(self.fd)[3] & termios.ECHO:
            for k in self.keys + ([b"\r"] if b"\x03" not in self.keys else []):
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


def calls(trace):
    """The trace's calls, and the key given to the hosted network (None: not set)."""
    try:
        lines = open(trace, encoding="utf-8").read().splitlines()
    except OSError:
        return [], None
    key = None
    for line in lines:
        found = re.search(r'"call":"WlanHostedNetworkSetSecondaryKey".*"pucKeyData":"([0-9A-F]*)"', line)
        if found:
            key = bytes.fromhex(found.group(1)).rstrip(b"\0")
    return [re.search(r'"call":"([^"]*)"', line).group(1) for line in lines], key


# All cases at once, each in its own terminal.
folder = tempfile.mkdtemp(prefix="orv-prompt-")
runs = [Prompt(keys, os.path.join(folder, f"trace{i}.jsonl")) for i, (_, keys, _, _) in enumerate(CASES)]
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
for (what, keys, key, outcome), r in zip(CASES, runs):
    text, status = r.finish()
    made, configured = calls(r.trace)
    ok = (text == PROMPT + outcome and status == (0 if key else 1) and configured == key
          and (key or not any(c.startswith("Wlan") for c in made)) and "1234" not in text
          and "caf" not in text)
    print(("ok   " if ok else "FAIL ") + what +
          ("" if ok else f" -- status {status}, key {configured!r}, shown {text!r}"))
    failures += not ok
    if os.path.exists(r.trace):
        os.remove(r.trace)
os.rmdir(folder)
print(f"prompt: {failures} failed")
sys.exit(1 if failures else 0)
