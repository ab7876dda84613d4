// The text encodings the simulated machine speaks: UTF-8 and UTF-16 (ill-formed input becomes
// U+FFFD, as the platform's converters do), and a GUID's registry text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32.h"

namespace orv::sim {

// The value of one hexadecimal digit, or -1.
int HexDigit(char c);

// Appends the UTF-8 form of one code point, whatever it is (a lone surrogate included).
void AppendUtf8(std::string& out, uint32_t codePoint);

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Copies the UTF-16 form of `utf8` with a terminator into a wide buffer of `units`; the number of
// units copied without the terminator, or -1 when it does not fit (or `buffer` is null).
int CopyToWide(std::string_view utf8, WCHAR* buffer, size_t units);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", hexadecimal digits of either case; GuidToText
// writes upper case.
bool ParseGuidText(std::string_view text, GUID& out);
std::string GuidToText(const GUID& guid);

}  // namespace orv::sim
