/*
 * Keeps the one simulated machine of the process, loads scenarios into it, and counts, fails and
 * records the platform calls made on it. The first use of the machine opens the trace file and
 * loads the scenario that the environment names; a later load builds a fresh machine and moves it
 * over the old one in place, so references to the machine stay good. A platform call holds the
 * recursive lock from its construction to its end, gathers its members as JSON text, and turns
 * them into one trace line when it returns. The control functions take the same lock, so they see
 * the machine between calls or from within one of their own thread.
 */
#include "sim/core/machine.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "sim/core/files.h"
#include "sim/core/services.h"
#include "sim/core/state_file.h"

namespace orv::sim {

namespace {

Held HeldIn(const Machine& m) {
    Held h;
    h.wlanSessions = static_cast<int64_t>(m.wlan.sessions.size());
    h.wlanMemory = static_cast<int64_t>(m.wlan.memory.size());
    h.bluetoothHandles = static_cast<int64_t>(m.bluetooth.handles.size());
    h.runtimeReferences = m.runtime.references;
    return h;
}

// Constructed at first use and destroyed at exit, after the machine's users are done.
Machine* g_machine = nullptr;
// Whether the trace is kept in memory (KeepTrace); guarded by Lock().
bool g_keepTrace = false;
#if defined(_WIN32)
// Atomic because it is read without Lock(), which a thread that was ended may hold for ever.
std::atomic<bool> g_processEnding{false};
#endif

// The trace file named by ORV_SIM_TRACE, if any, and the last line at process exit.
class TraceFile {
public:
    TraceFile() {
        const char* path = std::getenv("ORV_SIM_TRACE");
        if (!path || !*path) return;
        std::string error;
        file_ = OpenTraceFile(path, error);
        if (!file_) std::fprintf(stderr, "ORV_SIM_TRACE: %s: %s; no trace is written\n", path, error.c_str());
    }
    void WriteExitLine() {
        if (!file_) return;
        // A thread that the process's end ended may hold the lock for ever (ProcessEnding): no
        // other thread runs then, so the counts are read without it.
        std::unique_lock lock(Lock(), std::try_to_lock);
        // The try succeeds at once when the lock is free or already this thread's. Otherwise the
        // wait is worth it only while the other thread still runs and can release it.
        if (!lock.owns_lock() && !ProcessEnding()) lock.lock();
        Held h = g_machine ? HeldIn(*g_machine) : Held{};
        std::fprintf(file_,
                     "{\"call\":\"<exit>\",\"open\":{\"wlanSessions\":%lld,\"wlanMemory\":%lld,"
                     "\"bluetoothHandles\":%lld,\"runtimeReferences\":%lld}}\n",
                     static_cast<long long>(h.wlanSessions), static_cast<long long>(h.wlanMemory),
                     static_cast<long long>(h.bluetoothHandles),
                     static_cast<long long>(h.runtimeReferences));
        std::fflush(file_);
    }
    bool IsOpen() const { return file_ != nullptr; }
    void Write(const std::string& line) {
        if (!file_) return;
        std::fputs(line.c_str(), file_);
        std::fputc('\n', file_);
        std::fflush(file_);
    }

private:
    FILE* file_ = nullptr;
};

// Writes the exit line when the process ends. The file itself stays open to the very end (the C
// library closes it), so a call made later in the exit, by a library's finalizer, is still
// recorded after that line instead of going to a closed file.
struct ExitLine {
    ~ExitLine();
};

// The TraceFile is never deleted, so it can be used during the whole exit. The static ExitLine
// beside it does nothing but have its destructor run at exit, which writes the last line through
// the same object.
TraceFile& TheTraceFile() {
    static TraceFile* file = new TraceFile;
    static ExitLine exitLine;
    return *file;
}

ExitLine::~ExitLine() { TheTraceFile().WriteExitLine(); }

// A scenario that could not be read gives a machine without services, with `scenarioError`
// saying why.
void Install(Machine& m, Scenario s, std::string scenarioError = {}) {
    // The new machine is completed before the old one is touched. As a new Machine it has its own
    // generation, no call counts and an empty trace. The faults are copied out of the scenario, so
    // AddFault and ClearFaults change the machine's list and leave the scenario's as it was read.
    Machine fresh;
    fresh.scenario = std::move(s);
    fresh.scenarioError = std::move(scenarioError);
    fresh.loaded = true;
    fresh.faults = fresh.scenario.faults;
    if (fresh.scenario.wlan) {
        fresh.wlan.elevated = fresh.scenario.wlan->elevated;
        fresh.wlan.locationAccess = fresh.scenario.wlan->locationAccess;
    }
#if defined(_WIN32)
    // The file APIs' code page is the process's own on Windows.
    if (fresh.scenario.text.fileApisAnsi) SetFileApisToANSI();
    else SetFileApisToOEM();
#endif
    // Has to come before the assignment below, while the machine that the deliveries refer to
    // still exists.
    DropGpioDeliveries(m);
    // Handles go on from the last machine's: one a program still holds from before the load
    // never names a resource of the new machine.
    fresh.nextHandle = m.nextHandle;
    m = std::move(fresh);
}

// An unset and an empty variable both choose the built-in scenario. A file that fails still
// installs a machine marked as loaded, so the failure is printed once and not tried again at the
// next call; the shared state is then left alone.
void LoadFromEnvironment(Machine& m) {
    Scenario s;
    std::string error;
    const char* path = std::getenv("ORV_SIM_SCENARIO");
    if (!path || !*path) {
        ParseScenario(DefaultScenarioText(), "<built-in scenario>", s, error);
    } else if (!ParseScenarioFile(path, s, error)) {
        error = "ORV_SIM_SCENARIO: " + error;
        std::fprintf(stderr, "%s\n", error.c_str());
        Install(m, Scenario{}, std::move(error));
        return;
    }
    Install(m, std::move(s));
    LoadState(m);
}

}  // namespace

bool ProcessEnding() {
#if defined(_WIN32)
    return g_processEnding.load();
#else
    return false;
#endif
}

#if defined(_WIN32)
void NoteProcessEnd() { g_processEnding = true; }
#endif

std::recursive_mutex& Lock() {
    static std::recursive_mutex lock;
    return lock;
}

// `loaded` becomes true only when Install assigns the new machine, so code that runs earlier in
// the load must use the Machine it is given: calling this function there would start the load
// again. The trace file is opened first, so the exit line is written even if no traced call
// follows.
Machine& TheMachine() {
    if (!g_machine) g_machine = new Machine;  // lives until the process ends
    if (!g_machine->loaded) {
        TheTraceFile();
        LoadFromEnvironment(*g_machine);
    }
    return *g_machine;
}

// Starts at 1, so 0 is free to mean no machine. Atomic, so a Machine can be made without the lock.
uint64_t NextMachineGeneration() {
    static std::atomic<uint64_t> next{0};
    return ++next;
}

// Adds before it returns: outside Windows the first handle is 0x1008, then 0x1010. Numbers are not
// used again when a handle is closed.
uintptr_t NewHandle(Machine& m) { return m.nextHandle += 8; }

std::string JsonString(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04X", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

namespace {
// A depth and not a flag, because calls nest: the end of an inner call must not mark the thread as
// outside the platform.
thread_local int t_platformDepth = 0;
}

Call::Scope::Scope() { ++t_platformDepth; }
Call::Scope::~Scope() { --t_platformDepth; }

bool InPlatformCall() { return t_platformDepth > 0; }

Call::Call(const char* name, bool traced)
    : lock_(Lock()),
      machine_(TheMachine()),
      name_(name),
      recording_(traced && (g_keepTrace || TheTraceFile().IsOpen())) {
    // Looked up by string_view first, so a std::string is made only for a name's first call.
    auto count = machine_.callCounts.find(std::string_view(name_));
    if (count == machine_.callCounts.end()) count = machine_.callCounts.emplace(name_, 0).first;
    const uint64_t n = number_ = ++count->second;
    // The first fault that matches wins. With `from` 3 and `count` 2, calls 3 and 4 fail: n - from
    // is 0 and 1, and call 5 gives 2. The subtraction, made only once n >= from, cannot overflow
    // as from + count could with a very large count.
    for (const auto& f : machine_.faults)
        if (f.call == name_ && n >= f.from && n - f.from < f.count) {
            fault_ = f.result;
            break;
        }
}

// A call left without Return is recorded with result 0. The lock is a member, released after this
// body, so the line is still written under it.
Call::~Call() {
    if (!returned_) Return(0);
}

// `json` goes into the line unchanged and must already be JSON text. Each member brings its own
// leading comma, since "call" and "result" stand before it.
Call& Call::Raw(std::string_view key, std::string_view json) {
    if (!recording_) return *this;
    members_ += ",";
    members_ += JsonString(key);
    members_ += ":";
    members_ += json;
    return *this;
}
Call& Call::Num(std::string_view key, int64_t value) {
    return recording_ ? Raw(key, std::to_string(value)) : *this;
}
Call& Call::Bool(std::string_view key, bool value) { return Raw(key, value ? "true" : "false"); }
Call& Call::Str(std::string_view key, std::string_view utf8) {
    return recording_ ? Raw(key, JsonString(utf8)) : *this;
}
Call& Call::Guid(std::string_view key, const GUID* guid) {
    return recording_ ? Str(key, guid ? GuidToText(*guid) : std::string()) : *this;
}
// A null pointer gives an empty string whatever `size` says; the bytes DE 0A give "DE0A".
Call& Call::Hex(std::string_view key, const void* bytes, size_t size) {
    if (!recording_) return *this;
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; p && i < size; ++i) {
        hex += digits[p[i] >> 4];
        hex += digits[p[i] & 15];
    }
    return Raw(key, "\"" + hex + "\"");
}

// Does not look at recording_, since the heap helpers are untraced calls. An address that is
// handed out again takes the number of the newer call.
void Call::NoteBlock(const void* block) {
    if (g_keepTrace && block) machine_.mallocCalls[block] = number_;
}

// Only the first Return is recorded; a later one just hands back its argument. This also keeps the
// destructor from writing a second line.
int64_t Call::Return(int64_t result) {
    if (returned_) return result;
    returned_ = true;
    if (!recording_) return result;
    TraceEntry e;
    e.call = name_;
    e.result = result;
    e.line = "{\"call\":" + JsonString(name_) + ",\"result\":" + std::to_string(result) + members_ + "}";
    TheTraceFile().Write(e.line);
    if (g_keepTrace) machine_.trace.push_back(std::move(e));
    return result;
}

// Gives the value as it stands in the line, with its quotes and escapes: for ,"name":"a\"b" the
// result is "a\"b". It is empty when the key is missing, and for "call" too, which follows the
// opening brace and not a comma.
std::string TraceEntry::Member(std::string_view key) const {
    // Members are written by Call as ,"key":value with values that hold no unescaped quote.
    std::string needle = ",";
    needle += JsonString(key);
    needle += ":";
    size_t at = line.find(needle);
    if (at == std::string::npos) return {};
    size_t start = at + needle.size(), end = start;
    if (end < line.size() && line[end] == '"') {
        // Steps over a backslash together with the character after it, so an escaped quote does
        // not end the value.
        ++end;
        while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
        ++end;
    } else {
        while (end < line.size() && line[end] != ',' && line[end] != '}') ++end;
    }
    return line.substr(start, end - start);
}

bool LoadScenario(std::string_view json, std::string* error, std::string_view source) {
    std::lock_guard lock(Lock());
    // Makes sure that g_machine exists, and that the load from the environment is over and cannot
    // replace the scenario installed below.
    TheMachine();
    Scenario s;
    std::string message;
    bool ok = ParseScenario(json, source, s, message);
    if (!ok) s = Scenario{};
    Install(*g_machine, std::move(s), message);
    if (error) *error = message;
    return ok;
}

bool LoadScenarioFile(const char* path, std::string* error) {
    std::lock_guard lock(Lock());
    TheMachine();
    Scenario s;
    std::string message;
    bool ok = ParseScenarioFile(path, s, message);
    if (!ok) s = Scenario{};
    Install(*g_machine, std::move(s), message);
    if (error) *error = message;
    return ok;
}

std::string ScenarioError() {
    std::lock_guard lock(Lock());
    return TheMachine().scenarioError;
}

void LoadDefaultScenario() { LoadScenario(DefaultScenarioText(), nullptr, "<built-in scenario>"); }

Held HeldResources() {
    std::lock_guard lock(Lock());
    return HeldIn(TheMachine());
}

void KeepTrace(bool keep) {
    std::lock_guard lock(Lock());
    g_keepTrace = keep;
    if (!keep) {
        // The swap gives the memory back, where clear() would keep the vector's capacity.
        std::vector<TraceEntry>().swap(TheMachine().trace);
        TheMachine().mallocCalls.clear();
    }
}

std::vector<TraceEntry> Trace() {
    std::lock_guard lock(Lock());
    return TheMachine().trace;
}

std::vector<TraceEntry> Trace(std::string_view call) {
    std::lock_guard lock(Lock());
    std::vector<TraceEntry> out;
    for (const auto& e : TheMachine().trace)
        if (e.call == call) out.push_back(e);
    return out;
}

void ClearTrace() {
    std::lock_guard lock(Lock());
    TheMachine().trace.clear();
}

void AddFault(std::string call, int64_t result, uint64_t from, uint64_t count) {
    std::lock_guard lock(Lock());
    Machine& m = TheMachine();
    // `from` counts from now: with 5 calls already made, `from` 1 is stored as 6 and hits the next
    // call.
    auto it = m.callCounts.find(call);
    uint64_t made = it == m.callCounts.end() ? 0 : it->second;
    m.faults.push_back({std::move(call), result, made + from, count});
}

void ClearFaults() {
    std::lock_guard lock(Lock());
    TheMachine().faults.clear();
}

uint64_t CallCount(std::string_view call) {
    std::lock_guard lock(Lock());
    Machine& m = TheMachine();
    auto it = m.callCounts.find(call);
    return it == m.callCounts.end() ? 0 : it->second;
}

// Call numbers start at 1, so 0 says that no call is known for the block.
uint64_t MallocCallOf(const void* block) {
    std::lock_guard lock(Lock());
    const Machine& m = TheMachine();
    auto it = m.mallocCalls.find(block);
    return it == m.mallocCalls.end() ? 0 : it->second;
}

}  // namespace orv::sim
