#include "scan.h"

#include "common/failure.h"
#include "wireless/frame/wlan_notification.h"

namespace orv {

bool ScanNetworks(const GUID& interfaceGuid, uint32_t timeoutMs) {
    WlanSession session = WlanSession::Open();
    if (!session) return false;
    // Registered before the request, so that no outcome can be missed.
    NotifiedSession notified(std::move(session), interfaceGuid,
                             {wlan_notification_acm_scan_complete, wlan_notification_acm_scan_fail});
    if (DWORD rc = notified.registration(); rc != ERROR_SUCCESS) {
        NoteFailure(notified.waitable() ? "WlanRegisterNotification" : "CreateEventW", rc);
        return false;
    }
    if (DWORD rc = WlanScan(notified.session().get(), &interfaceGuid, nullptr, nullptr, nullptr);
        rc != ERROR_SUCCESS) {
        NoteFailure("WlanScan", rc);
        return false;
    }
    NotifiedSession::Notice notice;
    if (DWORD waited = notified.Wait(timeoutMs, notice); waited != WAIT_OBJECT_0) {
        if (waited == WAIT_TIMEOUT) NoteFailure(nullptr, ERROR_TIMEOUT);
        else NoteFailure("WaitForSingleObject", GetLastError());
        return false;
    }
    if (notice.code == wlan_notification_acm_scan_fail) {
        NoteFailure("WlanScan", ERROR_SUCCESS, notice.reason ? notice.reason : WLAN_REASON_CODE_UNKNOWN);
        return false;
    }
    return true;
}

}  // namespace orv
