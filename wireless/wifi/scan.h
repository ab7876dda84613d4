// Fresh scans of the available networks.
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace orv {

// Asks the WLAN service to scan with the interface and waits at most `timeoutMs` for the scan's
// outcome. True when the scan completed (the next network list reflects it).
bool ScanNetworks(const GUID& interfaceGuid, uint32_t timeoutMs);

}  // namespace orv
