#include "connect.h"

#include <optional>

#include "platform/win32.h"
#include "wireless/frame/convert.h"
#include "wireless/frame/wlan_session.h"

namespace orv {

bool Connect(const char* interfaceGuid, const char* profileName) {
    WlanSession session = WlanSession::Open();
    if (!session) return false;
    std::optional<WideString> profile = AnsiToWide(profileName);
    if (!profile) return false;
    std::optional<GUID> guid = ParseInterfaceGuid(interfaceGuid);
    if (!guid) return false;
    WLAN_CONNECTION_PARAMETERS parameters{};
    parameters.wlanConnectionMode = wlan_connection_mode_profile;
    parameters.strProfile = profile->c_str();
    parameters.pDot11Ssid = nullptr;
    parameters.pDesiredBssidList = nullptr;
    parameters.dot11BssType = dot11_BSS_type_infrastructure;
    parameters.dwFlags = WLAN_CONNECTION_HIDDEN_NETWORK;
    return WlanConnect(session.get(), &*guid, &parameters, nullptr) == ERROR_SUCCESS;
}

bool Disconnect(const char* interfaceGuid) {
    WlanSession session = WlanSession::Open();
    if (!session) return false;
    std::optional<GUID> guid = ParseInterfaceGuid(interfaceGuid);
    if (!guid) return false;
    return WlanDisconnect(session.get(), &*guid, nullptr) == ERROR_SUCCESS;
}

}  // namespace orv
