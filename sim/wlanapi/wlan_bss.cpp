// The simulated WLAN service's BSS list: every access point of the networks an interface sees,
// from each network's `bss` in the scenario.
#include <cstring>

#include "sim/wlanapi/wlan.h"

namespace orv::sim {

namespace {

// The radio is off when no PHY has both its software and its hardware state on.
bool RadioOff(const Interface& i) {
    // One PHY with both switches on is enough. With software on but hardware off on one PHY, and
    // the reverse on another, the radio still counts as off; so does an interface without PHY
    // entries.
    for (const PhyRadio& phy : i.radio)
        if (phy.software && phy.hardware) return false;
    return true;
}

// Compares a network with the SSID asked for, using the length the network reports. That is
// ssidLength where the scenario sets it, else the stored bytes, at most 32. A 5-byte SSID with
// ssidLength 3 matches a 3-byte request for its first three bytes; with ssidLength 40 it matches
// nothing, since the length check before memcmp keeps the comparison within the stored bytes.
bool SsidMatches(const Network& n, const DOT11_SSID& ssid) {
    size_t bytes = n.ssid.size() < DOT11_SSID_MAX_LENGTH ? n.ssid.size() : DOT11_SSID_MAX_LENGTH;
    ULONG length = n.ssidLength.value_or(static_cast<uint32_t>(bytes));
    return length == ssid.uSSIDLength && length <= bytes &&
           std::memcmp(n.ssid.data(), ssid.ucSSID, length) == 0;
}

}  // namespace

}  // namespace orv::sim

ORV_SIM_PLATFORM_BEGIN

using orv::sim::Call;

// Answers in a fixed order: fault, arguments, session, interface, access, radio, and then the
// list. When several things are wrong the caller sees the first of them, so moving a check changes
// the code reported.
DWORD WlanGetNetworkBssList(HANDLE hClientHandle, const GUID* pInterfaceGuid,
                            const PDOT11_SSID pDot11Ssid, DOT11_BSS_TYPE dot11BssType,
                            BOOL bSecurityEnabled, PVOID pReserved, PWLAN_BSS_LIST* ppWlanBssList) {
    Call call("WlanGetNetworkBssList");
    call.Guid("InterfaceGuid", pInterfaceGuid).Bool("pDot11Ssid", pDot11Ssid != nullptr);
    // Type and security only filter together with an SSID, so they are recorded only when one is
    // given.
    if (pDot11Ssid && call.Recording())
        call.Num("dot11BssType", dot11BssType).Num("bSecurityEnabled", bSecurityEnabled);
    if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
    auto& m = call.machine();
    if (pReserved || !pInterfaceGuid || !ppWlanBssList) return call.Return(ERROR_INVALID_PARAMETER);
    // With an SSID, its length must fit and the BSS type name one kind of network.
    if (pDot11Ssid && (pDot11Ssid->uSSIDLength > DOT11_SSID_MAX_LENGTH ||
                       (dot11BssType != dot11_BSS_type_infrastructure &&
                        dot11BssType != dot11_BSS_type_independent)))
        return call.Return(ERROR_INVALID_PARAMETER);
    if (DWORD e = orv::sim::SessionError(m, hClientHandle)) return call.Return(e);
    orv::sim::Interface* i = orv::sim::FindInterface(m, pInterfaceGuid);
    if (!i) return call.Return(ERROR_NOT_FOUND);
    if (!m.wlan.locationAccess) return call.Return(ERROR_ACCESS_DENIED);  // reveals networks nearby
    if (orv::sim::RadioOff(*i)) return call.Return(ERROR_NDIS_DOT11_POWER_STATE_INVALID);
    if (!m.wlan.locationAccess) return call.Return(ERROR_ACCESS_DENIED);  // BSSIDs tell where one is
    // Holds pointers into the interface's networks rather than copies; they stay good because
    // nothing below changes those lists while the Call lives.
    std::vector<std::pair<const orv::sim::Network*, const orv::sim::Bss*>> entries;
    for (const orv::sim::Network& n : i->networks) {
        // Without an SSID every network passes, whatever its type or security. With one, all three
        // must agree; bSecurityEnabled is compared with FALSE first, so any nonzero value counts
        // as true.
        if (pDot11Ssid && (!orv::sim::SsidMatches(n, *pDot11Ssid) ||
                           n.bssType != static_cast<uint32_t>(dot11BssType) ||
                           n.securityEnabled != (bSecurityEnabled != FALSE)))
            continue;
        // One entry for each access point, not for each network: networks with 2, 0 and 1 access
        // points give 3 entries, and the second does not appear.
        for (const orv::sim::Bss& b : n.bss) entries.emplace_back(&n, &b);
    }
    // Room for one entry is kept even when the list is empty, and dwTotalSize reports this whole
    // size, spare entry included.
    size_t size = offsetof(WLAN_BSS_LIST, wlanBssEntries) +
                  (entries.empty() ? 1 : entries.size()) * sizeof(WLAN_BSS_ENTRY);
    auto* list = static_cast<WLAN_BSS_LIST*>(orv::sim::WlanAllocate(m, size));
    if (!list) return call.Return(ERROR_NOT_ENOUGH_MEMORY);
    list->dwTotalSize = static_cast<DWORD>(size);
    list->dwNumberOfItems = static_cast<DWORD>(entries.size());
    for (size_t k = 0; k < entries.size(); ++k) {
        const orv::sim::Network& n = *entries[k].first;
        const orv::sim::Bss& b = *entries[k].second;
        WLAN_BSS_ENTRY& e = list->wlanBssEntries[k];
        // The bytes copied and the length reported are separate: an ssidLength in the scenario
        // goes into uSSIDLength as it stands, while the copy takes what is stored, up to 32 bytes.
        size_t bytes = n.ssid.size() < DOT11_SSID_MAX_LENGTH ? n.ssid.size() : DOT11_SSID_MAX_LENGTH;
        if (bytes) std::memcpy(e.dot11Ssid.ucSSID, n.ssid.data(), bytes);
        e.dot11Ssid.uSSIDLength = n.ssidLength.value_or(static_cast<uint32_t>(bytes));
        e.uPhyId = b.phyId;
        std::memcpy(e.dot11Bssid, b.bssid.data(), 6);
        e.dot11BssType = static_cast<DOT11_BSS_TYPE>(n.bssType);
        e.dot11BssPhyType = static_cast<DOT11_PHY_TYPE>(b.phyType);
        e.lRssi = b.rssi;
        // An access point without a link quality of its own takes the signal quality of its
        // network.
        e.uLinkQuality = b.linkQuality.value_or(n.signalQuality);
        e.bInRegDomain = b.inRegDomain ? 1 : 0;
        e.usBeaconPeriod = static_cast<USHORT>(b.beaconPeriod);
        e.usCapabilityInformation = static_cast<USHORT>(b.capability);
        e.ulChCenterFrequency = b.centerFrequencyKHz;
        // The length is in bytes, not in rates: 8 rates of 2 bytes give 16.
        e.wlanRateSet.uRateSetLength = static_cast<ULONG>(b.rates.size() * sizeof(USHORT));
        for (size_t r = 0; r < b.rates.size(); ++r) e.wlanRateSet.usRateSet[r] = b.rates[r];
        e.ulIeOffset = 0;  // the simulated access points send no information elements
        e.ulIeSize = 0;
    }
    call.Num("dwNumberOfItems", static_cast<int64_t>(entries.size()));
    *ppWlanBssList = list;
    return call.Return(ERROR_SUCCESS);
}

ORV_SIM_PLATFORM_END
