// The calling thread's last failed export: which one, and the cause that the operation noted
// where it failed (a platform call with its result and WLAN reason code, or a check of the
// library's own). Kept per thread in fixed storage, so that noting a cause never allocates.
#pragma once

#include <cstdint>

#include "orv_status.h"

namespace orv {

// Notes the platform call whose failure ends the operation running on this thread: its name
// (a literal), its result and the WLAN reason code it gave (0: none). The latest note wins.
void NoteFailure(const char* call, uint32_t result, uint32_t reason = 0) noexcept;
// Notes a check of the library's own that fails; `message` (a literal) says what was wrong.
void NoteCheck(const char* message) noexcept;

void BeginExport() noexcept;
void EndExport(const char* exportName, OrvStatus status) noexcept;

// Runs an export's body: a failure makes the cause noted meanwhile the thread's last error, a
// success clears it.
template <typename F>
OrvStatus Reported(const char* exportName, F&& body) noexcept {
    BeginExport();
    OrvStatus status = body();
    EndExport(exportName, status);
    return status;
}

// The thread's last error as the JSON text for the caller; null when the thread has had no
// failure since its last success (or the text cannot be made).
char* GetLastErrorJson();

}  // namespace orv
