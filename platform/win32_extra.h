// Platform declarations that mingw-w64's SDK headers lack, written from the public API
// documentation. Included by win32.h: at global scope on Windows, inside orv::win32 elsewhere,
// so nothing here includes a header or names a namespace of the platform.
#pragma once

// ---- WLAN hosted network: types, and the functions as pointer types, since they are looked up
// at first use (GetProcAddress) rather than imported.

// ---- Windows.Devices.Gpio ABI
#include "gpio_abi.h"
