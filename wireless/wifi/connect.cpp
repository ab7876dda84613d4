#include "connect.h"

#include <optional>

#include "wireless/frame/convert.h"
#include "wireless/frame/last_error.h"
#include "wireless/frame/wlan_notification.h"
#include "wireless/frame/wlan_session.h"

namespace orv {

namespace {

// WlanConnect by profile, as every connect request of the library makes it.
DWORD RequestConnection(const WlanSession& session, const GUID& guid, const WideString& profile) {
    WLAN_CONNECTION_PARAMETERS parameters{};
    parameters.wlanConnectionMode = wlan_connection_mode_profile;
    parameters.strProfile = profile.c_str();
    parameters.pDot11Ssid = nullptr;
    parameters.pDesiredBssidList = nullptr;
    parameters.dot11BssType = dot11_BSS_type_infrastructure;
    parameters.dwFlags = WLAN_CONNECTION_HIDDEN_NETWORK;
    DWORD rc = WlanConnect(session.get(), &guid, &parameters, nullptr);
    if (rc != ERROR_SUCCESS) NoteFailure("WlanConnect", rc);
    return rc;
}

}  // namespace

bool Connect(const char* interfaceGuid, const char* profileName) {
    std::optional<WideString> profile = ProfileNameToWide(profileName);
    if (!profile) {
        NoteCheck(kProfileNameRefused);
        return false;
    }
    WlanSession session = WlanSession::Open();
    if (!session) return false;
    std::optional<GUID> guid = ParseInterfaceGuid(interfaceGuid);
    if (!guid) {
        NoteCheck("The interface GUID is not a braced GUID text.");
        return false;
    }
    return RequestConnection(session, *guid, *profile) == ERROR_SUCCESS;
}

bool Disconnect(const char* interfaceGuid) {
    WlanSession session = WlanSession::Open();
    if (!session) return false;
    std::optional<GUID> guid = ParseInterfaceGuid(interfaceGuid);
    if (!guid) {
        NoteCheck("The interface GUID is not a braced GUID text.");
        return false;
    }
    DWORD rc = WlanDisconnect(session.get(), &*guid, nullptr);
    if (rc != ERROR_SUCCESS) NoteFailure("WlanDisconnect", rc);
    return rc == ERROR_SUCCESS;
}

bool ConnectAndWait(const GUID& interfaceGuid, const WideString& profile, uint32_t timeoutMs) {
    WlanSession session = WlanSession::Open();
    if (!session) return false;
    // Registered before the request, so that no outcome can be missed.
    NotifiedSession notified(std::move(session), interfaceGuid,
                             {wlan_notification_acm_connection_complete}, &profile);
    if (DWORD rc = notified.registration(); rc != ERROR_SUCCESS) {
        NoteFailure(notified.waitable() ? "WlanRegisterNotification" : "CreateEventW", rc);
        return false;
    }
    if (RequestConnection(notified.session(), interfaceGuid, profile) != ERROR_SUCCESS) return false;
    NotifiedSession::Notice notice;
    if (DWORD waited = notified.Wait(timeoutMs, notice); waited != WAIT_OBJECT_0) {
        if (waited == WAIT_TIMEOUT) NoteFailure(nullptr, ERROR_TIMEOUT);
        else NoteFailure("WaitForSingleObject", GetLastError());
        return false;
    }
    if (notice.reason != WLAN_REASON_CODE_SUCCESS) {
        NoteFailure("WlanConnect", ERROR_SUCCESS, notice.reason);
        return false;
    }
    return true;
}

}  // namespace orv
