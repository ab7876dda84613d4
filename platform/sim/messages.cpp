// The simulated system's message texts: FormatMessageW for Win32 error codes and
// WlanReasonCodeToString for WLAN reason codes, with the texts the system gives for them (in
// English), for the codes the simulated services answer with.
#include <cstdio>
#include <cstring>
#include <string>

#include "machine.h"

namespace orv::sim {

namespace {

// Codes in each of the two tables are unique, so the direction of a search does not matter.
struct Message {
    DWORD code;
    const char* text;
};

// Texts are kept without a line ending, because FormatMessageW appends "\r\n" itself. That
// function is the table's reader and is left out when _WIN32 is defined; the attribute keeps such
// a build free of an unused-variable warning.
[[maybe_unused]] const Message kErrorTexts[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {14, "Not enough memory resources are available to complete this operation."},
    {31, "A device attached to the system is not functioning."},
    {50, "The request is not supported."},
    {87, "The parameter is incorrect."},
    {120, "This function is not supported on this system."},
    {127, "The specified procedure could not be found."},
    {183, "Cannot create a file when that file already exists."},
    {1062, "The service has not been started."},
    {1168, "Element not found."},
    {1206, "The network connection profile is corrupted."},
    {1460, "This operation returned because the timeout period expired."},
    {5023, "The group or resource is not in the correct state to perform the requested operation."},
};

// No text here may be empty: WlanReasonCodeToString takes an empty result to mean that the code
// was not found.
const Message kReasonTexts[] = {
    {0x00000, "The operation succeeds."},
    {0x10001, "The reason for failure is unknown."},
    {0x48014, "The network key may be incorrect: the four-way handshake failed."},
    {0x80001, "The profile is not valid according to its schema."},
};

// Copies `text` with a terminator into a wide buffer of `units`; the number of units copied
// without the terminator, or -1 when it does not fit.
int CopyWide(const std::string& text, WCHAR* buffer, size_t units) {
    // Converted before the size check, because the buffer is measured in UTF-16 units and not in
    // UTF-8 bytes.
    std::u16string wide = Utf8ToUtf16(text);
    // The terminator needs a unit of its own: a text of 10 units fits in 11 but not in 10. A null
    // or short buffer is left untouched, so no truncated text is ever written.
    if (!buffer || wide.size() + 1 > units) return -1;
    std::memcpy(buffer, wide.data(), wide.size() * sizeof(WCHAR));
    buffer[wide.size()] = 0;
    return static_cast<int>(wide.size());
}

}  // namespace

}  // namespace orv::sim

ORV_SIM_PLATFORM_BEGIN

using orv::sim::Call;

#if !defined(_WIN32)  // on Windows the system's own
DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                     LPWSTR lpBuffer, DWORD nSize, va_list* Arguments) {
    Call call("FormatMessageW");
    call.Num("dwFlags", dwFlags).Num("dwMessageId", dwMessageId);
    (void)lpSource;
    (void)dwLanguageId;
    (void)Arguments;
    // A fault is answered before the parameters are checked, so it wins even over an invalid call.
    if (auto f = call.Fault()) {
        SetLastError(static_cast<DWORD>(*f));
        call.Return(*f);
        return 0;
    }
    // Only the system's own texts, written into a buffer of the caller, are served. The other
    // flags are not examined.
    if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || !lpBuffer || nSize == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        call.Return(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (const auto& m : orv::sim::kErrorTexts)
        if (m.code == dwMessageId) {
            // For code 5, "Access is denied." has 17 units and 19 with the line ending, so the
            // call returns 19 and needs nSize to be at least 20. The line ending also keeps a
            // successful count above 0, the value that reports failure.
            int n = orv::sim::CopyWide(std::string(m.text) + "\r\n", lpBuffer, nSize);
            if (n < 0) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                call.Return(ERROR_INSUFFICIENT_BUFFER);
                return 0;
            }
            call.Return(ERROR_SUCCESS);
            return static_cast<DWORD>(n);
        }
    SetLastError(317);  // ERROR_MR_MID_NOT_FOUND: the system has no text for the code
    call.Return(317);
    return 0;
}
#endif

DWORD WlanReasonCodeToString(DWORD dwReasonCode, DWORD dwBufferSize, PWCHAR pStringBuffer,
                             PVOID pReserved) {
    Call call("WlanReasonCodeToString");
    call.Num("dwReasonCode", dwReasonCode);
    // The error is the return value itself here; unlike FormatMessageW, this function does not set
    // the last error.
    if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
    if (pReserved || !pStringBuffer || dwBufferSize == 0) return call.Return(ERROR_INVALID_PARAMETER);
    std::string text;
    for (const auto& m : orv::sim::kReasonTexts)
        if (m.code == dwReasonCode) text = m.text;
    // An unlisted code is not an error: it gets a general sentence and still ends in ERROR_SUCCESS
    // if that fits.
    if (text.empty()) {
        char unknown[64];
        // The longest result, with eight hexadecimal digits, is 45 characters and a terminator, so
        // 64 bytes are enough.
        std::snprintf(unknown, sizeof unknown, "The reason code 0x%X is not recognized.", static_cast<unsigned>(dwReasonCode));
        text = unknown;
    }
    if (orv::sim::CopyWide(text, pStringBuffer, dwBufferSize) < 0) return call.Return(ERROR_INSUFFICIENT_BUFFER);
    return call.Return(ERROR_SUCCESS);
}

ORV_SIM_PLATFORM_END
