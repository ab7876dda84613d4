// Failure recording: the calling thread's last failed export and its cause, recorded where the
// failure happens (a platform call with its result, or a check of the library's own), in the
// manner of WIL's RETURN_IF_WIN32_ERROR. Kept per thread in fixed storage, so that recording
// never allocates; each library has its own record (this file is compiled into each).
//
// A platform call whose failure ends an operation, or that the operation reports, is made
// through one of the recorders below, which note the call's name and result as the cause of the
// export running on the thread (the latest note wins); the export's body runs inside Reported,
// which makes the cause noted meanwhile the thread's last error when the export fails, and
// clears it when it succeeds. A failure that the operation goes on after, leaving a value out, is
// not recorded where a later failure of the same export could be blamed on it.
#pragma once

#include <cstdint>
#include <string_view>

#include "orv_status.h"
#include "platform/win32.h"

namespace orv {

// A failure: which export, and what it noted. Literals and numbers only.
struct Failure {
    const char* exportName = nullptr;  // null: no failure
    const char* call = nullptr;        // null: no platform call noted
    const char* check = nullptr;       // a failed check of the library's own
    uint32_t result = 0;
    uint32_t reason = 0;  // a reason code the call gave besides its result (WLAN), 0: none
    int64_t checkNumbers[2] = {0, 0};  // the numbers a check's message places (NoteCheck)
    OrvStatus status = ORV_STATUS_SUCCESS;
};

// Notes the platform call whose failure ends the operation running on this thread: its name
// (a literal), its result and the reason code it gave (0: none).
void NoteFailure(const char* call, uint32_t result, uint32_t reason = 0) noexcept;
// Notes a check of the library's own that fails; `message` (a literal) says what was wrong.
void NoteCheck(const char* message) noexcept;
// The same with up to two numbers, which `format` (a literal with as many %lld) places in the
// message: NoteCheck("pin %lld is outside 0..%lld", pin, last).
void NoteCheck(const char* format, int64_t first, int64_t second = 0) noexcept;

// A call that gives a Win32 error code: a result other than ERROR_SUCCESS is noted.
inline DWORD RecordWin32(const char* call, DWORD result) noexcept {
    if (result != ERROR_SUCCESS) NoteFailure(call, result);
    return result;
}
// A call that gives an HRESULT (the runtime's): a failure is noted.
inline HRESULT RecordHr(const char* call, HRESULT result) noexcept {
    if (FAILED(result)) NoteFailure(call, static_cast<uint32_t>(result));
    return result;
}
// A call that gives FALSE or a null handle on failure and the cause through GetLastError.
template <typename T>
T RecordLastError(const char* call, T result) noexcept {
    if (!result) NoteFailure(call, GetLastError());
    return result;
}

// The platform function `function` called with the arguments that follow, its failure noted
// under its own name: `DWORD rc = ORV_WIN32(WlanOpenHandle, 2, nullptr, &version, &handle);`
#define ORV_WIN32(function, ...) ::orv::RecordWin32(#function, function(__VA_ARGS__))
// The same for a function that reports its failure through GetLastError.
#define ORV_LAST_ERROR(function, ...) ::orv::RecordLastError(#function, function(__VA_ARGS__))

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

// The thread's last failure (exportName null when it has had none since its last success).
Failure LastFailure() noexcept;

// The last error as both libraries write it: an object of "export", "call", "result", the
// reason code ("reason") when `withReason`, and "message", the text the library gives for it.
// `Writer` is the library's JSON writer.
template <typename Writer>
void WriteFailure(Writer& w, const Failure& f, std::string_view message, bool withReason) {
    auto text = [&](const char* key, size_t keyLength, std::string_view value) {
        w.Key(key, static_cast<unsigned>(keyLength));
        w.String(value.data(), static_cast<unsigned>(value.size()));
    };
    w.StartObject();
    text("export", 6, f.exportName ? f.exportName : "");
    text("call", 4, f.call ? f.call : "");
    w.Key("result", 6);
    w.Uint(f.result);
    if (withReason) {
        w.Key("reason", 6);
        w.Uint(f.reason);
    }
    text("message", 7, message.substr(0, message.find('\0')));
    w.EndObject();
}

#if defined(_WIN32)
// For the library's DllMain: DLL_THREAD_DETACH releases the ending thread's record, an unload's
// DLL_PROCESS_DETACH the calling thread's and the slot (other threads' records stay while they
// run). At the process's end nothing is released: the system reclaims it, and the heap may be
// inconsistent by then (DllMain, lpvReserved non-null).
void ReleaseThreadFailure(bool processDetach) noexcept;
#endif

}  // namespace orv
