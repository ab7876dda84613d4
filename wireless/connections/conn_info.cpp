#include "conn_info.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "common/c_heap.h"
#include "platform/win32.h"
#include "wireless/connections/adapters.h"

namespace orv {

namespace {

void DestroyAddresses(ConnAddress* head) {
    DestroyChain(head, [](ConnAddress& n) { DestroyText(n.text); });
}

// A chain of one node per address in order; null for an empty list or when a node cannot be
// allocated (the whole chain is then released).
ConnAddress* AddressChain(const AdapterSnapshot& s, const AdapterAddress* first,
                          const AdapterAddress* last) {
    ChainBuilder<ConnAddress> chain(DestroyAddresses);
    for (const AdapterAddress* a = first; a != last; ++a) {
        auto* node = NewRecord<ConnAddress>();
        if (!node) return nullptr;
        node->family = a->family;
        node->text = CopyText(s.CText(a->text));
        chain.Append(node);
    }
    return chain.Release();
}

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
    w->ssid = CopyText(c.ssid);
    w->bssid = CopyText(c.bssid);
    w->bssType = c.bssType;
    w->channel = c.channel;
    w->signalStrength = c.signalStrength;
    w->signalQuality = c.signalQuality;
    w->securityEnabled = c.securityEnabled;
    w->oneXEnabled = c.oneXEnabled;
    w->rxRate = c.rxRate;
    w->txRate = c.txRate;
    w->authAlgorithm = CopyText(c.authAlgorithm);
    w->cipherAlgorithm = CopyText(c.cipherAlgorithm);
    w->phyType = CopyText(c.phyType);
    w->frequencyBand = CopyText(c.frequencyBand);
    return w;
}

void FillRecord(ConnInfo& n, const AdapterSnapshot& s, const AdapterRecord& r) {
    n.index = r.index;
    n.mtu = r.mtu;
    n.flags = r.flags;
    n.type = r.type;
    n.operStatus = r.operStatus;
    n.connected = r.connected;
    n.isDefault = r.isDefault;
    n.dhcpEnabled = r.dhcpEnabled;
    n.uuid = CopyText(s.CText(r.uuid));
    n.friendlyName = CopyText(s.CText(r.friendlyName));
    n.description = CopyText(s.CText(r.description));
    n.macAddress = CopyText(r.macAddress.c_str());
    if (!r.connected) return;
    n.unicastAddresses = AddressChain(s, s.begin(r.unicastAddresses), s.end(r.unicastAddresses));
    n.gatewayAddresses = AddressChain(s, s.begin(r.gatewayAddresses), s.end(r.gatewayAddresses));
    n.dnsServers = AddressChain(s, s.begin(r.dnsServers), s.end(r.dnsServers));
    if (r.netmask) n.netmask = AddressChain(s, &*r.netmask, &*r.netmask + 1);
    if (const WifiConnection* c = s.Wifi(r)) n.wifi = WifiRecord(*c);
}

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
    AdapterSnapshot adapters;
    CollectAdapters(adapters, name);
    ChainBuilder<ConnInfo> chain(DestroyConnInfo);
    for (const AdapterRecord& r : adapters.entries) {
        auto* node = NewRecord<ConnInfo>();
        if (!node) return nullptr;
        chain.Append(node);
        FillRecord(*node, adapters, r);
        if (!name.empty()) break;
    }
    return chain.Release();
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
    JsonDocument doc;
    JsonWriter& w = doc.writer();
    w.StartArray();
    if (!WriteConnObjects(w, adapterUuid ? std::string_view(adapterUuid) : std::string_view()))
        return nullptr;
    w.EndArray();
    return doc.Release();
}

char* GetAllConnJson() {
    JsonDocument doc;
    JsonWriter& w = doc.writer();
    w.StartArray();
    AdapterSnapshot adapters;
    if (!CollectAdapters(adapters)) return nullptr;
    if (!adapters.entries.empty()) {
        // Only adapters that the WLAN service lists as interfaces, each once per interface that
        // has its GUID text.
        std::vector<InterfaceEntry> interfaces = CollectInterfaces();
        std::vector<std::string_view> listed;  // sorted, for a search per adapter
        listed.reserve(interfaces.size());
        for (const InterfaceEntry& i : interfaces) listed.push_back(i.guid);
        std::sort(listed.begin(), listed.end());
        for (const AdapterRecord& r : adapters.entries) {
            auto [from, to] = std::equal_range(listed.begin(), listed.end(), adapters.Text(r.uuid));
            for (; from != to; ++from) WriteConnObject(w, adapters, r);
        }
    }
    w.EndArray();
    return doc.Release();
}

}  // namespace orv
