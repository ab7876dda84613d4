#include "wlan_notification.h"

#include <cstddef>

#include "common/failure.h"

namespace orv {

namespace {

// The bytes of a WLAN_CONNECTION_NOTIFICATION_DATA up to the last member read, the reason code
// (after the profile name, the SSID, the BSS type and the security flag).
constexpr DWORD kConnectionDataRead =
    offsetof(WLAN_CONNECTION_NOTIFICATION_DATA, wlanReasonCode) + sizeof(WLAN_REASON_CODE);

}  // namespace

NotifiedSession::NotifiedSession(WlanSession session, const GUID& interfaceGuid,
                                 std::initializer_list<DWORD> codes, const WideString* profile)
    : interfaceGuid_(interfaceGuid), profile_(profile), session_(std::move(session)) {
    for (DWORD code : codes)
        if (codeCount_ < 3) codes_[codeCount_++] = code;
    if (!session_) return;
    arrived_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!arrived_) {
        registration_ = GetLastError();
        if (registration_ == ERROR_SUCCESS) registration_ = ERROR_NOT_ENOUGH_MEMORY;
        NoteFailure("CreateEventW", registration_);
        return;
    }
    registration_ = ORV_WIN32(WlanRegisterNotification, session_.get(), WLAN_NOTIFICATION_SOURCE_ACM,
                              TRUE, &NotifiedSession::OnNotification, this, nullptr, nullptr);
}

NotifiedSession::~NotifiedSession() {
    // A failed removal is ended by closing the session, which follows at once; the event is
    // closed after that (members go in reverse order).
    if (registration_ == ERROR_SUCCESS)
        WlanRegisterNotification(session_.get(), WLAN_NOTIFICATION_SOURCE_NONE, TRUE, nullptr, nullptr,
                                 nullptr, nullptr);
}

bool IsProfileName(const WCHAR* field, const WideString& profile) {
    // The field holds WLAN_MAX_NAME_LENGTH units; a name that fills it has no terminator.
    size_t n = 0;
    while (n < WLAN_MAX_NAME_LENGTH && field[n]) ++n;
    if (n != profile.size()) return false;
    for (size_t i = 0; i < n; ++i)
        if (field[i] != profile[i]) return false;
    return true;
}

bool NotifiedSession::Matches(const WLAN_NOTIFICATION_DATA& data) const {
    if (data.NotificationSource != WLAN_NOTIFICATION_SOURCE_ACM) return false;
    if (!(data.InterfaceGuid == interfaceGuid_)) return false;
    bool wanted = false;
    for (size_t i = 0; i < codeCount_; ++i) wanted |= codes_[i] == data.NotificationCode;
    if (!wanted) return false;
    if (profile_ && data.NotificationCode == wlan_notification_acm_connection_complete) {
        // Only as far as the members read: the profile name and the reason code. (The profile's
        // XML, which may follow, is not read.)
        if (!data.pData || data.dwDataSize < kConnectionDataRead) return false;
        const auto* c = static_cast<const WLAN_CONNECTION_NOTIFICATION_DATA*>(data.pData);
        if (!IsProfileName(c->strProfileName, *profile_)) return false;
    }
    return true;
}

VOID WINAPI NotifiedSession::OnNotification(PWLAN_NOTIFICATION_DATA data, PVOID context) noexcept {
    auto* self = static_cast<NotifiedSession*>(context);
    if (!data || !self || !self->Matches(*data)) return;
    if (self->claimed_.exchange(true)) return;  // the first match decides
    Notice notice;
    notice.code = data->NotificationCode;
    if (data->NotificationCode == wlan_notification_acm_scan_fail && data->pData &&
        data->dwDataSize >= sizeof(WLAN_REASON_CODE))
        notice.reason = *static_cast<const WLAN_REASON_CODE*>(data->pData);
    if (data->NotificationCode == wlan_notification_acm_connection_complete && data->pData &&
        data->dwDataSize >= kConnectionDataRead)
        notice.reason = static_cast<const WLAN_CONNECTION_NOTIFICATION_DATA*>(data->pData)->wlanReasonCode;
    self->notice_ = notice;
    SetEvent(self->arrived_.get());
}

DWORD NotifiedSession::Wait(uint32_t timeoutMs, Notice& notice) {
    DWORD result = WaitForSingleObject(arrived_.get(), timeoutMs);
    if (result == WAIT_OBJECT_0) notice = notice_;
    else if (result == WAIT_TIMEOUT) NoteFailure(nullptr, ERROR_TIMEOUT);  // no call failed
    else NoteFailure("WaitForSingleObject", GetLastError());
    return result;
}

}  // namespace orv
