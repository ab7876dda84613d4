// Fuzz target: a machine built from the fuzz bytes (interface descriptions and GUIDs, and more as
// the libraries grow), every document read through the exports, re-parsed with an independent
// JSON parser, and every text compared byte for byte with what the machine holds.
#include <fuzzer/FuzzedDataProvider.h>

#include <arpa/inet.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "orv_wireless.h"
#include "sim/core/control.h"

namespace {

using json = nlohmann::json;

// The abort makes libFuzzer keep the input as a crash. Being noreturn, it also lets ParseDocument
// end its catch block without a return.
[[noreturn]] void Fail(const std::string& what, const std::string& detail) {
    std::fprintf(stderr, "%s\n%s\n", what.c_str(), detail.c_str());
    std::abort();
}

// The caller must keep `cp` to valid code points, since neither surrogates nor values above
// 0x10FFFF are turned away here. U+20AC takes the three-byte branch: E0|2, 80|02, 80|2C give E2 82
// AC.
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
    // An exhausted provider returns the low end of each range, so without the second condition a
    // long `n` would pad the text with U+0001.
    for (size_t i = 0; i < n && in.remaining_bytes(); ++i) {
        uint32_t cp;
        // Each case is one encoded length, from one byte to four. Ranges start at 1, not 0,
        // because these texts also travel through c_str(), which stops at a NUL.
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: cp = in.ConsumeIntegralInRange<uint32_t>(1, 0x7F); break;
        case 1: cp = in.ConsumeIntegralInRange<uint32_t>(0x80, 0x7FF); break;
        case 2: cp = in.ConsumeIntegralInRange<uint32_t>(0x800, 0xFFFF); break;
        default: cp = in.ConsumeIntegralInRange<uint32_t>(0x10000, 0x10FFFF); break;
        }
        // Case 2 spans the surrogates, which have no valid UTF-8 form; nlohmann's dump() would
        // throw on them.
        if (cp >= 0xD800 && cp < 0xE000) cp = '?';
        AppendUtf8(s, cp);
    }
    return s;
}

// Gives 38 characters: braces, 32 digits and four hyphens, grouped 8-4-4-4-12. CheckInterfaces
// compares the text itself, so the upper case matters. With no input left, the digits are all 0
// and two results can be equal.
std::string GuidText(FuzzedDataProvider& in) {
    static const char digits[] = "0123456789ABCDEF";
    std::string g = "{";
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) g += '-';
        g += digits[in.ConsumeIntegralInRange<int>(0, 15)];
    }
    return g + "}";
}

// The documents carry SSIDs as the bytes broadcast, which need not be UTF-8. So that an
// independent parser can read them and every byte can still be compared, bytes from 0x80 up are
// read as the code points U+0080..U+00FF, in the document and in what it is compared with.
std::string Bytes(const std::string& raw) {
    std::string s;
    for (unsigned char c : raw) {
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else {
            // Byte E9 becomes C3 A9, that is U+00E9. The mapping is one to one, so two strings are
            // equal after it exactly when their bytes were equal before.
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

json ParseDocument(const char* text) {
    // Has to come before Bytes(text), which builds a std::string and cannot take null.
    if (!text) Fail("no document", "");
    try {
        // JSON's own syntax is ASCII and passes through Bytes unchanged; only the contents of
        // strings are widened. The result owns its data, but callers keep `text` for their failure
        // messages and free it themselves.
        return json::parse(Bytes(text));
    } catch (const std::exception& e) {
        Fail(std::string("document does not parse: ") + e.what(), text);
    }
}

// Null is accepted as the document, because the NOT_FOUND checks pass the very pointer they expect
// to be null.
void Expect(bool ok, const std::string& what, const char* document) {
    if (!ok) Fail(what, document ? document : "(null)");
}

struct Interface {
    std::string guid;
    std::string description;
};

// Expects the objects in the order of the vector, so the caller must list the interfaces as the
// scenario does.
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
        Expect(doc[i]["descript"] == Bytes(interfaces[i].description), "description byte for byte", text);
    }
    // Freed only after the last check, since a failing Expect prints this buffer.
    OrvFreeWirelessJsonBuffer(text);
}

// The interface that holds the networks and receives the profile. The scenario lists it after the
// fuzzed ones, without a description.
constexpr const char* kWifi = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";

struct Network {
    std::string ssid;  // the bytes as broadcast, cut at the first zero
    std::string profileName;
};

// SSIDs of any bytes and profile names come back byte for byte among what the machine lists.
void CheckNetworks(const std::vector<Network>& networks) {
    char* text = nullptr;
    OrvStatus status = OrvWifiGetNetworkListJSONInfo(kWifi, &text);
    if (networks.empty()) {
        Expect(status == ORV_STATUS_NOT_FOUND && !text, "no network must be NOT_FOUND", text);
        return;
    }
    Expect(status == ORV_STATUS_SUCCESS, "network document", text);
    json doc = ParseDocument(text);
    // Up to 13 networks can be given, the profile's and 12 more, so the document may be shorter
    // than the list.
    Expect(doc.is_array() && !doc.empty() && doc.size() <= 10, "one to ten networks", text);
    // Checks one direction: what is returned must have been given. Both fields must match the same
    // entry, so an SSID paired with another network's profile name fails. Neither the order nor
    // which networks were left out is compared.
    for (const json& n : doc) {
        bool listed = false;
        for (const Network& given : networks)
            listed = listed || (n["ssid"] == Bytes(given.ssid) && n["profile_name"] == Bytes(given.profileName));
        Expect(listed, "an SSID and profile name byte for byte as listed", text);
    }
    OrvFreeWirelessJsonBuffer(text);
}

// XML 1.0 has no way to write these characters, not even as character references. Expects valid
// UTF-8, as Text makes it.
bool XmlCanCarry(const std::string& utf8) {
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
        // U+FFFE and U+FFFF: EF BF BE / EF BF BF
        if (c == 0xEF && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0xBF &&
            static_cast<unsigned char>(utf8[i + 2]) >= 0xBE)
            return false;
    }
    return true;
}

