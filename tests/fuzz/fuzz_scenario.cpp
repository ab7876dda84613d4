// Fuzz target: the fuzz bytes as a scenario file, read by the simulator's scenario reader, and
// then, on the machine it describes, every export of both libraries with the names that machine
// reports. Nothing may crash, trip a sanitizer or stay held, and every JSON text must parse.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "orv_wireless.h"
#include "sim/core/control.h"
#include "vorsk.h"

namespace {

[[noreturn]] void Fail(const std::string& what, std::string_view scenario) {
    std::fprintf(stderr, "%s\n%.*s\n", what.c_str(), static_cast<int>(scenario.size()), scenario.data());
    std::abort();
}

// Takes a JSON text from an export: it must parse, and goes back to the library. (Its texts are
// bytes, SSIDs unchecked, so bytes above 0x7F are read as letters.)
void Document(OrvStatus, char* text, const char* what, std::string_view scenario) {
    if (text) {
        std::string ascii(text);
        for (char& c : ascii)
            if (static_cast<unsigned char>(c) >= 0x80) c = 'a';
        if (!nlohmann::json::accept(ascii)) Fail(std::string(what) + ": not JSON: " + text, scenario);
    }
    OrvFreeWirelessJsonBuffer(text);
}

void FreeBluetoothTree(BTRadioInfo* radio) {
    while (radio) {
        BTRadioInfo* next = radio->next;
        for (BTDeviceInfo* d = radio->devices; d;) {
            BTDeviceInfo* nextDevice = d->next;
            std::free(d->name);
            std::free(d->address);
            std::free(d->classOfDevice);
            std::free(d->lastSeen);
            std::free(d->lastUsed);
            std::free(d);
            d = nextDevice;
        }
        std::free(radio->name);
        std::free(radio->address);
        std::free(radio);
        radio = next;
    }
}

void ORV_CALL OnChange(int32_t, int32_t, int32_t, void*) {}

void Wireless(std::string_view scenario) {
    char* text = nullptr;
    Document(OrvGetWifiInterfaceJasonInfo(&text), text, "interfaces", scenario);
    WifiInterfaceInfo* interfaces = nullptr;
    OrvGetWifiInterfaceInfo(&interfaces);
    std::vector<std::string> guids{"", "{00000000-0000-0000-0000-000000000000}"};
    for (WifiInterfaceInfo* i = interfaces; i; i = i->next)
        if (i->guid) guids.push_back(i->guid);
    OrvWifiDestroyInterfaceInfoObject(interfaces);
    for (const std::string& guid : guids) {
        Document(OrvWifiGetNetworkListJSONInfo(guid.c_str(), &text), text, "networks", scenario);
        WifiNetworkInfo* networks = nullptr;
        OrvWifiGetNetworkListInfo(guid.c_str(), &networks);
        std::vector<std::string> ssids, profiles;
        for (WifiNetworkInfo* n = networks; n && ssids.size() < 4; n = n->next) {
            if (n->ssid) ssids.push_back(n->ssid);
            if (n->profileName) profiles.push_back(n->profileName);
        }
        OrvWifiDestroyNetworkInfoListObject(networks);
        for (const std::string& ssid : ssids) {
            OrvWifiSetProfile(guid.c_str(), ssid.c_str(), "user", "passphrase-1", 1);
            OrvWifiSetProfile(guid.c_str(), ssid.c_str(), nullptr, "0123456789", 0);
            OrvWifiConnect(guid.c_str(), ssid.c_str());
        }
        for (const std::string& profile : profiles) OrvWifiConnect(guid.c_str(), profile.c_str());
        OrvWifiDisConnect(guid.c_str());
        // Stored profiles of any text, read back without their keys; short waits for a scan and
        // a connection (their outcomes may come later, or never).
        Document(OrvWifiGetProfileListJSONInfo(guid.c_str(), &text), text, "stored profiles", scenario);
        OrvWifiScan(guid.c_str(), 1);
        for (const std::string& profile : profiles) {
            OrvWifiConnectAndWait(guid.c_str(), profile.c_str(), 1);
            OrvWifiDeleteProfile(guid.c_str(), profile.c_str());
        }
        Document(OrvGetLastErrorJSONInfo(&text), text, "last error", scenario);
    }

    ConnInfo* connections = nullptr;
    OrvWifiGetConnInfo("", &connections);
    std::vector<std::string> uuids{""};
    for (ConnInfo* c = connections; c && uuids.size() < 6; c = c->next)
        if (c->uuid) uuids.push_back(c->uuid);
    OrvWifiDestroyInfoObject(connections);
    for (const std::string& uuid : uuids) {
        connections = nullptr;
        OrvWifiGetConnInfo(uuid.c_str(), &connections);
        OrvWifiDestroyInfoObject(connections);
        Document(OrvWifiGetConnJSONInfo(uuid.c_str(), &text), text, "connection", scenario);
    }
    Document(OrvWifiGetAllConnJSONInfo(&text), text, "Wi-Fi connections", scenario);

    HostedNetworkInfo* hosted = nullptr;
    OrvHostedNetworkGetInfo(&hosted);
    OrvHostedNetworkDestroyInfoObject(hosted);
    Document(OrvHostedNetworkGetJSONInfo(&text), text, "hosted network", scenario);
    OrvHostedNetworkCreate("Fuzzed", "passphrase-1");
    OrvHostedNetworkStart();
    hosted = nullptr;
    OrvHostedNetworkGetInfo(&hosted);
    OrvHostedNetworkDestroyInfoObject(hosted);
    // A start the library made is kept until a Stop can stop the network (the service ends it
    // with the session): one refused by the scenario's faults is tried again without them.
    if (OrvHostedNetworkStop() != ORV_STATUS_SUCCESS && orv::sim::HeldResources().wlanSessions) {
        orv::sim::ClearFaults();
        OrvHostedNetworkStop();
    }
    OrvHostedNetworkShareNet();

    BTRadioInfo* radios = nullptr;
    OrvGetBTInfo(&radios);
    FreeBluetoothTree(radios);
    Document(OrvGetBTJSONInfo(&text), text, "Bluetooth", scenario);
}

void Gpio() {
    VorskInitialize();
    int32_t count = 0;
    VorskGetPinCount(&count);
    for (int32_t pin : {-1, 0, 1, count - 1, count}) {
        int32_t level = 0, mode = 0;
        VorskGetLevel(pin, &level);
        VorskSetLevel(pin, 1);
        VorskGetDirection(pin, &mode);
        VorskSetDirection(pin, 1);
        uint32_t debounce = 0;
        VorskSetDebounceTimeout(pin, 5);
        VorskGetDebounceTimeout(pin, &debounce);
        VorskRegValueChangedCallback(pin, OnChange, nullptr);
        VorskUnRegValueChangedCallback(pin);
    }
    VorskUnInitialize();
}

}  // namespace

// The libraries' two diagnostics go to standard output; unread here, they would only slow the run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::freopen("/dev/null", "w", stdout)) return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view scenario(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (!orv::sim::LoadScenario(scenario, &error, "fuzz.json")) {
        if (error.empty()) Fail("a refused scenario without a message", scenario);
        return 0;
    }
    Wireless(scenario);
    Gpio();
    orv::sim::Held held = orv::sim::HeldResources();
    // Vorsk keeps the pins it opened, and the controller, for the life of the library: those
    // references may stay, nothing else may.
    int64_t kept = 1;
    for (int32_t pin = -1; pin <= 1024; ++pin) kept += orv::sim::GetGpioPinStatus(pin).open;
    if (held.runtimeReferences <= kept) held.runtimeReferences = 0;
    if (!(held == orv::sim::Held{})) Fail("resources left held", scenario);
    return 0;
}
