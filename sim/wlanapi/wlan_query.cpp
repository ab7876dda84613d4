// The simulated WLAN service's interface queries and settings: the current connection's
// attributes and the channel number, from the interface's `connection` and `channel`, and the
// radio state of each PHY, from its `radio`, whose software state WlanSetInterface sets.
#include <cstring>

#include "sim/wlanapi/wlan.h"

namespace orv::sim {

// Two groups of entry points work on the same Interface records. The functions that take the GUID
// as text parse it, take the machine's lock themselves and report failure as false; the Wlan
// functions go through a Call, which is given the arguments, may end the call early with the code
// from Fault, and carries the return code. The two radio setters, one for the hardware state and
// one for the software state, announce a change through NotifyRadioState only when the value
// differs. A query allocates its answer, fills it and only then sets the caller's out parameters,
// so a failed query leaves them untouched.
bool SetWlanHardwareRadio(std::string_view interfaceGuidText, uint32_t phyIndex, bool on) {
    GUID guid{};
    if (!ParseGuidText(interfaceGuidText, guid)) return false;
    std::lock_guard lock(Lock());
    Machine& m = TheMachine();
    Interface* i = FindInterface(m, &guid);
    // The null test has to come first because the size is read through i. With two PHYs, indexes 0
    // and 1 pass and 2 is refused.
    if (!i || phyIndex >= i->radio.size()) return false;
    if (i->radio[phyIndex].hardware != on) {
        i->radio[phyIndex].hardware = on;
        NotifyRadioState(m, *i, phyIndex);
    }
    return true;
}

// Accepts 0 to 100; 101 is refused before the lock is taken. The notification is raised on each
// successful call, even when the value is unchanged or there is no connection to store it in.
bool SetWlanSignalQuality(std::string_view interfaceGuidText, uint32_t quality) {
    GUID guid{};
    if (!ParseGuidText(interfaceGuidText, guid) || quality > 100) return false;
    std::lock_guard lock(Lock());
    Machine& m = TheMachine();
    Interface* i = FindInterface(m, &guid);
    if (!i) return false;
    if (i->connection) i->connection->signalQuality = quality;
    // The notification's payload is the bare ULONG, carried as raw bytes; the vector is moved into
    // the notification because nothing here needs it afterwards.
    std::vector<uint8_t> data(sizeof(ULONG));
    ULONG value = quality;
    std::memcpy(data.data(), &value, sizeof value);
    RaiseWlanNotification(m, guid, wlan_notification_msm_signal_quality_change, std::move(data),
                          WLAN_NOTIFICATION_SOURCE_MSM);
    return true;
}

}  // namespace orv::sim

ORV_SIM_PLATFORM_BEGIN

using orv::sim::Call;

