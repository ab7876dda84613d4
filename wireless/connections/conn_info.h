// Connection records and documents of the machine's network adapters.
#pragma once

#include "orv_wireless.h"
#include "wireless/frame/operations.h"

namespace orv {

// The single-adapter and the all-Wi-Fi-adapters documents; null when the adapter snapshot
// cannot be taken or the copy fails.
char* GetConnJson(const char* adapterUuid);
char* GetAllConnJson();

}  // namespace orv
