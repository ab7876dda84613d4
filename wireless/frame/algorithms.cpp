/*
 * Turns numeric algorithm values into display names. Both functions take out the vendor range,
 * where the top bit is set, before the switch, and pass a value without a name of its own to
 * OtherValueName.
 */
#include "algorithms.h"

#include "wireless/frame/convert.h"

namespace orv {

ValueName AuthAlgorithmName(uint32_t value) {
    // 0x80000000 itself already counts as vendor-specific; 0x7FFFFFFF still reaches the switch and
    // its default.
    if (value >= 0x80000000u) return "Vendor-specific algorithm";
    switch (value) {
    case 1: return "802.11 Open";
    case 2: return "802.11 Shared";
    case 3: return "WPA";
    case 4: return "WPA-Personal";
    case 5: return "WPA-None";
    case 6: return "WPA2-Enterprise";
    case 7: return "WPA2-Personal";
    default: return OtherValueName(value);
    }
}

ValueName CipherAlgorithmName(uint32_t value) {
    if (value >= 0x80000000u) return "Vendor-specific algorithm";
    switch (value) {
    case 0x00: return "None";
    case 0x01: return "WEP-40";
    case 0x02: return "TKIP";
    case 0x04: return "AES";
    case 0x05: return "WEP-104";
    case 0x100: return "USE-GROUP";
    case 0x101: return "WEP";
    default: return OtherValueName(value);
    }
}

}  // namespace orv
