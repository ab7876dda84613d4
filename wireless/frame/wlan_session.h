// Owner types for the WLAN service: a client session that lives for one export call, and the
// lists and structures the service hands out, each released on every path.
#pragma once

#include <memory>

#include "platform/win32.h"

namespace orv {

struct WlanMemoryFree {
    void operator()(void* p) const {
        if (p) WlanFreeMemory(p);
    }
};

// Memory returned by a WLAN call, released with WlanFreeMemory.
template <typename T>
using WlanPtr = std::unique_ptr<T, WlanMemoryFree>;

class WlanSession {
public:
    // Opens a session with client version 2; check with explicit operator bool.
    static WlanSession Open() {
        WlanSession s;
        DWORD negotiated = 0;
        HANDLE h = nullptr;
        if (WlanOpenHandle(2, nullptr, &negotiated, &h) == ERROR_SUCCESS) s.handle_ = h;
        return s;
    }
    WlanSession() = default;
    WlanSession(WlanSession&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
    WlanSession& operator=(WlanSession&& o) noexcept {
        if (this != &o) {
            Close();
            handle_ = o.handle_;
            o.handle_ = nullptr;
        }
        return *this;
    }
    ~WlanSession() { Close(); }

    explicit operator bool() const { return handle_ != nullptr; }
    HANDLE get() const { return handle_; }

    // The interface list, or null when it cannot be read.
    WlanPtr<WLAN_INTERFACE_INFO_LIST> EnumInterfaces() const {
        PWLAN_INTERFACE_INFO_LIST list = nullptr;
        if (WlanEnumInterfaces(handle_, nullptr, &list) != ERROR_SUCCESS) {
            WlanMemoryFree{}(list);
            return nullptr;
        }
        return WlanPtr<WLAN_INTERFACE_INFO_LIST>(list);
    }

private:
    void Close() {
        if (handle_) WlanCloseHandle(handle_, nullptr);
        handle_ = nullptr;
    }
    HANDLE handle_ = nullptr;
};

}  // namespace orv
