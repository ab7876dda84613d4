// Orv_wireless's last error document: the calling thread's last failed export and the cause
// recorded where it failed (common/failure.h), with the system's text for it.
#pragma once

namespace orv {

// The thread's last error as the JSON text for the caller; null when the thread has had no
// failure since its last success (or the text cannot be made).
char* GetLastErrorJson();

}  // namespace orv
