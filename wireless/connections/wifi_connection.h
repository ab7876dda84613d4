// The attributes of the current Wi-Fi connection of one network adapter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "wireless/frame/convert.h"

namespace orv {

struct WifiConnection {
    bool connected = false;  // the WLAN interface is in the connected state
    std::string profileName;
    ShortText<DOT11_SSID_MAX_LENGTH + 1> ssid;  // the broadcast bytes
    MacAddressText bssid;
    uint32_t channel = 0;
    uint32_t bssType = 0xFFFFFFFFu;
    int32_t signalStrength = 0;  // dBm
    uint32_t signalQuality = 0;  // 0 to 100
    bool securityEnabled = false;
    bool oneXEnabled = false;
    uint32_t rxRate = 0;  // kbit/s
    uint32_t txRate = 0;  // kbit/s
    ValueName authAlgorithm;
    ValueName cipherAlgorithm;
    const char* phyType = "";
    const char* frequencyBand = "";
};

// The connection of the WLAN interface whose GUID text equals `adapterName` (exact, case
// included); none when no interface has it or the WLAN service cannot be reached.
std::optional<WifiConnection> QueryWifiConnection(const char* adapterName);

// Signal strength in dBm of a signal quality of 0 to 100.
int32_t SignalStrengthFromQuality(uint32_t quality);

}  // namespace orv
