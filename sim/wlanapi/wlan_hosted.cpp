// The simulated WLAN service's hosted network: its state machine (unavailable, idle, active), its
// properties and secondary key, and its status with the peer list. The functions are found
// through GetProcAddress only, as the library looks them up at first use.
#include <algorithm>
#include <cstring>

#include "sim/core/state_file.h"
#include "sim/wlanapi/wlan.h"

namespace orv::sim {
namespace {

// Keeps a hosted network as one state value plus settings in the scenario, and answers the
// WlanHostedNetwork functions from it. An exported function goes through CheckCall before it
// touches that state. The two start functions share Start and then record who holds the network: a
// session in hostedStartedBy, or the hostedForced flag. StopHostedNetwork is the common way back
// to idle, reached from a forced stop, a property change or the end of the last starting session.
// The secondary key and the start records live in the machine's wlan state, apart from the
// scenario's Hosted.
constexpr uint32_t kUnavailable = 0;
constexpr uint32_t kIdle = 1;
constexpr uint32_t kActive = 2;

// Dereferences the scenario's wlan without a test, so a caller must already know that it is
// present. StopHostedNetwork tests it first for that reason.
Hosted& TheHosted(Machine& m) { return m.scenario.wlan->hosted; }

// Accepts null, so callers can pass on an optional reason pointer untested. The two query
// functions have no such parameter and hand CheckCall a nullptr.
void SetReason(PWLAN_HOSTED_NETWORK_REASON reason, WLAN_HOSTED_NETWORK_REASON value) {
    if (reason) *reason = value;
}

// The checks every hosted network call makes first: the reserved argument and the session.
std::optional<DWORD> CheckCall(Call& call, HANDLE session, PVOID reserved,
                               PWLAN_HOSTED_NETWORK_REASON reason) {
    // Written before any check, so a call that succeeds needs no further write and a later failure
    // simply overwrites it.
    SetReason(reason, wlan_hosted_network_reason_success);
    if (auto f = call.Fault()) {
        SetReason(reason, wlan_hosted_network_reason_unspecified);
        return static_cast<DWORD>(*f);
    }
    if (reserved) {
        SetReason(reason, wlan_hosted_network_reason_bad_parameters);
        return ERROR_INVALID_PARAMETER;
    }
    // A session error is told by the return value alone; the reason keeps the value set at the
    // top.
    if (DWORD e = SessionError(call.machine(), session)) return e;
    return std::nullopt;
}

// A start, by StartUsing or ForceStart: an unavailable or disallowed network cannot start. True
// in `made` when the network is active afterwards.
DWORD Start(Hosted& h, HostedAnswer answer, PWLAN_HOSTED_NETWORK_REASON reason, bool& made) {
    // The tests run from the strongest obstacle down: an unavailable network is refused before
    // `enabled` is looked at, and the scenario's answer counts only for a network that is idle and
    // allowed.
    made = false;
    if (h.state == kUnavailable) {
        SetReason(reason, wlan_hosted_network_reason_interface_unavailable);
        return ERROR_INVALID_STATE;
    }
    if (!h.enabled) {
        SetReason(reason, wlan_hosted_network_reason_gp_denied);
        return ERROR_INVALID_STATE;
    }
    // An active network counts as started whatever the scenario's answer is, so a second session's
    // start is recorded too and the network outlives the end of the first.
    if (h.state == kActive) {
        made = true;
        return ERROR_SUCCESS;
    }
    // Accepts returns success but leaves `made` false and the state idle. The caller then records
    // no holder and saves nothing, as distinct from Activates, where both happen.
    switch (answer) {
    case HostedAnswer::Activates: h.state = kActive; made = true; return ERROR_SUCCESS;
    case HostedAnswer::Accepts: return ERROR_SUCCESS;
    case HostedAnswer::Fails: break;
    }
    SetReason(reason, wlan_hosted_network_reason_ap_start_failed);
    return ERROR_INVALID_STATE;
}

// The privileged functions (WLAN_SECURABLE_OBJECT: wlan_secure_hosted_network_elevated_access,
// granted to Administrators by default) refuse a process that is not elevated.
std::optional<DWORD> RequireElevation(Machine& m, PWLAN_HOSTED_NETWORK_REASON reason) {
    // The reason is left alone when the process is elevated. Callers run this before they change
    // anything, so a refusal leaves the network as it was.
    if (m.wlan.elevated) return std::nullopt;
    SetReason(reason, wlan_hosted_network_reason_elevation_required);
    return ERROR_ACCESS_DENIED;
}

}  // namespace

// Returns the network to idle and forgets every holder, whether sessions or a forced start.
// Without a simulated WLAN service there is nothing to stop.
void StopHostedNetwork(Machine& m) {
    if (!m.scenario.wlan) return;
    Hosted& h = TheHosted(m);
    WlanState& w = m.wlan;
    // The holders are cleared before the state is tested, so no stale record survives even if the
    // network is already idle or unavailable.
    w.hostedStartedBy.clear();
    w.hostedForced = false;
    // Only an active network is changed and saved here. An unavailable one must not become idle,
    // and a caller that changed settings on an idle network has to save them itself.
    if (h.state != kActive) return;
    h.state = kIdle;
    SaveHosted(h, HostedHolder::Nobody);
    // A key set for one session only is used up when the network stops
    // (WlanHostedNetworkSetSecondaryKey, bPersistent FALSE).
    if (!w.hostedKey.empty() && !w.hostedKeyPersistent) {
        // The flag is reset along with the key, so that it does not describe a key that is gone. A
        // persistent key skips this branch and serves the next start.
        w.hostedKey.clear();
        w.hostedKeyIsPassPhrase = false;
    }
}

// Undoes one session's start. If sessions A and B both started the network, ending A only removes
// its entry, and ending B empties the set and stops the network. A session that never started it
// changes nothing.
void EndHostedStart(Machine& m, uintptr_t session) {
    WlanState& w = m.wlan;
    // The erase comes first in the condition, so the session is forgotten even if other sessions
    // or a forced start keep the network running.
    if (!w.hostedStartedBy.erase(session) || !w.hostedStartedBy.empty() || w.hostedForced) return;
    StopHostedNetwork(m);  // the last start tied to a session is undone with it
}

}  // namespace orv::sim

