// Vorsk's last error: the calling thread's last failure (common/failure.h) as a JSON object,
// in the shape of Orv_wireless's.
#include <string>

#include "gpio.h"
#include "common/failure.h"
#include "common/format.h"
#include "common/json.h"

namespace orv {

namespace {

// The system's text of an HRESULT (a Win32 error's, for one of FACILITY_WIN32), without its line
// break; empty when it has none.
std::string ErrorText(uint32_t result) {
    constexpr uint32_t kFacilityWin32 = 7;  // an HRESULT_FROM_WIN32: the code is its low 16 bits
    const DWORD code = (result >> 16 & 0x1FFF) == kFacilityWin32 ? (result & 0xFFFF) : result;
    WCHAR buffer[512] = {};
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, buffer, static_cast<DWORD>(sizeof buffer / sizeof buffer[0]),
                             nullptr);
    if (n == 0) return {};
    buffer[sizeof buffer / sizeof buffer[0] - 1] = 0;
    char narrow[1024] = {};
    if (WideCharToMultiByte(CP_UTF8, 0, buffer, -1, narrow, sizeof narrow, nullptr, nullptr) == 0)
        return {};
    std::string text = narrow;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string MessageOf(const Failure& f) {
    if (f.check)
        return FormatShort<160>(f.check, static_cast<long long>(f.checkNumbers[0]),
                                static_cast<long long>(f.checkNumbers[1]))
            .c_str();
    std::string text = ErrorText(f.result);
    if (text.empty()) text = FormatShort<32>("Error 0x%08X.", f.result).c_str();
    return text;
}

}  // namespace

char* GetLastErrorJson() {
    const Failure f = LastFailure();  // a copy: the platform calls below run with it
    if (!f.exportName) return nullptr;
    std::string message = MessageOf(f);
    JsonDocument doc;
    WriteFailure(doc.writer(), f, message, false);
    return doc.Release();
}

}  // namespace orv
