// The command-line tool's commands. Each command file registers its commands in the table
// (Register, with the command's help); `orv` alone runs every command's overview part, in order.
// The table's conventions hold for every command (docs/maintaining.md, "The tool"):
//   - `orv NAME --help` prints the command's help and exits 0; the table entry's texts are it;
//   - `--json` is taken off the arguments before the command runs and given to it as `json`:
//     then the command prints exactly one JSON document on standard output (or, for a command
//     that reports events as they come, one JSON object per line) and nothing else there;
//   - the exit status is one of ExitStatus below; Exit maps a library status to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "orv.hpp"  // StatusName, FreeBluetoothTree

namespace orv::cli {

// The tool's exit statuses (also in `orv --help` and the manual page, docs/orv.1).
enum ExitStatus : int {
    kSuccess = 0,
    kFailure = 1,   // the call failed or was refused, or the output could not be written
    kUsage = 2,     // the command line is not one the command takes
    kNotFound = 3,  // what was asked for is not there (the library's NOT_FOUND)
    kTimedOut = 4,  // a wait ran out of time
};

using Args = std::vector<std::string>;

// A JSON document the tool composes: a member's value from a library's document or from the
// tool's own values. Printed as the libraries print theirs (indented), or as one line.
class Json {
public:
    Json() { doc_.SetObject(); }
    Json& Set(const char* name, const char* text);  // null: JSON null
    Json& Set(const char* name, const std::string& text) { return Set(name, text.c_str()); }
    Json& Set(const char* name, bool value);
    Json& Set(const char* name, int64_t number);
    Json& Set(const char* name, int32_t number) { return Set(name, static_cast<int64_t>(number)); }
    Json& Set(const char* name, uint32_t number) { return Set(name, static_cast<int64_t>(number)); }
    Json& Set(const char* name, const Json& object);
    Json& Set(const char* name, const rapidjson::Value& value);
    // A library's JSON text as the member's value; null (or text that does not parse): null.
    Json& SetDocument(const char* name, const char* text);
    // Appends to the array member `name` (made when missing).
    Json& Append(const char* name, const Json& object);
    void Print() const;      // the document and a line break
    void PrintLine() const;  // on one line, flushed (a watch's or an event stream's object)
    rapidjson::Document& document() { return doc_; }

private:
    rapidjson::Value& Member(const char* name);
    rapidjson::Document doc_;
};

// Prints any JSON value as the libraries print their documents (indented), and a line break.
void PrintJson(const rapidjson::Value& value);

// One entry of the command table.
struct Command {
    const char* name;     // first word on the command line
    const char* usage;    // the rest of the synopsis, e.g. "GUID [--timeout MS]" ("" for none)
    const char* summary;  // one line for `orv --help`
    // `orv NAME --help`, after the synopsis and the summary: the forms, what is printed (and
    // with --json), the waits and their limits; lines of at most 100 characters, each ending
    // with a line break.
    const char* help;
    int order;            // place in `orv --help` and in the overview
    // The arguments after the name, without --json and --help; returns an ExitStatus.
    int (*run)(const Args& args, bool json);
    // The command's part of the machine overview (`orv` alone), or null: its text, or with
    // `orv --json` its members of the overview document.
    void (*overview)(Json* json) = nullptr;
};

// Adds a command to the table (from a static initializer of the command's file).
bool Register(const Command& command);

// Exit status of a finished call: kSuccess for SUCCESS, kNotFound for NOT_FOUND, kTimedOut when
// the library's last error is a wait that timed out, else kFailure; any failure with the status
// on stderr and, for a call of Orv_wireless, the reason its last error gives.
int Exit(OrvStatus status, const char* what);
// Prints a library's JSON text (when there is one), releases it, and gives Exit(status, what).
int PrintDocument(OrvStatus status, char* json, const char* what);
// With json, prints the document; the exit status of a succeeded action.
int Done(bool json, const Json& result);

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
// Printable(text) padded with spaces to `columns` columns of a terminal: a UTF-8 character
// takes the columns it is shown in (one, two for the wide East Asian ones, none for a combining
// mark), so that the columns after it line up.
std::string PrintablePadded(const char* text, size_t columns, const char* absent = "(none)");
// Reads a secret from standard input (one line) or, on a terminal, from a prompt without echo.
// None when it was cancelled or refused (why is on standard error); then nothing may be called.
// The bytes are read unbuffered, so no copy stays behind in the C library's buffers; a line
// longer than the limit is refused as soon as the limit is passed, and nothing more is read.
std::optional<std::string> ReadSecret(const char* prompt, const char* what);
// Overwrites a secret, its spare capacity included, before its storage is released.
void WipeSecret(std::string& secret);
// Exit status 2 with the usage of `name` on stderr.
int Usage(const char* name);
// The machine overview (what `orv` alone prints; with json, its document); an ExitStatus.
int Overview(bool json);
// Where the tool runs on the simulated machine (sim.cpp) and its scenario could not be read:
// the reader's message. None on a machine whose scenario was read, and on a real machine.
std::optional<std::string> SimulatedScenarioError();
// A line on standard error when it is a terminal (what the tool is waiting for, say); nothing
// otherwise, so that a script's standard error holds only failures.
void Notice(const std::string& line);
// Before a wait: when standard error is a terminal, says there what is awaited and for how long
// at most (timeoutMs 0xFFFFFFFF: without limit) and how to stop it; nothing otherwise.
void ShowWait(const std::string& what, uint32_t timeoutMs);
// A whole number of milliseconds for a wait (0 to 4294967295, the last meaning no limit), or false.
bool Milliseconds(const std::string& text, uint32_t& out);

}  // namespace orv::cli
