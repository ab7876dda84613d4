// Hosted network control: the state query and names, the active test, the force-stop step, and
// Create (allow and configure), Start and Stop.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32.h"
#include "wireless/frame/wlan_session.h"

namespace orv {

// The hosted network functions of the WLAN service. They are looked up in wlanapi.dll at first
// use, once per process, rather than imported: some systems lack them, and the library still
// loads there. All of them or none.
struct HostedNetworkApi {
    PFN_WlanHostedNetworkQueryStatus QueryStatus = nullptr;
    PFN_WlanHostedNetworkSetProperty SetProperty = nullptr;
    PFN_WlanHostedNetworkQueryProperty QueryProperty = nullptr;
    PFN_WlanHostedNetworkSetSecondaryKey SetSecondaryKey = nullptr;
    PFN_WlanHostedNetworkStartUsing StartUsing = nullptr;
    PFN_WlanHostedNetworkForceStart ForceStart = nullptr;
    PFN_WlanHostedNetworkForceStop ForceStop = nullptr;
};
// The functions, or null when the service lacks any of them.
const HostedNetworkApi* HostedNetworkFunctions();
// The same, recorded as the failure (GetProcAddress, ERROR_PROC_NOT_FOUND) when they are missing.
const HostedNetworkApi* RequireHostedNetworkFunctions();

// "unavailable", "idle", "active", or "Other (0x%x)" for any other value.
std::string HostedNetworkStateName(uint32_t state);

// The hosted network state query: on success `name` holds the state's name; on failure (a null
// session, missing functions, a failed status query, which is recorded) it is left as it was.
bool QueryHostedNetworkState(const WlanSession& session, std::string& name);
// The state query succeeds and names "active".
bool IsHostedNetworkActive(const WlanSession& session);
// Force-stops an active hosted network; failure when it is not active or the stop fails.
bool ForceStopHostedNetwork(const WlanSession& session);

// 64 hexadecimal digits: a hosted network key given as the 32 bytes they spell, not as a
// passphrase (which has 8 to 63 characters).
bool IsHostedNetworkBinaryKey(const char* key);

// True on success. The arguments have passed the export's checks.
bool CreateHostedNetwork(const char* ssid, const char* key);
// A start made by WlanHostedNetworkStartUsing lasts while the session that made it is open: that
// session is kept (the library's one piece of hosted network state) until StopHostedNetwork, the
// library's unload or the process's end. A forced start is tied to no session.
bool StartHostedNetwork();
// What the library's starts leave running, as OrvHostedNetworkGetStartKind reports it: a start
// it holds (Held, until StopHostedNetwork), a forced one (Forced, after the process too), or
// neither (None: nothing started since the last stop, or the network was running already).
enum class HostedStartKind : uint32_t { None = 0, Held = 1, Forced = 2 };
HostedStartKind HostedNetworkStartKind();
// True when no hosted network is running any more: none was, the service has none, or the
// active one stopped. False when the service cannot be reached, its state cannot be read, or it
// refuses to stop the active network.
bool StopHostedNetwork();
// At the process's end (Windows: DLL_PROCESS_DETACH while the process exits) the session kept
// for a start is not closed: the system ends it with the process, and a WLAN call is not made
// from inside the loader then.
void LeaveHostedStartToProcessEnd();

}  // namespace orv