// The first check that fails decides the code: Fault, then the pointers, the session, the
// interface and last the opcode. An unsupported opcode on an unknown interface therefore gives
// ERROR_INVALID_PARAMETER. On success the caller owns the block in *ppData and releases it with
// WlanFreeMemory.
DWORD WlanQueryInterface(HANDLE hClientHandle, const GUID* pInterfaceGuid, WLAN_INTF_OPCODE OpCode,
                         PVOID pReserved, PDWORD pdwDataSize, PVOID* ppData,
                         PWLAN_OPCODE_VALUE_TYPE pWlanOpcodeValueType) {
    Call call("WlanQueryInterface");
    call.Guid("InterfaceGuid", pInterfaceGuid)
        .Num("OpCode", static_cast<int64_t>(OpCode));
    if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
    auto& m = call.machine();
    if (pReserved || !pInterfaceGuid || !pdwDataSize || !ppData)
        return call.Return(ERROR_INVALID_PARAMETER);
    if (DWORD e = orv::sim::SessionError(m, hClientHandle)) return call.Return(e);
    orv::sim::Interface* i = orv::sim::FindInterface(m, pInterfaceGuid);
    if (!i) return call.Return(ERROR_INVALID_PARAMETER);

    if (OpCode == wlan_intf_opcode_current_connection) {
        // The connected network's SSID and BSSID tell where the machine is.
        if (!m.wlan.locationAccess) return call.Return(ERROR_ACCESS_DENIED);
        // Tested after location access, so a caller without access gets ERROR_ACCESS_DENIED
        // whether or not a connection exists.
        if (!i->connection) return call.Return(ERROR_INVALID_STATE);
        const orv::sim::Connection& c = *i->connection;
        auto* a = static_cast<WLAN_CONNECTION_ATTRIBUTES*>(
            orv::sim::WlanAllocate(m, sizeof(WLAN_CONNECTION_ATTRIBUTES)));
        if (!a) return call.Return(ERROR_NOT_ENOUGH_MEMORY);
        // A connection may carry a state of its own, which then wins over the interface's.
        a->isState = static_cast<WLAN_INTERFACE_STATE>(c.state.value_or(i->state));
        a->wlanConnectionMode = wlan_connection_mode_profile;
        std::u16string name = orv::sim::Utf8ToUtf16(c.profileName);
        // At most 255 units are copied, leaving the last of the 256 for the terminator. None is
        // written here, so the copy counts on WlanAllocate returning zeroed memory.
        size_t n = name.size() < WLAN_MAX_NAME_LENGTH - 1 ? name.size() : WLAN_MAX_NAME_LENGTH - 1;
        std::memcpy(a->strProfileName, name.data(), n * sizeof(WCHAR));
        WLAN_ASSOCIATION_ATTRIBUTES& as = a->wlanAssociationAttributes;
        size_t bytes = c.ssid.size() < DOT11_SSID_MAX_LENGTH ? c.ssid.size() : DOT11_SSID_MAX_LENGTH;
        // An empty container may give a null data pointer, which memcpy must not be passed even
        // for zero bytes.
        if (bytes) std::memcpy(as.dot11Ssid.ucSSID, c.ssid.data(), bytes);
        // The reported length can be set apart from the bytes copied: a 6-byte SSID with
        // ssidLength 10 reports 10, and without ssidLength it reports 6.
        as.dot11Ssid.uSSIDLength = c.ssidLength.value_or(static_cast<uint32_t>(bytes));
        as.dot11BssType = static_cast<DOT11_BSS_TYPE>(c.bssType);
        std::memcpy(as.dot11Bssid, c.bssid.data(), 6);
        as.dot11PhyType = static_cast<DOT11_PHY_TYPE>(c.phyType);
        as.wlanSignalQuality = c.signalQuality;
        as.ulRxRate = c.rxRate;
        as.ulTxRate = c.txRate;
        WLAN_SECURITY_ATTRIBUTES& sec = a->wlanSecurityAttributes;
        sec.bSecurityEnabled = c.securityEnabled ? TRUE : FALSE;
        sec.bOneXEnabled = c.oneXEnabled ? TRUE : FALSE;
        sec.dot11AuthAlgorithm = static_cast<DOT11_AUTH_ALGORITHM>(c.auth);
        sec.dot11CipherAlgorithm = static_cast<DOT11_CIPHER_ALGORITHM>(c.cipher);
        *pdwDataSize = sizeof(WLAN_CONNECTION_ATTRIBUTES);
        *ppData = a;
    } else if (OpCode == wlan_intf_opcode_channel_number) {
        // Depends on the interface's channel alone; neither the connection nor location access is
        // consulted.
        if (!i->channel) return call.Return(ERROR_INVALID_STATE);
        auto* channel = static_cast<ULONG*>(orv::sim::WlanAllocate(m, sizeof(ULONG)));
        if (!channel) return call.Return(ERROR_NOT_ENOUGH_MEMORY);
        *channel = *i->channel;
        *pdwDataSize = sizeof(ULONG);
        *ppData = channel;
    } else if (OpCode == wlan_intf_opcode_radio_state) {
        // The whole fixed-size structure is returned however few PHYs there are: with two,
        // dwNumberOfPhys is 2 and the data size is still that of the full structure.
        auto* state = static_cast<WLAN_RADIO_STATE*>(orv::sim::WlanAllocate(m, sizeof(WLAN_RADIO_STATE)));
        if (!state) return call.Return(ERROR_NOT_ENOUGH_MEMORY);
        state->dwNumberOfPhys = static_cast<DWORD>(i->radio.size());
        for (size_t k = 0; k < i->radio.size(); ++k) {
            WLAN_PHY_RADIO_STATE& phy = state->PhyRadioState[k];
            phy.dwPhyIndex = static_cast<DWORD>(k);
            phy.dot11SoftwareRadioState = i->radio[k].software ? dot11_radio_state_on : dot11_radio_state_off;
            phy.dot11HardwareRadioState = i->radio[k].hardware ? dot11_radio_state_on : dot11_radio_state_off;
        }
        *pdwDataSize = sizeof(WLAN_RADIO_STATE);
        *ppData = state;
    } else {
        return call.Return(ERROR_NOT_SUPPORTED);
    }
    // Each opcode that succeeded arrives here; the value type is optional, so a null pointer is
    // simply skipped.
    if (pWlanOpcodeValueType) *pWlanOpcodeValueType = wlan_opcode_value_type_query_only;
    return call.Return(ERROR_SUCCESS);
}

