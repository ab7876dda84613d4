// A WLAN session that waits for one notification of the auto-configuration module about one
// interface: registered when made, and on every path unregistered before the session closes,
// which ends every delivery; so no callback outlives it. The wait is an event: the callback
// only claims the notice and sets it, which neither allocates nor takes a lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/win32.h"
#include "wireless/frame/convert.h"
#include "wireless/frame/wlan_session.h"

namespace orv {

inline void CloseEvent(HANDLE event) { CloseHandle(event); }

// The profile name in a WLAN structure's name field (WLAN_MAX_NAME_LENGTH units) is `profile`.
bool IsProfileName(const WCHAR* field, const WideString& profile);

class NotifiedSession {
public:
    // What ended the wait: the notification's code and the reason code it carried (0: none).
    struct Notice {
        DWORD code = 0;
        DWORD reason = 0;
    };

    // Registers `session` for the interface's notifications with one of `codes` (at most
    // three); for connection notifications, only those of `profile` when it is given.
    NotifiedSession(WlanSession session, const GUID& interfaceGuid, std::initializer_list<DWORD> codes,
                    const WideString* profile = nullptr);
    NotifiedSession(const NotifiedSession&) = delete;
    NotifiedSession& operator=(const NotifiedSession&) = delete;
    ~NotifiedSession();

    // The registration's result (ERROR_SUCCESS when registered); when the event cannot be made,
    // nothing is registered and this is the error CreateEventW gave. A failure is recorded
    // (common/failure.h) under the call that failed.
    DWORD registration() const { return registration_; }
    // False when the event could not be made.
    bool waitable() const { return static_cast<bool>(arrived_); }
    const WlanSession& session() const { return session_; }

    // Waits at most `timeoutMs` (INFINITE: without limit) for a matching notification since
    // registration: WAIT_OBJECT_0 with `notice` filled, WAIT_TIMEOUT, or WAIT_FAILED (both
    // recorded as the failure, a timeout as ERROR_TIMEOUT without a call).
    DWORD Wait(uint32_t timeoutMs, Notice& notice);

private:
    static VOID WINAPI OnNotification(PWLAN_NOTIFICATION_DATA data, PVOID context) noexcept;
    bool Matches(const WLAN_NOTIFICATION_DATA& data) const;

    std::atomic<bool> claimed_{false};  // a callback has taken the notice
    Notice notice_;                     // written by that callback before it sets the event
    UniqueHandle<HANDLE, CloseEvent> arrived_;
    const GUID interfaceGuid_;
    DWORD codes_[3] = {};
    size_t codeCount_ = 0;
    const WideString* profile_;
    DWORD registration_ = ERROR_INVALID_HANDLE;
    // Last, so that it is closed first: the callback's state stays until deliveries have ended.
    WlanSession session_;
};

}  // namespace orv
