// Names of DOT11_PHY_TYPE values, and the frequency band each PHY type stands for, shared by the
// connection attributes and the hosted network.
#pragma once

#include <cstdint>

namespace orv {

const char* PhyTypeName(uint32_t phyType);
// Depends on the PHY type alone, never on the channel. Two texts end in a blank.
const char* FrequencyBandName(uint32_t phyType);

}  // namespace orv
