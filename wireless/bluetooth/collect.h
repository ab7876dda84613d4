// The machine's Bluetooth radios and the devices each already knows, as the Bluetooth API lists
// them. No inquiry is issued: the devices are those the system knows.
#pragma once

#include "wireless/frame/convert.h"

namespace orv {

using DeviceTimeText = ShortText<40>;
// A name field as UTF-8: at most three bytes for each of its units, and the NUL.
using BluetoothNameText = ShortText<3 * BLUETOOTH_MAX_NAME_SIZE + 1>;

struct BluetoothRadioEntry {
    BluetoothNameText name;  // empty when the radio has none
    MacAddressText address;
};

struct BluetoothDeviceEntry {
    BluetoothNameText name;
    MacAddressText address;        // 00-1B-66-00-00-01, most significant byte first
    ShortText<16> classOfDevice;   // "0x%06X" of the raw class-of-device value
    DeviceTimeText lastSeen;       // "YYYY/MM/DD hh:mm:ss" as the API gives it, zeros for never
    DeviceTimeText lastUsed;
    bool connected = false;
    bool remembered = false;
    bool authenticated = false;
};

// What a walk of the radios gives, as it reads it: each radio, then each of that radio's
// devices. An entry is valid during the call only (the walk reuses it, on its stack), so that
// nothing is stored that the consumer does not keep.
class BluetoothVisitor {
public:
    virtual void Radio(const BluetoothRadioEntry& radio) = 0;
    virtual void Device(const BluetoothDeviceEntry& device) = 0;

protected:
    ~BluetoothVisitor() = default;
};

// Every radio whose information can be read, in the API's order, each followed by its devices in
// the API's order; nothing without a radio. Nothing fails as a whole: a radio or device search
// that cannot be made only shortens the walk (each failure is recorded: common/failure.h; no
// radio at all is BluetoothFindFirstRadio's ERROR_NO_MORE_ITEMS).
void VisitBluetoothRadios(BluetoothVisitor& visitor);

}  // namespace orv
