/*
 * Maps PHY type numbers to string literals, which the caller must not free; both functions answer
 * "unknown" for a number they do not list.
 */
#include "phy_names.h"

namespace orv {

const char* PhyTypeName(uint32_t phyType) {
    // The position is the PHY type, so the order matters: 7 gives "802.11n", while 11 is past the
    // end and gives "unknown".
    static const char* const names[] = {"any",     "FHSS",    "DSSS",     "(IR)baseband",
                                        "802.11a", "802.11b", "802.11g",  "802.11n",
                                        "802.11ac", "802.11ad", "802.11ax"};
    return phyType < sizeof names / sizeof names[0] ? names[phyType] : "unknown";
}

const char* FrequencyBandName(uint32_t phyType) {
    switch (phyType) {
    case 4: case 7: case 8: return "5 GHz";
    case 5: case 6: return "2.4 GHz";
    case 9: return "60 GHz ";
    case 10: return "900 GHz ";
    default: return "unknown";
    }
}

}  // namespace orv
