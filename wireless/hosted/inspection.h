// Hosted network inspection: a snapshot of its settings, state and peers from the WLAN service,
// handed out as a record tree or a JSON document with the carrying adapter's connection data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orv_wireless.h"
#include "wireless/frame/convert.h"

namespace orv {

struct HostedNetworkPeerEntry {
    MacAddressText macAddress;
    std::string peerAuthState;
};

struct HostedNetworkSnapshot {
    bool isAllowed = false;
    std::string state;
    std::string strGuid;  // in the file-API code page
    std::string ssid;     // the broadcast bytes
    std::string bssid;
    std::string phyType;
    uint32_t channelFrequency = 0;
    int32_t numPeers = 0;
    std::vector<HostedNetworkPeerEntry> peerList;  // only while the network is active
    std::string authAlgorithm;
    std::string cipherAlgorithm;
};

// "invalid", "authenticated", or "Other (0x%x)" for any other value.
std::string PeerAuthStateName(uint32_t state);

// None when the service cannot be reached, the hosted network functions are missing, or one of
// the queries fails. An unavailable hosted network gives a snapshot with only its state set.
std::optional<HostedNetworkSnapshot> TakeHostedNetworkSnapshot();

HostedNetworkInfo* GetHostedNetworkRecord();
char* GetHostedNetworkJson();
void DestroyHostedNetworkRecord(HostedNetworkInfo* info);

}  // namespace orv
