// orv interfaces
#include <cstdio>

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
});

}  // namespace

}  // namespace orv::cli
