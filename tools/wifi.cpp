// orv interfaces
#include <cstdio>

#include "cli.h"
#include "orv_wireless.h"

namespace orv::cli {

namespace {

int Interfaces(const Args& args) {
    // Only --json is accepted, though it may be repeated; a GUID here gives the usage text.
    for (const auto& a : args)
        if (a != "--json") return Usage("interfaces");
    if (HasFlag(args, "--json")) {
        char* json = nullptr;
        OrvStatus status = OrvGetWifiInterfaceJasonInfo(&json);
        if (json) std::printf("%s\n", json);
        OrvFreeWirelessJsonBuffer(json);
        return Exit(status, "Wi-Fi interfaces");
    }
    WifiInterfaceInfo* list = nullptr;
    OrvStatus status = OrvGetWifiInterfaceInfo(&list);
    // The list is walked whatever the status, and a null one prints nothing. It is freed only
    // after the loop, because the loop reads the records' own texts and next links.
    for (WifiInterfaceInfo* i = list; i; i = i->next)
        std::printf("%u  %s  %s  (%s)\n", i->index, Printable(i->guid).c_str(), Printable(i->description).c_str(), Printable(i->state).c_str());
    OrvWifiDestroyInterfaceInfoObject(list);
    return Exit(status, "Wi-Fi interfaces");
}

// Prints the heading before asking for the list, so the section appears even when the query fails
// and "none" follows.
void InterfacesOverview() {
    std::printf("Wi-Fi interfaces\n");
    WifiInterfaceInfo* list = nullptr;
    if (OrvGetWifiInterfaceInfo(&list) != ORV_STATUS_SUCCESS) std::printf("  none\n");
    for (WifiInterfaceInfo* i = list; i; i = i->next)
        std::printf("  [%u] %s\n      %s, %s\n", i->index, Printable(i->description).c_str(), Printable(i->guid).c_str(), Printable(i->state).c_str());
    OrvWifiDestroyInterfaceInfoObject(list);
    std::printf("\n");
}

// Initialising this constant enters the command, with one function for the command itself and one
// for the overview.
const bool registered = Register({"interfaces", "[--json]", "list the Wi-Fi interfaces", 10,
                                  Interfaces, InterfacesOverview});

}  // namespace

}  // namespace orv::cli