// In pugixml a missing element reads as empty text, so a wrong path fails the comparison unless
// the expected value is empty too.
std::string ChildText(const pugi::xml_node& node, const char* path) {
    return node.first_element_by_path(path).text().get();
}

// A personal profile for a visible WPA2 network: stored exactly when the password is acceptable,
// and the stored XML gives back the SSID, the name and the key byte for byte.
void CheckProfile(const std::string& ssid, const std::string& password, uint32_t autoConnect) {
    OrvStatus status = OrvWifiSetProfile(kWifi, ssid.c_str(), nullptr, password.c_str(), autoConnect);
    // The length is counted in bytes, not characters: four two-byte characters make 8 and pass,
    // while 22 three-byte ones make 66 and do not.
    bool acceptable = password.size() >= 8 && password.size() <= 63 && XmlCanCarry(password) &&
                      XmlCanCarry(ssid);
    // Together with the Expect after this block, this tests both directions: a refusal needs an
    // unacceptable input, and a success an acceptable one. A refused profile leaves nothing more
    // to compare.
    if (status != ORV_STATUS_SUCCESS) {
        Expect(!acceptable, "an acceptable profile was refused", password.c_str());
        return;
    }
    Expect(acceptable, "a profile that cannot be carried was accepted", password.c_str());
    std::optional<std::string> xml = orv::sim::StoredProfile(kWifi, ssid);
    Expect(xml.has_value(), "profile stored under its SSID", ssid.c_str());
    pugi::xml_document doc;
    // By default pugixml drops text that is only white space, so an SSID of one space would read
    // back empty without parse_ws_pcdata. The defaults also turn a raw CR into LF, so a CR
    // survives only if written as a character reference.
    pugi::xml_parse_result parsed = doc.load_buffer(xml->data(), xml->size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    Expect(bool(parsed), "profile parses", xml->c_str());
    pugi::xml_node root = doc.child("WLANProfile");
    Expect(ChildText(root, "name") == ssid, "profile name byte for byte", xml->c_str());
    Expect(ChildText(root, "SSIDConfig/SSID/name") == ssid, "SSID byte for byte", xml->c_str());
    // Two upper-case digits per byte, high half first: the SSID "A1" gives "4131".
    std::string hex;
    for (unsigned char c : ssid) {
        hex += "0123456789ABCDEF"[c >> 4];
        hex += "0123456789ABCDEF"[c & 15];
    }
    Expect(ChildText(root, "SSIDConfig/SSID/hex") == hex, "SSID bytes in hexadecimal", xml->c_str());
    // Any nonzero value counts as automatic, so 2 must give "auto" just as 1 does.
    Expect(ChildText(root, "connectionMode") == (autoConnect ? "auto" : "manual"), "mode", xml->c_str());
    Expect(ChildText(root, "MSM/security/sharedKey/keyMaterial") == password, "key byte for byte", xml->c_str());
    Expect(ChildText(root, "MSM/security/authEncryption/authentication") == "WPA2PSK", "template", xml->c_str());
}

struct Address {
    bool v6 = false;
    // In network order, as inet_ntop and inet_pton use them. IPv4 fills the first four bytes and
    // leaves the rest zero.
    std::array<uint8_t, 16> bytes{};
    // Goes into the scenario text; CheckAdapters compares the family and the bytes, not this.
    int prefix = 0;
};

// What one adapter should report. `uuid` is both its adapterName in the scenario and the key
// CheckAdapters asks for.
struct Adapter {
    std::string uuid;
    std::string name;
    std::string description;
    std::vector<Address> unicast;
};

std::string AddressScenarioText(const Address& a) {
    char text[64];
    inet_ntop(a.v6 ? AF_INET6 : AF_INET, a.bytes.data(), text, sizeof text);
    return std::string(text) + "/" + std::to_string(a.prefix);
}

// Names come back byte for byte; every address text reads back (with the system's own parser)
// as the bytes the machine holds.
void CheckAdapters(const std::vector<Adapter>& adapters) {
    for (const Adapter& a : adapters) {
        char* text = nullptr;
        // One query per adapter, with its own uuid, which is why the first object can be taken as
        // this adapter.
        OrvStatus status = OrvWifiGetConnJSONInfo(a.uuid.c_str(), &text);
        Expect(status == ORV_STATUS_SUCCESS, "connection document", text);
        json doc = ParseDocument(text);
        Expect(doc.is_array() && doc.size() >= 1, "the adapter is listed", text);
        const json& o = doc[0];
        Expect(o["Name"] == Bytes(a.name), "adapter name byte for byte", text);
        Expect(o["Description"] == Bytes(a.description), "adapter description byte for byte", text);
        // An adapter without addresses may have no "IP" at all, which counts as zero. `o` is
        // const, so indexing a missing key would be undefined; the size check below also keeps the
        // loop from using a null `ip`.
        const json* ip = o.contains("IP") ? &o["IP"] : nullptr;
        Expect((ip ? ip->size() : 0) == a.unicast.size(), "one address object per address", text);
        for (size_t i = 0; i < a.unicast.size(); ++i) {
            const Address& given = a.unicast[i];
            std::string shown = (*ip)[i]["Address"];
            Expect((*ip)[i]["IPv6"] == given.v6, "address family", text);
            std::array<uint8_t, 16> back{};
            // Spelling is left free: "::1" and "0:0:0:0:0:0:0:1" read back alike. Extra text such
            // as "/24" is refused by inet_pton and fails here.
            Expect(inet_pton(given.v6 ? AF_INET6 : AF_INET, shown.c_str(), back.data()) == 1,
                   "address text reads back: " + shown, text);
            Expect(std::memcmp(back.data(), given.bytes.data(), given.v6 ? 16 : 4) == 0,
                   "address text gives the same bytes: " + shown, text);
        }
        OrvFreeWirelessJsonBuffer(text);
    }
}

struct Radio {
    std::string name;
    std::vector<std::string> devices;
};

// Radios, and the devices in each, are expected in scenario order.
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
        Expect(doc[r]["radio_name"] == Bytes(radios[r].name), "radio name byte for byte", text);
        // `doc` is not const, so a missing key yields null, whose size is 0. A radio without
        // devices may thus have an empty array or no "device_info".
        const json& devices = doc[r]["device_info"];
        Expect(devices.size() == radios[r].devices.size(), "one object per device", text);
        for (size_t d = 0; d < radios[r].devices.size(); ++d)
            Expect(devices[d]["name"] == Bytes(radios[r].devices[d]), "device name byte for byte", text);
    }
    OrvFreeWirelessJsonBuffer(text);
}

}  // namespace