DWORD WlanSetInterface(HANDLE hClientHandle, const GUID* pInterfaceGuid, WLAN_INTF_OPCODE OpCode,
                       DWORD dwDataSize, const PVOID pData, PVOID pReserved) {
    Call call("WlanSetInterface");
    call.Guid("InterfaceGuid", pInterfaceGuid)
        .Num("OpCode", static_cast<int64_t>(OpCode))
        .Num("dwDataSize", dwDataSize);
    const auto* phy = static_cast<const WLAN_PHY_RADIO_STATE*>(pData);
    // This runs before the arguments are validated, so the pointer and the size are both tested
    // before the structure is read.
    if (OpCode == wlan_intf_opcode_radio_state && phy && dwDataSize >= sizeof(WLAN_PHY_RADIO_STATE))
        call.Num("dwPhyIndex", phy->dwPhyIndex).Num("dot11SoftwareRadioState", phy->dot11SoftwareRadioState);
    if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
    auto& m = call.machine();
    if (pReserved || !pInterfaceGuid || !pData) return call.Return(ERROR_INVALID_PARAMETER);
    if (DWORD e = orv::sim::SessionError(m, hClientHandle)) return call.Return(e);
    orv::sim::Interface* i = orv::sim::FindInterface(m, pInterfaceGuid);
    if (!i) return call.Return(ERROR_INVALID_PARAMETER);
    // Tested only after the session and the interface, so those errors take precedence over an
    // unsupported opcode.
    if (OpCode != wlan_intf_opcode_radio_state) return call.Return(ERROR_NOT_SUPPORTED);
    // Only the software state can be set; the hardware state in the structure is ignored.
    if (dwDataSize < sizeof(WLAN_PHY_RADIO_STATE) || phy->dwPhyIndex >= i->radio.size() ||
        (phy->dot11SoftwareRadioState != dot11_radio_state_on &&
         phy->dot11SoftwareRadioState != dot11_radio_state_off))
        return call.Return(ERROR_INVALID_PARAMETER);
    // Values other than on and off, such as dot11_radio_state_unknown, were refused above, so
    // false here can only mean off.
    bool on = phy->dot11SoftwareRadioState == dot11_radio_state_on;
    if (i->radio[phy->dwPhyIndex].software != on) {
        i->radio[phy->dwPhyIndex].software = on;
        orv::sim::NotifyRadioState(m, *i, phy->dwPhyIndex);
    }
    return call.Return(ERROR_SUCCESS);
}

ORV_SIM_PLATFORM_END
