// Bluetooth radios and the devices they know.
#pragma once

#include "orv_wireless.h"

namespace orv {

// The tree for the caller (released with free, text by text), or null without a radio.
BTRadioInfo* GetBluetoothRecords();
char* GetBluetoothJson();

}  // namespace orv
