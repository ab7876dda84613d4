// The simulated machine: its state, its one lock, and the record of a platform call (Call).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/bthprops/bluetooth_state.h"
#include "sim/core/control.h"
#include "sim/core/encoding.h"
#include "sim/scenario/scenario.h"
#include "sim/winrt/runtime_state.h"
#include "sim/wlanapi/wlan_state.h"

// The platform functions the machine implements. On Linux they are our own declarations, in
// orv::win32. On Windows they are the SDK's, defined here with C linkage and exported by
// OrvSim.dll, which the stand-ins of the system DLLs forward to.
#if defined(_WIN32)
#define ORV_SIM_PLATFORM_BEGIN extern "C" {
#define ORV_SIM_PLATFORM_END }
#else
#define ORV_SIM_PLATFORM_BEGIN namespace orv::win32 {
#define ORV_SIM_PLATFORM_END }
#endif

namespace orv::sim {

#if defined(_WIN32)
// The machine's handle values on Windows, far above the system's own.
inline constexpr uintptr_t kMachineHandles = 0x5EED'0000'0000;
inline bool IsMachineHandle(const void* h) {
    auto v = reinterpret_cast<uintptr_t>(h);
    return v >= kMachineHandles && v < kMachineHandles + (uintptr_t{1} << 32);
}
#endif

uint64_t NextMachineGeneration();

// The machine: the scenario, what the core keeps (call counts, faults, trace, handle numbers),
// and each service's own state, declared in the service's folder. Guarded by Lock(). Loading a
// scenario replaces the whole value, so every service starts afresh.
struct Machine {
    Scenario scenario;  // services change it where the platform would (profiles, hosted state)
    bool loaded = false;
    // Why the machine has no services: the reader's message for its scenario; empty when the
    // scenario was read.
    std::string scenarioError;
    // Objects that outlive a load (runtime objects, the services' threads) remember the
    // generation of the machine they belong to, so that a reloaded machine is not theirs.
    uint64_t generation = NextMachineGeneration();
    std::map<std::string, uint64_t, std::less<>> callCounts;
    // The heap helpers' blocks, each with the last call that gave it: only while the trace is kept
    // (KeepTrace), so that a long-running program's machine does not grow.
    std::map<const void*, uint64_t> mallocCalls;
    std::vector<Fault> faults;  // `from` counted from the scenario's load (the call counts)
    std::vector<TraceEntry> trace;  // only while KeepTrace asks for it
#if defined(_WIN32)
    uintptr_t nextHandle = kMachineHandles;
#else
    uintptr_t nextHandle = 0x1000;
#endif

    WlanState wlan;            // wlanapi/wlan_state.h
    BluetoothState bluetooth;  // bthprops/bluetooth_state.h
    RuntimeState runtime;      // winrt/runtime_state.h
    GpioState gpio;            // winrt/runtime_state.h
};

// The one lock of the machine. One for all the services, because they share what it guards: the
// scenario (the WLAN service changes its profiles and hosted network, kernel32's text functions
// read its code pages), the call counts, faults and trace that every call takes in the same step
// as its work (so that the trace is in the order the calls took effect), and the machine itself,
// which a load replaces whole. Recursive, because re-entry is real: a runtime object made during
// a call counts itself under the lock (RuntimeObject), and the services' helpers and the control
// API lock it whether or not a call of the same thread holds it.
std::recursive_mutex& Lock();

// The end of a process on Windows: ExitProcess ends every other thread wherever it is, then runs
// the DLLs' DLL_PROCESS_DETACH, where OrvSim.dll's C runtime runs its exit handlers (static
// destructors, atexit). A lock that such a handler waits for may be held for ever by a thread
// ended there, and the process never ends: this lock (the services' threads run under it), and
// winpthreads' locks of the whole process, which a thread of the machine holds while it starts
// or ends (its list of threads) or first uses a condition variable (their spin lock): the C++
// runtime takes the first to delete its thread key of thread_local destructors (made at the
// first thread_local with a destructor), and destroying a condition variable takes the second.
// So no thread_local of the machine has a destructor, its condition variables and mutexes of
// static storage are never destroyed (Changed(); tests/windows/check_thread_exit.cmake), and the
// trace's exit line does not wait for this lock once the process ends (docs/windows.md, "The end
// of a process").
// True from OrvSim.dll's DLL_PROCESS_DETACH at the process's end (lpReserved not null), which
// comes before its exit handlers; false elsewhere.
bool ProcessEnding();
#if defined(_WIN32)
void NoteProcessEnd();  // from OrvSim.dll's DllMain
#endif
// The machine, loaded from ORV_SIM_SCENARIO (or the built-in scenario) at first use. Call with
// Lock() held.
Machine& TheMachine();

// One platform call in progress: counts it, checks the faults, and records it in the trace when
// it returns. Holds the machine's lock for its lifetime.
class Call {
public:
    // An untraced call (the C runtime heap helpers) is counted and can fail, but stays out of
    // the trace.
    explicit Call(const char* name, bool traced = true);
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call();

    Machine& machine() { return machine_; }

    // The injected failure for this call, if any.
    std::optional<int64_t> Fault() const { return fault_; }

    // True when the call's trace line will be written or kept. The member functions below do
    // nothing otherwise; a member whose value costs work to make is made only when this is true.
    bool Recording() const { return recording_; }

    Call& Num(std::string_view key, int64_t value);
    Call& Bool(std::string_view key, bool value);
    Call& Str(std::string_view key, std::string_view utf8);
    Call& Hex(std::string_view key, const void* bytes, size_t size);
    Call& Raw(std::string_view key, std::string_view json);
    Call& Guid(std::string_view key, const GUID* guid);  // braced GUID text, "" for null

    // Runs `f` without the machine's lock: for a system function that takes locks of its own
    // (the loader's), which a thread holding one of those may be waiting for the machine's.
    template <typename F>
    decltype(auto) Unlocked(F&& f) {
        struct Relock {
            std::unique_lock<std::recursive_mutex>& lock;
            ~Relock() { lock.lock(); }
        } relock{lock_};
        lock_.unlock();
        return f();
    }

    // A heap helper's block (null: it failed), for MallocCallOf.
    void NoteBlock(const void* block);

    // Records the result and returns it.
    int64_t Return(int64_t result);
    template <typename T>
    T Return(T result) {
        Return(static_cast<int64_t>(result));
        return result;
    }

private:
    // First member: marks the thread as inside the platform before anything else is done.
    struct Scope {
        Scope();
        ~Scope();
    } scope_;
    std::unique_lock<std::recursive_mutex> lock_;
    Machine& machine_;
    const char* name_;  // a literal, or a text that outlives the call
    std::string members_;
    std::optional<int64_t> fault_;
    uint64_t number_ = 0;  // of this call of name_ since the scenario's load
    bool recording_;
    bool returned_ = false;
};

// A handle value that no other resource of the machine uses.
uintptr_t NewHandle(Machine& m);

// The platform's wide text as UTF-16 code units: WCHAR is wchar_t on Windows and char16_t
// elsewhere, 16 bits either way.
inline std::u16string_view Utf16Of(const WCHAR* text) {
    return std::u16string_view(reinterpret_cast<const char16_t*>(text));
}
inline std::u16string_view Utf16Of(const WCHAR* text, size_t length) {
    return std::u16string_view(reinterpret_cast<const char16_t*>(text), length);
}

// JSON string text of `utf8` (quoted and escaped).
std::string JsonString(std::string_view utf8);

}  // namespace orv::sim
