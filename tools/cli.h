// The command-line tool's commands. Each command file registers its commands; `orv` alone runs
// every command's overview part, in order.
#pragma once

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

// Exit status of a finished call: 0 for SUCCESS, 1 otherwise (with the status on stderr).
int Exit(OrvStatus status, const char* what);
// Prints a text argument, "(none)" for null.
const char* Show(const char* text);
bool HasFlag(const Args& args, const char* flag);
// Reads a secret from standard input (one line) or, on a terminal, from a prompt without echo.
std::string ReadSecret(const char* prompt);
// Exit status 2 with the usage of `name` on stderr.
int Usage(const char* name);

}  // namespace orv::cli
