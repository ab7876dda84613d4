#include "last_error.h"

#include <cstring>
#include <string_view>
#include <string>

#include "common/failure.h"
#include "platform/win32.h"
#include "wireless/frame/convert.h"
#include "wireless/frame/json.h"

namespace orv {

namespace {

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


std::string MessageOf(const Failure& f) {
    if (f.check) return f.check;
    std::string text;
    if (f.reason) text = WlanReasonText(f.reason);
    if (text.empty() && (f.call || f.result)) text = ErrorText(f.result);
    if (text.empty() && f.result) text = FormatShort<32>("Error %u.", f.result).c_str();
    // Nothing failed that has a text: the export found nothing to report.
    if (f.result != ERROR_ACCESS_DENIED || !f.call) return text;
    const std::string_view call = f.call;
    // Windows answers "access denied" to the calls that reveal networks nearby, or the one
    // connected to, when location access for desktop apps is off ("Changes to API behavior for
    // Wi-Fi access and location").
    if (call == "WlanScan" || call == "WlanGetAvailableNetworkList" || call == "WlanGetNetworkBssList" ||
        call == "WlanQueryInterface")
        text += " Location access for desktop apps may be turned off (Settings > Privacy & security"
                " > Location > Let desktop apps access your location).";
    // The hosted network's enable flag and its forced start are for elevated processes
    // (WLAN_SECURABLE_OBJECT: Administrators by default).
    else if (call == "WlanHostedNetworkSetProperty" || call == "WlanHostedNetworkForceStart")
        text += " This needs an elevated process (Run as administrator).";
    return text;
}

}  // namespace

std::string WlanReasonText(uint32_t reason) {
    WCHAR buffer[512] = {};
    if (WlanReasonCodeToString(reason, static_cast<DWORD>(sizeof buffer / sizeof buffer[0]), buffer,
                               nullptr) != ERROR_SUCCESS)
        return {};
    buffer[sizeof buffer / sizeof buffer[0] - 1] = 0;
    return ToNarrow(buffer, CP_UTF8);
}

char* GetLastErrorJson() {
    const Failure f = LastFailure();  // a copy: the platform calls below run with it
    if (!f.exportName) return nullptr;
    std::string message = MessageOf(f);
    JsonDocument doc;
    WriteFailure(doc.writer(), f, message, true);
    return doc.Release();
}

}  // namespace orv

