#include "connect.h"

#include <optional>

#include "common/failure.h"
#include "wireless/frame/convert.h"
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
    return ORV_WIN32(WlanConnect, session.get(), &guid, &parameters, nullptr);
}

// The interface is connected by `profile` now (its current connection, as a client may ask
// instead of waiting for a notification: WlanRegisterNotification).
bool ConnectedBy(const WlanSession& session, const GUID& guid, const WideString& profile) {
    DWORD result = ERROR_SUCCESS;
    WlanPtr<void> block = QueryBlock(nullptr, sizeof(WLAN_CONNECTION_ATTRIBUTES),
                                     [&](DWORD* size, PVOID* data, PWLAN_OPCODE_VALUE_TYPE type) {
        return result = WlanQueryInterface(session.get(), &guid, wlan_intf_opcode_current_connection,
                                           nullptr, size, data, type);
    });
    // Refused (location access off) rather than not connected: that is the reason to report.
    if (result == ERROR_ACCESS_DENIED) NoteFailure("WlanQueryInterface", result);
    if (!block) return false;
    const auto* attributes = static_cast<const WLAN_CONNECTION_ATTRIBUTES*>(block.get());
    return attributes->isState == wlan_interface_state_connected &&
           IsProfileName(attributes->strProfileName, profile);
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
    return ORV_WIN32(WlanDisconnect, session.get(), &*guid, nullptr) == ERROR_SUCCESS;
}

bool ConnectAndWait(const GUID& interfaceGuid, const WideString& profile, uint32_t timeoutMs) {
    WlanSession session = WlanSession::Open();
    if (!session) return false;
    // Registered before the request, so that no outcome can be missed.
    NotifiedSession notified(std::move(session), interfaceGuid,
                             {wlan_notification_acm_connection_complete,
                              wlan_notification_acm_interface_removal},
                             &profile);
    if (notified.registration() != ERROR_SUCCESS) return false;
    if (RequestConnection(notified.session(), interfaceGuid, profile) != ERROR_SUCCESS) return false;
    NotifiedSession::Notice notice;
    if (DWORD waited = notified.Wait(timeoutMs, notice); waited != WAIT_OBJECT_0) {
        // Nothing ties a notification to the request, and it may come late or not at all: the
        // interface's own state says whether the connection was made. If not, the timeout
        // stays the reason.
        return waited == WAIT_TIMEOUT && ConnectedBy(notified.session(), interfaceGuid, profile);
    }
    if (notice.code == wlan_notification_acm_interface_removal) {
        NoteCheck("The Wi-Fi interface was removed before the connection was made.");
        return false;
    }
    if (notice.reason != WLAN_REASON_CODE_SUCCESS) {
        NoteFailure("WlanConnect", ERROR_SUCCESS, notice.reason);
        return false;
    }
    return true;
}

}  // namespace orv
