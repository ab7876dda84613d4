// The hand-written floor of the record exports that scripts/bench.sh compares the library with
// (floor.cpp says what it is).
#pragma once

#include "orv_wireless.h"

namespace bench {

// OrvGetBTInfo's tree, released as the caller of that export releases it.
BTRadioInfo* FloorBluetoothRecords();
// OrvWifiGetNetworkListInfo's list, released with FloorDestroyNetworkRecords.
WifiNetworkInfo* FloorNetworkRecords(const char* interfaceGuid);
void FloorDestroyNetworkRecords(WifiNetworkInfo* head);

}  // namespace bench
