// The machine's Bluetooth radios and the devices each already knows, as the Bluetooth API lists
// them. No inquiry is issued: the devices are those the system knows.
#pragma once

#include <string>
#include <deque>
#include <vector>

#include "wireless/frame/convert.h"

namespace orv {

using DeviceTimeText = ShortText<40>;

struct BluetoothDeviceEntry {
    std::string name;              // UTF-8
    MacAddressText address;        // 00-1B-66-00-00-01, most significant byte first
    ShortText<16> classOfDevice;   // "0x%06X" of the raw class-of-device value
    DeviceTimeText lastSeen;       // "YYYY/MM/DD hh:mm:ss" as the API gives it, zeros for never
    DeviceTimeText lastUsed;
    bool connected = false;
    bool remembered = false;
    bool authenticated = false;
};

struct BluetoothRadioEntry {
    std::string name;  // UTF-8, empty when the radio has none
    MacAddressText address;
    // A deque: the count is known only at the end of the search, and entries stay in place as
    // it grows.
    std::deque<BluetoothDeviceEntry> devices;
};

// One entry per radio whose information can be read, in the API's order, each with its devices
// in the API's order; empty without a radio. Nothing fails as a whole: a radio or device search
// that cannot be made only shortens the list (each failure is recorded: common/failure.h; no
// radio at all is BluetoothFindFirstRadio's ERROR_NO_MORE_ITEMS).
std::vector<BluetoothRadioEntry> CollectBluetoothRadios();

}  // namespace orv
