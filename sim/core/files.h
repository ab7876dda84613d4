// The simulator's two files: the scenario it reads (ORV_SIM_SCENARIO) and the trace it appends
// to (ORV_SIM_TRACE).
#pragma once

#include <cstdio>
#include <string>

namespace orv::sim {

// The most a scenario file may hold; a longer one (or an endless one such as /dev/zero) is
// refused rather than read until memory runs out.
constexpr size_t kMaxScenarioBytes = 64u << 20;

// Reads the scenario file at `path` into `text`. On failure returns false with `error` saying
// what the path is and why it was not read.
bool ReadScenarioFile(const char* path, std::string& text, std::string& error);

// Opens the trace file at `path` for appending. The trace carries passphrases and keys, so the
// file is created with mode 0600, a symbolic link is never followed, and an existing file is
// used only when it is a regular file of this user with mode 0600 (on Windows: a regular file,
// not inherited by child processes; its access is the folder's). Otherwise returns null with
// `error` saying why.
FILE* OpenTraceFile(const char* path, std::string& error);

}  // namespace orv::sim
