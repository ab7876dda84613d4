// The simulated system's message texts: FormatMessageW for Win32 error codes, with the texts the
// system gives for them (in English), for the codes the simulated services answer with.
#include <string>

#include "sim/core/machine.h"

namespace orv::sim {

namespace {

struct Message {
    DWORD code;
    const char* text;
};

const Message kErrorTexts[] = {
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
    {1610, "The configuration data for this product is corrupt.  Contact your support personnel."},
    {5023, "The group or resource is not in the correct state to perform the requested operation."},
};

}  // namespace

}  // namespace orv::sim

ORV_SIM_PLATFORM_BEGIN

using orv::sim::Call;

DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                     LPWSTR lpBuffer, DWORD nSize, va_list* Arguments) {
    Call call("FormatMessageW");
    call.Num("dwFlags", dwFlags).Num("dwMessageId", dwMessageId);
    (void)lpSource;
    (void)dwLanguageId;
    (void)Arguments;
    if (auto f = call.Fault()) {
        SetLastError(static_cast<DWORD>(*f));
        call.Return(*f);
        return 0;
    }
    if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || !lpBuffer || nSize == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        call.Return(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (const auto& m : orv::sim::kErrorTexts)
        if (m.code == dwMessageId) {
            // A machine without services because its scenario could not be read says so in every
            // text, so that a library's last error names the cause rather than only the symptom.
            // (Only when the buffer holds it: the text alone otherwise.)
            const std::string& why = call.machine().scenarioError;
            int n = -1;
            if (!why.empty())
                n = orv::sim::CopyToWide(std::string(m.text) +
                                             " (The simulated machine has no services: its scenario could not be read: " +
                                             why + ")\r\n",
                                         lpBuffer, nSize);
            if (n < 0) n = orv::sim::CopyToWide(std::string(m.text) + "\r\n", lpBuffer, nSize);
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

ORV_SIM_PLATFORM_END
