// The one place that knows where the platform's names come from.
//
// On Windows they are the SDK's, plus win32_extra.h for what mingw-w64 lacks. Elsewhere they
// are our own declarations of exactly the subset the logic uses, with the Windows names, values
// and 64-bit layouts, in namespace orv::win32 and implemented by the simulated machine
// (sim/). Either way the logic, which lives in namespace orv, calls them by their
// Windows names.
#pragma once

#if defined(_WIN32)

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <objbase.h>
#include <wlanapi.h>
#include <iphlpapi.h>
#include <bluetoothapis.h>
#include <inspectable.h>
#include <eventtoken.h>
#include <roapi.h>
#include <winstring.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "win32_extra.h"

namespace orv::win32 {}

#else

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace orv::win32 {
#include "linux/base.h"
#include "linux/wlanapi.h"
#include "linux/iphlpapi.h"
#include "linux/bluetoothapis.h"
#include "linux/winrt.h"
#include "win32_extra.h"
}  // namespace orv::win32

#endif

namespace orv {
using namespace orv::win32;
}

// A wide (WCHAR) string literal: L"" on Windows, u"" elsewhere.
#if defined(_WIN32)
#define ORV_WIDE(text) L##text
#else
#define ORV_WIDE(text) u##text
#endif
