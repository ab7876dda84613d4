// The networks one Wi-Fi interface can see.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orv_wireless.h"
#include "wireless/frame/convert.h"

namespace orv {

// What one item of the WLAN service's available network list tells besides its texts; every
// field comes from that item.
struct NetworkValues {
    ValueName bssType;
    uint32_t numBssids = 0;
    uint32_t networkConnectable = 0;
    int32_t signalStrength = 0;  // dBm
    int32_t signalQuality = 0;   // 0 to 100
    bool securityEnabled = false;
    ValueName authAlgorithm;
    ValueName cipherAlgorithm;
    uint32_t authAlgorithmValue = 0;
    uint32_t cipherAlgorithmValue = 0;
    bool hasProfile = false;
    bool isConnected = false;
    bool isPwRequired = false;        // security enabled and not 802.11 open authentication
    bool isUsernameRequired = false;  // WPA or RSNA authentication
};

// One item of the list with its texts.
struct NetworkEntry : NetworkValues {
    std::string profileName;  // UTF-8; empty when the item has no profile
    std::string ssid;         // the SSID bytes (at most 32, cut at the first zero)
};

// The text of a DOT11_BSS_TYPE value: "Infrastructure", "independent" or "Other (0x%x)".
ValueName BssTypeText(uint32_t value);

// The available networks of the interface whose GUID text equals `interfaceGuid` exactly, in
// the service's order; empty when no interface matches, the service cannot be reached or the
// interface sees no network.
std::vector<NetworkEntry> CollectNetworks(const char* interfaceGuid);

// Sorted by quality, SSID and profile (equal ones in the service's order), duplicates of an SSID
// folded, cut to ten; for the caller; null when nothing can be reported. Only the entries kept
// are built.
WifiNetworkInfo* GetNetworkRecords(const char* interfaceGuid);
char* GetNetworkJson(const char* interfaceGuid);
void DestroyNetworkRecords(WifiNetworkInfo* head);

}  // namespace orv
