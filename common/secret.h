// Buffers that hold a secret (a passphrase, a network key, a profile that carries one) are wiped
// before their memory goes back to the heap.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/win32.h"

namespace orv {

// Overwrites `size` bytes with zeros in a way the compiler may not drop as a dead store.
inline void WipeBytes(void* data, size_t size) {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (size--) *p++ = 0;
}

// An allocator that wipes every block it hands back, so that a string that grows leaves no copy
// of its old content behind.
template <typename T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, size_t n) noexcept {
        WipeBytes(p, n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    template <typename U>
    bool operator==(const WipingAllocator<U>&) const noexcept { return true; }
    template <typename U>
    bool operator!=(const WipingAllocator<U>&) const noexcept { return false; }
};

// Wide text whose heap buffers are wiped when released. Reserve its full size first, so that
// none of it ever sits in the string object's own small buffer.
using SecretWideString = std::basic_string<WCHAR, std::char_traits<WCHAR>, WipingAllocator<WCHAR>>;

// Wipes a string's whole buffer, its spare capacity included, and empties it.
template <typename String>
void WipeString(String& s) {
    s.resize(s.capacity());
    WipeBytes(s.data(), s.size() * sizeof(typename String::value_type));
    s.clear();
}

// Owns a converted copy of a secret and wipes it when it goes. An aggregate, so that
// `WipedOnExit<WideString> key{AnsiToWide(secret)};` builds the copy in place, with no
// moved-from copy left behind. Not to be copied.
template <typename String>
struct WipedOnExit {
    std::optional<String> text;
    ~WipedOnExit() {
        if (text) WipeString(*text);
    }
};

}  // namespace orv
