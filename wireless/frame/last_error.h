// Orv_wireless's last error document: the calling thread's last failed export and the cause
// recorded where it failed (common/failure.h), with the system's text for it.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

// The WLAN service's text of a reason code (WlanReasonCodeToString), UTF-8; empty when it gives
// none.
std::string WlanReasonText(uint32_t reason);

// The thread's last error as the JSON text for the caller; null when the thread has had no
// failure since its last success (or the text cannot be made).
char* GetLastErrorJson();

}  // namespace orv