ORV_SIM_PLATFORM_BEGIN

using orv::sim::Call;

// Builds the status in one block from WlanAllocate, with the peer list at its tail. The output
// pointer is written only on success.
DWORD WINAPI WlanHostedNetworkQueryStatus(HANDLE hClientHandle,
                                          PWLAN_HOSTED_NETWORK_STATUS* ppWlanHostedNetworkStatus,
                                          PVOID pvReserved) {
    Call call("WlanHostedNetworkQueryStatus");
    if (auto e = orv::sim::CheckCall(call, hClientHandle, pvReserved, nullptr)) return call.Return(*e);
    if (!ppWlanHostedNetworkStatus) return call.Return(ERROR_INVALID_PARAMETER);
    auto& m = call.machine();
    const orv::sim::Hosted& h = orv::sim::TheHosted(m);
    // The scenario may state a peer count of its own, which wins over the length of the list. With
    // numPeers 5 and two peers listed, the block gets five entries, of which two are filled; with
    // numPeers 1 and three listed, it gets three and reports one.
    int64_t reported = h.numPeers ? *h.numPeers : static_cast<int64_t>(h.peers.size());
    // Room for every peer the status claims, so that a count that disagrees with the list reads
    // zero-filled entries rather than beyond the block.
    size_t entries = std::max<size_t>({size_t{1}, h.peers.size(),
                                       reported > 0 ? static_cast<size_t>(reported) : 0});
    // Counted from the start of PeerList, because the structure's own size already includes one
    // declared entry.
    size_t size = offsetof(WLAN_HOSTED_NETWORK_STATUS, PeerList) +
                  entries * sizeof(WLAN_HOSTED_NETWORK_PEER_STATE);
    auto* status = static_cast<PWLAN_HOSTED_NETWORK_STATUS>(orv::sim::WlanAllocate(m, size));
    if (!status) return call.Return(ERROR_NOT_ENOUGH_MEMORY);
    status->HostedNetworkState = static_cast<WLAN_HOSTED_NETWORK_STATE>(h.state);
    status->IPDeviceID = h.deviceGuid;
    std::memcpy(status->wlanHostedNetworkBSSID, h.bssid.data(), 6);
    status->dot11PhyType = static_cast<DOT11_PHY_TYPE>(h.phyType);
    status->ulChannelFrequency = h.channelFrequency;
    status->dwNumberOfPeers = static_cast<DWORD>(reported);
    // Runs over the listed peers, not the reported count, since only those have data; the size
    // above covers both.
    for (size_t k = 0; k < h.peers.size(); ++k) {
        std::memcpy(status->PeerList[k].PeerMacAddress, h.peers[k].mac.data(), 6);
        status->PeerList[k].PeerAuthState =
            static_cast<WLAN_HOSTED_NETWORK_PEER_AUTH_STATE>(h.peers[k].authState);
    }
    call.Num("HostedNetworkState", h.state).Num("dwNumberOfPeers", reported);
    *ppWlanHostedNetworkStatus = status;
    return call.Return(ERROR_SUCCESS);
}

