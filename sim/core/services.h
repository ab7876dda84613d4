// What one service of the machine asks of another, declared here so that no service includes
// another's folder: each is defined by the service it names.
#pragma once

#include <string_view>

#include "sim/core/machine.h"

namespace orv::sim {

// Closes a radio handle of the Bluetooth stack (bthprops/bluetooth.cpp), for CloseHandle; false
// when `h` is none.
bool CloseBluetoothRadio(Machine& m, HANDLE h);

// Sets a pin's level as its own change (winrt/gpio.cpp), raising ValueChanged for the handlers
// registered now: for a change another process made through the state file. Lock() held.
void ChangeGpioLevel(Machine& m, int32_t pinNumber, int32_t level);

// The WLAN service's exports that GetProcAddress finds, or null (wlanapi/wlan.cpp).
FARPROC FindWlanExport(Machine& m, std::string_view name);
// The hosted network functions among them (wlanapi/wlan_hosted.cpp): null for another name, and
// for all of them when the scenario's hosted network has `functions` false.
FARPROC FindHostedExport(Machine& m, std::string_view name);

// The system's English text of a Win32 error code the services answer with, without the line
// break FormatMessageW adds; null for another code (kernel32/error_texts.cpp, built on Windows
// too).
const char* SystemErrorText(DWORD code);
// FormatMessageW's text of a Win32 error code into `buffer` of `units`, with its line break and,
// on a machine whose scenario could not be read, that cause: the units written without the
// terminator, -1 when it does not fit, -2 when the machine has no text for the code.
int WriteSystemErrorText(const Machine& m, DWORD code, WCHAR* buffer, size_t units);

// Drops what the runtime's deliveries still hold of a machine about to be replaced (winrt/gpio.cpp):
// the handlers taken for changes whose threads have not delivered them. Lock() held.
void DropGpioDeliveries(Machine& m);

}  // namespace orv::sim
