// The Windows build of the behaviour suites: the tests close Bluetooth radio handles of the
// machine themselves.
#include <windows.h>

#include "sim/core/control.h"

namespace {
const bool g_observed = (orv::sim::ObserveCloseHandle(GetModuleHandleW(nullptr)), true);
}
