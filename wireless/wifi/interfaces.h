// The machine's Wi-Fi interfaces as the WLAN service lists them.
#pragma once

#include <cstdint>

#include "orv_wireless.h"
#include "wireless/frame/operations.h"

namespace orv {

// The text of a WLAN_INTERFACE_STATE value.
const char* InterfaceStateText(uint32_t state);

// The list for the caller, or null when there is no interface or a node cannot be allocated.
WifiInterfaceInfo* GetInterfaceRecords();
// The JSON text for the caller, or null when there is no interface or the copy fails.
char* GetInterfaceJson();
void DestroyInterfaceRecords(WifiInterfaceInfo* head);

}  // namespace orv
