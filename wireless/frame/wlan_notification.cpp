#include "wlan_notification.h"

#include <chrono>
#include <cstddef>

namespace orv {

NotifiedSession::NotifiedSession(WlanSession session, const GUID& interfaceGuid,
                                 std::initializer_list<DWORD> codes, const WideString* profile)
    : interfaceGuid_(interfaceGuid), profile_(profile), session_(std::move(session)) {
    for (DWORD code : codes)
        if (codeCount_ < 3) codes_[codeCount_++] = code;
    if (!session_) return;
    registration_ = WlanRegisterNotification(session_.get(), WLAN_NOTIFICATION_SOURCE_ACM, TRUE,
                                             &NotifiedSession::OnNotification, this, nullptr, nullptr);
}

NotifiedSession::~NotifiedSession() {
    // A failed removal is ended by closing the session, which follows at once.
    if (registration_ == ERROR_SUCCESS)
        WlanRegisterNotification(session_.get(), WLAN_NOTIFICATION_SOURCE_NONE, TRUE, nullptr, nullptr,
                                 nullptr, nullptr);
}

bool NotifiedSession::Matches(const WLAN_NOTIFICATION_DATA& data) const {
    if (data.NotificationSource != WLAN_NOTIFICATION_SOURCE_ACM) return false;
    if (!(data.InterfaceGuid == interfaceGuid_)) return false;
    bool wanted = false;
    for (size_t i = 0; i < codeCount_; ++i) wanted |= codes_[i] == data.NotificationCode;
    if (!wanted) return false;
    if (profile_ && data.NotificationCode == wlan_notification_acm_connection_complete) {
        if (!data.pData || data.dwDataSize < sizeof(WLAN_CONNECTION_NOTIFICATION_DATA)) return false;
        const auto* c = static_cast<const WLAN_CONNECTION_NOTIFICATION_DATA*>(data.pData);
        WCHAR name[WLAN_MAX_NAME_LENGTH + 1] = {};
        for (size_t i = 0; i < WLAN_MAX_NAME_LENGTH; ++i) name[i] = c->strProfileName[i];
        if (WideString(name) != *profile_) return false;
    }
    return true;
}

VOID WINAPI NotifiedSession::OnNotification(PWLAN_NOTIFICATION_DATA data, PVOID context) {
    auto* self = static_cast<NotifiedSession*>(context);
    if (!data || !self || !self->Matches(*data)) return;
    Notice notice;
    notice.code = data->NotificationCode;
    if (data->NotificationCode == wlan_notification_acm_scan_fail && data->pData &&
        data->dwDataSize >= sizeof(WLAN_REASON_CODE))
        notice.reason = *static_cast<const WLAN_REASON_CODE*>(data->pData);
    if (data->NotificationCode == wlan_notification_acm_connection_complete && data->pData &&
        data->dwDataSize >= sizeof(WLAN_CONNECTION_NOTIFICATION_DATA))
        notice.reason = static_cast<const WLAN_CONNECTION_NOTIFICATION_DATA*>(data->pData)->wlanReasonCode;
    std::lock_guard lock(self->mutex_);
    if (self->done_) return;
    self->notice_ = notice;
    self->done_ = true;
    self->arrived_.notify_all();
}

bool NotifiedSession::Wait(uint32_t timeoutMs, Notice& notice) {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done_; }))
        return false;
    notice = notice_;
    return true;
}

}  // namespace orv
