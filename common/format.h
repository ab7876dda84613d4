// Small text formatting: texts of fixed size in buffers of their own, and the one name of a
// value that a name table does not know.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/win32.h"

namespace orv {

// A short text in a buffer of its own, never on the heap: names of values, MAC addresses, formatted
// numbers. Read up to its NUL.
template <size_t Size>
class ShortText {
public:
    ShortText() { text_[0] = '\0'; }
    // A text that fits (the names of values are literals that do).
    ShortText(const char* text) : ShortText(std::string_view(text)) {}
    ShortText(std::string_view text) {
        size_t n = text.size() < Size ? text.size() : Size - 1;
        std::memcpy(text_, text.data(), n);
        text_[n] = '\0';
    }
    const char* c_str() const { return text_; }
    std::string_view view() const { return text_; }
    operator std::string_view() const { return text_; }
    bool operator==(std::string_view other) const { return view() == other; }
    char* data() { return text_; }

private:
    char text_[Size];
};

// sprintf_s into a buffer of `Size` bytes: a text that does not fit is empty.
template <size_t Size, typename... Args>
ShortText<Size> FormatShort(const char* format, Args... args) {
    ShortText<Size> text;
    sprintf_s(text.data(), Size, format, args...);
    return text;
}

// "Other (0x%x)" of a value that has no name: the fallback of every name table.
using ValueName = ShortText<32>;
inline ValueName OtherValueName(uint32_t value) { return FormatShort<32>("Other (0x%x)", value); }

}  // namespace orv
