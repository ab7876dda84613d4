#include "conn_info.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "common/c_heap.h"
#include "platform/win32.h"
#include "wireless/connections/adapters.h"
#include "wireless/wifi/interfaces.h"

namespace orv {

namespace {

// About what a connection object with its Wi-Fi part takes (some 1,250 bytes).
constexpr size_t kConnObjectSize = 1280;

void DestroyAddresses(ConnAddress* head) {
    DestroyChain(head, [](ConnAddress& n) { DestroyText(n.text); });
}

// A chain of one node per address in list order. Once a node cannot be allocated the chain is
// released and stays null; the rest of the list is still read.
class AddressChain {
public:
    void Add(const RenderedAddress& a, const char* text) {
        if (!keep_) return;
        auto* node = NewRecord<ConnAddress>();
        if (!node) {
            keep_ = false;
            chain_.Discard();
            return;
        }
        node->family = a.family;
        node->text = a.rendered ? CopyText(text) : nullptr;
        chain_.Append(node);
    }
    ConnAddress* Release() { return chain_.Release(); }

private:
    ChainBuilder<ConnAddress> chain_{DestroyAddresses};
    bool keep_ = true;
};

void DestroyWifi(ConnWifiInfo* w) {
    if (!w) return;
    DestroyText(w->profileName);
    DestroyText(w->ssid);
    DestroyText(w->bssid);
    DestroyText(w->authAlgorithm);
    DestroyText(w->cipherAlgorithm);
    DestroyText(w->phyType);
    DestroyText(w->frequencyBand);
    free(static_cast<void*>(w));
}

ConnWifiInfo* WifiRecord(const WifiConnection& c) {
    auto* w = NewRecord<ConnWifiInfo>();
    if (!w) return nullptr;
    w->connected = c.connected;
    w->profileName = CopyText(c.profileName);
    w->ssid = CopyText(c.ssid.c_str());
    w->bssid = CopyText(c.bssid.c_str());
    w->bssType = c.bssType;
    w->channel = c.channel;
    w->signalStrength = c.signalStrength;
    w->signalQuality = c.signalQuality;
    w->securityEnabled = c.securityEnabled;
    w->oneXEnabled = c.oneXEnabled;
    w->rxRate = c.rxRate;
    w->txRate = c.txRate;
    w->authAlgorithm = CopyText(c.authAlgorithm.c_str());
    w->cipherAlgorithm = CopyText(c.cipherAlgorithm.c_str());
    w->phyType = CopyText(c.phyType);
    w->frequencyBand = CopyText(c.frequencyBand);
    return w;
}

// The sink of an adapter read straight into its connection record. Its names stay in `scratch`
// until they are copied.
class RecordSink {
public:
    static constexpr bool kKeepsNames = true;
    RecordSink(ConnInfo& n, std::optional<uint32_t> defaultIndex, TextStore& scratch)
        : n_(n), defaultIndex_(defaultIndex), scratch_(scratch) {}
    TextStore& NameTexts() {
        scratch_.Clear();
        return scratch_;
    }
    void Adapter(const IP_ADAPTER_ADDRESSES& a, TextSpan friendlyName, TextSpan description) {
        ReadAdapterValues(a, defaultIndex_, n_);
        n_.uuid = CopyText(a.AdapterName);
        n_.friendlyName = CopyText(scratch_.CText(friendlyName));
        n_.description = CopyText(scratch_.CText(description));
        // Always the field's first six bytes, whatever length the adapter's address has.
        n_.macAddress = CopyText(MacText(a.PhysicalAddress).c_str());
    }
    char* AddressRoom() { return text_; }
    char* NetmaskRoom() { return netmaskText_; }
    void Unicast(const RenderedAddress& a, const char* text) { unicast_.Add(a, text); }
    void Netmask(const RenderedAddress& a, const char*) { netmask_ = a; }  // the text stays
    void Gateway(const RenderedAddress& a, const char* text) { gateways_.Add(a, text); }
    void Dns(const RenderedAddress& a, const char* text) { dns_.Add(a, text); }
    void EndAddresses() {
        n_.unicastAddresses = unicast_.Release();
        n_.gatewayAddresses = gateways_.Release();
        n_.dnsServers = dns_.Release();
        if (netmask_) {
            AddressChain mask;
            mask.Add(*netmask_, netmaskText_);
            n_.netmask = mask.Release();
        }
    }

private:
    ConnInfo& n_;
    std::optional<uint32_t> defaultIndex_;
    TextStore& scratch_;
    AddressChain unicast_, gateways_, dns_;
    std::optional<RenderedAddress> netmask_;  // of the last IPv4 unicast address that gives one
    char text_[kAddressTextSize];
    char netmaskText_[kAddressTextSize];
};

template <size_t N>
void WriteAddresses(JsonWriter& w, const char (&key)[N], const AdapterSnapshot& s, AddressRange list) {
    if (list.count == 0) return;
    WriteKey(w, key);
    w.StartArray();
    for (const AdapterAddress* a = s.begin(list); a != s.end(list); ++a) {
        w.StartObject();
        WriteKeyText(w, "Address", s.Text(a->text));
        WriteKey(w, "IPv6");
        w.Bool(a->family == AF_INET6);
        w.EndObject();
    }
    w.EndArray();
}

void WriteConnObject(JsonWriter& w, const AdapterSnapshot& s, const AdapterRecord& r) {
    w.StartObject();
    WriteKey(w, "Index");
    w.Int(static_cast<int32_t>(r.index));
    WriteKeyText(w, "Name", s.Text(r.friendlyName));
    WriteKeyText(w, "UUID", s.Text(r.uuid));
    WriteKeyText(w, "Description", s.Text(r.description));
    WriteKeyText(w, "MACAddress", r.macAddress);
    WriteKey(w, "Connected");
    w.Bool(r.connected);
    WriteKey(w, "IsDefault");
    w.Bool(r.isDefault);
    WriteKey(w, "DHCPEnabled");
    w.Bool(r.dhcpEnabled);
    WriteKey(w, "OperStatus");
    w.Uint(r.operStatus);
    WriteKey(w, "Type");
    w.Uint(r.type);
    WriteKey(w, "MTU");
    w.Uint(r.mtu);
    WriteKey(w, "Flags");
    w.Uint(r.flags);
    if (r.connected) {
        WriteAddresses(w, "IP", s, r.unicastAddresses);
        WriteAddresses(w, "Gateway", s, r.gatewayAddresses);
        WriteAddresses(w, "DNS", s, r.dnsServers);
        if (r.netmask) WriteKeyText(w, "Netmask", s.Text(r.netmask->text));
    }
    const WifiConnection* wifi = r.connected ? s.Wifi(r) : nullptr;
    if (wifi) {
        const WifiConnection& c = *wifi;
        WriteKeyText(w, "Profile", c.profileName);
        WriteKeyText(w, "SSID", c.ssid);
        WriteKey(w, "BssType");
        w.Uint(c.bssType);
        WriteKey(w, "SignalStrength");
        w.Int(c.signalStrength);
        WriteKey(w, "SignalQuality");
        w.Int(static_cast<int32_t>(c.signalQuality));
        WriteKey(w, "ReceivingRate");
        w.Uint(c.rxRate);
        WriteKey(w, "TransmissionRate");
        w.Uint(c.txRate);
        WriteKey(w, "SecurityEnabled");
        w.Bool(c.securityEnabled);
        WriteKey(w, "OneXEnabled");
        w.Bool(c.oneXEnabled);
        WriteKeyText(w, "AuthAlgorithm", c.authAlgorithm);
        WriteKeyText(w, "CipherAlgorithm", c.cipherAlgorithm);
        WriteKeyText(w, "Protocol", c.phyType);
        WriteKeyText(w, "Freq_band", c.frequencyBand);
        WriteKey(w, "Channel");
        w.Uint64(c.channel);
    }
    w.EndObject();
}

}  // namespace

ConnInfo* BuildConnInfo(std::string_view name) {
    // The records are made while the adapter list is read, the Wi-Fi parts once the WLAN service
    // has been asked, as for a snapshot. A record that cannot be allocated fails the whole chain;
    // the rest is still read, so that the platform is asked the same either way.
    ChainBuilder<ConnInfo> chain(DestroyConnInfo);
    bool complete = true;
    struct WifiQuery {
        ConnInfo* record;  // null for an adapter without one
        TextSpan uuid;     // the GUID text, unless the record holds a copy of it
    };
    std::vector<WifiQuery> wifi;
    wifi.reserve(16);
    TextStore uuids, scratch;
    SkippedAdapter skipped(scratch);
    ReadAdapterList([&](const IP_ADAPTER_ADDRESSES* first, std::optional<uint32_t> defaultIndex) {
        bool found = false;  // the named adapter: the first with its GUID text
        for (const auto* a = first; a; a = a->Next) {
            ConnInfo* record = nullptr;
            if (complete && !found &&
                (name.empty() || (a->AdapterName && std::string_view(a->AdapterName) == name))) {
                found = !name.empty();
                record = NewRecord<ConnInfo>();
                if (record) chain.Append(record);
                else complete = false;
            }
            if (record) {
                RecordSink sink(*record, defaultIndex, scratch);
                ReadAdapter(*a, sink);
            } else {
                ReadAdapter(*a, skipped);
            }
            if (a->IfType != IF_TYPE_IEEE80211) continue;
            WifiQuery q{record, {}};
            if (!record || !record->uuid)
                q.uuid = AddText(uuids, a->AdapterName ? a->AdapterName : "");
            wifi.push_back(q);
        }
    });
    // The WLAN service is asked once the adapter buffer is free again.
    for (const WifiQuery& q : wifi) {
        const char* uuid = q.record && q.record->uuid ? q.record->uuid : uuids.CText(q.uuid);
        std::optional<WifiConnection> c = QueryWifiConnection(uuid);
        if (c && complete && q.record && q.record->connected) q.record->wifi = WifiRecord(*c);
    }
    return complete ? chain.Release() : nullptr;
}

void DestroyConnInfo(ConnInfo* head) {
    DestroyChain(head, [](ConnInfo& n) {
        DestroyText(n.uuid);
        DestroyText(n.friendlyName);
        DestroyText(n.description);
        DestroyText(n.macAddress);
        DestroyAddresses(n.unicastAddresses);
        DestroyAddresses(n.gatewayAddresses);
        DestroyAddresses(n.dnsServers);
        DestroyAddresses(n.netmask);
        DestroyWifi(n.wifi);
    });
}

bool WriteConnObjects(JsonWriter& w, std::string_view name) {
    // An empty name names no adapter, even one whose GUID text is missing; the adapters are
    // read all the same. A GUID text of the IP Helper ends at its NUL, so no adapter has this one.
    constexpr std::string_view kNoAdapter("\0", 1);
    AdapterSnapshot adapters;
    if (!CollectAdapters(adapters, name.empty() ? kNoAdapter : name)) return false;
    for (const AdapterRecord& r : adapters.entries) WriteConnObject(w, adapters, r);
    return true;
}

char* GetConnJson(const char* adapterUuid) {
    JsonDocument doc(kConnObjectSize);
    JsonWriter& w = doc.writer();
    w.StartArray();
    if (!WriteConnObjects(w, adapterUuid ? std::string_view(adapterUuid) : std::string_view()))
        return nullptr;
    w.EndArray();
    return doc.Release();
}

char* GetAllConnJson() {
    AdapterSnapshot adapters;
    if (!CollectAdapters(adapters)) return nullptr;
    // Only adapters that the WLAN service lists as interfaces, each once per interface that has
    // its GUID text.
    std::vector<InterfaceEntry> interfaces;
    if (!adapters.entries.empty()) interfaces = CollectInterfaces();
    std::vector<std::string_view> listed;  // sorted, for a search per adapter
    listed.reserve(interfaces.size());
    for (const InterfaceEntry& i : interfaces) listed.push_back(i.guid);
    std::sort(listed.begin(), listed.end());
    JsonDocument doc(16 + interfaces.size() * kConnObjectSize);
    JsonWriter& w = doc.writer();
    w.StartArray();
    if (!listed.empty()) {
        for (const AdapterRecord& r : adapters.entries) {
            auto [from, to] = std::equal_range(listed.begin(), listed.end(), adapters.Text(r.uuid));
            for (; from != to; ++from) WriteConnObject(w, adapters, r);
        }
    }
    w.EndArray();
    return doc.Release();
}

}  // namespace orv