// Sets either the enable switch or the connection settings. The data is read and recorded before
// the checks, so the call's record shows what was passed even when the call is refused.
DWORD WINAPI WlanHostedNetworkSetProperty(HANDLE hClientHandle, WLAN_HOSTED_NETWORK_OPCODE OpCode,
                                          DWORD dwDataSize, PVOID pvData,
                                          PWLAN_HOSTED_NETWORK_REASON pFailReason,
                                          PVOID pvReserved) {
    Call call("WlanHostedNetworkSetProperty");
    call.Num("OpCode", OpCode).Num("dwDataSize", dwDataSize);
    // Reading needs at least a BOOL's size, while acceptance further down needs exactly that size.
    // A BOOL passed with size 8 is therefore recorded and then refused.
    bool enableData = OpCode == wlan_hosted_network_opcode_enable && pvData &&
                      dwDataSize >= sizeof(BOOL);
    bool settingsData = OpCode == wlan_hosted_network_opcode_connection_settings && pvData &&
                        dwDataSize >= sizeof(WLAN_HOSTED_NETWORK_CONNECTION_SETTINGS);
    BOOL enabled = FALSE;
    WLAN_HOSTED_NETWORK_CONNECTION_SETTINGS settings{};
    if (enableData) {
        // Copied bytewise because pvData comes without a promise of alignment.
        std::memcpy(&enabled, pvData, sizeof enabled);
        call.Num("bEnabled", enabled);
    }
    if (settingsData) {
        std::memcpy(&settings, pvData, sizeof settings);
        // The whole 32-byte array is recorded instead of uSSIDLength bytes, as the caller's length
        // is not yet checked and could reach past the array.
        call.Num("uSSIDLength", settings.hostedNetworkSSID.uSSIDLength)
            .Hex("ucSSID", settings.hostedNetworkSSID.ucSSID, DOT11_SSID_MAX_LENGTH)
            .Num("dwMaxNumberOfPeers", settings.dwMaxNumberOfPeers);
    }
    if (auto e = orv::sim::CheckCall(call, hClientHandle, pvReserved, pFailReason))
        return call.Return(*e);
    orv::sim::Hosted& h = orv::sim::TheHosted(call.machine());
    auto bad = [&] {
        orv::sim::SetReason(pFailReason, wlan_hosted_network_reason_bad_parameters);
        return call.Return(ERROR_INVALID_PARAMETER);
    };
    // New settings are persisted with the network idle: an active one stops.
    if (enableData && dwDataSize == sizeof(BOOL)) {
        // Only the enable switch needs elevation; the connection settings below do not ask for it.
        if (auto e = orv::sim::RequireElevation(call.machine(), pFailReason)) return call.Return(*e);
        // Set before the stop, so that the save made inside StopHostedNetwork already carries the
        // new value.
        h.enabled = enabled != FALSE;
        orv::sim::StopHostedNetwork(call.machine());
        // Needed although stopping may have saved: StopHostedNetwork returns early for a network
        // that is not active, and the new value would then go unsaved.
        orv::sim::SaveHosted(h, orv::sim::HostedHolder::Nobody);
        return call.Return(ERROR_SUCCESS);
    }
    if (settingsData && dwDataSize == sizeof settings) {
        ULONG length = settings.hostedNetworkSSID.uSSIDLength;
        // A hosted network needs an SSID of 1 to 32 bytes.
        if (length == 0 || length > DOT11_SSID_MAX_LENGTH) return bad();
        // Reached only after the length check, so a refused length such as 0 or 33 leaves both the
        // old SSID and a running network untouched.
        h.ssid.assign(settings.hostedNetworkSSID.ucSSID, settings.hostedNetworkSSID.ucSSID + length);
        h.maxPeers = settings.dwMaxNumberOfPeers;
        orv::sim::StopHostedNetwork(call.machine());
        orv::sim::SaveHosted(h, orv::sim::HostedHolder::Nobody);
        return call.Return(ERROR_SUCCESS);
    }
    return bad();  // another opcode (the others are read-only), or data of the wrong size
}

