// Names of the WLAN API's authentication and cipher algorithm values, shared by the network
// list, the connection attributes and the hosted network.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

std::string AuthAlgorithmName(uint32_t value);
std::string CipherAlgorithmName(uint32_t value);

}  // namespace orv
