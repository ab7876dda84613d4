// Wi-Fi profile installation.
#pragma once

#include <cstdint>

namespace orv {

// True when the WLAN service stored the profile. Every check is made before anything is asked
// of the service, so a refused call leaves the interface's profiles as they were.
bool InstallProfile(const char* interfaceGuid, const char* ssid, const char* userName,
                    const char* password, uint32_t autoConnect);

}  // namespace orv
