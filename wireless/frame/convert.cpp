#include "convert.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace orv {

UINT FileApiCodePage() { return AreFileApisANSI() ? CP_ACP : CP_OEMCP; }

std::string ToNarrow(const WCHAR* wide, UINT codePage) {
    std::string text;
    AppendNarrow(wide, codePage, text);
    return text;
}

size_t AppendNarrow(const WCHAR* wide, UINT codePage, std::string& out) {
    if (!wide) return 0;
    int size = WideCharToMultiByte(codePage, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size < 1) return 0;
    size_t start = out.size(), length = static_cast<size_t>(size) - 1;
    // Room for the text; its NUL goes where the string keeps its own.
    out.append(length, '\0');
    if (WideCharToMultiByte(codePage, 0, wide, -1, out.data() + start, size, nullptr, nullptr) < 1) {
        out.resize(start);
        return 0;
    }
    return length;
}

size_t NarrowInto(const WCHAR* wide, UINT codePage, char* out, size_t size) {
    out[0] = '\0';
    if (!wide) return 0;
    int needed = WideCharToMultiByte(codePage, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (needed < 1 || static_cast<size_t>(needed) > size) return 0;
    if (WideCharToMultiByte(codePage, 0, wide, -1, out, needed, nullptr, nullptr) < 1) {
        out[0] = '\0';
        return 0;
    }
    return static_cast<size_t>(needed) - 1;
}

size_t NarrowFullField(const WCHAR* field, size_t units, UINT codePage, char* out, size_t size) {
    WCHAR copy[WLAN_MAX_NAME_LENGTH + 1];  // the longest name field and its NUL
    std::memcpy(copy, field, units * sizeof(WCHAR));
    copy[units] = 0;
    return NarrowInto(copy, codePage, out, size);
}

Utf8AsWide::Utf8AsWide(const char* narrow) {
    if (!narrow) return;
    int size = MultiByteToWideChar(CP_UTF8, 0, narrow, -1, nullptr, 0);
    if (size < 1) return;
    WCHAR* out = short_;
    if (static_cast<size_t>(size) > std::size(short_)) {
        long_.resize(static_cast<size_t>(size));
        out = long_.data();
    }
    if (MultiByteToWideChar(CP_UTF8, 0, narrow, -1, out, size) < 1) return;
    data_ = out;
    length_ = static_cast<size_t>(size) - 1;
}

namespace {

std::optional<WideString> Utf8ToWideExactly(const char* narrow) {
    int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, narrow, -1, nullptr, 0);
    if (size < 1) return std::nullopt;
    WideString wide(static_cast<size_t>(size), 0);
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, narrow, -1, wide.data(), size) < 1)
        return std::nullopt;
    wide.resize(static_cast<size_t>(size) - 1);
    return wide;
}

bool IsAscii(const char* text) {
    for (; *text; ++text)
        if (static_cast<unsigned char>(*text) >= 0x80) return false;
    return true;
}

std::optional<WideString> AnsiToWide(const char* narrow, DWORD extraFlags) {
    if (!narrow) return std::nullopt;
    // Windows refuses MB_PRECOMPOSED for UTF-8, which the ANSI code page is on a machine set to
    // "use UTF-8 worldwide".
    DWORD flags = (GetACP() == CP_UTF8 ? 0 : MB_PRECOMPOSED) | extraFlags;
    int size = MultiByteToWideChar(CP_ACP, flags, narrow, -1, nullptr, 0);
    if (size < 1) return std::nullopt;
    WideString wide(static_cast<size_t>(size), 0);
    if (MultiByteToWideChar(CP_ACP, flags, narrow, -1, wide.data(), size) < 1) return std::nullopt;
    wide.resize(static_cast<size_t>(size) - 1);
    return wide;
}

}  // namespace

std::optional<WideString> AnsiToWide(const char* narrow) { return AnsiToWide(narrow, 0); }

std::optional<WideString> AnsiSecretToWide(const char* narrow) {
    return AnsiToWide(narrow, MB_ERR_INVALID_CHARS);
}

std::optional<WideString> ProfileNameToWide(const char* narrow) {
    // Three bytes at most make one UTF-16 unit in any code page the service's names come in, so a
    // longer text is too long whatever it reads as, and is not converted in full.
    constexpr size_t kMaxUnits = WLAN_MAX_NAME_LENGTH - 1;
    if (!narrow || strnlen(narrow, 3 * kMaxUnits + 1) > 3 * kMaxUnits) return std::nullopt;
    std::optional<WideString> wide;
    if (!IsAscii(narrow)) wide = Utf8ToWideExactly(narrow);
    if (!wide) wide = AnsiToWide(narrow, MB_ERR_INVALID_CHARS);
    if (!wide || wide->size() > kMaxUnits) return std::nullopt;
    return wide;
}

std::optional<WideString> SsidProfileName(const char* ssid) {
    if (!ssid) return std::nullopt;
    if (!IsAscii(ssid))
        if (std::optional<WideString> wide = Utf8ToWideExactly(ssid)) return wide;
    return AnsiToWide(ssid, 0);
}

WideString GuidText(const GUID& guid) { return WideString(GuidTextOf(guid).view()); }

GuidTextBuffer GuidTextOf(const GUID& guid) {
    GuidTextBuffer b;
    int written = StringFromGUID2(guid, b.text, 40);  // the characters with the NUL
    if (written < 1 || written > 40) {
        b.text[0] = 0;  // whatever a failed call left in the buffer is no text
        return b;
    }
    // The text ends at the NUL the count names, or at an earlier one.
    b.length = b.text[written - 1] == 0 && written == 39
                   ? 38
                   : static_cast<size_t>(std::find(b.text, b.text + 40, WCHAR{0}) - b.text);
    return b;
}

std::optional<GUID> ParseInterfaceGuid(const char* text) {
    // A text that does not fit the 100-unit buffer is no GUID; looking no further than that
    // keeps a huge argument from being formatted in full.
    if (!text || strnlen(text, 100) == 100) return std::nullopt;
    WCHAR wide[100] = {};
    if (swprintf(wide, 100, ORV_WIDE("%hs"), text) < 0) return std::nullopt;
    GUID guid{};
    if (FAILED(IIDFromString(wide, &guid))) return std::nullopt;
    return guid;
}

MacAddressText MacText(const uint8_t b[6]) {
    return FormatShort<18>("%02X-%02X-%02X-%02X-%02X-%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
}

MacAddressText MacTextFromAddress(uint64_t a) {
    uint8_t b[6];
    for (int i = 0; i < 6; ++i) b[i] = static_cast<uint8_t>(a >> (40 - 8 * i));
    return MacText(b);
}

}  // namespace orv
