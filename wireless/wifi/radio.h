// The radio of one Wi-Fi interface: the software and hardware state of each PHY.
#pragma once

#include <cstdint>

#include "orv_status.h"
#include "platform/win32.h"

namespace orv {

// The radio state of every PHY as the JSON text for the caller; null when it cannot be read or
// the interface has no PHY.
char* GetRadioStateJson(const GUID& interfaceGuid);

// Sets the software radio state of every PHY: SUCCESS, or ERROR when the state cannot be read or
// set, or when turning on cannot take effect because a PHY's hardware switch is off (the
// software state is set all the same, so the radio comes on with the switch).
OrvStatus SetRadioState(const GUID& interfaceGuid, bool on);

}  // namespace orv
