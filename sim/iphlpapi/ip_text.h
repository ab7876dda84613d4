// IP address texts as scenarios write them.
#pragma once

#include <cstdint>
#include <string_view>

namespace orv::sim {

// Dotted decimal, four parts of at most three digits each; `out` in network order.
bool ParseIpv4(std::string_view text, uint8_t out[4]);
// Eight groups of hexadecimal digits, one "::" gap at most, an embedded IPv4 address in the
// last 32 bits; `out` in network order.
bool ParseIpv6(std::string_view text, uint8_t out[16]);

}  // namespace orv::sim
