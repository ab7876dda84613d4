// The simulated WLAN service's reason texts: WlanReasonCodeToString, with the texts the system
// gives (in English) for the reason codes the simulated service answers with.
#include <cstdio>
#include <string>

#include "sim/wlanapi/wlan.h"

namespace orv::sim {
namespace {

// Turns a reason code into text by scanning a small fixed table, with a generated sentence for
// codes the table lacks, and copies the result as wide characters into the caller's buffer.
struct Message {
    DWORD code;
    const char* text;
};

const Message kReasonTexts[] = {
    {0x00000, "The operation succeeds."},
    {0x10001, "The reason for failure is unknown."},
    {0x48014, "The network key may be incorrect: the four-way handshake failed."},
    {0x80001, "The profile is not valid according to its schema."},
    {0x80003, "The profile name is invalid."},
};

}  // namespace
}  // namespace orv::sim

ORV_SIM_PLATFORM_BEGIN

using orv::sim::Call;

// The caller supplies the buffer, so nothing is allocated and nothing has to be freed afterwards.
DWORD WlanReasonCodeToString(DWORD dwReasonCode, DWORD dwBufferSize, PWCHAR pStringBuffer,
                             PVOID pReserved) {
    Call call("WlanReasonCodeToString");
    call.Num("dwReasonCode", dwReasonCode);
    if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
    if (pReserved || !pStringBuffer || dwBufferSize == 0) return call.Return(ERROR_INVALID_PARAMETER);
    std::string text;
    for (const auto& m : orv::sim::kReasonTexts)
        if (m.code == dwReasonCode) text = m.text;
    // An empty text is the sign that no entry matched, so table entries must not be empty. Code
    // 0x12345 gives "The reason code 0x12345 is not recognized."
    if (text.empty()) {
        char unknown[64];
        std::snprintf(unknown, sizeof unknown, "The reason code 0x%X is not recognized.", static_cast<unsigned>(dwReasonCode));
        text = unknown;
    }
    // A negative result from CopyToWide is reported as a buffer that is too small.
    if (orv::sim::CopyToWide(text, pStringBuffer, dwBufferSize) < 0) return call.Return(ERROR_INSUFFICIENT_BUFFER);
    return call.Return(ERROR_SUCCESS);
}

ORV_SIM_PLATFORM_END
