// Fuzz target: a machine built from the fuzz bytes (interface descriptions and GUIDs, and more as
// the libraries grow), every document read through the exports, re-parsed with an independent
// JSON parser, and every text compared byte for byte with what the machine holds.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "orv_wireless.h"
#include "platform/sim/control.h"

namespace {

using json = nlohmann::json;

[[noreturn]] void Fail(const std::string& what, const std::string& detail) {
    std::fprintf(stderr, "%s\n%s\n", what.c_str(), detail.c_str());
    std::abort();
}

void AppendUtf8(std::string& s, uint32_t cp) {
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Valid UTF-8 of up to `max` code points (no NUL, no surrogates), mostly ASCII and controls.
std::string Text(FuzzedDataProvider& in, size_t max) {
    std::string s;
    size_t n = in.ConsumeIntegralInRange<size_t>(0, max);
    for (size_t i = 0; i < n && in.remaining_bytes(); ++i) {
        uint32_t cp;
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: cp = in.ConsumeIntegralInRange<uint32_t>(1, 0x7F); break;
        case 1: cp = in.ConsumeIntegralInRange<uint32_t>(0x80, 0x7FF); break;
        case 2: cp = in.ConsumeIntegralInRange<uint32_t>(0x800, 0xFFFF); break;
        default: cp = in.ConsumeIntegralInRange<uint32_t>(0x10000, 0x10FFFF); break;
        }
        if (cp >= 0xD800 && cp < 0xE000) cp = '?';
        AppendUtf8(s, cp);
    }
    return s;
}

std::string GuidText(FuzzedDataProvider& in) {
    static const char digits[] = "0123456789ABCDEF";
    std::string g = "{";
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) g += '-';
        g += digits[in.ConsumeIntegralInRange<int>(0, 15)];
    }
    return g + "}";
}

json ParseDocument(const char* text) {
    if (!text) Fail("no document", "");
    try {
        return json::parse(text);
    } catch (const std::exception& e) {
        Fail(std::string("document does not parse: ") + e.what(), text);
    }
}

void Expect(bool ok, const std::string& what, const char* document) {
    if (!ok) Fail(what, document ? document : "(null)");
}

struct Interface {
    std::string guid;
    std::string description;
};

void CheckInterfaces(const std::vector<Interface>& interfaces) {
    char* text = nullptr;
    OrvStatus status = OrvGetWifiInterfaceJasonInfo(&text);
    if (interfaces.empty()) {
        Expect(status == ORV_STATUS_NOT_FOUND && !text, "no interface must be NOT_FOUND", text);
        return;
    }
    Expect(status == ORV_STATUS_SUCCESS, "interface document", text);
    json doc = ParseDocument(text);
    Expect(doc.is_array() && doc.size() == interfaces.size(), "one object per interface", text);
    for (size_t i = 0; i < interfaces.size(); ++i) {
        Expect(doc[i]["index"] == i, "index", text);
        Expect(doc[i]["guid"] == interfaces[i].guid, "guid byte for byte", text);
        Expect(doc[i]["descript"] == interfaces[i].description, "description byte for byte", text);
    }
    OrvFreeWirelessJsonBuffer(text);
}

struct Radio {
    std::string name;
    std::vector<std::string> devices;
};

void CheckBluetooth(const std::vector<Radio>& radios) {
    char* text = nullptr;
    OrvStatus status = OrvGetBTJSONInfo(&text);
    if (radios.empty()) {
        Expect(status == ORV_STATUS_NOT_FOUND && !text, "no radio must be NOT_FOUND", text);
        return;
    }
    Expect(status == ORV_STATUS_SUCCESS, "Bluetooth document", text);
    json doc = ParseDocument(text);
    Expect(doc.is_array() && doc.size() == radios.size(), "one object per radio", text);
    for (size_t r = 0; r < radios.size(); ++r) {
        Expect(doc[r]["radio_name"] == radios[r].name, "radio name byte for byte", text);
        const json& devices = doc[r]["device_info"];
        Expect(devices.size() == radios[r].devices.size(), "one object per device", text);
        for (size_t d = 0; d < radios[r].devices.size(); ++d)
            Expect(devices[d]["name"] == radios[r].devices[d], "device name byte for byte", text);
    }
    OrvFreeWirelessJsonBuffer(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<Interface> interfaces(in.ConsumeIntegralInRange<size_t>(0, 3));
    json scenario;
    // UTF-8 as the ANSI code page, so that every description comes back as it was given.
    scenario["text"] = {{"ansiCodePage", 65001}, {"fileApisAnsi", true}};
    scenario["wlan"]["interfaces"] = json::array();
    for (Interface& i : interfaces) {
        i.guid = GuidText(in);
        i.description = Text(in, 100);
        scenario["wlan"]["interfaces"].push_back({{"guid", i.guid}, {"description", i.description}});
    }
    std::vector<Radio> radios(in.ConsumeIntegralInRange<size_t>(0, 2));
    scenario["bluetooth"]["radios"] = json::array();
    for (Radio& r : radios) {
        r.name = Text(in, 60);
        json devices = json::array();
        r.devices.resize(in.ConsumeIntegralInRange<size_t>(0, 3));
        for (std::string& d : r.devices) {
            d = Text(in, 60);
            devices.push_back({{"name", d}, {"remembered", true}});
        }
        scenario["bluetooth"]["radios"].push_back({{"name", r.name}, {"devices", devices}});
    }
    std::string error;
    if (!orv::sim::LoadScenario(scenario.dump(-1, ' ', true), &error)) Fail("scenario refused: " + error, scenario.dump());
    CheckInterfaces(interfaces);
    CheckBluetooth(radios);
    orv::sim::Held held = orv::sim::HeldResources();
    if (!(held == orv::sim::Held{})) Fail("resources left held", scenario.dump());
    return 0;
}
