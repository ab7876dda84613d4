#include "collect.h"

#include <algorithm>
#include <cstring>

#include "bt_handles.h"
#include "common/failure.h"
#include "platform/win32.h"
#include "wireless/frame/convert.h"

namespace orv {

namespace {

// A name field as UTF-8, read no further than the field even without its zero.
void ReadName(const WCHAR (&field)[BLUETOOTH_MAX_NAME_SIZE], BluetoothNameText& out) {
    NarrowField(field, CP_UTF8, out.data(), sizeof(BluetoothNameText));
}

DeviceTimeText TimeText(const SYSTEMTIME& t) {
    // A time that was never set is all zeros and comes out as "0000/00/00 00:00:00", 19
    // characters, well within the 40.
    return FormatShort<40>("%04d/%02d/%02d %02d:%02d:%02d", static_cast<int>(t.wYear),
                           static_cast<int>(t.wMonth), static_cast<int>(t.wDay),
                           static_cast<int>(t.wHour), static_cast<int>(t.wMinute),
                           static_cast<int>(t.wSecond));
}

void ReadDevice(const BLUETOOTH_DEVICE_INFO& info, BluetoothDeviceEntry& d) {
    ReadName(info.szName, d.name);
    d.address = MacTextFromAddress(info.Address.ullLong);
    d.classOfDevice = FormatShort<16>("0x%06X", static_cast<unsigned>(info.ulClassofDevice));
    d.lastSeen = TimeText(info.stLastSeen);
    d.lastUsed = TimeText(info.stLastUsed);
    d.connected = info.fConnected != FALSE;
    d.remembered = info.fRemembered != FALSE;
    d.authenticated = info.fAuthenticated != FALSE;
}

// The devices the system knows for one radio; none when the search cannot start.
void VisitDevices(HANDLE radio, BluetoothVisitor& visitor) {
    BLUETOOTH_DEVICE_SEARCH_PARAMS params;
    std::memset(&params, 0, sizeof params);
    params.dwSize = sizeof params;
    params.fReturnAuthenticated = TRUE;
    params.fReturnRemembered = TRUE;
    params.fReturnUnknown = TRUE;
    params.fReturnConnected = FALSE;
    params.fIssueInquiry = FALSE;
    params.cTimeoutMultiplier = 30;
    params.hRadio = radio;
    BLUETOOTH_DEVICE_INFO info;
    std::memset(&info, 0, sizeof info);
    info.dwSize = sizeof info;
    DeviceSearch search(ORV_LAST_ERROR(BluetoothFindFirstDevice, &params, &info));
    if (!search) return;
    BluetoothDeviceEntry device;
    do {
        ReadDevice(info, device);
        visitor.Device(device);
    } while (BluetoothFindNextDevice(search.get(), &info));
}

}  // namespace

void VisitBluetoothRadios(BluetoothVisitor& visitor) {
    BLUETOOTH_FIND_RADIO_PARAMS params;
    std::memset(&params, 0, sizeof params);
    params.dwSize = sizeof params;
    HANDLE first = nullptr;
    RadioSearch search(ORV_LAST_ERROR(BluetoothFindFirstRadio, &params, &first));
    if (!search) return;
    RadioHandle radio(first);
    while (radio) {
        BLUETOOTH_RADIO_INFO info;
        std::memset(&info, 0, sizeof info);
        info.dwSize = sizeof info;
        if (ORV_WIN32(BluetoothGetRadioInfo, radio.get(), &info) == ERROR_SUCCESS) {
            BluetoothRadioEntry entry;
            ReadName(info.szName, entry.name);
            entry.address = MacTextFromAddress(info.address.ullLong);
            visitor.Radio(entry);
            VisitDevices(radio.get(), visitor);
        }
        radio.reset();
        HANDLE next = nullptr;
        if (BluetoothFindNextRadio(search.get(), &next)) radio.reset(next);
    }
}

}  // namespace orv
