// The simulated system's FormatMessageW for Win32 error codes, with the texts the system gives
// for them (in English, kernel32/error_texts.cpp), for the codes the simulated services answer
// with.
#include "sim/core/services.h"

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
    int n = orv::sim::WriteSystemErrorText(call.machine(), dwMessageId, lpBuffer, nSize);
    if (n >= 0) {
        call.Return(ERROR_SUCCESS);
        return static_cast<DWORD>(n);
    }
    if (n == -1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        call.Return(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    SetLastError(317);  // ERROR_MR_MID_NOT_FOUND: the system has no text for the code
    call.Return(317);
    return 0;
}

ORV_SIM_PLATFORM_END
