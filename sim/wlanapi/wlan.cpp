// The simulated WLAN service: client sessions, the memory it hands out, the interface list.
#include <cstdlib>
#include <cstring>

#include "sim/wlanapi/wlan.h"

namespace orv::sim {

// Opens and closes client sessions, hands out tracked memory blocks and lists the scenario's
// interfaces to WLAN callers. Each exported function builds a Call, lets an injected fault answer
// first, then checks its arguments and works on the machine that the Call gives it. Open sessions
// and handed-out blocks are sets in m.wlan: WlanOpenHandle fills the first and WlanCloseHandle
// empties it, while WlanAllocate fills the second and WlanFreeMemory empties it. Every list
// returned to a caller therefore has to go back through WlanFreeMemory. FindWlanExport maps
// function names to these entry points.
bool IsWlanSession(Machine& m, HANDLE h) {
    return m.wlan.sessions.count(reinterpret_cast<uintptr_t>(h)) != 0;
}

// A null handle and an unknown one get different codes, so callers pass the result straight on;
// ERROR_SUCCESS is 0, which lets them write the check as a condition.
DWORD SessionError(Machine& m, HANDLE h) {
    if (!h) return ERROR_INVALID_PARAMETER;
    return IsWlanSession(m, h) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// The pointer leads into the scenario's interface vector, so adding or removing an interface makes
// it invalid. Use it only under the lock under which it was found.
Interface* FindInterface(Machine& m, const GUID* guid) {
    if (!guid || !m.scenario.wlan) return nullptr;
    for (auto& i : m.scenario.wlan->interfaces)
        if (i.guid == *guid) return &i;
    return nullptr;
}

// False means either a malformed GUID text, no WLAN service in the scenario, or a GUID that an
// interface already has. The new interface starts out disconnected.
bool AddWlanInterface(std::string_view interfaceGuidText, std::string_view description) {
    Interface i;
    if (!ParseGuidText(interfaceGuidText, i.guid)) return false;
    i.description = std::string(description);
    i.state = wlan_interface_state_disconnected;
    std::lock_guard lock(Lock());
    Machine& m = TheMachine();
    if (!m.scenario.wlan || FindInterface(m, &i.guid)) return false;
    m.scenario.wlan->interfaces.push_back(std::move(i));
    // The GUID is read back from the vector because i has been moved from by now.
    RaiseWlanNotification(m, m.scenario.wlan->interfaces.back().guid, wlan_notification_acm_interface_arrival);
    return true;
}

void* WlanAllocate(Machine& m, size_t size) {
    void* p = std::calloc(1, size);
    // Only blocks in this set can be released by WlanFreeMemory, so memory for callers must come
    // from here.
    if (p) m.wlan.memory.insert(p);
    return p;
}

}  // namespace orv::sim

ORV_SIM_PLATFORM_BEGIN

using orv::sim::Call;

DWORD WlanOpenHandle(DWORD dwClientVersion, PVOID pReserved, PDWORD pdwNegotiatedVersion,
                     PHANDLE phClientHandle) {
    Call call("WlanOpenHandle");
    call.Num("dwClientVersion", dwClientVersion);
    if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
    auto& m = call.machine();
    if (pReserved || !pdwNegotiatedVersion || !phClientHandle)
        return call.Return(ERROR_INVALID_PARAMETER);
    if (!m.scenario.wlan || !m.scenario.wlan->service) return call.Return(ERROR_SERVICE_NOT_ACTIVE);
    // Just 1 and 2 are accepted, and the version asked for is returned unchanged as the negotiated
    // one.
    if (dwClientVersion != 1 && dwClientVersion != 2) return call.Return(ERROR_NOT_SUPPORTED);
    uintptr_t h = orv::sim::NewHandle(m);
    m.wlan.sessions.insert(h);
    *pdwNegotiatedVersion = dwClientVersion;
    *phClientHandle = reinterpret_cast<HANDLE>(h);
    return call.Return(ERROR_SUCCESS);
}

DWORD WlanCloseHandle(HANDLE hClientHandle, PVOID pReserved) {
    // Kept outside the inner block so that the wait at the end can use it after the Call, and the
    // lock it holds, are gone. 0 means the session had no registration.
    uint64_t registration = 0;
    {
        // Has to come before the Call, because it must run without Lock() held.
        orv::sim::RefuseInsideCallback("WlanCloseHandle", hClientHandle);
        Call call("WlanCloseHandle");
        if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
        if (pReserved || !hClientHandle) return call.Return(ERROR_INVALID_PARAMETER);
        uintptr_t session = reinterpret_cast<uintptr_t>(hClientHandle);
        // Erasing doubles as the validity check: closing the same handle twice finds nothing the
        // second time and gives ERROR_INVALID_HANDLE.
        if (!call.machine().wlan.sessions.erase(session)) return call.Return(ERROR_INVALID_HANDLE);
        registration = orv::sim::DropWlanRegistration(call.machine(), session);
        // The hosted network start the session made ends with it (WlanHostedNetworkStartUsing).
        orv::sim::EndHostedStart(call.machine(), session);
        call.Return(ERROR_SUCCESS);
    }
    // Closing a session ends its notifications: none of its callbacks is running afterwards.
    orv::sim::WaitForWlanDelivery(registration);
    return ERROR_SUCCESS;
}

// A caller's own block of the service's memory, released by WlanFreeMemory like the service's
// lists: none for a size of 0, with ERROR_INVALID_PARAMETER as the thread's last error
// ("WlanAllocateMemory").
PVOID WlanAllocateMemory(DWORD dwMemorySize) {
    Call call("WlanAllocateMemory");
    call.Num("dwMemorySize", dwMemorySize);
    DWORD error = ERROR_SUCCESS;
    if (auto f = call.Fault()) error = static_cast<DWORD>(*f);
    else if (dwMemorySize == 0) error = ERROR_INVALID_PARAMETER;
    void* p = error ? nullptr : orv::sim::WlanAllocate(call.machine(), dwMemorySize);
    if (!error && !p) error = ERROR_NOT_ENOUGH_MEMORY;
    // The function returns only a pointer, so the reason for a null one travels through the
    // thread's last error; on success the last error is left as it was.
    if (error) SetLastError(error);
    call.Return(error);
    return p;
}

VOID WlanFreeMemory(PVOID pMemory) {
    Call call("WlanFreeMemory");
    if (!pMemory) {  // nothing to release, as on Windows
        call.Return(ERROR_SUCCESS);
        return;
    }
    // Memory the service never handed out is left alone, and shows as a result of 6.
    if (!call.machine().wlan.memory.erase(pMemory)) {
        call.Return(ERROR_INVALID_HANDLE);
        return;
    }
    // The block left the set before this point, so a second release of the same pointer ends above
    // and does not reach free, unless the address has been handed out again.
    std::free(pMemory);
}

DWORD WlanEnumInterfaces(HANDLE hClientHandle, PVOID pReserved,
                         PWLAN_INTERFACE_INFO_LIST* ppInterfaceList) {
    Call call("WlanEnumInterfaces");
    if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
    auto& m = call.machine();
    if (pReserved || !ppInterfaceList) return call.Return(ERROR_INVALID_PARAMETER);
    if (DWORD e = orv::sim::SessionError(m, hClientHandle)) return call.Return(e);
    // Relies on the scenario having a WLAN service, which WlanOpenHandle requires before it makes
    // a session.
    const auto& interfaces = m.scenario.wlan->interfaces;
    size_t items = interfaces.size();
    // The list is a header followed by its entries, with room for at least one as the structure
    // declares. Three interfaces take the header plus 3 entries; none still takes the header plus
    // 1, with dwNumberOfItems 0.
    size_t size = offsetof(WLAN_INTERFACE_INFO_LIST, InterfaceInfo) +
                  (items ? items : 1) * sizeof(WLAN_INTERFACE_INFO);
    auto* list = static_cast<WLAN_INTERFACE_INFO_LIST*>(orv::sim::WlanAllocate(m, size));
    if (!list) return call.Return(ERROR_NOT_ENOUGH_MEMORY);
    list->dwNumberOfItems = static_cast<DWORD>(items);
    for (size_t k = 0; k < items; ++k) {
        WLAN_INTERFACE_INFO& info = list->InterfaceInfo[k];
        info.InterfaceGuid = interfaces[k].guid;
        std::u16string d = orv::sim::Utf8ToUtf16(interfaces[k].description);
        // At most 255 UTF-16 units are copied into the 256 of the field, so the zero-filled memory
        // always leaves a terminator.
        size_t n = d.size() < WLAN_MAX_NAME_LENGTH - 1 ? d.size() : WLAN_MAX_NAME_LENGTH - 1;
        std::memcpy(info.strInterfaceDescription, d.data(), n * sizeof(WCHAR));
        info.isState = static_cast<WLAN_INTERFACE_STATE>(interfaces[k].state);
    }
    call.Num("dwNumberOfItems", static_cast<int64_t>(items));
    *ppInterfaceList = list;
    return call.Return(ERROR_SUCCESS);
}

ORV_SIM_PLATFORM_END

namespace orv::sim {

// The hosted network's exports are looked up first, then this table. The match is exact and
// case-sensitive, and an unknown name gives null.
FARPROC FindWlanExport(Machine& m, std::string_view name) {
    if (FARPROC hosted = FindHostedExport(m, name)) return hosted;
    struct Export {
        const char* name;
        FARPROC proc;
    };
    static const Export exports[] = {
        {"WlanOpenHandle", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&WlanOpenHandle))},
        {"WlanCloseHandle", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&WlanCloseHandle))},
        {"WlanFreeMemory", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&WlanFreeMemory))},
        {"WlanAllocateMemory", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&WlanAllocateMemory))},
        {"WlanEnumInterfaces", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&WlanEnumInterfaces))},
    };
    for (const auto& e : exports)
        if (name == e.name) return e.proc;
    return nullptr;
}

}  // namespace orv::sim
