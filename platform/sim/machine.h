// The simulated machine's shared state, for the service implementations in platform/sim.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control.h"
#include "encoding.h"
#include "platform/gpio_abi.h"
#include "scenario.h"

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

// The runtime's handler registered on a pin object (gpio.cpp), and a raised level change
// waiting for a runtime thread: the registrations present when it was raised.
struct GpioRegistration {
    int32_t pinNumber = 0;
    ABI::Windows::Devices::Gpio::IGpioPin* pin = nullptr;  // the pin object it was added to
    ABI::Windows::Devices::Gpio::IGpioPinValueChangedHandler* handler = nullptr;  // one reference
};
struct GpioEvent {
    int32_t pinNumber = 0;
    int32_t edge = 0;
    std::vector<int64_t> tokens;
    uint64_t number = 0;  // in the order raised, from 1, never reused
    bool ownThread = false;  // delivered by a thread created for it (eventThreads "new")
};
uint64_t NextRuntimeGeneration();

// A WLAN client session's notification registration (wlan_notify.cpp), and a raised
// notification waiting for the service thread: the registrations present when it was raised.
struct WlanRegistration {
    uint64_t id = 0;
    DWORD source = 0;
    WLAN_NOTIFICATION_CALLBACK callback = nullptr;
    PVOID context = nullptr;
};
struct WlanNotice {
    GUID interfaceGuid{};
    DWORD code = 0;
    std::vector<uint8_t> data;
    std::vector<uint64_t> registrations;
};
struct WlanPendingScan {
    GUID interfaceGuid{};
    uint64_t dueMs = 0;  // on the machine's steady clock; unused for a manual scan
    bool manual = false;
};

// The machine: the scenario plus what changes while it runs. Guarded by Lock(). Loading a
// scenario replaces the whole value, so every service starts afresh.
struct Machine {
    Scenario scenario;  // services change it where the platform would (profiles, hosted state)
    bool loaded = false;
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

    // ---- WLAN service (wlan*.cpp)
    std::set<uintptr_t> wlanSessions;
    std::set<const void*> wlanMemory;
    // Hosted network (wlan_hosted.cpp): its state and settings live in scenario.wlan->hosted;
    // the secondary key as last set.
    std::string hostedKey;
    bool hostedKeyIsPassPhrase = false;
    bool hostedKeyPersistent = false;
    // Notifications (wlan_notify.cpp): registrations by session, raised notifications not yet
    // delivered, the registration whose callback the service thread is running (0: none), and
    // the scans in progress.
    std::map<uintptr_t, WlanRegistration> wlanRegistrations;
    uint64_t wlanNextRegistration = 1;
    std::deque<WlanNotice> wlanNotices;
    uint64_t wlanDelivering = 0;
    std::vector<WlanPendingScan> wlanScans;

    // ---- Bluetooth stack (bluetooth.cpp); bluetoothHandles holds every open search and radio
    // handle until its own close function releases it: CloseHandle for a radio,
    // BluetoothFindRadioClose and BluetoothFindDeviceClose for the searches.
    struct BluetoothHandle {
        enum class Kind { RadioSearch, Radio, DeviceSearch };
        Kind kind = Kind::Radio;
        size_t radio = 0;  // Radio: the radio's index; RadioSearch: the next radio to hand out
        std::vector<std::pair<size_t, size_t>> devices;  // DeviceSearch: (radio, device) found
        size_t next = 0;                                 // DeviceSearch: the next one to hand out
    };
    std::map<uintptr_t, BluetoothHandle> bluetoothHandles;

    // ---- Windows Runtime (runtime.cpp, gpio.cpp). runtimeReferences counts every reference to a
    // runtime object the machine handed out (each creation and AddRef adds one, each Release
    // removes one) and every string WindowsCreateString made. Objects remember the generation
    // of the machine they were made on, so that a reloaded machine starts from zero.
    int64_t runtimeReferences = 0;
    uint64_t runtimeGeneration = NextRuntimeGeneration();
    std::map<int32_t, Pin> gpioPins;  // pins named so far, with their current level and mode
    std::set<int32_t> gpioOpenPins;   // opened and not closed yet
    std::map<int64_t, GpioRegistration> gpioRegistrations;  // by token
    int64_t gpioNextToken = 0x100000000;
    std::deque<GpioEvent> gpioEvents;  // raised, not delivered yet
    // What the runtime's threads are delivering: one event per thread, at most one per pin, so
    // that the changes of one pin arrive in order while those of different pins overlap.
    std::multiset<int32_t> gpioDeliveringPins;
    std::multiset<int64_t> gpioDeliveringTokens;  // the registrations whose handlers run now
    std::set<uint64_t> gpioDeliveringEvents;      // the numbers of the events
};

// The one lock of the machine. Recursive, so that a service may call another.
std::recursive_mutex& Lock();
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

// WLAN service helpers shared by the WLAN calls.
bool IsWlanSession(Machine& m, HANDLE h);
Interface* FindInterface(Machine& m, const GUID* guid);
// Zero-filled memory that the caller must release with WlanFreeMemory.
void* WlanAllocate(Machine& m, size_t size);
// The WLAN service's exports that GetProcAddress finds, or null.
FARPROC FindWlanExport(Machine& m, std::string_view name);
// The hosted network functions among them (wlan_hosted.cpp): null for another name, and for all
// of them when the scenario's hosted network has `functions` false.
FARPROC FindHostedExport(Machine& m, std::string_view name);

// Raises an ACM notification for the interface, to be delivered on the service thread to the
// sessions registered for it now. Lock() held.
void RaiseWlanNotification(Machine& m, const GUID& interfaceGuid, DWORD code,
                           std::vector<uint8_t> data = {});
// Starts a scan of the interface. Lock() held.
void StartWlanScan(Machine& m, const GUID& interfaceGuid);
// Removes the session's registration and returns its id (0: none). Lock() held.
uint64_t DropWlanRegistration(Machine& m, uintptr_t session);
// Waits until the service thread is not running the callback of registration `id` (returns at
// once on the service thread itself). Lock() not held.
void WaitForWlanDelivery(uint64_t id);

// Closes a radio handle of the Bluetooth stack (for CloseHandle); false when `h` is none.
bool CloseBluetoothRadio(Machine& m, HANDLE h);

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