DWORD WINAPI WlanHostedNetworkQueryProperty(HANDLE hClientHandle,
                                            WLAN_HOSTED_NETWORK_OPCODE OpCode, PDWORD pdwDataSize,
                                            PVOID* ppvData,
                                            PWLAN_OPCODE_VALUE_TYPE pWlanOpcodeValueType,
                                            PVOID pvReserved) {
    Call call("WlanHostedNetworkQueryProperty");
    call.Num("OpCode", OpCode);
    if (auto e = orv::sim::CheckCall(call, hClientHandle, pvReserved, nullptr)) return call.Return(*e);
    if (!pdwDataSize || !ppvData || !pWlanOpcodeValueType)
        return call.Return(ERROR_INVALID_PARAMETER);
    auto& m = call.machine();
    const orv::sim::Hosted& h = orv::sim::TheHosted(m);
    // The size is settled first and the block allocated after the last refusal, so no error path
    // has memory to free.
    size_t size = 0;
    switch (OpCode) {
    case wlan_hosted_network_opcode_connection_settings:
        size = sizeof(WLAN_HOSTED_NETWORK_CONNECTION_SETTINGS);
        break;
    case wlan_hosted_network_opcode_security_settings:
        size = sizeof(WLAN_HOSTED_NETWORK_SECURITY_SETTINGS);
        break;
    case wlan_hosted_network_opcode_enable: size = sizeof(BOOL); break;
    default: return call.Return(ERROR_NOT_SUPPORTED);  // the station profile is not simulated
    }
    // The connection settings exist once an SSID has been set.
    if (OpCode == wlan_hosted_network_opcode_connection_settings && h.ssid.empty())
        return call.Return(ERROR_BAD_CONFIGURATION);
    void* data = orv::sim::WlanAllocate(m, size);
    if (!data) return call.Return(ERROR_NOT_ENOUGH_MEMORY);
    if (OpCode == wlan_hosted_network_opcode_connection_settings) {
        auto* s = static_cast<PWLAN_HOSTED_NETWORK_CONNECTION_SETTINGS>(data);
        // Caps the copy at the 32 bytes of ucSSID, in case the stored SSID is longer: 40 stored
        // bytes would be returned as 32.
        size_t n = std::min<size_t>(h.ssid.size(), DOT11_SSID_MAX_LENGTH);
        s->hostedNetworkSSID.uSSIDLength = static_cast<ULONG>(n);
        if (n) std::memcpy(s->hostedNetworkSSID.ucSSID, h.ssid.data(), n);  // no SSID: no data
        s->dwMaxNumberOfPeers = h.maxPeers;
        *pWlanOpcodeValueType = wlan_opcode_value_type_set_by_user;
    } else if (OpCode == wlan_hosted_network_opcode_security_settings) {
        auto* s = static_cast<PWLAN_HOSTED_NETWORK_SECURITY_SETTINGS>(data);
        s->dot11AuthAlgo = static_cast<DOT11_AUTH_ALGORITHM>(h.auth);
        s->dot11CipherAlgo = static_cast<DOT11_CIPHER_ALGORITHM>(h.cipher);
        *pWlanOpcodeValueType = wlan_opcode_value_type_query_only;
    } else {
        // Goes through a BOOL because the stored flag's type differs in size from the BOOL the
        // caller reads.
        BOOL enabled = h.enabled ? TRUE : FALSE;
        std::memcpy(data, &enabled, sizeof enabled);
        *pWlanOpcodeValueType = wlan_opcode_value_type_set_by_user;
    }
    *pdwDataSize = static_cast<DWORD>(size);
    *ppvData = data;
    return call.Return(ERROR_SUCCESS);
}

