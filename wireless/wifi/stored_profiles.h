// The profiles the WLAN service stores for an interface: listing and deleting them.
#pragma once

#include "orv_status.h"
#include "platform/win32.h"
#include "wireless/frame/convert.h"

namespace orv {

// The stored profiles in the service's order as the JSON text for the caller: name, SSID,
// authentication, encryption, connection mode and the list's flags of each, never a key. Null
// when the list cannot be read.
char* GetStoredProfilesJson(const GUID& interfaceGuid);

// SUCCESS when the service deleted the profile, NOT_FOUND when it has none of that name, ERROR
// otherwise.
OrvStatus DeleteStoredProfile(const GUID& interfaceGuid, const WideString& profile);

}  // namespace orv
