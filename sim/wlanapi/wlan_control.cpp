// The WLAN service's control exports (include/orv_sim.h): the service, scans, connections,
// stored profiles, the hosted network, interfaces and the networks they see.
#include <algorithm>

#include "sim/core/control_api.h"
#include "sim/wlanapi/wlan.h"

namespace orv::sim {

namespace {

// The machine's WLAN service, or null (with the failure recorded).
Wlan* Service(Machine& m) {
    // Null only when the scenario has no WLAN section. A service that is present but stopped is
    // still returned, which is what lets OrvSimSetWlanService start it again.
    if (!m.scenario.wlan) Refuse(ORV_STATUS_NOT_FOUND, "the machine has no WLAN service");
    return m.scenario.wlan ? &*m.scenario.wlan : nullptr;
}

// The interface named by a GUID text, or null (with the failure and its status in `status`).
Interface* NamedInterface(Machine& m, const char* guidText, OrvStatus& status) {
    GUID guid{};
    // The status is set ahead of each check, so that a null return already carries the right code.
    // On success it is left at NOT_FOUND, so callers may read it only when the pointer is null.
    status = ORV_STATUS_INVALID_PARAMETER;
    if (!GuidArgument(guidText, guid)) return nullptr;
    status = ORV_STATUS_NOT_FOUND;
    if (!Service(m)) return nullptr;
    // The result points into the machine's interface vector. Callers take Lock() before calling
    // and must not use the pointer once the list has changed.
    Interface* i = FindInterface(m, &guid);
    if (!i) Refuse(status, std::string("no interface ") + guidText);
    return i;
}

// Returns the first network whose stored bytes equal the text, or end(). The whole stored SSID is
// compared and ssidLength plays no part, unlike in the BSS list's filter. The exports pass a C
// string, which ends at its first zero byte, so an SSID containing one cannot be named this way.
std::vector<Network>::iterator FindNetwork(Interface& i, std::string_view ssid) {
    return std::find_if(i.networks.begin(), i.networks.end(), [&](const Network& n) {
        return std::string_view(reinterpret_cast<const char*>(n.ssid.data()), n.ssid.size()) == ssid;
    });
}

// The changes the system itself would make, each notified as Windows notifies it: the
// interface named must exist (NOT_FOUND), and for a connection the profile too.
OrvStatus SystemChange(const char* interfaceGuid, bool (*change)(std::string_view), const char* what) {
    // The text is parsed here only to tell a malformed GUID (INVALID_PARAMETER) from a change that
    // returned false (NOT_FOUND); the change itself gets the text again. No lock is taken here.
    GUID guid{};
    if (!GuidArgument(interfaceGuid, guid)) return ORV_STATUS_INVALID_PARAMETER;
    return change(interfaceGuid) ? ORV_STATUS_SUCCESS : Refuse(ORV_STATUS_NOT_FOUND, what);
}

// A change of the networks an interface sees is notified as Windows notifies a refreshed list.
void NotifyListChange(Machine& m, const Interface& i) {
    // Needs Lock() held, as RaiseWlanNotification does. The source stays at its default, ACM, and
    // there is no delay.
    RaiseWlanNotification(m, i.guid, wlan_notification_acm_scan_list_refresh);
}

}  // namespace

}  // namespace orv::sim

using namespace orv::sim;
#if !defined(_WIN32)
using namespace orv::win32;  // the platform's types (GUID)
#endif

