// Linux subset: bluetoothapis (declared inside namespace orv::win32 by win32.h). The radio and
// device searches and the radio information query, with the 64-bit Windows layouts.
#pragma once

constexpr int BLUETOOTH_MAX_NAME_SIZE = 248;

typedef ULONGLONG BTH_ADDR;

// A 48-bit address in the low bytes of a 64-bit value; rgBytes[0] is the least significant byte.
struct BLUETOOTH_ADDRESS {
    union {
        BTH_ADDR ullLong;
        BYTE rgBytes[6];
    };
};
typedef BLUETOOTH_ADDRESS* PBLUETOOTH_ADDRESS;

typedef HANDLE HBLUETOOTH_RADIO_FIND;
typedef HANDLE HBLUETOOTH_DEVICE_FIND;

struct BLUETOOTH_FIND_RADIO_PARAMS {
    DWORD dwSize;
};
typedef BLUETOOTH_FIND_RADIO_PARAMS* PBLUETOOTH_FIND_RADIO_PARAMS;

struct BLUETOOTH_RADIO_INFO {
    DWORD dwSize;
    BLUETOOTH_ADDRESS address;
    WCHAR szName[BLUETOOTH_MAX_NAME_SIZE];
    ULONG ulClassofDevice;
    USHORT lmpSubversion;
    USHORT manufacturer;
};
typedef BLUETOOTH_RADIO_INFO* PBLUETOOTH_RADIO_INFO;

struct BLUETOOTH_DEVICE_INFO {
    DWORD dwSize;
    BLUETOOTH_ADDRESS Address;
    ULONG ulClassofDevice;
    BOOL fConnected;
    BOOL fRemembered;
    BOOL fAuthenticated;
    SYSTEMTIME stLastSeen;
    SYSTEMTIME stLastUsed;
    WCHAR szName[BLUETOOTH_MAX_NAME_SIZE];
};
typedef BLUETOOTH_DEVICE_INFO* PBLUETOOTH_DEVICE_INFO;

struct BLUETOOTH_DEVICE_SEARCH_PARAMS {
    DWORD dwSize;
    BOOL fReturnAuthenticated;
    BOOL fReturnRemembered;
    BOOL fReturnUnknown;
    BOOL fReturnConnected;
    BOOL fIssueInquiry;
    UCHAR cTimeoutMultiplier;
    HANDLE hRadio;
};

HBLUETOOTH_RADIO_FIND BluetoothFindFirstRadio(const BLUETOOTH_FIND_RADIO_PARAMS* pbtfrp,
                                              HANDLE* phRadio);
BOOL BluetoothFindNextRadio(HBLUETOOTH_RADIO_FIND hFind, HANDLE* phRadio);
BOOL BluetoothFindRadioClose(HBLUETOOTH_RADIO_FIND hFind);
DWORD BluetoothGetRadioInfo(HANDLE hRadio, PBLUETOOTH_RADIO_INFO pRadioInfo);

HBLUETOOTH_DEVICE_FIND BluetoothFindFirstDevice(const BLUETOOTH_DEVICE_SEARCH_PARAMS* pbtsp,
                                                BLUETOOTH_DEVICE_INFO* pbtdi);
BOOL BluetoothFindNextDevice(HBLUETOOTH_DEVICE_FIND hFind, BLUETOOTH_DEVICE_INFO* pbtdi);
BOOL BluetoothFindDeviceClose(HBLUETOOTH_DEVICE_FIND hFind);
