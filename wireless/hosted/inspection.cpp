#include "inspection.h"

namespace orv {

// Not built yet.
HostedNetworkInfo* GetHostedNetworkRecord() { return nullptr; }
char* GetHostedNetworkJson() { return nullptr; }
void DestroyHostedNetworkRecord(HostedNetworkInfo*) {}

}  // namespace orv
