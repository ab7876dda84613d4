/*
 * Finds the WLAN interface that an adapter's GUID text names and reads its current connection into
 * a WifiConnection. QueryWifiConnection opens a session, lists the interfaces and hands the match
 * to ReadConnection, which asks for the connection attributes and the channel number separately
 * and has FillFromAttributes copy the former. An empty result means no session, no list or no
 * match, while an interface that is found but not connected gives a record of defaults.
 */
#include "wifi_connection.h"

#include "platform/win32.h"
#include "wireless/frame/algorithms.h"
#include "wireless/frame/convert.h"
#include "wireless/frame/phy_names.h"
#include "wireless/frame/wlan_session.h"

namespace orv {

namespace {

// A fixed-size UTF-16 field up to its first NUL (or its end).
WideString FieldText(const WCHAR* field, size_t capacity) {
    size_t n = 0;
    while (n < capacity && field[n]) ++n;
    return WideString(field, n);
}

void FillFromAttributes(WifiConnection& c, const WLAN_CONNECTION_ATTRIBUTES& attributes) {
    // The widened copy is a temporary that lives until the end of this statement, so its c_str()
    // stays valid throughout the conversion.
    c.profileName =
        ToNarrow(FieldText(attributes.strProfileName, WLAN_MAX_NAME_LENGTH).c_str(), CP_UTF8);
    const WLAN_ASSOCIATION_ATTRIBUTES& as = attributes.wlanAssociationAttributes;
    c.ssid = SsidText(as.dot11Ssid, SsidBound::Length);
    c.bssType = static_cast<uint32_t>(as.dot11BssType);
    c.bssid = MacText(as.dot11Bssid);
    c.signalQuality = as.wlanSignalQuality;
    c.signalStrength = SignalStrengthFromQuality(as.wlanSignalQuality);
    c.rxRate = as.ulRxRate;
    c.txRate = as.ulTxRate;
    c.phyType = PhyTypeName(static_cast<uint32_t>(as.dot11PhyType));
    c.frequencyBand = FrequencyBandName(static_cast<uint32_t>(as.dot11PhyType));
    const WLAN_SECURITY_ATTRIBUTES& sec = attributes.wlanSecurityAttributes;
    c.securityEnabled = sec.bSecurityEnabled != FALSE;
    c.oneXEnabled = sec.bOneXEnabled != FALSE;
    c.authAlgorithm = AuthAlgorithmName(static_cast<uint32_t>(sec.dot11AuthAlgorithm));
    c.cipherAlgorithm = CipherAlgorithmName(static_cast<uint32_t>(sec.dot11CipherAlgorithm));
}

WifiConnection ReadConnection(const WlanSession& session, const WLAN_INTERFACE_INFO& item) {
    WifiConnection c;
    c.connected = item.isState == wlan_interface_state_connected;
    if (!c.connected) return c;
    WlanPtr<void> attributes = QueryInterfaceBlock(
        session, item.InterfaceGuid, wlan_intf_opcode_current_connection,
        sizeof(WLAN_CONNECTION_ATTRIBUTES));
    // Either query can fail without the other: the fields it would fill keep their defaults, such
    // as channel 0 or bssType 0xFFFFFFFF, while `connected` stays true.
    if (attributes)
        FillFromAttributes(c, *static_cast<const WLAN_CONNECTION_ATTRIBUTES*>(attributes.get()));
    if (WlanPtr<void> channel = QueryInterfaceBlock(session, item.InterfaceGuid,
                                                    wlan_intf_opcode_channel_number, sizeof(ULONG)))
        c.channel = *static_cast<const ULONG*>(channel.get());
    return c;
}

}  // namespace

int32_t SignalStrengthFromQuality(uint32_t quality) {
    // 0 is -100 dBm and 100 is -50 dBm; in between, half the quality (truncated) above -100.
    if (quality == 0) return -100;
    if (quality == 100) return -50;
    // The division is unsigned and the cast precedes the subtraction, so the result can go
    // negative: 75 gives 37 - 100 = -63. Values above 100 are not clamped: 120 gives -40.
    return static_cast<int32_t>(quality / 2) - 100;
}

std::optional<WifiConnection> QueryWifiConnection(const char* adapterName) {
    WlanSession session = WlanSession::Open();
    if (!session) return std::nullopt;
    WlanPtr<WLAN_INTERFACE_INFO_LIST> list = session.EnumInterfaces();
    if (!list) return std::nullopt;
    // GUIDs are unique, so at most one interface matches.
    const WLAN_INTERFACE_INFO* item = FindInterface(*list, adapterName);
    if (!item) return std::nullopt;
    // `item` points into `list`, which must outlive this call.
    return ReadConnection(session, *item);
}

}  // namespace orv
