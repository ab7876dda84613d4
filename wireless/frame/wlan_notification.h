// A WLAN session that waits for one notification of the auto-configuration module about one
// interface: registered when made, and on every path unregistered before the session closes,
// which ends every delivery; so no callback outlives it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/win32.h"
#include "wireless/frame/convert.h"
#include "wireless/frame/wlan_session.h"

namespace orv {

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

    // The registration's result (ERROR_SUCCESS when registered).
    DWORD registration() const { return registration_; }
    const WlanSession& session() const { return session_; }

    // Waits at most `timeoutMs` for a matching notification since registration; false on timeout.
    bool Wait(uint32_t timeoutMs, Notice& notice);

private:
    static VOID WINAPI OnNotification(PWLAN_NOTIFICATION_DATA data, PVOID context);
    bool Matches(const WLAN_NOTIFICATION_DATA& data) const;

    std::mutex mutex_;
    std::condition_variable arrived_;
    bool done_ = false;  // guarded by mutex_
    Notice notice_;      // guarded by mutex_
    const GUID interfaceGuid_;
    DWORD codes_[3] = {};
    size_t codeCount_ = 0;
    const WideString* profile_;
    DWORD registration_ = ERROR_INVALID_HANDLE;
    // Last, so that it is closed first: the callback's state stays until deliveries have ended.
    WlanSession session_;
};

}  // namespace orv
