// The simulated machine's control API, for tests and tools that drive the libraries on Linux.
// Everything here is thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// On Windows the machine is OrvSim.dll, shared by the stand-ins of the system DLLs and the
// programs that drive it.
#if defined(_WIN32) && defined(ORV_SIM_BUILDING)
#define ORV_SIM_API __declspec(dllexport)
#elif defined(_WIN32)
#define ORV_SIM_API __declspec(dllimport)
#else
#define ORV_SIM_API
#endif

namespace orv::sim {

// Replaces the machine with the scenario in `json`: every session, handle and held resource of
// the old machine is forgotten, call counts and the trace start again. `source` names the text
// in messages. On a malformed scenario returns false with the message in `error` and leaves a
// machine without any service.
ORV_SIM_API bool LoadScenario(std::string_view json, std::string* error = nullptr,
                  std::string_view source = "<scenario>");
ORV_SIM_API void LoadDefaultScenario();
// The same with the scenario file at `path` (a file that cannot be read fails too).
ORV_SIM_API bool LoadScenarioFile(const char* path, std::string* error = nullptr);
// The reader's message for the scenario the machine was loaded from, empty when it was read.
ORV_SIM_API std::string ScenarioError();

// What callers still hold.
struct Held {
    int64_t wlanSessions = 0;
    int64_t wlanMemory = 0;
    int64_t bluetoothHandles = 0;
    int64_t runtimeReferences = 0;
    bool operator==(const Held&) const = default;
};
ORV_SIM_API Held HeldResources();

// One platform call as the trace file records it.
struct ORV_SIM_API TraceEntry {
    std::string call;
    int64_t result = 0;
    std::string line;  // the whole JSON object, as written to the trace file
    // The raw JSON text of a member ("150", "true", "\"{...}\""), empty when absent.
    std::string Member(std::string_view key) const;
};
// The trace in memory is kept only while a test asks for it: from KeepTrace(true) on, every
// traced call is kept until ClearTrace or a new scenario; KeepTrace(false) stops keeping it and
// forgets it. Not kept, a call builds no trace line unless the trace file is written. The
// setting outlives LoadScenario; it starts off.
ORV_SIM_API void KeepTrace(bool keep);
ORV_SIM_API std::vector<TraceEntry> Trace();
// Only the entries of one call.
ORV_SIM_API std::vector<TraceEntry> Trace(std::string_view call);
ORV_SIM_API void ClearTrace();

// From the `from`-th call of `call` counted from now (1 = the next one), for `count` calls, the
// call fails with `result` (an HRESULT for runtime calls, a Win32 error otherwise; calls that
// return a handle, a pointer or a BOOL fail in their own form and set the error). The C runtime
// heap helpers "malloc", "calloc" and "_strdup" can be failed the same way (they return null; on
// Windows the libraries' calloc calls, which the compiler makes of a malloc and a zero fill, count
// as "malloc").
ORV_SIM_API void AddFault(std::string call, int64_t result, uint64_t from = 1,
                          uint64_t count = UINT64_MAX);
ORV_SIM_API void ClearFaults();
// True while the calling thread is inside a platform call of the machine (the machine's own
// allocations are not the caller's).
ORV_SIM_API bool InPlatformCall();

#if defined(_WIN32)
// Windows: CloseHandle called by `module` (an HMODULE) closes the machine's Bluetooth radio
// handles on the machine, as the libraries' calls do; for a test program that closes radio
// handles itself. (The machine observes the libraries' system calls by itself.)
ORV_SIM_API void ObserveCloseHandle(void* module);
#endif

// How many times `call` has been made since the scenario was loaded.
ORV_SIM_API uint64_t CallCount(std::string_view call);
// Which malloc call since the scenario's load (1 = the first, as AddFault counts) last gave
// `block`, a block still allocated; 0 when none did while the trace was kept: the blocks are
// remembered only from KeepTrace(true) to KeepTrace(false). A fault added right after the load
// fails that call with AddFault("malloc", 0, MallocCallOf(block), 1) when the same calls are made
// again. (On Windows these are all the libraries' malloc and calloc calls, their C++ allocations'
// too.)
ORV_SIM_API uint64_t MallocCallOf(const void* block);

// ---- The process's standing with the WLAN service

// Whether the process runs elevated (the scenario's wlan.elevated): the hosted network's enable
// flag and forced start are refused with ERROR_ACCESS_DENIED otherwise. And whether location
// access for desktop apps is on (wlan.locationAccess): WlanScan, WlanGetAvailableNetworkList and
// the current-connection query are refused with ERROR_ACCESS_DENIED otherwise. Both hold until
// the next load.
ORV_SIM_API void SetWlanElevated(bool elevated);
ORV_SIM_API void SetWlanLocationAccess(bool on);

// ---- Hosted network

// The hosted network as the WLAN service holds it now.
struct HostedNetworkNow {
    uint32_t state = 0;  // 0 unavailable, 1 idle, 2 active
    bool enabled = false;
    std::string ssid;  // the bytes of the SSID
    uint32_t maxPeers = 0;
    std::string key;  // the secondary key's bytes as last set (dwKeyLength of them), else empty
    bool keyIsPassPhrase = false;
    bool keyPersistent = false;
};
ORV_SIM_API HostedNetworkNow CurrentHostedNetwork();

// ---- WLAN station (wlan_station.cpp)

// The XML (UTF-8) of the profile stored under `name` on the interface with the GUID text
// `interfaceGuidText` (either case), or none.
ORV_SIM_API std::optional<std::string> StoredProfile(std::string_view interfaceGuidText,
                                                 std::string_view name);

// Waits until a scan of the interface is in progress (WlanScan accepted it and it has not
// completed), at most `timeoutMs`; false when none started in that time.
ORV_SIM_API bool WaitForWlanScan(std::string_view interfaceGuidText, uint32_t timeoutMs);
// Completes the interface's scans in progress now (a scenario's manual scans complete only so):
// the interface sees the scan's networks and the service notifies the outcome. False when none
// was in progress.
ORV_SIM_API bool CompleteWlanScan(std::string_view interfaceGuidText);
// Waits until the service thread has delivered every notification raised so far and has
// returned from every callback (one delivered late, outcomeDelayMs, is waited for too). Returns
// at once on the service thread itself.
ORV_SIM_API void WaitForWlanNotifications();

// Changes the machine makes as the system's own would (a background scan, the auto-configuration
// connecting, the user unplugging an adapter), each notified as Windows notifies it
// (docs/simulator.md). False for an unknown interface (or profile).
// A scan of the interface, as WlanScan makes it (the scenario's `scan` says how it ends).
ORV_SIM_API bool RequestWlanScan(std::string_view interfaceGuidText);
// A connection by one of the interface's stored profiles, as WlanConnect makes it.
ORV_SIM_API bool RequestWlanConnect(std::string_view interfaceGuidText, std::string_view profile);
// Ends the interface's connection, as WlanDisconnect does (nothing when it has none).
ORV_SIM_API bool RequestWlanDisconnect(std::string_view interfaceGuidText);
// The signal quality (0 to 100) of the interface's connection changes: its `connection` reports
// it from now on, and the MSM notifies signal_quality_change.
ORV_SIM_API bool SetWlanSignalQuality(std::string_view interfaceGuidText, uint32_t quality);
// A Wi-Fi interface arrives (disconnected, seeing no network) or leaves the machine. False when
// the interface is there already (or is not), or the machine has no WLAN service.
ORV_SIM_API bool AddWlanInterface(std::string_view interfaceGuidText, std::string_view description);
ORV_SIM_API bool RemoveWlanInterface(std::string_view interfaceGuidText);
// Turns a PHY's hardware radio switch on or off (`phyIndex` counts the interface's `radio`
// entries from 0); a change is notified as the MSM's radio_state_change. False for an unknown
// interface or PHY.
ORV_SIM_API bool SetWlanHardwareRadio(std::string_view interfaceGuidText, uint32_t phyIndex, bool on);

// ---- GPIO controller (gpio.cpp)

// Sets a pin's level as the outside world would (0 Low, anything else High). A change raises
// ValueChanged on a runtime thread, like GpioPin.Write. False for a pin the controller lacks.
ORV_SIM_API bool SetGpioPinLevel(int32_t pinNumber, int32_t level);

// A pin as the machine sees it now.
struct GpioPinStatus {
    bool exists = false;  // the controller has the pin
    int32_t level = 0;
    int32_t driveMode = 0;
    int64_t debounceTimeout = 0;  // 100-ns units
    bool open = false;        // opened and not closed
    int registrations = 0;    // ValueChanged handlers added and not removed
};
ORV_SIM_API GpioPinStatus GetGpioPinStatus(int32_t pinNumber);

// Waits until the runtime's threads have delivered every level change raised so far and have
// returned from every handler. Returns at once when called on one of those threads.
ORV_SIM_API void WaitForGpioEvents();

}  // namespace orv::sim