// Builds the scenario and the expected values side by side from the same reads, loads the machine,
// then runs the checks. The order of the reads gives the input its meaning: moving one changes
// what saved corpus files produce.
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
    // A visible WPA2-Personal network whose SSID is text, for a profile, then networks of any bytes.
    std::string profileSsid = Text(in, 10);
    while (profileSsid.size() > 32) profileSsid.pop_back();
    // Cutting at 32 bytes can split a character, so trailing continuation bytes go first and then
    // their lead byte. A whole multibyte character at the end goes as well: 61 C3 A9 becomes 61.
    // What remains is valid UTF-8, possibly empty.
    while (!profileSsid.empty() && (static_cast<unsigned char>(profileSsid.back()) & 0xC0) == 0x80)
        profileSsid.pop_back();
    if (!profileSsid.empty() && static_cast<unsigned char>(profileSsid.back()) >= 0xC0) profileSsid.pop_back();
    std::vector<Network> networks;
    json items = json::array();
    // With an empty SSID there is no such network, and CheckProfile is skipped below.
    if (!profileSsid.empty()) {
        networks.push_back({profileSsid, ""});
        items.push_back({{"ssid", profileSsid}, {"signalQuality", 50}, {"securityEnabled", true},
                         {"auth", 7}, {"cipher", 4}});
    }
    size_t more = in.ConsumeIntegralInRange<size_t>(0, 12);
    for (size_t i = 0; i < more; ++i) {
        // May return fewer bytes than asked for when the input runs short, even none.
        std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 32));
        static const char digits[] = "0123456789ABCDEF";
        std::string hex, ssid;
        for (uint8_t b : bytes) {
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        // The scenario gets all the bytes, but the expected SSID ends at the first zero: 41 00 42
        // is sent as "410042" and expected back as "A".
        for (uint8_t b : bytes) {
            if (!b) break;
            ssid += static_cast<char>(b);
        }
        Network n{ssid, Text(in, 20)};
        networks.push_back(n);
        // Hexadecimal because these bytes need not be UTF-8, and dump() throws on a string that is
        // not.
        items.push_back({{"ssidHex", hex}, {"profileName", n.profileName},
                         {"signalQuality", in.ConsumeIntegralInRange<int>(0, 100)},
                         {"flags", in.ConsumeIntegralInRange<int>(0, 3)}});
    }
    // Up to 70 characters, so lengths on both sides of the 8 to 63 byte rule occur.
    std::string password = Text(in, 70);
    uint32_t autoConnect = in.ConsumeIntegral<uint32_t>();
    scenario["wlan"]["interfaces"].push_back({{"guid", kWifi}, {"networks", items}});

    std::vector<Adapter> adapters(in.ConsumeIntegralInRange<size_t>(0, 3));
    json adapterItems = json::array();
    for (size_t k = 0; k < adapters.size(); ++k) {
        Adapter& a = adapters[k];
        a.uuid = GuidText(in);
        // Index 36 is the last digit before the closing brace, and `k` is at most 2. Without this,
        // exhausted input would give several adapters the same all-zero uuid and the lookup by
        // uuid would be ambiguous.
        a.uuid[36] = static_cast<char>('0' + k);  // unique on this machine
        a.name = Text(in, 40);
        a.description = Text(in, 40);
        json unicast = json::array();
        a.unicast.resize(in.ConsumeIntegralInRange<size_t>(0, 4));
        // The zeroed run is eight bytes from an offset of 0 to 8, so it ends within the sixteen.
        for (Address& address : a.unicast) {
            address.v6 = in.ConsumeBool();
            for (size_t b = 0; b < (address.v6 ? 16u : 4u); ++b) address.bytes[b] = in.ConsumeIntegral<uint8_t>();
            // Runs of zero bytes, which the compressed IPv6 form folds.
            if (address.v6 && in.ConsumeBool())
                std::memset(address.bytes.data() + in.ConsumeIntegralInRange<int>(0, 8), 0, 8);
            address.prefix = in.ConsumeIntegralInRange<int>(0, address.v6 ? 128 : 32);
            unicast.push_back(AddressScenarioText(address));
        }
        // `k + 2` gives the adapters distinct indexes 2, 3 and 4.
        adapterItems.push_back({{"adapterName", a.uuid}, {"ifIndex", k + 2}, {"friendlyName", a.name},
                                {"description", a.description}, {"operStatus", 1}, {"unicast", unicast}});
    }
    scenario["ipHelper"]["adapters"] = adapterItems;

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
    // The `true` makes dump() escape everything beyond ASCII, so the scenario text itself is plain
    // ASCII. A refusal counts as a failure, not as an input to skip.
    if (!orv::sim::LoadScenario(scenario.dump(-1, ' ', true), &error)) Fail("scenario refused: " + error, scenario.dump());
    // Added last, matching its place in the scenario, with the empty description expected for an
    // interface given none.
    interfaces.push_back({kWifi, ""});
    CheckInterfaces(interfaces);
    // Runs before CheckProfile stores a profile, because the expected profile name for that SSID
    // is empty.
    CheckNetworks(networks);
    if (!profileSsid.empty()) CheckProfile(profileSsid, password, autoConnect);
    CheckBluetooth(radios);
    CheckAdapters(adapters);
    // Taken after the last check, when the documents have been freed, so anything still counted
    // was left behind by an export.
    orv::sim::Held held = orv::sim::HeldResources();
    if (!(held == orv::sim::Held{})) Fail("resources left held", scenario.dump());
    return 0;
}
