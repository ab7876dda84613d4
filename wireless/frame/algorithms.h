// Names of the WLAN API's authentication and cipher algorithm values, shared by the network
// list, the connection attributes and the hosted network.
#pragma once

#include <cstdint>

#include "wireless/frame/convert.h"

namespace orv {

ValueName AuthAlgorithmName(uint32_t value);
ValueName CipherAlgorithmName(uint32_t value);

}  // namespace orv
