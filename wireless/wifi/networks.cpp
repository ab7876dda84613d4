#include "networks.h"

#include <algorithm>

#include "platform/win32.h"
#include "common/c_heap.h"
#include "wireless/frame/convert.h"
#include "wireless/frame/json.h"
#include "wireless/frame/last_error.h"
#include "wireless/frame/wlan_session.h"
#include "wireless/frame/algorithms.h"

namespace orv {

namespace {

constexpr size_t kMaxNetworks = 10;

std::string BssTypeText(uint32_t value) {
    if (value == 1) return "Infrastructure";
    if (value == 2) return "independent";
    return FormatShort(32, "Other (0x%x)", value);
}

NetworkEntry EntryOf(const WLAN_AVAILABLE_NETWORK& item) {
    NetworkEntry e;
    // The name field holds WLAN_MAX_NAME_LENGTH units; a name that fills it has no terminator.
    WCHAR name[WLAN_MAX_NAME_LENGTH + 1] = {};
    std::copy(item.strProfileName, item.strProfileName + WLAN_MAX_NAME_LENGTH, name);
    e.profileName = ToNarrow(name, CP_UTF8);
    ULONG length = std::min<ULONG>(item.dot11Ssid.uSSIDLength, DOT11_SSID_MAX_LENGTH);
    const auto* bytes = reinterpret_cast<const char*>(item.dot11Ssid.ucSSID);
    e.ssid.assign(bytes, std::find(bytes, bytes + length, '\0'));
    e.bssType = BssTypeText(static_cast<uint32_t>(item.dot11BssType));
    e.numBssids = item.uNumberOfBssids;
    e.networkConnectable = static_cast<uint32_t>(item.bNetworkConnectable);
    e.signalQuality = static_cast<int32_t>(item.wlanSignalQuality);
    e.signalStrength = e.signalQuality / 2 - 100;
    e.securityEnabled = item.bSecurityEnabled != 0;
    e.authAlgorithmValue = static_cast<uint32_t>(item.dot11DefaultAuthAlgorithm);
    e.cipherAlgorithmValue = static_cast<uint32_t>(item.dot11DefaultCipherAlgorithm);
    e.authAlgorithm = AuthAlgorithmName(e.authAlgorithmValue);
    e.cipherAlgorithm = CipherAlgorithmName(e.cipherAlgorithmValue);
    e.hasProfile = (item.dwFlags & WLAN_AVAILABLE_NETWORK_HAS_PROFILE) != 0;
    e.isConnected = (item.dwFlags & WLAN_AVAILABLE_NETWORK_CONNECTED) != 0;
    e.isPwRequired = e.securityEnabled && e.authAlgorithmValue != DOT11_AUTH_ALGO_80211_OPEN;
    e.isUsernameRequired =
        e.authAlgorithmValue == DOT11_AUTH_ALGO_WPA || e.authAlgorithmValue == DOT11_AUTH_ALGO_RSNA;
    return e;
}

// SSIDs as unsigned bytes; a proper prefix first.
bool SsidLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}

// Higher quality first, then SSID, then an entry with a profile before one without. A strict
// weak ordering: each key is one.
bool RankBefore(const NetworkEntry& a, const NetworkEntry& b) {
    if (a.signalQuality != b.signalQuality) return a.signalQuality > b.signalQuality;
    if (a.ssid != b.ssid) return SsidLess(a.ssid, b.ssid);
    return a.hasProfile && !b.hasProfile;
}

// The ranked list of the interface, or empty; an empty GUID text asks the service nothing.
std::vector<NetworkEntry> RankedNetworks(const char* interfaceGuid) {
    if (!interfaceGuid || !*interfaceGuid) return {};
    return RankNetworks(CollectNetworks(interfaceGuid));
}

}  // namespace

