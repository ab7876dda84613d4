// Owner types for the Bluetooth API's handles: the radio search, a radio, and a device search,
// each closed by its own function on every path.
#pragma once

#include "common/unique_handle.h"
#include "platform/win32.h"

namespace orv {

inline BOOL CloseRadioHandle(HANDLE h) { return CloseHandle(h); }
inline BOOL CloseRadioSearch(HBLUETOOTH_RADIO_FIND h) { return BluetoothFindRadioClose(h); }
inline BOOL CloseDeviceSearch(HBLUETOOTH_DEVICE_FIND h) { return BluetoothFindDeviceClose(h); }

using RadioHandle = UniqueHandle<HANDLE, CloseRadioHandle>;
using RadioSearch = UniqueHandle<HBLUETOOTH_RADIO_FIND, CloseRadioSearch>;
using DeviceSearch = UniqueHandle<HBLUETOOTH_DEVICE_FIND, CloseDeviceSearch>;

}  // namespace orv
