#include "wlan_session.h"

#include <algorithm>
#include <cstring>

#include "wireless/frame/convert.h"

namespace orv {

WlanSession WlanSession::Open() {
    WlanSession s;
    DWORD negotiated = 0;
    HANDLE h = nullptr;
    if (ORV_WIN32(WlanOpenHandle, 2, nullptr, &negotiated, &h) == ERROR_SUCCESS) s.reset(h);
    return s;
}

WlanPtr<WLAN_INTERFACE_INFO_LIST> WlanSession::EnumInterfaces() const {
    WlanPtr<WLAN_INTERFACE_INFO_LIST> list;
    if (ORV_WIN32(WlanEnumInterfaces, get(), nullptr, list.put()) != ERROR_SUCCESS) list.reset();
    return list;
}

const WLAN_INTERFACE_INFO* FindInterface(const WLAN_INTERFACE_INFO_LIST& list, const char* guidText) {
    Utf8AsWide wanted(guidText);
    for (DWORD i = 0; i < list.dwNumberOfItems; ++i)
        if (GuidTextOf(list.InterfaceInfo[i].InterfaceGuid) == wanted.view())
            return &list.InterfaceInfo[i];
    return nullptr;
}

WlanPtr<void> QueryInterfaceBlock(const WlanSession& session, const GUID& interfaceGuid,
                                  WLAN_INTF_OPCODE opcode, DWORD minimum) {
    return QueryBlock(nullptr, minimum, [&](DWORD* size, PVOID* data, PWLAN_OPCODE_VALUE_TYPE type) {
        return WlanQueryInterface(session.get(), &interfaceGuid, opcode, nullptr, size, data, type);
    });
}

}  // namespace orv