std::vector<NetworkEntry> CollectNetworks(const char* interfaceGuid) {
    std::vector<NetworkEntry> entries;
    WlanSession session = WlanSession::Open();
    if (!session) return entries;
    WlanPtr<WLAN_INTERFACE_INFO_LIST> interfaces = session.EnumInterfaces();
    if (!interfaces) return entries;
    WideString wanted = Utf8ToWide(interfaceGuid);
    const WLAN_INTERFACE_INFO* found = nullptr;
    for (DWORD i = 0; i < interfaces->dwNumberOfItems && !found; ++i)
        if (GuidText(interfaces->InterfaceInfo[i].InterfaceGuid) == wanted)
            found = &interfaces->InterfaceInfo[i];
    if (!found) {
        NoteCheck("No Wi-Fi interface has this GUID text (upper case, braced).");
        return entries;
    }
    PWLAN_AVAILABLE_NETWORK_LIST raw = nullptr;
    DWORD result = WlanGetAvailableNetworkList(session.get(), &found->InterfaceGuid, 0, nullptr, &raw);
    WlanPtr<WLAN_AVAILABLE_NETWORK_LIST> networks(raw);
    if (result != ERROR_SUCCESS) NoteFailure("WlanGetAvailableNetworkList", result);
    if (result != ERROR_SUCCESS || !networks) return entries;
    entries.reserve(networks->dwNumberOfItems);
    for (DWORD k = 0; k < networks->dwNumberOfItems; ++k) entries.push_back(EntryOf(networks->Network[k]));
    return entries;
}

std::vector<NetworkEntry> RankNetworks(std::vector<NetworkEntry> entries) {
    std::stable_sort(entries.begin(), entries.end(), RankBefore);
    std::vector<NetworkEntry> kept;
    for (NetworkEntry& e : entries) {
        if (!kept.empty()) {
            const NetworkEntry& last = kept.back();
            if (last.ssid == e.ssid && (last.hasProfile || last.signalQuality > e.signalQuality))
                continue;
        }
        kept.push_back(std::move(e));
    }
    if (kept.size() > kMaxNetworks) kept.resize(kMaxNetworks);
    return kept;
}

void DestroyNetworkRecords(WifiNetworkInfo* head) {
    FreeChain(head, [](WifiNetworkInfo& n) {
        FreeText(n.ssid);
        FreeText(n.profileName);
        FreeText(n.reservedText);
        FreeText(n.bssType);
        FreeText(n.authAlgorithm);
        FreeText(n.cipherAlgorithm);
    });
}

WifiNetworkInfo* GetNetworkRecords(const char* interfaceGuid) {
    std::vector<NetworkEntry> entries = RankedNetworks(interfaceGuid);
    ChainBuilder<WifiNetworkInfo> chain(DestroyNetworkRecords);
    for (const NetworkEntry& e : entries) {
        auto* node = NewRecord<WifiNetworkInfo>();
        if (!node) return nullptr;
        node->profileName = CopyText(e.profileName);
        node->ssid = CopyText(e.ssid);
        node->bssType = CopyText(e.bssType);
        node->numBssids = e.numBssids;
        node->networkConnectable = e.networkConnectable;
        node->signalStrength = e.signalStrength;
        node->signalQuality = e.signalQuality;
        node->securityEnabled = e.securityEnabled ? 1 : 0;
        node->authAlgorithm = CopyText(e.authAlgorithm);
        node->cipherAlgorithm = CopyText(e.cipherAlgorithm);
        node->hasProfile = e.hasProfile ? 1 : 0;
        node->isConnected = e.isConnected ? 1 : 0;
        node->isPwRequired = e.isPwRequired ? 1 : 0;
        node->isUsernameRequired = e.isUsernameRequired ? 1 : 0;
        chain.Append(node);
    }
    return chain.Release();
}

char* GetNetworkJson(const char* interfaceGuid) {
    std::vector<NetworkEntry> entries = RankedNetworks(interfaceGuid);
    if (entries.empty()) return nullptr;
    JsonDocument doc;
    JsonWriter& w = doc.writer();
    w.StartArray();
    for (const NetworkEntry& e : entries) {
        w.StartObject();
        WriteKeyText(w, "profile_name", e.profileName);
        WriteKeyText(w, "ssid", e.ssid);
        w.Key("num_bssids");
        w.Uint(e.numBssids);
        w.Key("network_connectable");
        w.Bool(e.networkConnectable != 0);
        w.Key("signal_strength");
        w.Int(e.signalStrength);
        w.Key("signal_quality");
        w.Int(e.signalQuality);
        w.Key("security_enabled");
        w.Bool(e.securityEnabled);
        WriteKeyText(w, "auth_algorithm", e.authAlgorithm);
        WriteKeyText(w, "cipher_algorithm", e.cipherAlgorithm);
        w.Key("is_pw_required");
        w.Bool(e.isPwRequired);
        w.Key("is_username_required");
        w.Bool(e.isUsernameRequired);
        w.Key("has_prifile");
        w.Bool(e.hasProfile);
        w.Key("is_connected");
        w.Bool(e.isConnected);
        w.EndObject();
    }
    w.EndArray();
    return doc.Release();
}

}  // namespace orv
