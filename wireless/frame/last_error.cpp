#include "last_error.h"

#include <cstring>
#include <string>

#include "platform/win32.h"
#include "wireless/frame/convert.h"
#include "wireless/frame/json.h"

namespace orv {

namespace {

struct Failure {
    const char* exportName = nullptr;  // null: no failure
    const char* call = nullptr;        // null: no platform call noted
    const char* check = nullptr;       // a failed check of the library's own
    uint32_t result = 0;
    uint32_t reason = 0;
    OrvStatus status = ORV_STATUS_SUCCESS;
};

// Literals and numbers only: trivially destructible, nothing to release when a thread ends.
thread_local Failure t_noted;
thread_local Failure t_last;

// The system's text of a Win32 error code, without its line break; empty when it has none.
std::string ErrorText(uint32_t code) {
    WCHAR buffer[512] = {};
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, buffer, static_cast<DWORD>(sizeof buffer / sizeof buffer[0]),
                             nullptr);
    if (n == 0) return {};
    buffer[sizeof buffer / sizeof buffer[0] - 1] = 0;
    std::string text = ToNarrow(buffer, CP_UTF8);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The WLAN service's text of a reason code; empty when it gives none.
std::string ReasonText(uint32_t reason) {
    WCHAR buffer[512] = {};
    if (WlanReasonCodeToString(reason, static_cast<DWORD>(sizeof buffer / sizeof buffer[0]), buffer,
                               nullptr) != ERROR_SUCCESS)
        return {};
    buffer[sizeof buffer / sizeof buffer[0] - 1] = 0;
    return ToNarrow(buffer, CP_UTF8);
}

const char* StatusText(OrvStatus status) {
    switch (status) {
    case ORV_STATUS_INVALID_PARAMETER: return "An argument is missing or malformed.";
    case ORV_STATUS_NOT_FOUND: return "There is nothing to report.";
    default: return "The operation failed.";
    }
}

std::string MessageOf(const Failure& f) {
    if (f.check) return f.check;
    std::string text;
    if (f.reason) text = ReasonText(f.reason);
    if (text.empty() && (f.call || f.result)) text = ErrorText(f.result);
    if (text.empty() && f.result) text = FormatShort<32>("Error %u.", f.result).c_str();
    if (text.empty()) text = StatusText(f.status);
    // Windows 11 answers a desktop application "access denied" when its location access is off.
    if (f.result == ERROR_ACCESS_DENIED && f.call && std::strncmp(f.call, "Wlan", 4) == 0)
        text += " Location access for desktop apps may be turned off (Settings > Privacy & security"
                " > Location > Let desktop apps access your location).";
    return text;
}

}  // namespace

void NoteFailure(const char* call, uint32_t result, uint32_t reason) noexcept {
    t_noted.call = call;
    t_noted.check = nullptr;
    t_noted.result = result;
    t_noted.reason = reason;
}

void NoteCheck(const char* message) noexcept {
    t_noted.call = nullptr;
    t_noted.check = message;
    t_noted.result = 0;
    t_noted.reason = 0;
}

void BeginExport() noexcept { t_noted = Failure{}; }

void EndExport(const char* exportName, OrvStatus status) noexcept {
    if (status == ORV_STATUS_SUCCESS) {
        t_last = Failure{};
        return;
    }
    t_last = t_noted;
    t_last.exportName = exportName;
    t_last.status = status;
}

char* GetLastErrorJson() {
    const Failure f = t_last;  // the platform calls below do not touch it, but stay safe
    if (!f.exportName) return nullptr;
    std::string message = MessageOf(f);
    JsonDocument doc;
    JsonWriter& w = doc.writer();
    w.StartObject();
    WriteKeyText(w, "export", f.exportName);
    WriteKeyText(w, "call", f.call ? f.call : "");
    w.Key("result");
    w.Uint(f.result);
    w.Key("reason");
    w.Uint(f.reason);
    WriteKeyText(w, "message", message);
    w.EndObject();
    return doc.Release();
}

}  // namespace orv
