// Owner types for the WLAN service: a client session that lives for one export call, and the
// lists and structures the service hands out, each released on every path.
#pragma once

#include <memory>

#include "platform/win32.h"
#include "wireless/frame/last_error.h"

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
        DWORD rc = WlanOpenHandle(2, nullptr, &negotiated, &h);
        if (rc == ERROR_SUCCESS) s.handle_ = h;
        else NoteFailure("WlanOpenHandle", rc);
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
        if (DWORD rc = WlanEnumInterfaces(handle_, nullptr, &list); rc != ERROR_SUCCESS) {
            NoteFailure("WlanEnumInterfaces", rc);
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
