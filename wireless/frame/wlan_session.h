// The WLAN service as the subsystems use it: a client session that lives for one export call,
// the lists and structures the service hands out (each released on every path), and the
// helpers that read them.
#pragma once

#include <cstring>
#include <string_view>

#include "common/failure.h"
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
    static WlanSession Open();
    // The interface list, or null when it cannot be read.
    WlanPtr<WLAN_INTERFACE_INFO_LIST> EnumInterfaces() const;
};

// The first interface of the list whose GUID text (GuidText) equals `guidText` read as UTF-8,
// unit by unit, so only the upper-case form matches; null when none does.
const WLAN_INTERFACE_INFO* FindInterface(const WLAN_INTERFACE_INFO_LIST& list, const char* guidText);

// A block that a WLAN query allocates: `query(&size, &data, &valueType)` makes the call `call`
// and gives its result. Null when the call fails, gives no block, or gives fewer than `minimum`
// bytes. A failure is recorded under `call`; a null `call` records nothing, for a query whose
// caller goes on without the block.
template <typename Query>
WlanPtr<void> QueryBlock(const char* call, DWORD minimum, Query&& query) {
    DWORD size = 0;
    WlanPtr<void> block;
    WLAN_OPCODE_VALUE_TYPE valueType = wlan_opcode_value_type_invalid;
    DWORD result = query(&size, block.put(), &valueType);
    if (call) RecordWin32(call, result);
    if (result != ERROR_SUCCESS || !block || size < minimum) return {};
    return block;
}

// One interface property (WlanQueryInterface) as QueryBlock gives it, a failure not recorded:
// the connection attributes, its one user, leave out what cannot be read.
WlanPtr<void> QueryInterfaceBlock(const WlanSession& session, const GUID& interfaceGuid,
                                  WLAN_INTF_OPCODE opcode, DWORD minimum);

// How far an SSID's bytes are read. Either way the text ends at the first zero byte.
enum class SsidBound {
    Length,  // the first uSSIDLength bytes (at most 32): the station's lists and connections
    Field,   // the whole 32-byte field, uSSIDLength only telling an empty SSID: the hosted
             // network's settings
};
// The bytes stay in `ssid`. Inline: the ranking of the network list reads them in comparisons.
inline std::string_view SsidText(const DOT11_SSID& ssid, SsidBound bound) {
    ULONG length = bound == SsidBound::Length
                       ? (ssid.uSSIDLength < DOT11_SSID_MAX_LENGTH ? ssid.uSSIDLength : DOT11_SSID_MAX_LENGTH)
                       : (ssid.uSSIDLength != 0 ? DOT11_SSID_MAX_LENGTH : 0);
    const auto* bytes = reinterpret_cast<const char*>(ssid.ucSSID);
    const void* zero = std::memchr(bytes, 0, length);
    return std::string_view(bytes, zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : length);
}

}  // namespace orv
