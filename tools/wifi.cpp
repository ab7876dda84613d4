// orv interfaces, orv bss, orv radio
#include <cmath>
#include <cstdio>
#include <string>

#include <rapidjson/document.h>

#include "cli.h"
#include "orv_wireless.h"

namespace orv::cli {

namespace {

int Interfaces(const Args& args, bool json) {
    if (!args.empty()) return Usage("interfaces");
    if (json) {
        char* text = nullptr;
        OrvStatus status = OrvGetWifiInterfaceJasonInfo(&text);
        return PrintDocument(status, text, "Wi-Fi interfaces");
    }
    WifiInterfaceInfo* list = nullptr;
    OrvStatus status = OrvGetWifiInterfaceInfo(&list);
    for (WifiInterfaceInfo* i = list; i; i = i->next)
        std::printf("%u  %s  %s  (%s)\n", i->index, Printable(i->guid).c_str(), Printable(i->description).c_str(), Printable(i->state).c_str());
    OrvWifiDestroyInterfaceInfoObject(list);
    return Exit(status, "Wi-Fi interfaces");
}

// orv bss GUID [SSID]: the access points, strongest first.
int Bss(const Args& args, bool json) {
    if (args.empty() || args.size() > 2 || args[0].rfind("--", 0) == 0) return Usage("bss");
    const char* ssid = args.size() == 2 ? args[1].c_str() : nullptr;
    char* text = nullptr;
    OrvStatus status = OrvWifiGetBssListJSONInfo(args[0].c_str(), ssid, &text);
    if (json || !text) return PrintDocument(status, text, "access points");
    rapidjson::Document doc;
    doc.Parse(text);
    OrvFreeWirelessJsonBuffer(text);
    if (!doc.IsArray()) return Exit(ORV_STATUS_ERROR, "access points");
    for (const rapidjson::Value& e : doc.GetArray()) {
        std::string rates;
        for (const rapidjson::Value& r : e["rates"].GetArray()) {
            const long halves = std::lround(r.GetDouble() * 2);  // a rate is a multiple of 0.5
            // Appended piece by piece: GCC 12 takes `"" + std::string` for an overlapping copy in
            // Release builds (a false -Wrestrict warning).
            if (!rates.empty()) rates += ' ';
            rates += std::to_string(halves / 2);
            if (halves % 2) rates += ".5";
        }
        std::printf("%s  %s %4d dBm %3u%%  %-7s ch %3u  %-8s %s\n", Printable(e["bssid"].GetString()).c_str(),
                    PrintablePadded(e["ssid"].GetString(), 32, "(hidden)").c_str(), e["rssi"].GetInt(),
                    e["linkQuality"].GetUint(), e["band"].GetString(), e["channel"].GetUint(),
                    e["phy"].GetString(), rates.empty() ? "" : (rates + " Mbit/s").c_str());
    }
    return kSuccess;
}

// orv radio GUID [on|off]: the radio state of each PHY, or set the software state of all.
int Radio(const Args& args, bool json) {
    if (args.empty() || args.size() > 2 || args[0].rfind("--", 0) == 0) return Usage("radio");
    const char* guid = args[0].c_str();
    if (args.size() == 2) {
        if (args[1] != "on" && args[1] != "off") return Usage("radio");
        OrvStatus status = OrvWifiSetRadioState(guid, args[1] == "on" ? 1 : 0);
        if (status != ORV_STATUS_SUCCESS) return Exit(status, "radio");
        if (!json) std::printf("radio %s\n", args[1].c_str());
        return Done(json, Json().Set("interface", guid).Set("software", args[1]));
    }
    char* text = nullptr;
    OrvStatus status = OrvWifiGetRadioStateJSONInfo(guid, &text);
    if (json || !text) return PrintDocument(status, text, "radio state");
    rapidjson::Document doc;
    doc.Parse(text);
    OrvFreeWirelessJsonBuffer(text);
    if (!doc.IsArray()) return Exit(ORV_STATUS_ERROR, "radio state");
    for (const rapidjson::Value& phy : doc.GetArray())
        std::printf("PHY %u: software %s, hardware %s\n", phy["phyIndex"].GetUint(), phy["software"].GetString(),
                    phy["hardware"].GetString());
    return kSuccess;
}

void InterfacesOverview(Json* json) {
    if (json) {
        char* text = nullptr;
        OrvGetWifiInterfaceJasonInfo(&text);
        json->SetDocument("interfaces", text);
        OrvFreeWirelessJsonBuffer(text);
        return;
    }
    std::printf("Wi-Fi interfaces\n");
    WifiInterfaceInfo* list = nullptr;
    if (OrvGetWifiInterfaceInfo(&list) != ORV_STATUS_SUCCESS) std::printf("  none\n");
    for (WifiInterfaceInfo* i = list; i; i = i->next)
        std::printf("  [%u] %s\n      %s, %s\n", i->index, Printable(i->description).c_str(), Printable(i->guid).c_str(), Printable(i->state).c_str());
    OrvWifiDestroyInterfaceInfoObject(list);
    std::printf("\n");
}

const bool registered = Register({
    .name = "interfaces",
    .usage = "",
    .summary = "list the Wi-Fi interfaces",
    .help = "Prints each Wi-Fi interface of the WLAN service: its index, GUID (the GUID the other\n"
            "commands take), description and state. --json: the library's interface document.\n",
    .order = 10,
    .run = Interfaces,
    .overview = InterfacesOverview,
}) && Register({
    .name = "bss",
    .usage = "GUID [SSID]",
    .summary = "the access points an interface sees, strongest first",
    .help = "Prints each access point (BSS) the interface GUID sees, of every network or of the\n"
            "network SSID only: BSSID, SSID, signal in dBm and link quality, band and channel, PHY\n"
            "type and rates. Status 3 when there is none. --json: the library's BSS document.\n",
    .order = 15,
    .run = Bss,
}) && Register({
    .name = "radio",
    .usage = "GUID [on|off]",
    .summary = "the radio state of an interface's PHYs, or set it",
    .help = "  GUID         prints the software and hardware radio state of each PHY of the\n"
            "               interface GUID (the radio is on only when both are)\n"
            "  GUID on|off  turns the software radio state of every PHY on or off; turning on\n"
            "               fails (status 1, the reason on standard error) while a hardware\n"
            "               switch is off\n"
            "--json: the library's radio document; for a change {\"interface\", \"software\"}.\n",
    .order = 16,
    .run = Radio,
});

}  // namespace

}  // namespace orv::cli
