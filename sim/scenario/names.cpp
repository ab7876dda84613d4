/*
 * Translates between the platform's numbers and the words a scenario may write for them, by linear
 * search in small constant tables, and writes a WLAN profile's XML from its members. A kind
 * selects a table in TableOf, and the lookups walk the range it returns. Names are folded to one
 * plain spelling before they are compared, both in the lookup by name and where the XML depends on
 * which authentication or cipher was given.
 */
#include "sim/scenario/names.h"

#include <cctype>
#include <iterator>

namespace orv::sim {

namespace {

// One row of a table. The name must not be null, since the lookups turn it into a string.
struct Name {
    const char* name;
    uint32_t value;
};

// The names of wlanapi's and iphlpapi's enumerations, without their prefixes; the first name of
// a value is the one printed. Where the profile schema has a name of its own for a value
// ("WPA2PSK", "AES"), it is accepted too.
const Name kAuth[] = {
    {"open", 1}, {"80211_OPEN", 1}, {"shared", 2}, {"80211_SHARED_KEY", 2}, {"WPA", 3},
    {"WPAPSK", 4}, {"WPA_PSK", 4}, {"WPA_NONE", 5}, {"WPA2", 6}, {"RSNA", 6}, {"WPA2PSK", 7},
    {"RSNA_PSK", 7}, {"WPA3ENT192", 8}, {"WPA3", 8}, {"WPA3_ENT_192", 8}, {"WPA3SAE", 9},
    {"OWE", 10}, {"WPA3ENT", 11},
};
// CCMP stands before AES, so 4 is read from either word but printed as CCMP.
const Name kCipher[] = {
    {"none", 0},   {"WEP40", 1},    {"TKIP", 2},     {"CCMP", 4},     {"AES", 4},
    {"WEP104", 5}, {"BIP", 6},      {"GCMP", 8},     {"GCMP256", 9},  {"CCMP256", 10},
    {"BIP_GMAC_128", 11}, {"BIP_GMAC_256", 12}, {"BIP_CMAC_256", 13}, {"USE_GROUP", 0x100},
    {"WEP", 0x101},
};
const Name kInterfaceState[] = {
    {"not_ready", 0},     {"connected", 1},   {"ad_hoc_network_formed", 2},
    {"disconnecting", 3}, {"disconnected", 4}, {"associating", 5},
    {"discovering", 6},   {"authenticating", 7},
};
// The PHY types by their 802.11 amendment too ("ax" is HE).
const Name kPhyType[] = {
    {"unknown", 0}, {"fhss", 1}, {"dsss", 2}, {"irbaseband", 3}, {"a", 4}, {"ofdm", 4},
    {"b", 5}, {"hrdsss", 5}, {"g", 6}, {"erp", 6}, {"n", 7}, {"ht", 7}, {"ac", 8}, {"vht", 8},
    {"ad", 9}, {"dmg", 9}, {"ax", 10}, {"he", 10}, {"be", 11}, {"eht", 11},
};
const Name kBssType[] = {{"infrastructure", 1}, {"independent", 2}, {"any", 3}};
const Name kHostedState[] = {{"unavailable", 0}, {"idle", 1}, {"active", 2}};
const Name kPeerAuthState[] = {{"invalid", 0}, {"authenticated", 1}};
// 71 is printed as "wifi", because that row comes before "ieee80211".
const Name kIfType[] = {
    {"other", 1}, {"ethernet", 6}, {"ppp", 23}, {"loopback", 24}, {"wifi", 71},
    {"ieee80211", 71}, {"tunnel", 131}, {"ieee1394", 144},
};
const Name kOperStatus[] = {
    {"up", 1}, {"down", 2}, {"testing", 3}, {"unknown", 4}, {"dormant", 5}, {"not_present", 6},
    {"lower_layer_down", 7},
};

// A half-open range over one table; two null pointers make an empty one.
struct Table {
    const Name* begin;
    const Name* end;
};

Table TableOf(ValueKind kind) {
    switch (kind) {
    case ValueKind::Auth: return {std::begin(kAuth), std::end(kAuth)};
    case ValueKind::Cipher: return {std::begin(kCipher), std::end(kCipher)};
    case ValueKind::InterfaceState: return {std::begin(kInterfaceState), std::end(kInterfaceState)};
    case ValueKind::PhyType: return {std::begin(kPhyType), std::end(kPhyType)};
    case ValueKind::BssType: return {std::begin(kBssType), std::end(kBssType)};
    case ValueKind::HostedState: return {std::begin(kHostedState), std::end(kHostedState)};
    case ValueKind::PeerAuthState: return {std::begin(kPeerAuthState), std::end(kPeerAuthState)};
    case ValueKind::IfType: return {std::begin(kIfType), std::end(kIfType)};
    case ValueKind::OperStatus: return {std::begin(kOperStatus), std::end(kOperStatus)};
    }
    // Reached only by a kind outside the enumeration. The empty range makes the loops run zero
    // times, so a name is not found and NameOfValue falls back to the number.
    return {nullptr, nullptr};
}

// Drops '_', '-' and blanks and lowers the rest: "WPA3-ENT 192" becomes "wpa3ent192". The cast to
// unsigned char is needed because tolower is undefined for negative values, which UTF-8 bytes can
// be in a signed char.
std::string Folded(std::string_view name) {
    std::string out;
    for (char c : name)
        if (c != '_' && c != '-' && c != ' ')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Escapes byte by byte in one pass, so the '&' of an entity just written is not escaped again.
// Bytes of multi-byte UTF-8 characters match none of the cases and pass through unchanged.
void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
}

}  // namespace

std::optional<uint32_t> ValueOfName(ValueKind kind, std::string_view name) {
    const std::string folded = Folded(name);
    // A name made of separators alone, such as "--", folds to nothing and counts as no name.
    if (folded.empty()) return std::nullopt;
    Table t = TableOf(kind);
    for (const Name* n = t.begin; n != t.end; ++n)
        if (Folded(n->name) == folded) return n->value;
    return std::nullopt;
}

std::string NamesOf(ValueKind kind) {
    std::string out;
    Table t = TableOf(kind);
    // Spellings that share a value are listed separately, since either one is accepted.
    for (const Name* n = t.begin; n != t.end; ++n) {
        if (!out.empty()) out += ", ";
        out += n->name;
    }
    return out;
}

std::string NameOfValue(ValueKind kind, uint32_t value) {
    Table t = TableOf(kind);
    // For Auth, 7 gives "WPA2PSK", the earlier of its two rows, and 99 gives "99".
    for (const Name* n = t.begin; n != t.end; ++n)
        if (n->value == value) return n->name;
    return std::to_string(value);
}

std::string ProfileXml(const ProfileMembers& p) {
    static const char kHex[] = "0123456789ABCDEF";
    const std::string& ssid = p.ssid.empty() ? p.name : p.ssid;
    std::string hex;
    // Two upper-case digits for each byte, high half first: "Lab" becomes 4C6162. The unsigned
    // type keeps bytes from 0x80 up from giving a negative index.
    for (unsigned char c : ssid) {
        hex += kHex[c >> 4];
        hex += kHex[c & 15];
    }
    // 802.1X authentications take their keys from an exchange, not from the profile.
    const std::string auth = Folded(p.authentication);
    // Compared in folded form, so "WPA2" and "wpa3-ent-192" both turn 802.1X on.
    const bool oneX = auth == "wpa" || auth == "wpa2" || auth == "wpa3ent" || auth == "wpa3ent192" ||
                      auth == "wpa3";
    std::string xml = "<?xml version=\"1.0\"?>\n"
                      "<WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\">\n"
                      "\t<name>";
    AppendEscaped(xml, p.name);
    xml += "</name>\n\t<SSIDConfig>\n\t\t<SSID>\n\t\t\t<hex>" + hex + "</hex>\n\t\t\t<name>";
    AppendEscaped(xml, ssid);
    xml += "</name>\n\t\t</SSID>\n\t</SSIDConfig>\n\t<connectionType>ESS</connectionType>\n"
           "\t<connectionMode>";
    AppendEscaped(xml, p.mode);
    xml += "</connectionMode>\n\t<MSM>\n\t\t<security>\n\t\t\t<authEncryption>\n"
           "\t\t\t\t<authentication>";
    AppendEscaped(xml, p.authentication);
    xml += "</authentication>\n\t\t\t\t<encryption>";
    AppendEscaped(xml, p.encryption);
    xml += "</encryption>\n\t\t\t\t<useOneX>";
    xml += oneX ? "true" : "false";
    xml += "</useOneX>\n\t\t\t</authEncryption>\n";
    // Without a key the sharedKey element is left out altogether; a key that is present but empty
    // still writes it.
    if (p.key) {
        // A WEP key and a 64-digit WPA key are network keys; any other key is a passphrase.
        const bool wep = Folded(p.encryption) == "wep";
        // A WPA passphrase has at most 63 characters, so 64 hexadecimal digits can't be mistaken
        // for one.
        const bool hexKey = p.key->size() == 64 &&
                            p.key->find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
        xml += "\t\t\t<sharedKey>\n\t\t\t\t<keyType>";
        xml += wep || hexKey ? "networkKey" : "passPhrase";
        xml += "</keyType>\n\t\t\t\t<protected>false</protected>\n\t\t\t\t<keyMaterial>";
        AppendEscaped(xml, *p.key);
        xml += "</keyMaterial>\n\t\t\t</sharedKey>\n";
    }
    xml += "\t\t</security>\n\t</MSM>\n</WLANProfile>\n";
    return xml;
}

}  // namespace orv::sim
