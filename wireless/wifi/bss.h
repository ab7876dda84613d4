// The access points (BSS entries) of the networks one Wi-Fi interface sees.
#pragma once

#include <cstdint>

namespace orv {

// The channel number and band name of a channel's centre frequency in MHz: the 2.4, 5 and 6 GHz
// bands of IEEE 802.11; channel 0 and "unknown" for any other frequency.
struct Channel {
    uint32_t number = 0;
    const char* band = "unknown";
};
Channel ChannelOfFrequency(uint32_t frequencyMHz);

// The BSS entries of the interface whose GUID text equals `interfaceGuid` exactly (as the
// network list finds it), those of the SSID `ssid` only when it is not null, strongest first,
// as the JSON text for the caller; null when there are none or they cannot be read.
char* GetBssJson(const char* interfaceGuid, const char* ssid);

}  // namespace orv
