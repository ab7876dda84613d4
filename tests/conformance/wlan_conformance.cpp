// What the WLAN functions answer to bad arguments, as Windows documents them (learn.microsoft.com,
// "WlanOpenHandle", "WlanCloseHandle", "WlanAllocateMemory", "WlanFreeMemory",
// "WlanEnumInterfaces" and the pages of the other functions the libraries call: "hClientHandle is
// NULL or invalid" is ERROR_INVALID_PARAMETER, a handle "not found in the handle table" is
// ERROR_INVALID_HANDLE). Built against the simulated machine on Linux and, on Windows, against
// wlanapi.dll, which under Wine is the simulator's stand-in: both must answer alike. Prints one
// line per check and exits 1 when any fails.
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "platform/win32.h"

#if !defined(_WIN32)
using namespace orv::win32;
#endif

namespace {

int failures = 0;

void Check(bool ok, const char* what, unsigned long got, unsigned long expected) {
    if (!ok) ++failures;
    std::printf("%s %s: %lu (expected %lu)\n", ok ? "ok  " : "FAIL", what, got, expected);
}

void Expect(DWORD got, DWORD expected, const char* what) { Check(got == expected, what, got, expected); }

}  // namespace

int main() {
    HANDLE const bad = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0xdeadcafe));
    DWORD reserved = 0xdead;

    // WlanOpenHandle: an unsupported version is ERROR_NOT_SUPPORTED; a reserved value or a missing
    // out-argument ERROR_INVALID_PARAMETER; nothing is written on failure.
    {
        DWORD version = 0xdeadbeef;
        HANDLE h = bad;
        Expect(WlanOpenHandle(0, nullptr, &version, &h), ERROR_NOT_SUPPORTED, "WlanOpenHandle(version 0)");
        Expect(WlanOpenHandle(10, nullptr, &version, &h), ERROR_NOT_SUPPORTED, "WlanOpenHandle(version 10)");
        Expect(WlanOpenHandle(1, &reserved, &version, &h), ERROR_INVALID_PARAMETER, "WlanOpenHandle(reserved)");
        Expect(WlanOpenHandle(1, nullptr, nullptr, &h), ERROR_INVALID_PARAMETER, "WlanOpenHandle(no version out)");
        Expect(WlanOpenHandle(1, nullptr, &version, nullptr), ERROR_INVALID_PARAMETER, "WlanOpenHandle(no handle out)");
        Check(version == 0xdeadbeef && h == bad, "WlanOpenHandle failures write nothing", 0, 0);
        for (DWORD asked : {1u, 2u}) {
            Expect(WlanOpenHandle(asked, nullptr, &version, &h), ERROR_SUCCESS, "WlanOpenHandle");
            Expect(version, asked, "WlanOpenHandle negotiated version");
            Expect(WlanCloseHandle(h, nullptr), ERROR_SUCCESS, "WlanCloseHandle");
        }
    }

    // WlanCloseHandle: a reserved value or a null handle ERROR_INVALID_PARAMETER, a handle that is
    // not open (any more) ERROR_INVALID_HANDLE.
    {
        DWORD version = 0;
        HANDLE h = nullptr;
        Expect(WlanOpenHandle(2, nullptr, &version, &h), ERROR_SUCCESS, "WlanOpenHandle");
        Expect(WlanCloseHandle(h, &reserved), ERROR_INVALID_PARAMETER, "WlanCloseHandle(reserved)");
        Expect(WlanCloseHandle(h, nullptr), ERROR_SUCCESS, "WlanCloseHandle");
        Expect(WlanCloseHandle(h, nullptr), ERROR_INVALID_HANDLE, "WlanCloseHandle(closed)");
        Expect(WlanCloseHandle(bad, nullptr), ERROR_INVALID_HANDLE, "WlanCloseHandle(never opened)");
        Expect(WlanCloseHandle(nullptr, nullptr), ERROR_INVALID_PARAMETER, "WlanCloseHandle(NULL)");
    }

    // WlanAllocateMemory: no block for 0 bytes, with ERROR_INVALID_PARAMETER as the last error;
    // WlanFreeMemory releases a block, and a null pointer is nothing.
    {
        SetLastError(0xdeadbeef);
        void* none = WlanAllocateMemory(0);
        Check(none == nullptr, "WlanAllocateMemory(0) gives no block", none != nullptr, 0);
        Expect(GetLastError(), ERROR_INVALID_PARAMETER, "WlanAllocateMemory(0) last error");
        void* block = WlanAllocateMemory(1024);
        Check(block != nullptr, "WlanAllocateMemory(1024) gives a block", block != nullptr, 1);
        WlanFreeMemory(block);
        WlanFreeMemory(nullptr);
    }

    // The calls the libraries make, with a null handle, a handle that is not open, and a missing
    // argument: nothing is written to an out-argument on failure.
    DWORD version = 0;
    HANDLE h = nullptr;
    Expect(WlanOpenHandle(2, nullptr, &version, &h), ERROR_SUCCESS, "WlanOpenHandle");
    {
        auto* const untouched = reinterpret_cast<PWLAN_INTERFACE_INFO_LIST>(static_cast<uintptr_t>(0xdeadcafe));
        PWLAN_INTERFACE_INFO_LIST list = untouched;
        Expect(WlanEnumInterfaces(nullptr, nullptr, &list), ERROR_INVALID_PARAMETER, "WlanEnumInterfaces(NULL)");
        Expect(WlanEnumInterfaces(bad, nullptr, &list), ERROR_INVALID_HANDLE, "WlanEnumInterfaces(not open)");
        Expect(WlanEnumInterfaces(h, &reserved, &list), ERROR_INVALID_PARAMETER, "WlanEnumInterfaces(reserved)");
        Expect(WlanEnumInterfaces(h, nullptr, nullptr), ERROR_INVALID_PARAMETER, "WlanEnumInterfaces(no list out)");
        Check(list == untouched, "WlanEnumInterfaces failures write nothing", 0, 0);
    }
    PWLAN_INTERFACE_INFO_LIST interfaces = nullptr;
    Expect(WlanEnumInterfaces(h, nullptr, &interfaces), ERROR_SUCCESS, "WlanEnumInterfaces");
    GUID guid{};
    if (interfaces && interfaces->dwNumberOfItems) guid = interfaces->InterfaceInfo[0].InterfaceGuid;
    WlanFreeMemory(interfaces);

    for (HANDLE session : {static_cast<HANDLE>(nullptr), bad}) {
        const DWORD expected = session ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER;
        const char* which = session ? " (not open)" : " (NULL)";
        char what[96];
        auto name = [&](const char* call) {
            std::snprintf(what, sizeof what, "%s%s", call, which);
            return what;
        };
        PWLAN_AVAILABLE_NETWORK_LIST networks = nullptr;
        Expect(WlanGetAvailableNetworkList(session, &guid, 0, nullptr, &networks), expected,
               name("WlanGetAvailableNetworkList"));
        DWORD size = 0;
        PVOID data = nullptr;
        Expect(WlanQueryInterface(session, &guid, wlan_intf_opcode_current_connection, nullptr, &size,
                                  &data, nullptr),
               expected, name("WlanQueryInterface"));
        Expect(WlanScan(session, &guid, nullptr, nullptr, nullptr), expected, name("WlanScan"));
        PWLAN_BSS_LIST bss = nullptr;
        Expect(WlanGetNetworkBssList(session, &guid, nullptr, dot11_BSS_type_any, FALSE, nullptr, &bss),
               expected, name("WlanGetNetworkBssList"));
        WLAN_PHY_RADIO_STATE radio{0, dot11_radio_state_on, dot11_radio_state_on};
        Expect(WlanSetInterface(session, &guid, wlan_intf_opcode_radio_state, sizeof radio, &radio, nullptr),
               expected, name("WlanSetInterface"));
        Expect(WlanDisconnect(session, &guid, nullptr), expected, name("WlanDisconnect"));
        Expect(WlanDeleteProfile(session, &guid, ORV_WIDE("x"), nullptr), expected, name("WlanDeleteProfile"));
        PWLAN_PROFILE_INFO_LIST profiles = nullptr;
        Expect(WlanGetProfileList(session, &guid, nullptr, &profiles), expected, name("WlanGetProfileList"));
        Expect(WlanRegisterNotification(session, WLAN_NOTIFICATION_SOURCE_NONE, TRUE, nullptr, nullptr,
                                        nullptr, nullptr),
               expected, name("WlanRegisterNotification"));
    }
    // A missing interface GUID or out-argument.
    {
        PWLAN_AVAILABLE_NETWORK_LIST networks = nullptr;
        Expect(WlanGetAvailableNetworkList(h, nullptr, 0, nullptr, &networks), ERROR_INVALID_PARAMETER,
               "WlanGetAvailableNetworkList(no GUID)");
        Expect(WlanGetAvailableNetworkList(h, &guid, 0, nullptr, nullptr), ERROR_INVALID_PARAMETER,
               "WlanGetAvailableNetworkList(no list out)");
        PWLAN_PROFILE_INFO_LIST profiles = nullptr;
        Expect(WlanGetProfileList(h, nullptr, nullptr, &profiles), ERROR_INVALID_PARAMETER,
               "WlanGetProfileList(no GUID)");
        Expect(WlanScan(h, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER, "WlanScan(no GUID)");
        PWLAN_BSS_LIST bss = nullptr;
        Expect(WlanGetNetworkBssList(h, nullptr, nullptr, dot11_BSS_type_any, FALSE, nullptr, &bss),
               ERROR_INVALID_PARAMETER, "WlanGetNetworkBssList(no GUID)");
        Expect(WlanGetNetworkBssList(h, &guid, nullptr, dot11_BSS_type_any, FALSE, nullptr, nullptr),
               ERROR_INVALID_PARAMETER, "WlanGetNetworkBssList(no list out)");
        Expect(WlanSetInterface(h, &guid, wlan_intf_opcode_radio_state, 0, nullptr, nullptr),
               ERROR_INVALID_PARAMETER, "WlanSetInterface(no data)");
        Expect(WlanConnect(h, &guid, nullptr, nullptr), ERROR_INVALID_PARAMETER, "WlanConnect(no parameters)");
    }
    Expect(WlanCloseHandle(h, nullptr), ERROR_SUCCESS, "WlanCloseHandle");
    std::printf("%s\n", failures ? "conformance: FAILED" : "conformance: all checks hold");
    return failures ? 1 : 0;
}
