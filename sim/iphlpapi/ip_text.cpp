/*
 * Turns address text into bytes in network order, refusing anything left over after the address.
 * The IPv6 parser collects 16-bit groups, notes where "::" stood and spreads the groups around
 * that gap at the end; it hands a dotted tail to the IPv4 parser. The IPv6 output is written only
 * on success, while a failed IPv4 parse may leave leading parts written.
 */
#include "sim/iphlpapi/ip_text.h"

#include "sim/core/encoding.h"

namespace orv::sim {

bool ParseIpv4(std::string_view t, uint8_t out[4]) {
    int part = 0;
    size_t i = 0;
    while (part < 4) {
        if (i >= t.size() || t[i] < '0' || t[i] > '9') return false;
        int value = 0, digits = 0;
        // Up to four digits are read so that a fourth can be noticed and refused, even in "0001",
        // while the value stays far from overflow.
        while (i < t.size() && t[i] >= '0' && t[i] <= '9' && digits < 4) {
            value = value * 10 + (t[i] - '0');
            ++i;
            ++digits;
        }
        if (value > 255 || digits > 3) return false;
        out[part++] = static_cast<uint8_t>(value);
        if (part < 4) {
            if (i >= t.size() || t[i] != '.') return false;
            ++i;
        }
    }
    return i == t.size();
}

bool ParseIpv6(std::string_view t, uint8_t out[16]) {
    uint16_t groups[8] = {};
    // The gap is the number of groups read before "::", or -1 while none has been seen.
    int count = 0, gap = -1;
    size_t i = 0;
    if (t.substr(0, 2) == "::") {
        gap = 0;
        i = 2;
    } else if (!t.empty() && t[0] == ':') {
        return false;
    }
    while (i < t.size()) {
        if (count == 8) return false;
        // An embedded IPv4 address in the last 32 bits.
        size_t end = t.find(':', i);
        std::string_view piece = t.substr(i, end == std::string_view::npos ? t.npos : end - i);
        if (piece.find('.') != std::string_view::npos) {
            uint8_t v4[4];
            // A dotted tail fills two groups, so at most six may precede it, and no colon may
            // follow.
            if (end != std::string_view::npos || count > 6 || !ParseIpv4(piece, v4)) return false;
            groups[count++] = static_cast<uint16_t>(v4[0] << 8 | v4[1]);
            groups[count++] = static_cast<uint16_t>(v4[2] << 8 | v4[3]);
            i = t.size();
            break;
        }
        if (piece.empty() || piece.size() > 4) return false;
        uint16_t g = 0;
        for (char c : piece) {
            int d = HexDigit(c);
            if (d < 0) return false;
            g = static_cast<uint16_t>(g << 4 | d);
        }
        groups[count++] = g;
        if (end == std::string_view::npos) {
            i = t.size();
        } else if (end + 1 < t.size() && t[end + 1] == ':') {
            if (gap >= 0) return false;
            gap = count;
            i = end + 2;
        } else {
            // A single colon at the end has no group after it.
            if (end + 1 == t.size()) return false;
            i = end + 1;
        }
    }
    if (gap < 0 && count != 8) return false;
    // The gap must stand for at least one zero group, so eight written groups plus "::" are
    // refused.
    if (gap >= 0 && count > 7) return false;
    uint16_t full[8] = {};
    if (gap < 0) {
        for (int k = 0; k < 8; ++k) full[k] = groups[k];
    } else {
        for (int k = 0; k < gap; ++k) full[k] = groups[k];
        int tail = count - gap;
        // Groups after the gap are aligned to the end: "fe80::1:2" has count 3 and gap 1, so tail
        // is 2 and the values 1 and 2 land in full[6] and full[7].
        for (int k = 0; k < tail; ++k) full[8 - tail + k] = groups[gap + k];
    }
    for (int k = 0; k < 8; ++k) {
        out[2 * k] = static_cast<uint8_t>(full[k] >> 8);
        out[2 * k + 1] = static_cast<uint8_t>(full[k] & 0xFF);
    }
    return true;
}

}  // namespace orv::sim
