// Text and identifier conversions between the platform's UTF-16 texts and 16-byte GUIDs and the
// callers' narrow texts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "common/format.h"
#include "platform/win32.h"

namespace orv {

using WideString = std::basic_string<WCHAR>;

// The code page of the process's file functions: CP_ACP when they use the ANSI code page, else
// CP_OEMCP. Asked afresh at every call.
UINT FileApiCodePage();

// UTF-16 to narrow text in `codePage`; empty when the conversion fails.
std::string ToNarrow(const WCHAR* wide, UINT codePage);
// The same conversion appended to `out` (nothing appended when it fails); returns its length.
size_t AppendNarrow(const WCHAR* wide, UINT codePage, std::string& out);
// The same conversion into a buffer of `size` bytes, with its NUL: a text that fails or does not
// fit is empty. Returns its length.
size_t NarrowInto(const WCHAR* wide, UINT codePage, char* out, size_t size);
// A name field of the platform's structures the same way: its text ends at its first zero, or
// fills the field without one, and is read no further. Room for any: 3 * Units + 1 bytes (three
// at most for each unit, and the NUL). Inline, with the rare full field out of line: lists read
// one for every item.
size_t NarrowFullField(const WCHAR* field, size_t units, UINT codePage, char* out, size_t size);
template <size_t Units>
size_t NarrowField(const WCHAR (&field)[Units], UINT codePage, char* out, size_t size) {
    static_assert(Units <= WLAN_MAX_NAME_LENGTH, "the longest name field");
    if (std::find(field, field + Units, WCHAR{0}) != field + Units)
        return NarrowInto(field, codePage, out, size);
    return NarrowFullField(field, Units, codePage, out, size);
}
// Narrow text read as UTF-8 to UTF-16; empty when the conversion fails. Kept in a buffer of its
// own when the text is short (GUID texts are), so that no heap block is needed for it.
class Utf8AsWide {
public:
    explicit Utf8AsWide(const char* narrow);
    Utf8AsWide(const Utf8AsWide&) = delete;
    Utf8AsWide& operator=(const Utf8AsWide&) = delete;
    std::basic_string_view<WCHAR> view() const { return {data_, length_}; }

private:
    WCHAR short_[64];
    WideString long_;
    const WCHAR* data_ = short_;
    size_t length_ = 0;
};
// Narrow text read in the ANSI code page to UTF-16; none for a null text or a failed conversion.
std::optional<WideString> AnsiToWide(const char* narrow);
// The same for a secret: none also when a byte is not a character of the code page (invalid
// UTF-8, for one), which would otherwise become U+FFFD and make different secrets one.
std::optional<WideString> AnsiSecretToWide(const char* narrow);
// A profile name argument: read as UTF-8 when it is valid UTF-8 and not plain ASCII (the form in
// which the library reports names), otherwise in the ANSI code page, so that a name the library
// listed is accepted back and ANSI callers keep working. None for a null text, one that does not
// convert exactly (a loose conversion could name another profile), and one longer than the
// service's names (WLAN_MAX_NAME_LENGTH units with the terminator).
std::optional<WideString> ProfileNameToWide(const char* narrow);
// What the last error says when ProfileNameToWide gives none.
inline constexpr const char* kProfileNameRefused =
    "The profile name is null, not exactly convertible (UTF-8 or the ANSI code page) or longer "
    "than 255 characters.";
// The name of the profile for a network's SSID: its UTF-8 reading when the bytes are valid UTF-8
// and not plain ASCII, otherwise its reading in the ANSI code page, as before.
std::optional<WideString> SsidProfileName(const char* ssid);
// The braced upper-case GUID text, 38 characters.
WideString GuidText(const GUID& guid);
// The GUID of a braced GUID text of either case; none for a null or malformed text.
std::optional<GUID> ParseInterfaceGuid(const char* text);
// Six bytes as 00-1A-2B-3C-4D-5E: always 17 characters.
using MacAddressText = ShortText<18>;
MacAddressText MacText(const uint8_t bytes[6]);
// The six low-order bytes of `address`, most significant first, in the same form.
MacAddressText MacTextFromAddress(uint64_t address);

// The braced upper-case text of a GUID in a buffer of its own, as StringFromGUID2 writes it
// (empty when it fails). `text` always ends with a NUL: the buffer starts zeroed and has one
// character more than StringFromGUID2 may fill.
struct GuidTextBuffer {
    WCHAR text[41] = {};
    size_t length = 0;
    std::basic_string_view<WCHAR> view() const { return {text, length}; }
    bool operator==(std::basic_string_view<WCHAR> other) const {
        return other.size() == length && std::memcmp(other.data(), text, length * sizeof(WCHAR)) == 0;
    }
};
GuidTextBuffer GuidTextOf(const GUID& guid);

}  // namespace orv
