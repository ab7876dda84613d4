// MultiByteToWideChar with MB_ERR_INVALID_CHARS: one table, run against the simulated machine
// (text_test.cpp) and against Windows under Wine (windows/dll_test.cpp), so that the simulator
// refuses exactly what Windows refuses.
#pragma once

#include <cstdint>

namespace orv::test {

struct StrictConversionCase {
    unsigned codePage;
    const char* bytes;      // NUL-terminated; converted with length -1
    const char16_t* units;  // what it converts to, terminator excluded; null: the call fails
};

// Every byte of the single-byte code pages is a character (1252's five unassigned bytes map to
// the same code point); UTF-8 refuses bad lead and continuation bytes, overlong forms, encoded
// surrogates, code points above U+10FFFF and a sequence cut short.
inline constexpr StrictConversionCase kStrictConversions[] = {
    {1252, "caf\xE9", u"caf\u00E9"},
    {1252, "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
    {437, "\x82\xFF", u"\u00E9\u00A0"},
    {65001, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", u"caf\u00E9 \u20AC \U0001F600"},
    {65001, "\xEF\xBF\xBD", u"\uFFFD"},  // U+FFFD itself is valid
    {65001, "pass\xFFword", nullptr},
    {65001, "\x80", nullptr},
    {65001, "\xC3(", nullptr},
    {65001, "\xC0\xAF", nullptr},
    {65001, "\xE0\x80\xAF", nullptr},
    {65001, "\xED\xA0\x80", nullptr},
    {65001, "\xF4\x90\x80\x80", nullptr},
    {65001, "ab\xE2\x82", nullptr},
};

}  // namespace orv::test