// Stores the key in the machine's wlan state and neither starts nor stops the network. bPersistent
// decides whether StopHostedNetwork later discards it.
DWORD WINAPI WlanHostedNetworkSetSecondaryKey(HANDLE hClientHandle, DWORD dwKeyLength,
                                              PUCHAR pucKeyData, BOOL bIsPassPhrase,
                                              BOOL bPersistent,
                                              PWLAN_HOSTED_NETWORK_REASON pFailReason,
                                              PVOID pvReserved) {
    Call call("WlanHostedNetworkSetSecondaryKey");
    call.Num("dwKeyLength", dwKeyLength)
        .Hex("pucKeyData", pucKeyData, dwKeyLength)
        .Num("bIsPassPhrase", bIsPassPhrase)
        .Num("bPersistent", bPersistent);
    if (auto e = orv::sim::CheckCall(call, hClientHandle, pvReserved, pFailReason))
        return call.Return(*e);
    // A passphrase is 8 to 63 characters with its terminating zero counted; a binary key is 32
    // bytes.
    bool valid = pucKeyData &&
                 (bIsPassPhrase ? dwKeyLength >= 9 && dwKeyLength <= 64 &&
                                      pucKeyData[dwKeyLength - 1] == 0 &&
                                      std::memchr(pucKeyData, 0, dwKeyLength - 1) == nullptr
                                : dwKeyLength == 32);
    // The order of the tests above matters: the length range comes before the read of the last
    // byte, so a length of 0 is refused without indexing. An 8-character passphrase arrives as
    // length 9, with its only zero at index 8.
    if (!valid) {
        orv::sim::SetReason(pFailReason, wlan_hosted_network_reason_bad_parameters);
        return call.Return(ERROR_INVALID_PARAMETER);
    }
    auto& m = call.machine();
    // The length is given explicitly since a binary key may contain zero bytes. A passphrase keeps
    // its terminating zero, so 8 characters are stored as 9 bytes.
    m.wlan.hostedKey.assign(reinterpret_cast<const char*>(pucKeyData), dwKeyLength);
    m.wlan.hostedKeyIsPassPhrase = bIsPassPhrase != FALSE;
    m.wlan.hostedKeyPersistent = bPersistent != FALSE;
    return call.Return(ERROR_SUCCESS);
}

DWORD WINAPI WlanHostedNetworkStartUsing(HANDLE hClientHandle,
                                         PWLAN_HOSTED_NETWORK_REASON pFailReason,
                                         PVOID pvReserved) {
    Call call("WlanHostedNetworkStartUsing");
    if (auto e = orv::sim::CheckCall(call, hClientHandle, pvReserved, pFailReason))
        return call.Return(*e);
    // Any user may; the start lasts while the session does (closing it, or the process's end,
    // undoes it).
    auto& m = call.machine();
    orv::sim::Hosted& h = orv::sim::TheHosted(m);
    bool made = false;
    DWORD result = orv::sim::Start(h, h.startUsing, pFailReason, made);
    if (made) {
        // Recorded only when the network is active, so that EndHostedStart can find the session.
        // However often a session starts the network, its single end undoes it.
        m.wlan.hostedStartedBy.insert(reinterpret_cast<uintptr_t>(hClientHandle));
        orv::sim::SaveHosted(h, orv::sim::HostedHolder::ThisProcess);
    }
    return call.Return(result);
}

