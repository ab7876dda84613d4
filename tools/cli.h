// The command-line tool's commands. Each command file registers its commands; `orv` alone runs
// every command's overview part, in order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "orv.hpp"  // StatusName, FreeBluetoothTree

namespace orv::cli {

using Args = std::vector<std::string>;

struct Command {
    const char* name;     // first word on the command line
    const char* usage;    // the rest of the synopsis, e.g. "[--json]"
    const char* summary;  // one line for --help
    int order;            // place in --help and in the overview
    int (*run)(const Args& args);  // args after the name; returns the exit status
    void (*overview)();            // the command's part of the machine overview, or null
};

bool Register(const Command& command);

// Exit status of a finished call: 0 for SUCCESS, 1 otherwise, with the status on stderr and,
// for a call of Orv_wireless, the reason its last error gives.
int Exit(OrvStatus status, const char* what);

// The calling thread's last error of Orv_wireless (OrvGetLastErrorJSONInfo); `found` false when
// there is none.
struct LastError {
    bool found = false;
    std::string exportName, call, message;
    uint32_t result = 0, reason = 0;
};
LastError ReadLastError();
// A text for the terminal, `absent` for null. Every text the tool prints goes through here, so
// that a name from the radio (an SSID, a device or adapter name) cannot drive the terminal: its
// bytes are kept, except backslash and the control characters (C0, DEL, and C1 as UTF-8), which
// are written as \xNN escapes.
std::string Printable(const char* text, const char* absent = "(none)");
bool HasFlag(const Args& args, const char* flag);
// Reads a secret from standard input (one line) or, on a terminal, from a prompt without echo.
// None when it was cancelled or refused (why is on standard error); then nothing may be called.
// The bytes are read unbuffered, so no copy stays behind in the C library's buffers.
std::optional<std::string> ReadSecret(const char* prompt, const char* what);
// Overwrites a secret, its spare capacity included, before its storage is released.
void WipeSecret(std::string& secret);
// Exit status 2 with the usage of `name` on stderr.
int Usage(const char* name);
// Every command's part of the machine overview, in order (what `orv` alone prints).
void PrintOverview();
// Where the tool runs on the simulated machine (sim.cpp) and its scenario could not be read:
// the reader's message. None on a machine whose scenario was read, and on a real machine.
std::optional<std::string> SimulatedScenarioError();

}  // namespace orv::cli
