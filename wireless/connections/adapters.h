// A snapshot of the machine's network adapters as the IP Helper reports them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wireless/connections/wifi_connection.h"
#include "wireless/frame/convert.h"

namespace orv {

// A text of a snapshot: where it lies in the snapshot's texts, each of which ends in a NUL.
struct TextSpan {
    uint32_t start = 0;
    uint32_t length = 0;
};

struct AdapterAddress {
    uint16_t family = 0;  // 2 IPv4, 23 IPv6: the socket address's own family
    TextSpan text;        // empty when the address cannot be rendered
};

// Addresses of one list of an entry: `count` of them in the snapshot's addresses from `first`.
struct AddressRange {
    uint32_t first = 0;
    uint32_t count = 0;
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
    TextSpan uuid;  // the adapter's braced GUID text as the IP Helper gives it
    TextSpan friendlyName;
    TextSpan description;
    MacAddressText macAddress;
    AddressRange unicastAddresses;  // these three and the netmask only when up
    AddressRange gatewayAddresses;
    AddressRange dnsServers;
    std::optional<AdapterAddress> netmask;  // of the last IPv4 unicast address that gives one
    std::optional<WifiConnection> wifi;     // Wi-Fi adapters known to the WLAN service
};

// The entries of one reading of the adapter list, with the texts and addresses they refer to
// stored once for all of them.
struct AdapterSnapshot {
    std::vector<AdapterRecord> entries;
    std::vector<AdapterAddress> addresses;
    std::string texts;

    // A text of an entry, NUL-terminated in `texts`.
    std::string_view Text(TextSpan t) const { return std::string_view(texts).substr(t.start, t.length); }
    const char* CText(TextSpan t) const { return t.length ? texts.c_str() + t.start : ""; }
    const AdapterAddress* begin(AddressRange r) const { return addresses.data() + r.first; }
    const AdapterAddress* end(AddressRange r) const { return addresses.data() + r.first + r.count; }
};

// Reads every adapter in the IP Helper's order and keeps the entries of those whose GUID text
// equals `only` byte for byte, or of all of them when `only` is empty; every adapter is read
// and every Wi-Fi adapter's connection asked for either way, so that the platform is asked the
// same whatever is kept. False, with no entry, when the adapter list cannot be read (a machine
// without adapters gives true and no entry). Snapshots share one adapter buffer and are
// serialised on it.
bool CollectAdapters(AdapterSnapshot& snapshot, std::string_view only = {});

}  // namespace orv
