// Owner types for the Bluetooth API's handles: the radio search, a radio, and a device search,
// each closed by its own function on every path.
#pragma once

#include "platform/win32.h"

namespace orv {

// A handle of type H, closed with Close on destruction or Reset.
template <typename H, BOOL (*Close)(H)>
class BluetoothHandleOwner {
public:
    BluetoothHandleOwner() = default;
    explicit BluetoothHandleOwner(H h) : handle_(h) {}
    BluetoothHandleOwner(const BluetoothHandleOwner&) = delete;
    BluetoothHandleOwner& operator=(const BluetoothHandleOwner&) = delete;
    ~BluetoothHandleOwner() { Reset(); }

    explicit operator bool() const { return handle_ != nullptr; }
    H get() const { return handle_; }
    void Reset(H h = nullptr) {
        if (handle_) Close(handle_);
        handle_ = h;
    }

private:
    H handle_ = nullptr;
};

inline BOOL CloseRadioHandle(HANDLE h) { return CloseHandle(h); }
inline BOOL CloseRadioSearch(HBLUETOOTH_RADIO_FIND h) { return BluetoothFindRadioClose(h); }
inline BOOL CloseDeviceSearch(HBLUETOOTH_DEVICE_FIND h) { return BluetoothFindDeviceClose(h); }

using RadioHandle = BluetoothHandleOwner<HANDLE, CloseRadioHandle>;
using RadioSearch = BluetoothHandleOwner<HBLUETOOTH_RADIO_FIND, CloseRadioSearch>;
using DeviceSearch = BluetoothHandleOwner<HBLUETOOTH_DEVICE_FIND, CloseDeviceSearch>;

}  // namespace orv
