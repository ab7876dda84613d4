#include "networks.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/c_heap.h"
#include "common/failure.h"
#include "platform/win32.h"
#include "wireless/frame/algorithms.h"
#include "wireless/frame/convert.h"
#include "wireless/frame/json.h"
#include "wireless/frame/wlan_session.h"

namespace orv {

ValueName BssTypeText(uint32_t value) {
    if (value == 1) return "Infrastructure";
    if (value == 2) return "independent";
    return OtherValueName(value);
}

namespace {

constexpr size_t kMaxNetworks = 10;

// A profile name as UTF-8: three bytes at most for each unit of its field, and the NUL.
using ProfileNameBuffer = char[3 * WLAN_MAX_NAME_LENGTH + 1];

void ReadValues(const WLAN_AVAILABLE_NETWORK& item, NetworkValues& v) {
    v.bssType = BssTypeText(static_cast<uint32_t>(item.dot11BssType));
    v.numBssids = item.uNumberOfBssids;
    v.networkConnectable = static_cast<uint32_t>(item.bNetworkConnectable);
    v.signalQuality = static_cast<int32_t>(item.wlanSignalQuality);
    v.signalStrength = v.signalQuality / 2 - 100;
    v.securityEnabled = item.bSecurityEnabled != 0;
    v.authAlgorithmValue = static_cast<uint32_t>(item.dot11DefaultAuthAlgorithm);
    v.cipherAlgorithmValue = static_cast<uint32_t>(item.dot11DefaultCipherAlgorithm);
    v.authAlgorithm = AuthAlgorithmName(v.authAlgorithmValue);
    v.cipherAlgorithm = CipherAlgorithmName(v.cipherAlgorithmValue);
    v.hasProfile = (item.dwFlags & WLAN_AVAILABLE_NETWORK_HAS_PROFILE) != 0;
    v.isConnected = (item.dwFlags & WLAN_AVAILABLE_NETWORK_CONNECTED) != 0;
    v.isPwRequired = v.securityEnabled && v.authAlgorithmValue != DOT11_AUTH_ALGO_80211_OPEN;
    v.isUsernameRequired =
        v.authAlgorithmValue == DOT11_AUTH_ALGO_WPA || v.authAlgorithmValue == DOT11_AUTH_ALGO_RSNA;
}

// The service's available network list of one interface, with its session; released in the
// reverse order of their making.
struct AvailableNetworks {
    WlanSession session;
    WlanPtr<WLAN_INTERFACE_INFO_LIST> interfaces;
    WlanPtr<WLAN_AVAILABLE_NETWORK_LIST> list;  // null when it cannot be read

    // The interface whose GUID text equals `interfaceGuid` exactly; nothing when none does.
    explicit AvailableNetworks(const char* interfaceGuid) : session(WlanSession::Open()) {
        if (!session || !(interfaces = session.EnumInterfaces())) return;
        const WLAN_INTERFACE_INFO* found = FindInterface(*interfaces, interfaceGuid);
        if (!found) {
            NoteCheck("No Wi-Fi interface has this GUID text (upper case, braced).");
            return;
        }
        if (ORV_WIN32(WlanGetAvailableNetworkList, session.get(), &found->InterfaceGuid, 0, nullptr,
                      list.put()) != ERROR_SUCCESS)
            list.reset();
    }
    DWORD size() const { return list ? list->dwNumberOfItems : 0; }
    const WLAN_AVAILABLE_NETWORK& operator[](DWORD k) const { return list->Network[k]; }
};

// What the ranking looks at in one item, and where the item is; 24 bytes, as the sort moves keys.
struct RankKey {
    int32_t signalQuality = 0;
    uint32_t index = 0;  // in the service's list, so that equal items keep the service's order
    const DOT11_SSID* ssid = nullptr;  // in the service's list
    uint32_t nameStart = 0;  // of the profile name in the collected names
    uint16_t nameLength = 0;  // in bytes: at most three for each of the 256 units of its field
    bool hasProfile = false;
    // The length of the SSID's text (SsidText), found when first asked: only comparisons of
    // equal qualities ask, which few make on a long list.
    mutable int8_t ssidLength = -1;

