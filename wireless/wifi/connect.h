// Connect and disconnect requests.
#pragma once

namespace orv {

// True when the WLAN service accepted the request.
bool Connect(const char* interfaceGuid, const char* profileName);
bool Disconnect(const char* interfaceGuid);

}  // namespace orv
