#include "bluetooth.h"

#include "collect.h"
#include "common/c_heap.h"
#include "platform/win32.h"
#include "wireless/frame/json.h"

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

// Builds the tree as the walk goes: a radio record for each radio, its device records appended
// to it. A radio record that cannot be allocated gives no tree; a device record that cannot be
// allocated leaves its radio without devices. The walk goes on either way, so that the platform
// calls are those of any walk.
class RecordBuilder final : public BluetoothVisitor {
public:
    void Radio(const BluetoothRadioEntry& r) override {
        devices_ = nullptr;
        if (failed_) return;
        auto* node = NewRecord<BTRadioInfo>();
        if (!node) {
            failed_ = true;
            return;
        }
        node->name = CopyText(r.name.c_str());
        node->address = CopyText(r.address.c_str());
        radios_.Append(node);
        radio_ = node;
        devices_ = &node->devices;
    }
    void Device(const BluetoothDeviceEntry& e) override {
        if (!devices_) return;
        auto* node = NewRecord<BTDeviceInfo>();
        if (!node) {
            DestroyDeviceRecords(radio_->devices);
            radio_->devices = nullptr;
            devices_ = nullptr;
            return;
        }
        node->name = CopyText(e.name.c_str());
        node->address = CopyText(e.address.c_str());
        node->classOfDevice = CopyText(e.classOfDevice.c_str());
        node->lastSeen = CopyText(e.lastSeen.c_str());
        node->lastUsed = CopyText(e.lastUsed.c_str());
        node->connected = e.connected ? 1 : 0;
        node->remembered = e.remembered ? 1 : 0;
        node->authenticated = e.authenticated ? 1 : 0;
        *devices_ = node;
        devices_ = &node->next;
    }
    // The tree, or null when a radio record could not be allocated (the chain then goes with
    // the builder).
    BTRadioInfo* Release() { return failed_ ? nullptr : radios_.Release(); }

private:
    ChainBuilder<BTRadioInfo> radios_{DestroyBluetoothRecords};
    BTRadioInfo* radio_ = nullptr;      // the radio being walked, when it has a record
    BTDeviceInfo** devices_ = nullptr;  // where its next device goes; null: it takes none
    bool failed_ = false;
};

// Writes the text as the walk goes: an array of radio objects, each with its devices' array.
class JsonBuilder final : public BluetoothVisitor {
public:
    JsonBuilder() { w_.StartArray(); }
    void Radio(const BluetoothRadioEntry& r) override {
        if (radios_++ > 0) EndRadio();
        w_.StartObject();
        WriteKeyText(w_, "radio_name", r.name);
        WriteKeyText(w_, "radio_address", r.address);
        WriteKey(w_, "device_info");
        w_.StartArray();
    }
    void Device(const BluetoothDeviceEntry& d) override {
        w_.StartObject();
        WriteKeyText(w_, "name", d.name);
        WriteKeyText(w_, "address", d.address);
        WriteKeyText(w_, "classofDevice", d.classOfDevice);
        WriteKeyText(w_, "lastSeen", d.lastSeen);
        WriteKeyText(w_, "lastUsed", d.lastUsed);
        WriteKey(w_, "authenticated");
        w_.Bool(d.authenticated);
        WriteKey(w_, "connected");
        w_.Bool(d.connected);
        WriteKey(w_, "remembered");
        w_.Bool(d.remembered);
        w_.EndObject();
    }
    // The text, or null without a radio or when the copy cannot be made.
    char* Release() {
        if (radios_ == 0) return nullptr;
        EndRadio();
        w_.EndArray();
        return doc_.Release();
    }

private:
    void EndRadio() {
        w_.EndArray();
        w_.EndObject();
    }

    // About 375 bytes a device; the count is known only at the end of the walk, so the text
    // grows as it goes.
    JsonDocument doc_{4096};
    JsonWriter& w_ = doc_.writer();
    size_t radios_ = 0;
};

}  // namespace

void DestroyBluetoothRecords(BTRadioInfo* head) {
    DestroyChain(head, [](BTRadioInfo& r) {
        // The devices hang off the radio record, so they go while that record can still be read.
        DestroyDeviceRecords(r.devices);
        DestroyText(r.name);
        DestroyText(r.address);
    });
}

BTRadioInfo* GetBluetoothRecords() {
    RecordBuilder tree;
    VisitBluetoothRadios(tree);
    return tree.Release();
}

char* GetBluetoothJson() {
    JsonBuilder text;
    VisitBluetoothRadios(text);
    return text.Release();
}

}  // namespace orv
