// The profiles the WLAN service stores for an interface: listing and deleting them.
#pragma once

#include "orv_status.h"
#include "platform/win32.h"

namespace orv {

// The stored profiles in the service's order as the JSON text for the caller: name, SSID,
// authentication, encryption, connection mode and the list's flags of each, never a key. Null
// when the list cannot be read.
char* GetStoredProfilesJson(const GUID& interfaceGuid);

// SUCCESS when the service deleted the profile, NOT_FOUND when it has none of that name, ERROR
// otherwise. `profileName` is read in the ANSI code page, as by the connect exports.
OrvStatus DeleteStoredProfile(const GUID& interfaceGuid, const char* profileName);

}  // namespace orv
