// Hosted network inspection.
#pragma once

#include "orv_wireless.h"

namespace orv {

HostedNetworkInfo* GetHostedNetworkRecord();
char* GetHostedNetworkJson();
void DestroyHostedNetworkRecord(HostedNetworkInfo* info);

}  // namespace orv
