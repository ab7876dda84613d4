// Platform declarations that mingw-w64's SDK headers lack, written from the public API
// documentation. Included by win32.h: at global scope on Windows, inside orv::win32 elsewhere,
// so nothing here includes a header or names a namespace of the platform.
#pragma once

// ---- WLAN hosted network: types, and the functions as pointer types, since they are looked up
// at first use (GetProcAddress) rather than imported.

// ---- WLAN station: constants of wlanapi.h that mingw-w64's copy lacks (the Linux subset
// declares them itself).
#if defined(_WIN32)
#ifndef WLAN_AVAILABLE_NETWORK_CONNECTED
#define WLAN_AVAILABLE_NETWORK_CONNECTED 0x00000001
#endif
#ifndef WLAN_AVAILABLE_NETWORK_HAS_PROFILE
#define WLAN_AVAILABLE_NETWORK_HAS_PROFILE 0x00000002
#endif
#ifndef WLAN_REASON_CODE_UNKNOWN
#define WLAN_REASON_CODE_UNKNOWN 0x00010001
#endif
#endif

// ---- Windows.Devices.Gpio ABI
#include "gpio_abi.h"
