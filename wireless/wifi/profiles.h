// Wi-Fi profile installation.
#pragma once

#include <cstdint>

namespace orv {

// True when the WLAN service stored the profile as an all-user profile named after the SSID.
// Every check is made before anything is asked of the service, and the new profile overwrites a
// stored one of the same name, so a refusal leaves the interface's profiles as they were. Only
// a per-user profile of that name, which the service does not overwrite, is deleted first; if
// the service then refuses the new profile, that one is gone.
bool InstallProfile(const char* interfaceGuid, const char* ssid, const char* userName,
                    const char* password, uint32_t autoConnect);

}  // namespace orv