extern "C" {

// Switches only the flag that WlanOpenHandle checks before it makes a session; sessions already
// open are not removed here.
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimSetWlanService(int32_t running) {
    return Guarded([&] {
        std::lock_guard lock(Lock());
        Wlan* w = Service(TheMachine());
        if (!w) return ORV_STATUS_NOT_FOUND;
        w->service = running != 0;
        return ORV_STATUS_SUCCESS;
    });
}

// Sets a value in the machine's own WLAN state rather than in the scenario, so it succeeds even
// when the scenario has no WLAN service.
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimSetElevated(int32_t elevated) {
    return Guarded([&] {
        std::lock_guard lock(Lock());
        TheMachine().wlan.elevated = elevated != 0;
        return ORV_STATUS_SUCCESS;
    });
}

// While this is off, WlanGetNetworkBssList answers ERROR_ACCESS_DENIED for a valid session and
// interface; WlanEnumInterfaces does not look at it. Like the elevation flag, it needs no WLAN
// service in the scenario.
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimSetLocationAccess(int32_t on) {
    return Guarded([&] {
        std::lock_guard lock(Lock());
        TheMachine().wlan.locationAccess = on != 0;
        return ORV_STATUS_SUCCESS;
    });
}

// Takes no lock of its own before waiting: the scan it waits for is started by another call, which
// needs the lock. A malformed GUID is refused up front instead of showing up as a timeout.
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimWaitForScan(const char* interfaceGuid, uint32_t timeoutMs) {
    return Guarded([&] {
        GUID guid{};
        if (!GuidArgument(interfaceGuid, guid)) return ORV_STATUS_INVALID_PARAMETER;
        if (!WaitForWlanScan(interfaceGuid, timeoutMs))
            return Refuse(ORV_STATUS_ERROR, "no scan of the interface started in time");
        return ORV_STATUS_SUCCESS;
    });
}

// Ends the scans in progress with success. A null networksJson leaves the choice of networks to
// EndWlanScans, while a given list, even an empty one, is what the interface sees afterwards.
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimCompleteScan(const char* interfaceGuid, const char* networksJson) {
    return Guarded([&] {
        GUID guid{};
        if (!GuidArgument(interfaceGuid, guid)) return ORV_STATUS_INVALID_PARAMETER;
        std::vector<Network> networks;
        std::string error;
        // Parsed before the lock is taken and before any scan is touched, so bad JSON leaves the
        // scan in progress and the call can be repeated.
        if (networksJson && !ParseNetworks(networksJson, "<networks>", networks, error))
            return Refuse(ORV_STATUS_INVALID_PARAMETER, error);
        std::lock_guard lock(Lock());
        if (!EndWlanScans(TheMachine(), guid, networksJson ? &networks : nullptr, 0))
            return Refuse(ORV_STATUS_ERROR, "no scan of the interface is in progress");
        return ORV_STATUS_SUCCESS;
    });
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimFailScan(const char* interfaceGuid, uint32_t reasonCode) {
    return Guarded([&] {
        GUID guid{};
        if (!GuidArgument(interfaceGuid, guid)) return ORV_STATUS_INVALID_PARAMETER;
        // EndWlanScans reads a reason of 0 as a completed scan, so letting 0 through would report
        // success instead of the failure asked for.
        if (reasonCode == 0) return Refuse(ORV_STATUS_INVALID_PARAMETER, "a failed scan needs a reason code");
        std::lock_guard lock(Lock());
        if (!EndWlanScans(TheMachine(), guid, nullptr, reasonCode))
            return Refuse(ORV_STATUS_ERROR, "no scan of the interface is in progress");
        return ORV_STATUS_SUCCESS;
    });
}

// Each call appends one outcome, so several calls build up a sequence in the order made. The
// interface must exist already; its decisions are created on first use.
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimQueueConnectOutcome(const char* interfaceGuid, uint32_t reasonCode) {
    return Guarded([&] {
        std::lock_guard lock(Lock());
        OrvStatus status;
        Interface* i = NamedInterface(TheMachine(), interfaceGuid, status);
        if (!i) return status;
        ConnectDecisions(TheMachine(), i->guid).queued.push_back(reasonCode);
        return ORV_STATUS_SUCCESS;
    });
}

// Records a reason code under a profile name for this interface. Whether the interface stores such
// a profile is not checked, so the failure can be set up before the profile exists.
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimSetConnectFailure(const char* interfaceGuid, const char* profileName,
                                                          uint32_t reasonCode) {
    return Guarded([&] {
        if (!profileName) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no profile name");
        std::lock_guard lock(Lock());
        OrvStatus status;
        Interface* i = NamedInterface(TheMachine(), interfaceGuid, status);
        if (!i) return status;
        // A reason of 0 removes the entry instead of storing 0. Setting 5 and then 7 leaves 7; a
        // following 0 leaves none, and removing an absent entry also succeeds.
        if (reasonCode) i->connectFailures[profileName] = reasonCode;
        else i->connectFailures.erase(profileName);
        return ORV_STATUS_SUCCESS;
    });
}

// The setting stays on the interface's decisions until another call changes it. Connections that
// are pending can be waited for with OrvSimWaitForConnect and decided with OrvSimCompleteConnect.
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimHoldConnects(const char* interfaceGuid, int32_t hold) {
    return Guarded([&] {
        std::lock_guard lock(Lock());
        OrvStatus status;
        Interface* i = NamedInterface(TheMachine(), interfaceGuid, status);
        if (!i) return status;
        ConnectDecisions(TheMachine(), i->guid).hold = hold != 0;
        return ORV_STATUS_SUCCESS;
    });
}

// Called without Lock(), as WaitForPendingConnect demands: the connection it waits for has to be
// made by another thread meanwhile. Success says that one is pending, not that it has been
// decided.
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimWaitForConnect(const char* interfaceGuid, uint32_t timeoutMs) {
    return Guarded([&] {
        GUID guid{};
        if (!GuidArgument(interfaceGuid, guid)) return ORV_STATUS_INVALID_PARAMETER;
        if (!WaitForPendingConnect(guid, timeoutMs))
            return Refuse(ORV_STATUS_ERROR, "no connection of the interface became pending in time");
        return ORV_STATUS_SUCCESS;
    });
}

// Decides a single connection, the oldest pending one: 0 connects it and any other value fails it
// with that reason. With two pending, two calls are needed, and a third is refused with
// ORV_STATUS_ERROR.
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimCompleteConnect(const char* interfaceGuid, uint32_t reasonCode) {
    return Guarded([&] {
        GUID guid{};
        if (!GuidArgument(interfaceGuid, guid)) return ORV_STATUS_INVALID_PARAMETER;
        std::lock_guard lock(Lock());
        if (!CompletePendingConnect(TheMachine(), guid, reasonCode))
            return Refuse(ORV_STATUS_ERROR, "no connection of the interface is pending");
        return ORV_STATUS_SUCCESS;
    });
}

// Asks for a scan as the system would, without a client session. SystemChange turns a false result
// into NOT_FOUND.
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimStartScan(const char* interfaceGuid) {
    return Guarded([&] { return SystemChange(interfaceGuid, RequestWlanScan, "no such interface"); });
}

// Does not go through SystemChange because the request needs a profile name as well. Both
// arguments are checked first, so a false result means that the interface or its stored profile is
// missing.
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimConnect(const char* interfaceGuid, const char* profileName) {
    return Guarded([&] {
        if (!profileName) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no profile name");
        GUID guid{};
        if (!GuidArgument(interfaceGuid, guid)) return ORV_STATUS_INVALID_PARAMETER;
        if (!RequestWlanConnect(interfaceGuid, profileName))
            return Refuse(ORV_STATUS_NOT_FOUND, "no such interface, or it stores no such profile");
        return ORV_STATUS_SUCCESS;
    });
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimDisconnect(const char* interfaceGuid) {
    return Guarded([&] { return SystemChange(interfaceGuid, RequestWlanDisconnect, "no such interface"); });
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimSetSignalQuality(const char* interfaceGuid, uint32_t quality) {
    return Guarded([&] {
        GUID guid{};
        if (!GuidArgument(interfaceGuid, guid)) return ORV_STATUS_INVALID_PARAMETER;
        // The value is unsigned, so the upper bound is the only one to check: 100 passes and 101
        // is refused before the interface is looked up.
        if (quality > 100) return Refuse(ORV_STATUS_INVALID_PARAMETER, "a signal quality is 0 to 100");
        if (!SetWlanSignalQuality(interfaceGuid, quality)) return Refuse(ORV_STATUS_NOT_FOUND, "no such interface");
        return ORV_STATUS_SUCCESS;
    });
}

// The PHY index is not checked here; an unknown interface and an unknown PHY both come back as
// false and share one message. Any nonzero value of on means on.
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimSetHardwareRadio(const char* interfaceGuid, uint32_t phyIndex, int32_t on) {
    return Guarded([&] {
        GUID guid{};
        if (!GuidArgument(interfaceGuid, guid)) return ORV_STATUS_INVALID_PARAMETER;
        if (!SetWlanHardwareRadio(interfaceGuid, phyIndex, on != 0))
            return Refuse(ORV_STATUS_NOT_FOUND, "no such interface or PHY");
        return ORV_STATUS_SUCCESS;
    });
}

// Has no timeout, unlike the waits for scans and connections, and is entered without taking Lock()
// here.
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimWaitForWlanNotifications(void) {
    return Guarded([&] {
        WaitForWlanNotifications();
        return ORV_STATUS_SUCCESS;
    });
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimGetProfile(const char* interfaceGuid, const char* profileName, char** xml) {
    // Checked and cleared before any other work, so that every later failure leaves the caller
    // with a null text rather than an old pointer.
    if (!xml) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no out-argument");
    *xml = nullptr;
    return Guarded([&] {
        if (!profileName) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no profile name");
        std::lock_guard lock(Lock());
        OrvStatus status;
        Interface* i = NamedInterface(TheMachine(), interfaceGuid, status);
        if (!i) return status;
        // The name must match a stored profile exactly. Lookup and copying into the result both
        // happen under the lock, so the profile cannot change in between.
        auto it = i->profiles.find(profileName);
        if (it == i->profiles.end()) return Refuse(ORV_STATUS_NOT_FOUND, std::string("no profile ") + profileName);
        *xml = NewText(it->second);
        return ORV_STATUS_SUCCESS;
    });
}

// Describes the hosted network as one JSON object, put together by hand. The out-argument is
// cleared first, as in OrvSimGetProfile.
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimGetHostedNetworkJSON(char** json) {
    if (!json) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no out-argument");
    *json = nullptr;
    return Guarded([&] {
        std::lock_guard lock(Lock());
        // Only the presence of the service matters here; a stopped one still gets an answer.
        if (!Service(TheMachine())) return ORV_STATUS_NOT_FOUND;
        // A snapshot from which the text is built. The key itself is left out and only its size is
        // reported: a key of 8 characters appears as "keyLength":8. The SSID goes through
        // JsonString, since it may hold characters that need escaping.
        HostedNetworkNow h = CurrentHostedNetwork();
        *json = NewText("{\"state\":" + std::to_string(h.state) + ",\"enabled\":" +
                        (h.enabled ? "true" : "false") + ",\"ssid\":" + JsonString(h.ssid) +
                        ",\"maxPeers\":" + std::to_string(h.maxPeers) +
                        ",\"keyLength\":" + std::to_string(h.key.size()) +
                        ",\"keyIsPassPhrase\":" + (h.keyIsPassPhrase ? "true" : "false") +
                        ",\"keyPersistent\":" + (h.keyPersistent ? "true" : "false") + "}");
        return ORV_STATUS_SUCCESS;
    });
}

// The interface is parsed into a local object before the lock is taken, so a refused text changes
// nothing. The GUID can only be checked for duplicates afterwards, under the lock that also covers
// the insertion.
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimAddInterface(const char* interfaceJson) {
    return Guarded([&] {
        if (!interfaceJson) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no interface");
        Interface item;
        std::string error;
        if (!ParseInterface(interfaceJson, "<interface>", item, error))
            return Refuse(ORV_STATUS_INVALID_PARAMETER, error);
        std::lock_guard lock(Lock());
        Machine& m = TheMachine();
        Wlan* w = Service(m);
        if (!w) return ORV_STATUS_NOT_FOUND;
        if (FindInterface(m, &item.guid))
            return Refuse(ORV_STATUS_INVALID_PARAMETER, "the machine has an interface " + GuidToText(item.guid));
        w->interfaces.push_back(std::move(item));
        // item was moved into the list, so its GUID is read from the stored element.
        RaiseWlanNotification(m, w->interfaces.back().guid, wlan_notification_acm_interface_arrival);
        return ORV_STATUS_SUCCESS;
    });
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimChangeInterface(const char* interfaceGuid, const char* interfaceJson) {
    return Guarded([&] {
        if (!interfaceJson) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no interface");
        std::lock_guard lock(Lock());
        Machine& m = TheMachine();
        OrvStatus status;
        Interface* i = NamedInterface(m, interfaceGuid, status);
        if (!i) return status;
        // Parsing works on a copy that starts from the present values. A refused text or a GUID
        // already in use therefore leaves the interface in the list as it was; the copy replaces
        // it only after both checks. No notification is raised here.
        Interface changed = *i;
        std::string error;
        if (!ParseInterface(interfaceJson, "<interface>", changed, error))
            return Refuse(ORV_STATUS_INVALID_PARAMETER, error);
        // Keeping its own GUID is allowed, though FindInterface would find it, namely this same
        // interface. Only a changed GUID has to be free: going from A to B is refused while
        // another interface has B.
        if (!(changed.guid == i->guid) && FindInterface(m, &changed.guid))
            return Refuse(ORV_STATUS_INVALID_PARAMETER, "the machine has an interface " + GuidToText(changed.guid));
        *i = std::move(changed);
        return ORV_STATUS_SUCCESS;
    });
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimRemoveInterface(const char* interfaceGuid) {
    return Guarded([&] {
        std::lock_guard lock(Lock());
        Machine& m = TheMachine();
        OrvStatus status;
        Interface* i = NamedInterface(m, interfaceGuid, status);
        if (!i) return status;
        // Its scans end unnotified; the removal is notified.
        const GUID guid = i->guid;
        // Scans refer to their interface by GUID, not by pointer, so they would outlive it if left
        // here. They are dropped directly rather than through EndWlanScans, which would notify
        // their end.
        auto& scans = m.wlan.scans;
        scans.erase(std::remove_if(scans.begin(), scans.end(),
                                   [&](const WlanPendingScan& s) { return s.interfaceGuid == guid; }),
                    scans.end());
        auto& list = m.scenario.wlan->interfaces;
        // NamedInterface returned the address of an element of this same vector, so the difference
        // is its index: the third interface gives 2. From here on i must not be used.
        list.erase(list.begin() + (i - list.data()));
        // Uses the GUID copied before the erase, because the interface it came from is gone.
        RaiseWlanNotification(m, guid, wlan_notification_acm_interface_removal);
        return ORV_STATUS_SUCCESS;
    });
}

// Parses first and locks afterwards, like OrvSimAddInterface. An SSID that the interface already
// sees is not refused, so two entries may share a name: OrvSimChangeNetwork then reaches the
// first, while OrvSimRemoveNetwork takes both.
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimAddNetwork(const char* interfaceGuid, const char* networkJson) {
    return Guarded([&] {
        if (!networkJson) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no network");
        Network item;
        std::string error;
        if (!ParseNetwork(networkJson, "<network>", item, error)) return Refuse(ORV_STATUS_INVALID_PARAMETER, error);
        std::lock_guard lock(Lock());
        OrvStatus status;
        Interface* i = NamedInterface(TheMachine(), interfaceGuid, status);
        if (!i) return status;
        i->networks.push_back(std::move(item));
        NotifyListChange(TheMachine(), *i);
        return ORV_STATUS_SUCCESS;
    });
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimChangeNetwork(const char* interfaceGuid, const char* ssid, const char* networkJson) {
    return Guarded([&] {
        if (!ssid || !networkJson) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no SSID or no network");
        std::lock_guard lock(Lock());
        OrvStatus status;
        Interface* i = NamedInterface(TheMachine(), interfaceGuid, status);
        if (!i) return status;
        // Only the first network with this SSID is changed; the iterator is valid as long as the
        // lock is held and the list keeps its size.
        auto it = FindNetwork(*i, ssid);
        if (it == i->networks.end()) return Refuse(ORV_STATUS_NOT_FOUND, std::string("the interface sees no network ") + ssid);
        std::string error;
        if (!ParseNetwork(networkJson, "<network>", *it, error)) return Refuse(ORV_STATUS_INVALID_PARAMETER, error);
        // Raised after the entry has been updated, and only when parsing succeeded.
        NotifyListChange(TheMachine(), *i);
        return ORV_STATUS_SUCCESS;
    });
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimRemoveNetwork(const char* interfaceGuid, const char* ssid) {
    return Guarded([&] {
        if (!ssid) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no SSID");
        std::lock_guard lock(Lock());
        OrvStatus status;
        Interface* i = NamedInterface(TheMachine(), interfaceGuid, status);
        if (!i) return status;
        // Remembered to tell afterwards whether anything was removed. With three networks, two of
        // them of this name, the size drops from 3 to 1; if it stays at 3 the SSID was unknown and
        // no notification is raised.
        size_t before = i->networks.size();
        std::string_view name(ssid);
        // Removes every network whose stored bytes equal the name, by the same comparison as
        // FindNetwork.
        i->networks.erase(std::remove_if(i->networks.begin(), i->networks.end(), [&](const Network& n) {
                              return std::string_view(reinterpret_cast<const char*>(n.ssid.data()), n.ssid.size()) == name;
                          }),
                          i->networks.end());
        if (i->networks.size() == before) return Refuse(ORV_STATUS_NOT_FOUND, std::string("the interface sees no network ") + ssid);
        NotifyListChange(TheMachine(), *i);
        return ORV_STATUS_SUCCESS;
    });
}

}  // extern "C"
