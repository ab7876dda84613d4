#include "networks.h"

namespace orv {

// Not built yet: nothing to report.
WifiNetworkInfo* GetNetworkRecords(const char*) { return nullptr; }
char* GetNetworkJson(const char*) { return nullptr; }
void DestroyNetworkRecords(WifiNetworkInfo*) {}

}  // namespace orv
