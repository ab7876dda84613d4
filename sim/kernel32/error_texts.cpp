// The system's texts of the Win32 error codes the simulated services answer with, in English as
// Windows gives them (FormatMessageW with FORMAT_MESSAGE_FROM_SYSTEM). Built on both systems: on
// Windows the machine answers the libraries' FormatMessageW with them too (sim/windows/imports.cpp),
// so that a message reads the same on Linux, under Wine (whose texts differ: "Access denied." for
// 5) and on Windows.
#include <string>

#include "sim/core/services.h"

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
    {259, "No more data is available."},
    {1062, "The service has not been started."},
    {1168, "Element not found."},
    {1206, "The network connection profile is corrupted."},
    {1460, "This operation returned because the timeout period expired."},
    {1610, "The configuration data for this product is corrupt.  Contact your support personnel."},
    {5023, "The group or resource is not in the correct state to perform the requested operation."},
};

}  // namespace

const char* SystemErrorText(DWORD code) {
    for (const Message& m : kErrorTexts)
        if (m.code == code) return m.text;
    return nullptr;
}

int WriteSystemErrorText(const Machine& m, DWORD code, WCHAR* buffer, size_t units) {
    const char* text = SystemErrorText(code);
    if (!text) return -2;
    // A machine without services because its scenario could not be read says so in every text,
    // so that a library's last error names the cause rather than only the symptom (only when the
    // buffer holds it: the text alone otherwise).
    int n = -1;
    if (!m.scenarioError.empty())
        n = CopyToWide(std::string(text) +
                           " (The simulated machine has no services: its scenario could not be read: " +
                           m.scenarioError + ")\r\n",
                       buffer, units);
    if (n < 0) n = CopyToWide(std::string(text) + "\r\n", buffer, units);
    return n;
}

}  // namespace orv::sim
