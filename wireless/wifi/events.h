// Wi-Fi events: callers' callbacks told of the WLAN service's notifications as they happen,
// through one WLAN session that the library holds while any callback is registered.
#pragma once

#include "orv_wireless.h"

namespace orv {

// SUCCESS once the pair is registered; INVALID_PARAMETER for a null callback, ERROR when the
// pair is registered already or the session cannot be opened and registered.
OrvStatus RegisterEventCallback(OrvWifiEventCallback callback, void* context);
// SUCCESS once the pair is removed (outside a callback of this library, once none of its calls
// is running); NOT_FOUND when it is not registered.
OrvStatus UnregisterEventCallback(OrvWifiEventCallback callback, void* context);

// At unload: no callback is called from now on, and the session is closed. With `wait`, a call
// still running is waited for first; without, a call still running makes it return false, and
// the session and the state it uses are then kept (the module must stay loaded).
bool ReleaseEvents(bool wait);
// At a load of a module that an earlier unload kept: the next registration starts afresh.
void RenewEvents();

}  // namespace orv
