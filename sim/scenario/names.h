// The symbolic names a scenario may write for the platform's values ("auth": "WPA2PSK",
// "state": "connected"), and the profile XML a scenario may give by its members.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv::sim {

// The kinds of value that have names, each with its table in names.cpp.
enum class ValueKind {
    Auth,            // DOT11_AUTH_ALGORITHM
    Cipher,          // DOT11_CIPHER_ALGORITHM
    InterfaceState,  // WLAN_INTERFACE_STATE (an interface's and a connection's state)
    PhyType,         // DOT11_PHY_TYPE
    BssType,         // DOT11_BSS_TYPE
    HostedState,     // WLAN_HOSTED_NETWORK_STATE
    PeerAuthState,   // WLAN_HOSTED_NETWORK_PEER_AUTH_STATE
    IfType,          // IFTYPE of an adapter
    OperStatus,      // IF_OPER_STATUS
};

// The value of `name` in the kind's table, compared without case and without '_', '-' and
// blanks ("WPA2PSK", "wpa2-psk" and "RSNA_PSK" are one value); none when the table lacks it.
std::optional<uint32_t> ValueOfName(ValueKind kind, std::string_view name);
// The names the kind's table accepts, comma-separated, for a message.
std::string NamesOf(ValueKind kind);
// The first name of `value` in the kind's table, or the number as decimal text.
std::string NameOfValue(ValueKind kind, uint32_t value);

// A stored profile given by its members instead of its XML.
struct ProfileMembers {
    std::string name;            // the profile's name (its key in `profiles`)
    std::string ssid;            // UTF-8; default: the name
    std::string authentication;  // the profile schema's names: open, shared, WPA2PSK, WPA3SAE, ...
    std::string encryption;      // none, WEP, TKIP, AES, GCMP256
    std::optional<std::string> key;  // the key material (a passphrase or a hexadecimal key)
    std::string mode = "auto";   // connectionMode: auto or manual
};
// The profile XML of those members (texts escaped as XML character data).
std::string ProfileXml(const ProfileMembers& p);

}  // namespace orv::sim
