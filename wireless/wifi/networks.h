// The networks one Wi-Fi interface can see.
#pragma once

#include "orv_wireless.h"

namespace orv {

// Ranked, folded and cut to ten, for the caller; null when nothing can be reported.
WifiNetworkInfo* GetNetworkRecords(const char* interfaceGuid);
char* GetNetworkJson(const char* interfaceGuid);
void DestroyNetworkRecords(WifiNetworkInfo* head);

}  // namespace orv
