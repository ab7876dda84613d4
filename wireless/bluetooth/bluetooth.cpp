#include "bluetooth.h"

namespace orv {

// Not built yet.
BTRadioInfo* GetBluetoothRecords() { return nullptr; }
char* GetBluetoothJson() { return nullptr; }

}  // namespace orv