DWORD WINAPI WlanHostedNetworkForceStart(HANDLE hClientHandle,
                                         PWLAN_HOSTED_NETWORK_REASON pFailReason,
                                         PVOID pvReserved) {
    Call call("WlanHostedNetworkForceStart");
    if (auto e = orv::sim::CheckCall(call, hClientHandle, pvReserved, pFailReason))
        return call.Return(*e);
    // Elevated callers only; the start is tied to no session.
    auto& m = call.machine();
    // Checked before Start, so an unelevated caller gets the elevation reason even if the network
    // is also unavailable or disallowed.
    if (auto e = orv::sim::RequireElevation(m, pFailReason)) return call.Return(*e);
    orv::sim::Hosted& h = orv::sim::TheHosted(m);
    bool made = false;
    DWORD result = orv::sim::Start(h, h.forceStart, pFailReason, made);
    if (made) {
        // While this flag is set, EndHostedStart leaves the network running even after the last
        // recorded session ends. Only StopHostedNetwork clears it.
        m.wlan.hostedForced = true;
        orv::sim::SaveHosted(h, orv::sim::HostedHolder::Nobody);
    }
    return call.Return(result);
}

DWORD WINAPI WlanHostedNetworkForceStop(HANDLE hClientHandle,
                                        PWLAN_HOSTED_NETWORK_REASON pFailReason,
                                        PVOID pvReserved) {
    Call call("WlanHostedNetworkForceStop");
    if (auto e = orv::sim::CheckCall(call, hClientHandle, pvReserved, pFailReason))
        return call.Return(*e);
    // Any user may, whoever started the network.
    orv::sim::StopHostedNetwork(call.machine());
    return call.Return(ERROR_SUCCESS);
}

ORV_SIM_PLATFORM_END

namespace orv::sim {

// Looks up an export by its exact, case-sensitive name and returns null for an unknown one, as
// GetProcAddress does.
FARPROC FindHostedExport(Machine& m, std::string_view name) {
    struct Export {
        const char* name;
        FARPROC proc;
    };
    // Each function is checked against the pointer type the library calls it through.
    static const PFN_WlanHostedNetworkQueryStatus queryStatus = &WlanHostedNetworkQueryStatus;
    static const PFN_WlanHostedNetworkSetProperty setProperty = &WlanHostedNetworkSetProperty;
    static const PFN_WlanHostedNetworkQueryProperty queryProperty = &WlanHostedNetworkQueryProperty;
    static const PFN_WlanHostedNetworkSetSecondaryKey setSecondaryKey =
        &WlanHostedNetworkSetSecondaryKey;
    static const PFN_WlanHostedNetworkStartUsing startUsing = &WlanHostedNetworkStartUsing;
    static const PFN_WlanHostedNetworkForceStart forceStart = &WlanHostedNetworkForceStart;
    static const PFN_WlanHostedNetworkForceStop forceStop = &WlanHostedNetworkForceStop;
    // Converts by way of the generic type void (*)(), which keeps compilers from warning about a
    // cast between unrelated function types.
    auto proc = [](auto f) { return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f)); };
    const Export exports[] = {
        {"WlanHostedNetworkQueryStatus", proc(queryStatus)},
        {"WlanHostedNetworkSetProperty", proc(setProperty)},
        {"WlanHostedNetworkQueryProperty", proc(queryProperty)},
        {"WlanHostedNetworkSetSecondaryKey", proc(setSecondaryKey)},
        {"WlanHostedNetworkStartUsing", proc(startUsing)},
        {"WlanHostedNetworkForceStart", proc(forceStart)},
        {"WlanHostedNetworkForceStop", proc(forceStop)},
    };
    // A scenario can hide all of these functions by turning `functions` off. With no WLAN in the
    // scenario they are still found.
    if (m.scenario.wlan && !m.scenario.wlan->hosted.functions) return nullptr;
    for (const auto& e : exports)
        if (name == e.name) return e.proc;
    return nullptr;
}

// Takes a snapshot under the lock, so state, settings and key belong to the same moment. Without a
// simulated WLAN it returns the default values.
HostedNetworkNow CurrentHostedNetwork() {
    std::lock_guard lock(Lock());
    Machine& m = TheMachine();
    HostedNetworkNow now;
    if (!m.scenario.wlan) return now;
    const Hosted& h = m.scenario.wlan->hosted;
    now.state = h.state;
    now.enabled = h.enabled;
    now.ssid.assign(h.ssid.begin(), h.ssid.end());
    now.maxPeers = h.maxPeers;
    now.key = m.wlan.hostedKey;
    now.keyIsPassPhrase = m.wlan.hostedKeyIsPassPhrase;
    now.keyPersistent = m.wlan.hostedKeyPersistent;
    return now;
}

}  // namespace orv::sim
