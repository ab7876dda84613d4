// Connect and disconnect requests.
#pragma once

#include <cstdint>

#include "platform/win32.h"
#include "wireless/frame/convert.h"

namespace orv {

// True when the WLAN service accepted the request. The profile name is read as ProfileNameToWide
// reads it, before the service is asked.
bool Connect(const char* interfaceGuid, const char* profileName);
bool Disconnect(const char* interfaceGuid);

// Connects by profile and waits at most `timeoutMs` for the outcome; true only when the service
// reports the connection complete and successful.
bool ConnectAndWait(const GUID& interfaceGuid, const WideString& profile, uint32_t timeoutMs);

}  // namespace orv
