// Wi-Fi profile installation.
#pragma once

#include <cstdint>

namespace orv {

// True when the WLAN service stored the profile.
bool InstallProfile(const char* interfaceGuid, const char* ssid, const char* userName,
                    const char* password, uint32_t autoConnect);

}  // namespace orv
