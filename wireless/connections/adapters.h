// A snapshot of the machine's network adapters as the IP Helper reports them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wireless/connections/wifi_connection.h"

namespace orv {

struct AdapterAddress {
    uint16_t family = 0;  // 2 IPv4, 23 IPv6: the socket address's own family
    std::string text;     // empty when the address cannot be rendered
};

struct AdapterRecord {
    uint32_t index = 0;  // the IPv6 interface index when there is one, else the IPv4 one
    uint32_t mtu = 0;
    uint32_t flags = 0;
    uint32_t type = 0;  // IANA interface type
    uint32_t operStatus = 0;
    bool connected = false;  // operational status up
    bool isDefault = false;  // `index` is the interface of the IPv4 default route
    bool dhcpEnabled = false;
    std::string uuid;  // the adapter's braced GUID text as the IP Helper gives it
    std::string friendlyName;
    std::string description;
    std::string macAddress;
    std::vector<AdapterAddress> unicastAddresses;  // these three and the netmask only when up
    std::vector<AdapterAddress> gatewayAddresses;
    std::vector<AdapterAddress> dnsServers;
    std::optional<AdapterAddress> netmask;  // of the last IPv4 unicast address that gives one
    std::optional<WifiConnection> wifi;     // Wi-Fi adapters known to the WLAN service
};

// Appends one record per adapter, in the IP Helper's order. False, with nothing appended, when
// the adapter list cannot be read (a machine without adapters gives true and no record).
// Snapshots share one adapter buffer and are serialised on it.
bool CollectAdapters(std::vector<AdapterRecord>& list);

}  // namespace orv
