#include "bluetooth.h"

#include <vector>

#include "collect.h"
#include "common/c_heap.h"
#include "platform/win32.h"
#include "common/json.h"

namespace orv {

namespace {

void DestroyDeviceRecords(BTDeviceInfo* head) {
    DestroyChain(head, [](BTDeviceInfo& d) {
        DestroyText(d.name);
        DestroyText(d.address);
        DestroyText(d.classOfDevice);
        DestroyText(d.lastSeen);
        DestroyText(d.lastUsed);
    });
}

// The device list of one radio; null when it has none or a record cannot be allocated (then
// the devices built so far are released).
BTDeviceInfo* BuildDeviceRecords(const std::deque<BluetoothDeviceEntry>& devices) {
    ChainBuilder<BTDeviceInfo> chain(DestroyDeviceRecords);
    for (const BluetoothDeviceEntry& e : devices) {
        auto* node = NewRecord<BTDeviceInfo>();
        if (!node) return nullptr;
        node->name = CopyText(e.name);
        node->address = CopyText(e.address.c_str());
        node->classOfDevice = CopyText(e.classOfDevice.c_str());
        node->lastSeen = CopyText(e.lastSeen.c_str());
        node->lastUsed = CopyText(e.lastUsed.c_str());
        node->connected = e.connected ? 1 : 0;
        node->remembered = e.remembered ? 1 : 0;
        node->authenticated = e.authenticated ? 1 : 0;
        chain.Append(node);
    }
    return chain.Release();
}

}  // namespace

void DestroyBluetoothRecords(BTRadioInfo* head) {
    DestroyChain(head, [](BTRadioInfo& r) {
        DestroyDeviceRecords(r.devices);
        DestroyText(r.name);
        DestroyText(r.address);
    });
}

BTRadioInfo* GetBluetoothRecords() {
    std::vector<BluetoothRadioEntry> radios = CollectBluetoothRadios();
    ChainBuilder<BTRadioInfo> chain(DestroyBluetoothRecords);
    for (const BluetoothRadioEntry& r : radios) {
        auto* node = NewRecord<BTRadioInfo>();
        if (!node) return nullptr;
        node->name = CopyText(r.name);
        node->address = CopyText(r.address.c_str());
        node->devices = BuildDeviceRecords(r.devices);
        chain.Append(node);
    }
    return chain.Release();
}

namespace {

// The Bluetooth document of `radios`, or null for none.
char* WriteBluetoothJson(const std::vector<BluetoothRadioEntry>& radios) {
    if (radios.empty()) return nullptr;
    size_t devices = 0;
    for (const BluetoothRadioEntry& r : radios) devices += r.devices.size();
    JsonDocument doc(256 + devices * 400);  // about 375 bytes a device
    JsonWriter& w = doc.writer();
    w.StartArray();
    for (const BluetoothRadioEntry& r : radios) {
        w.StartObject();
        WriteKeyText(w, "radio_name", r.name);
        WriteKeyText(w, "radio_address", r.address);
        WriteKey(w, "device_info");
        w.StartArray();
        for (const BluetoothDeviceEntry& d : r.devices) {
            w.StartObject();
            WriteKeyText(w, "name", d.name);
            WriteKeyText(w, "address", d.address);
            WriteKeyText(w, "classofDevice", d.classOfDevice);
            WriteKeyText(w, "lastSeen", d.lastSeen);
            WriteKeyText(w, "lastUsed", d.lastUsed);
            WriteKey(w, "authenticated");
            w.Bool(d.authenticated);
            WriteKey(w, "connected");
            w.Bool(d.connected);
            WriteKey(w, "remembered");
            w.Bool(d.remembered);
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    return doc.Release();
}

}  // namespace

char* GetBluetoothJson() { return WriteBluetoothJson(CollectBluetoothRadios()); }

char* GetBluetoothDiscoveryJson(uint32_t seconds) {
    return WriteBluetoothJson(CollectBluetoothRadios(InquiryUnits(seconds)));
}

}  // namespace orv
