// Bluetooth radios and the devices they know, for the caller: the record tree and the JSON text.
#pragma once

#include "orv_wireless.h"

namespace orv {

// The tree for the caller, or null without a radio or when a radio record cannot be allocated
// (then nothing is returned). A device record that cannot be allocated leaves that radio
// without devices. The caller frees the tree as orv_wireless.h describes.
BTRadioInfo* GetBluetoothRecords();
// The JSON text for the caller, or null without a radio or when the copy cannot be made.
char* GetBluetoothJson();
// The same document after an inquiry of about `seconds` (InquiryUnits) by every radio: the
// devices it found, known or not, with the known ones.
char* GetBluetoothDiscoveryJson(uint32_t seconds);
// Frees a tree the way the caller is told to: every non-null text, then the record.
void DestroyBluetoothRecords(BTRadioInfo* head);

}  // namespace orv