    std::string_view SsidBytes() const {
        if (ssidLength < 0) ssidLength = static_cast<int8_t>(SsidText(*ssid, SsidBound::Length).size());
        return {reinterpret_cast<const char*>(ssid->ucSSID), static_cast<size_t>(ssidLength)};
    }
};

// Higher quality first, then SSID (unsigned bytes, a proper prefix first), then an entry with a
// profile before one without, then the service's order: a total order. A function object, so
// that the sort can inline it.
struct RankBefore {
    bool operator()(const RankKey& a, const RankKey& b) const {
        if (a.signalQuality != b.signalQuality) return a.signalQuality > b.signalQuality;
        if (int c = a.SsidBytes().compare(b.SsidBytes())) return c < 0;
        if (a.hasProfile != b.hasProfile) return a.hasProfile;
        return a.index < b.index;
    }
};

// The keys of every item in the service's order, and every profile name as UTF-8 in `names`, one
// after the other, each with its NUL (an empty name is not stored).
std::vector<RankKey> CollectKeys(const AvailableNetworks& networks, std::string& names) {
    std::vector<RankKey> keys(networks.size());
    names.reserve(networks.size() * 16);  // most profile names are short
    for (DWORD k = 0; k < networks.size(); ++k) {
        const WLAN_AVAILABLE_NETWORK& item = networks[k];
        RankKey& key = keys[k];
        key.signalQuality = static_cast<int32_t>(item.wlanSignalQuality);
        key.hasProfile = (item.dwFlags & WLAN_AVAILABLE_NETWORK_HAS_PROFILE) != 0;
        key.index = k;
        key.ssid = &item.dot11Ssid;
        ProfileNameBuffer name;
        size_t length = NarrowField(item.strProfileName, CP_UTF8, name, sizeof name);
        key.nameStart = static_cast<uint32_t>(names.size());
        key.nameLength = static_cast<uint16_t>(length);
        if (length > 0) names.append(name, length + 1);  // most items have no profile
    }
    return keys;
}

// The keys kept, in rank order, at most `count`: duplicates of an SSID folded (the one kept first
// holds a profile or a higher quality). They are moved to the front of `keys`, which is cut to
// them. The list is sorted only as far as the scan reaches, a chunk at a time (each four times the
// last), since the kept ones lie among the first `count` plus the folded ones.
void KeepRanked(std::vector<RankKey>& keys, size_t count) {
    size_t kept = 0, sorted = 0;
    for (size_t chunk = 2 * count; kept < count && sorted < keys.size(); chunk *= 4) {
        size_t end = std::min(keys.size(), sorted + chunk);
        auto first = keys.begin() + static_cast<ptrdiff_t>(sorted);
        if (end == keys.size()) std::sort(first, keys.end(), RankBefore{});
        else std::partial_sort(first, keys.begin() + static_cast<ptrdiff_t>(end), keys.end(), RankBefore{});
        for (; sorted < end && kept < count; ++sorted) {
            const RankKey& e = keys[sorted];
            if (kept > 0) {
                const RankKey& last = keys[kept - 1];
                if ((last.hasProfile || last.signalQuality > e.signalQuality) &&
                    last.SsidBytes() == e.SsidBytes())
                    continue;
            }
            keys[kept++] = e;
        }
    }
    keys.resize(kept);
}

// An item the ranking kept, read from the item.
struct RankedEntry : NetworkValues {
    const char* profileName = "";  // UTF-8; empty when the item has no profile
    ShortText<DOT11_SSID_MAX_LENGTH + 1> ssid;  // the SSID bytes with a NUL
};

// The items the ranking keeps of the interface's list, in rank order, read from the list while it
// is held; none for an empty GUID text, which asks the service nothing.
class RankedNetworks {
public:
    explicit RankedNetworks(const char* interfaceGuid) {
        if (!interfaceGuid || !*interfaceGuid) return;
        networks_.emplace(interfaceGuid);
        keys_ = CollectKeys(*networks_, names_);
        KeepRanked(keys_, kMaxNetworks);
    }
    size_t size() const { return keys_.size(); }
    // Item k of the rank order into `e`; its texts stay valid while the list is held.
    void Read(size_t k, RankedEntry& e) const {
        const RankKey& key = keys_[k];
        ReadValues((*networks_)[key.index], e);
        e.profileName = key.nameLength > 0 ? names_.data() + key.nameStart : "";
        e.ssid = key.SsidBytes();
    }

private:
    std::optional<AvailableNetworks> networks_;
    std::string names_;
    std::vector<RankKey> keys_;
};

}  // namespace

std::vector<NetworkEntry> CollectNetworks(const char* interfaceGuid) {
    std::vector<NetworkEntry> entries;
    AvailableNetworks networks(interfaceGuid);
    entries.reserve(networks.size());
    for (DWORD k = 0; k < networks.size(); ++k) {
        NetworkEntry& e = entries.emplace_back();
        ProfileNameBuffer name;
        e.profileName.assign(name, NarrowField(networks[k].strProfileName, CP_UTF8, name, sizeof name));
        e.ssid = SsidText(networks[k].dot11Ssid, SsidBound::Length);
        ReadValues(networks[k], e);
    }
    return entries;
}

void DestroyNetworkRecords(WifiNetworkInfo* head) {
    DestroyChain(head, [](WifiNetworkInfo& n) {
        DestroyText(n.ssid);
        DestroyText(n.profileName);
        DestroyText(n.reservedText);
        DestroyText(n.bssType);
        DestroyText(n.authAlgorithm);
        DestroyText(n.cipherAlgorithm);
    });
}

WifiNetworkInfo* GetNetworkRecords(const char* interfaceGuid) {
    RankedNetworks ranked(interfaceGuid);
    ChainBuilder<WifiNetworkInfo> chain(DestroyNetworkRecords);
    RankedEntry e;
    for (size_t k = 0; k < ranked.size(); ++k) {
        ranked.Read(k, e);
        auto* node = NewRecord<WifiNetworkInfo>();
        if (!node) return nullptr;
        node->profileName = CopyText(e.profileName);
        node->ssid = CopyText(e.ssid.c_str());
        node->bssType = CopyText(e.bssType.c_str());
        node->numBssids = e.numBssids;
        node->networkConnectable = e.networkConnectable;
        node->signalStrength = e.signalStrength;
        node->signalQuality = e.signalQuality;
        node->securityEnabled = e.securityEnabled ? 1 : 0;
        node->authAlgorithm = CopyText(e.authAlgorithm.c_str());
        node->cipherAlgorithm = CopyText(e.cipherAlgorithm.c_str());
        node->hasProfile = e.hasProfile ? 1 : 0;
        node->isConnected = e.isConnected ? 1 : 0;
        node->isPwRequired = e.isPwRequired ? 1 : 0;
        node->isUsernameRequired = e.isUsernameRequired ? 1 : 0;
        chain.Append(node);
    }
    return chain.Release();
}

char* GetNetworkJson(const char* interfaceGuid) {
    RankedNetworks ranked(interfaceGuid);
    if (ranked.size() == 0) return nullptr;
    JsonDocument doc(ranked.size() * 512);  // about 480 bytes a network
    JsonWriter& w = doc.writer();
    w.StartArray();
    RankedEntry e;
    for (size_t k = 0; k < ranked.size(); ++k) {
        ranked.Read(k, e);
        w.StartObject();
        WriteKeyText(w, "profile_name", e.profileName);
        WriteKeyText(w, "ssid", e.ssid);
        WriteKey(w, "num_bssids");
        w.Uint(e.numBssids);
        WriteKey(w, "network_connectable");
        w.Bool(e.networkConnectable != 0);
        WriteKey(w, "signal_strength");
        w.Int(e.signalStrength);
        WriteKey(w, "signal_quality");
        w.Int(e.signalQuality);
        WriteKey(w, "security_enabled");
        w.Bool(e.securityEnabled);
        WriteKeyText(w, "auth_algorithm", e.authAlgorithm);
        WriteKeyText(w, "cipher_algorithm", e.cipherAlgorithm);
        WriteKey(w, "is_pw_required");
        w.Bool(e.isPwRequired);
        WriteKey(w, "is_username_required");
        w.Bool(e.isUsernameRequired);
        WriteKey(w, "has_prifile");
        w.Bool(e.hasProfile);
        WriteKey(w, "is_connected");
        w.Bool(e.isConnected);
        w.EndObject();
    }
    w.EndArray();
    return doc.Release();
}

}  // namespace orv
