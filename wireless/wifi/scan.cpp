#include "scan.h"

#include "common/failure.h"
#include "wireless/frame/wlan_notification.h"

namespace orv {

bool ScanNetworks(const GUID& interfaceGuid, uint32_t timeoutMs) {
    WlanSession session = WlanSession::Open();
    if (!session) return false;
    // Registered before the request, so that no outcome can be missed.
    NotifiedSession notified(std::move(session), interfaceGuid,
                             {wlan_notification_acm_scan_complete, wlan_notification_acm_scan_fail,
                              wlan_notification_acm_interface_removal});
    if (notified.registration() != ERROR_SUCCESS) return false;
    if (ORV_WIN32(WlanScan, notified.session().get(), &interfaceGuid, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
        return false;
    NotifiedSession::Notice notice;
    if (notified.Wait(timeoutMs, notice) != WAIT_OBJECT_0) return false;
    if (notice.code == wlan_notification_acm_interface_removal) {
        NoteCheck("The Wi-Fi interface was removed before the scan ended.");
        return false;
    }
    if (notice.code == wlan_notification_acm_scan_fail) {
        NoteFailure("WlanScan", ERROR_SUCCESS, notice.reason ? notice.reason : WLAN_REASON_CODE_UNKNOWN);
        return false;
    }
    return true;
}

}  // namespace orv
