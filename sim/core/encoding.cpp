/*
 * Converts text between UTF-8 and UTF-16 and GUIDs to and from their braced form, using no state
 * shared between calls. Both UTF converters go through a code point: the decoder replaces what is
 * ill-formed with U+FFFD and carries on, so they do not report an error. GUID parsing is strict
 * instead and returns false at the first wrong character. CopyToWide builds on the UTF-8 decoder
 * to fill a caller's fixed buffer.
 */
#include "sim/core/encoding.h"

#include <cstdio>
#include <cstring>

namespace orv::sim {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The size of the code point picks one to four bytes, with six bits in each continuation byte:
// 0x20AC becomes E2 82 AC. Nothing is validated here; Utf16ToUtf8 replaces lone surrogates before
// calling.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool ParseGuidText(std::string_view t, GUID& out) {
    static const int groups[] = {8, 4, 4, 4, 12};
    // 38 characters are 32 digits, four hyphens and two braces. With the length fixed, the reads
    // below stay inside the text.
    if (t.size() != 38 || t.front() != '{' || t.back() != '}') return false;
    uint8_t bytes[16];
    size_t pos = 1;
    int b = 0;
    for (int g = 0; g < 5; ++g) {
        for (int k = 0; k < groups[g]; k += 2) {
            int hi = HexDigit(t[pos]), lo = HexDigit(t[pos + 1]);
            if (hi < 0 || lo < 0) return false;
            bytes[b++] = static_cast<uint8_t>(hi * 16 + lo);
            pos += 2;
        }
        // The last group is followed by the closing brace, already checked above, so no hyphen is
        // expected there.
        if (g < 4 && t[pos++] != '-') return false;
    }
    // The bytes are in text order and are combined by shifts, so the result does not depend on the
    // machine's byte order. `out` is written only once the whole text has passed.
    out.Data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
    out.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    out.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) out.Data4[i] = bytes[8 + i];
    return true;
}

std::string GuidToText(const GUID& g) {
    // The text takes 38 characters and a terminator, 39 of the 40 bytes.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0xFFFD;
        size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if (c >= 0xC2 && c < 0xE0) {
            n = 2;
        } else if (c >= 0xE0 && c < 0xF0) {
            n = 3;
        } else if (c >= 0xF0 && c < 0xF5) {
            n = 4;
        }
        if (n > 1) {
            bool ok = i + n <= s.size();
            // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for
            // four.
            uint32_t v = c & (0x7F >> n);
            for (size_t k = 1; ok && k < n; ++k) {
                unsigned char cc = static_cast<unsigned char>(s[i + k]);
                if ((cc & 0xC0) != 0x80) ok = false;
                v = v << 6 | (cc & 0x3F);
            }
            static const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
            // Rejects overlong forms, surrogates and values past U+10FFFF. E0 80 80 decodes to 0,
            // below the minimum 0x800 for three bytes, and yields three U+FFFD, one per byte.
            if (ok && v >= minimum[n] && v <= 0x10FFFF && !(v >= 0xD800 && v < 0xE000)) {
                cp = v;
            } else {
                n = 1;  // replace one byte and resynchronise
            }
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 after the subtraction and becomes the pair D83D DE00.
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += n;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            // The low surrogate was used up with the high one, so it is skipped.
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

int CopyToWide(std::string_view utf8, WCHAR* buffer, size_t units) {
    std::u16string wide = Utf8ToUtf16(utf8);
    // `units` counts the terminator too, and a text that does not fit leaves the buffer untouched
    // instead of being cut short.
    if (!buffer || wide.size() + 1 > units) return -1;
    std::memcpy(buffer, wide.data(), wide.size() * sizeof(WCHAR));
    buffer[wide.size()] = 0;
    return static_cast<int>(wide.size());
}

}  // namespace orv::sim
