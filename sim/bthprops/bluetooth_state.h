// What the simulated Bluetooth stack keeps while the machine runs: its open handles. A member of
// Machine, guarded by the machine's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace orv::sim {

// An open search or radio handle, until its own close function releases it: CloseHandle for a
// radio, BluetoothFindRadioClose and BluetoothFindDeviceClose for the searches.
struct BluetoothHandle {
    enum class Kind { RadioSearch, Radio, DeviceSearch };
    Kind kind = Kind::Radio;
    size_t radio = 0;  // Radio: the radio's index; RadioSearch: the next radio to hand out
    std::vector<std::pair<size_t, size_t>> devices;  // DeviceSearch: (radio, device) found
    size_t next = 0;                                 // DeviceSearch: the next one to hand out
};

struct BluetoothState {
    std::map<uintptr_t, BluetoothHandle> handles;
};

}  // namespace orv::sim
