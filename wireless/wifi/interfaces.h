// The machine's Wi-Fi interfaces as the WLAN service lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orv_wireless.h"
#include "wireless/frame/convert.h"

namespace orv {

struct InterfaceEntry {
    uint32_t index = 0;       // position in the service's list
    ShortText<40> guid;       // GUID text, in the file-API code page (38 ASCII characters in all)
    std::string description;  // in the file-API code page
    const char* state = "";   // InterfaceStateText
};

// One entry per interface in the service's order; empty when there is none or the service
// cannot be reached. The all-adapters connection document filters by it.
std::vector<InterfaceEntry> CollectInterfaces();

// The text of a WLAN_INTERFACE_STATE value.
const char* InterfaceStateText(uint32_t state);

// The list for the caller, or null when there is no interface or a node cannot be allocated.
WifiInterfaceInfo* GetInterfaceRecords();
// The JSON text for the caller, or null when there is no interface or the copy fails.
char* GetInterfaceJson();
void DestroyInterfaceRecords(WifiInterfaceInfo* head);

}  // namespace orv
