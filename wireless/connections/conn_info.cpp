#include "conn_info.h"

#include <vector>

#include "platform/win32.h"
#include "wireless/connections/adapters.h"
#include "common/c_heap.h"
#include "wireless/wifi/interfaces.h"

namespace orv {

namespace {

void DestroyAddresses(ConnAddress* head) {
    FreeChain(head, [](ConnAddress& n) { FreeText(n.text); });
}

// A chain of one node per address in order; null for an empty list or when a node cannot be
// allocated (the whole chain is then released).
ConnAddress* AddressChain(const AdapterAddress* first, size_t count) {
    ChainBuilder<ConnAddress> chain(DestroyAddresses);
    for (const AdapterAddress* a = first; a != first + count; ++a) {
        auto* node = NewRecord<ConnAddress>();
        if (!node) return nullptr;
        node->family = a->family;
        node->text = CopyText(a->text);
        chain.Append(node);
    }
    return chain.Release();
}

void DestroyWifi(ConnWifiInfo* w) {
    if (!w) return;
    FreeText(w->profileName);
    FreeText(w->ssid);
    FreeText(w->bssid);
    FreeText(w->authAlgorithm);
    FreeText(w->cipherAlgorithm);
    FreeText(w->phyType);
    FreeText(w->frequencyBand);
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

void FillRecord(ConnInfo& n, const AdapterRecord& r) {
    n.index = r.index;
    n.mtu = r.mtu;
    n.flags = r.flags;
    n.type = r.type;
    n.operStatus = r.operStatus;
    n.connected = r.connected;
    n.isDefault = r.isDefault;
    n.dhcpEnabled = r.dhcpEnabled;
    n.uuid = CopyText(r.uuid);
    n.friendlyName = CopyText(r.friendlyName);
    n.description = CopyText(r.description);
    n.macAddress = CopyText(r.macAddress);
    if (!r.connected) return;
    n.unicastAddresses = AddressChain(r.unicastAddresses.data(), r.unicastAddresses.size());
    n.gatewayAddresses = AddressChain(r.gatewayAddresses.data(), r.gatewayAddresses.size());
    n.dnsServers = AddressChain(r.dnsServers.data(), r.dnsServers.size());
    if (r.netmask) n.netmask = AddressChain(&*r.netmask, 1);
    if (r.wifi) n.wifi = WifiRecord(*r.wifi);
}

void WriteAddresses(JsonWriter& w, const char* key, const std::vector<AdapterAddress>& list) {
    if (list.empty()) return;
    w.Key(key);
    w.StartArray();
    for (const AdapterAddress& a : list) {
        w.StartObject();
        WriteKeyText(w, "Address", a.text);
        w.Key("IPv6");
        w.Bool(a.family == AF_INET6);
        w.EndObject();
    }
    w.EndArray();
}

void WriteConnObject(JsonWriter& w, const AdapterRecord& r) {
    w.StartObject();
    w.Key("Index");
    w.Int(static_cast<int32_t>(r.index));
    WriteKeyText(w, "Name", r.friendlyName);
    WriteKeyText(w, "UUID", r.uuid);
    WriteKeyText(w, "Description", r.description);
    WriteKeyText(w, "MACAddress", r.macAddress);
    w.Key("Connected");
    w.Bool(r.connected);
    w.Key("IsDefault");
    w.Bool(r.isDefault);
    w.Key("DHCPEnabled");
    w.Bool(r.dhcpEnabled);
    w.Key("OperStatus");
    w.Uint(r.operStatus);
    w.Key("Type");
    w.Uint(r.type);
    w.Key("MTU");
    w.Uint(r.mtu);
    w.Key("Flags");
    w.Uint(r.flags);
    if (r.connected) {
        WriteAddresses(w, "IP", r.unicastAddresses);
        WriteAddresses(w, "Gateway", r.gatewayAddresses);
        WriteAddresses(w, "DNS", r.dnsServers);
        if (r.netmask) WriteKeyText(w, "Netmask", r.netmask->text);
    }
    if (r.connected && r.wifi) {
        const WifiConnection& c = *r.wifi;
        WriteKeyText(w, "Profile", c.profileName);
        WriteKeyText(w, "SSID", c.ssid);
        w.Key("BssType");
        w.Uint(c.bssType);
        w.Key("SignalStrength");
        w.Int(c.signalStrength);
        w.Key("SignalQuality");
        w.Int(static_cast<int32_t>(c.signalQuality));
        w.Key("ReceivingRate");
        w.Uint(c.rxRate);
        w.Key("TransmissionRate");
        w.Uint(c.txRate);
        w.Key("SecurityEnabled");
        w.Bool(c.securityEnabled);
        w.Key("OneXEnabled");
        w.Bool(c.oneXEnabled);
        WriteKeyText(w, "AuthAlgorithm", c.authAlgorithm);
        WriteKeyText(w, "CipherAlgorithm", c.cipherAlgorithm);
        WriteKeyText(w, "Protocol", c.phyType);
        WriteKeyText(w, "Freq_band", c.frequencyBand);
        w.Key("Channel");
        w.Uint64(c.channel);
    }
    w.EndObject();
}

}  // namespace

ConnInfo* BuildConnInfo(std::string_view name) {
    std::vector<AdapterRecord> adapters;
    CollectAdapters(adapters);
    ChainBuilder<ConnInfo> chain(DestroyConnInfo);
    for (const AdapterRecord& r : adapters) {
        if (!name.empty() && r.uuid != name) continue;
        auto* node = NewRecord<ConnInfo>();
        if (!node) return nullptr;
        chain.Append(node);
        FillRecord(*node, r);
        if (!name.empty()) break;
    }
    return chain.Release();
}

void DestroyConnInfo(ConnInfo* head) {
    FreeChain(head, [](ConnInfo& n) {
        FreeText(n.uuid);
        FreeText(n.friendlyName);
        FreeText(n.description);
        FreeText(n.macAddress);
        DestroyAddresses(n.unicastAddresses);
        DestroyAddresses(n.gatewayAddresses);
        DestroyAddresses(n.dnsServers);
        DestroyAddresses(n.netmask);
        DestroyWifi(n.wifi);
    });
}

void WriteConnObjects(JsonWriter& w, std::string_view name) {
    std::vector<AdapterRecord> adapters;
    CollectAdapters(adapters);
    // An empty name names no adapter, even one whose GUID text is missing.
    if (name.empty()) return;
    for (const AdapterRecord& r : adapters)
        if (r.uuid == name) WriteConnObject(w, r);
}

char* GetConnJson(const char* adapterUuid) {
    JsonDocument doc;
    JsonWriter& w = doc.writer();
    w.StartArray();
    WriteConnObjects(w, adapterUuid ? std::string_view(adapterUuid) : std::string_view());
    w.EndArray();
    return doc.Release();
}

char* GetAllConnJson() {
    JsonDocument doc;
    JsonWriter& w = doc.writer();
    w.StartArray();
    std::vector<AdapterRecord> adapters;
    CollectAdapters(adapters);
    if (!adapters.empty()) {
        // Only adapters that the WLAN service lists as interfaces.
        std::vector<InterfaceEntry> interfaces = CollectInterfaces();
        for (const AdapterRecord& r : adapters)
            for (const InterfaceEntry& i : interfaces)
                if (i.guid == r.uuid) WriteConnObject(w, r);
    }
    w.EndArray();
    return doc.Release();
}

}  // namespace orv
