// The owner of one platform resource, in the manner of WIL's unique_any: a handle of type H that
// is released with Close when the owner goes or is reset, so that it is released on every path.
// Invalid is the value that holds nothing (null unless the resource says otherwise). Close is a
// function of our own (an inline wrapper where the platform's function is imported), so that its
// address is a constant.
#pragma once

#include <type_traits>
#include <utility>

namespace orv {

template <typename H, auto Close, H Invalid = H{}>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(H handle) noexcept : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    explicit operator bool() const noexcept { return handle_ != Invalid; }
    H get() const noexcept { return handle_; }

    // Closes what is held and takes `handle`.
    void reset(H handle = Invalid) noexcept {
        H old = std::exchange(handle_, handle);
        if (old != Invalid) Close(old);
    }
    // Gives the handle away.
    H release() noexcept { return std::exchange(handle_, Invalid); }
    // For an out-argument: closes what is held and gives the slot to fill.
    H* put() noexcept {
        reset();
        return &handle_;
    }

    // A resource that is a pointer to a structure reads as one.
    H operator->() const noexcept
        requires std::is_pointer_v<H>
    {
        return handle_;
    }
    template <typename P = H>
        requires(std::is_pointer_v<P> && !std::is_void_v<std::remove_pointer_t<P>>)
    std::remove_pointer_t<P>& operator*() const noexcept {
        return *handle_;
    }

private:
    H handle_ = Invalid;
};

}  // namespace orv
