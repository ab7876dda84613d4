// Connect and disconnect requests.
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace orv {

// True when the WLAN service accepted the request.
bool Connect(const char* interfaceGuid, const char* profileName);
bool Disconnect(const char* interfaceGuid);

// Connects by profile and waits at most `timeoutMs` for the outcome; true only when the service
// reports the connection complete and successful.
bool ConnectAndWait(const GUID& interfaceGuid, const char* profileName, uint32_t timeoutMs);

}  // namespace orv
