// Owner types for the WLAN service: a client session that lives for one export call, and the
// lists and structures the service hands out, each released on every path.
#pragma once

#include "common/unique_handle.h"
#include "platform/win32.h"

namespace orv {

inline void FreeWlanMemory(void* memory) { WlanFreeMemory(memory); }
inline void CloseWlanSession(HANDLE session) { WlanCloseHandle(session, nullptr); }

// Memory returned by a WLAN call, released with WlanFreeMemory.
template <typename T>
using WlanPtr = UniqueHandle<T*, FreeWlanMemory>;

// A client session, closed with WlanCloseHandle.
class WlanSession : public UniqueHandle<HANDLE, CloseWlanSession> {
public:
    // Opens a session with client version 2; check with explicit operator bool.
    static WlanSession Open() {
        WlanSession s;
        DWORD negotiated = 0;
        HANDLE h = nullptr;
        if (WlanOpenHandle(2, nullptr, &negotiated, &h) == ERROR_SUCCESS) s.reset(h);
        return s;
    }

    // The interface list, or null when it cannot be read.
    WlanPtr<WLAN_INTERFACE_INFO_LIST> EnumInterfaces() const {
        WlanPtr<WLAN_INTERFACE_INFO_LIST> list;
        if (WlanEnumInterfaces(get(), nullptr, list.put()) != ERROR_SUCCESS) list.reset();
        return list;
    }
};

}  // namespace orv
