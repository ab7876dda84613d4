// The simulated Bluetooth stack: the radio search, radio information, and the search of the
// devices the stack already knows. Every search and radio handle stays open (and counted in
// bluetoothHandles) until its close function releases it.
//
// Device searches return, in the scenario's order, every device that matches one of the
// requested categories: authenticated (fReturnAuthenticated), remembered (fReturnRemembered),
// connected (fReturnConnected), or unknown, that is neither remembered nor authenticated
// (fReturnUnknown). A search on a radio lists that radio's devices; a search with a null hRadio
// lists those of every radio. An inquiry finds nothing beyond the scenario's devices and returns
// at once, whatever cTimeoutMultiplier says; a multiplier above 48 is refused as on Windows.
//
// Functions that return a handle or a BOOL record 0 as their result on success and the error
// they set otherwise.
#include <cstring>

#include "sim/core/services.h"

namespace orv::sim {

namespace {

using Kind = BluetoothHandle::Kind;

BluetoothHandle* FindBluetoothHandle(Machine& m, HANDLE h, Kind kind) {
    auto it = m.bluetooth.handles.find(reinterpret_cast<uintptr_t>(h));
    if (it == m.bluetooth.handles.end() || it->second.kind != kind) return nullptr;
    return &it->second;
}

const std::vector<BtRadio>& Radios(Machine& m) {
    static const std::vector<BtRadio> none;
    return m.scenario.bluetooth ? m.scenario.bluetooth->radios : none;
}

uintptr_t OpenBluetoothHandle(Machine& m, BluetoothHandle state) {
    uintptr_t h = NewHandle(m);
    m.bluetooth.handles.emplace(h, std::move(state));
    return h;
}

// A fresh radio handle for the radio at `index`.
HANDLE OpenRadio(Machine& m, size_t index) {
    BluetoothHandle radio;
    radio.kind = Kind::Radio;
    radio.radio = index;
    return reinterpret_cast<HANDLE>(OpenBluetoothHandle(m, std::move(radio)));
}

// Day of the week (0 Sunday) of a Gregorian date, as the system fills wDayOfWeek.
WORD DayOfWeek(int y, int m, int d) {
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 1 || m > 12 || d < 1) return 0;
    if (m < 3) y -= 1;
    return static_cast<WORD>((y + y / 4 - y / 100 + y / 400 + offsets[m - 1] + d) % 7);
}

SYSTEMTIME ToSystemTime(const Time& t) {
    SYSTEMTIME st{};
    st.wYear = t.year;
    st.wMonth = t.month;
    st.wDay = t.day;
    st.wHour = t.hour;
    st.wMinute = t.minute;
    st.wSecond = t.second;
    if (t.year || t.month || t.day) st.wDayOfWeek = DayOfWeek(t.year, t.month, t.day);
    return st;
}

// A UTF-8 name into a fixed UTF-16 field, cut to leave room for the terminating zero.
void CopyName(const std::string& utf8, WCHAR* field, size_t units) {
    std::u16string wide = Utf8ToUtf16(utf8);
    size_t n = wide.size() < units - 1 ? wide.size() : units - 1;
    for (size_t i = 0; i < n; ++i) field[i] = static_cast<WCHAR>(wide[i]);
    field[n] = 0;
}

void FillDevice(const BtDevice& d, BLUETOOTH_DEVICE_INFO* info) {
    DWORD size = info->dwSize;
    std::memset(info, 0, sizeof *info);
    info->dwSize = size;
    info->Address.ullLong = d.address;
    info->ulClassofDevice = d.classOfDevice;
    info->fConnected = d.connected ? TRUE : FALSE;
    info->fRemembered = d.remembered ? TRUE : FALSE;
    info->fAuthenticated = d.authenticated ? TRUE : FALSE;
    info->stLastSeen = ToSystemTime(d.lastSeen);
    info->stLastUsed = ToSystemTime(d.lastUsed);
    CopyName(d.name, info->szName, BLUETOOTH_MAX_NAME_SIZE);
}

bool Matches(const BtDevice& d, const BLUETOOTH_DEVICE_SEARCH_PARAMS& p) {
    return (p.fReturnAuthenticated && d.authenticated) || (p.fReturnRemembered && d.remembered) ||
           (p.fReturnConnected && d.connected) ||
           (p.fReturnUnknown && !d.remembered && !d.authenticated);
}

// Fails a handle or BOOL function in its own form: sets the error and records it as the result.
template <typename T>
T Fail(Call& call, DWORD error, T value) {
    SetLastError(error);
    call.Return(error);
    return value;
}

}  // namespace

bool CloseBluetoothRadio(Machine& m, HANDLE h) {
    if (!FindBluetoothHandle(m, h, Kind::Radio)) return false;
    m.bluetooth.handles.erase(reinterpret_cast<uintptr_t>(h));
    return true;
}

}  // namespace orv::sim

ORV_SIM_PLATFORM_BEGIN

using orv::sim::Call;
using orv::sim::Fail;
using Kind = orv::sim::BluetoothHandle::Kind;

// mingw-w64 declares the search parameters of the two FindFirst functions without the const that
// the Windows SDK gives them.
#if defined(__MINGW32__)
#define ORV_BT_SEARCH_CONST
#else
#define ORV_BT_SEARCH_CONST const
#endif

HBLUETOOTH_RADIO_FIND BluetoothFindFirstRadio(
    ORV_BT_SEARCH_CONST BLUETOOTH_FIND_RADIO_PARAMS* pbtfrp, HANDLE* phRadio) {
    Call call("BluetoothFindFirstRadio");
    if (pbtfrp) call.Num("dwSize", pbtfrp->dwSize);
    if (auto f = call.Fault()) return Fail<HBLUETOOTH_RADIO_FIND>(call, static_cast<DWORD>(*f), nullptr);
    auto& m = call.machine();
    if (!pbtfrp || !phRadio) return Fail<HBLUETOOTH_RADIO_FIND>(call, ERROR_INVALID_PARAMETER, nullptr);
    if (pbtfrp->dwSize != sizeof(BLUETOOTH_FIND_RADIO_PARAMS))
        return Fail<HBLUETOOTH_RADIO_FIND>(call, ERROR_REVISION_MISMATCH, nullptr);
    if (orv::sim::Radios(m).empty()) return Fail<HBLUETOOTH_RADIO_FIND>(call, ERROR_NO_MORE_ITEMS, nullptr);
    orv::sim::BluetoothHandle search;
    search.kind = Kind::RadioSearch;
    search.radio = 1;
    auto h = reinterpret_cast<HBLUETOOTH_RADIO_FIND>(orv::sim::OpenBluetoothHandle(m, std::move(search)));
    *phRadio = orv::sim::OpenRadio(m, 0);
    call.Return(0);
    return h;
}

BOOL BluetoothFindNextRadio(HBLUETOOTH_RADIO_FIND hFind, HANDLE* phRadio) {
    Call call("BluetoothFindNextRadio");
    if (auto f = call.Fault()) return Fail<BOOL>(call, static_cast<DWORD>(*f), FALSE);
    auto& m = call.machine();
    auto* search = orv::sim::FindBluetoothHandle(m, hFind, Kind::RadioSearch);
    if (!search) return Fail<BOOL>(call, ERROR_INVALID_HANDLE, FALSE);
    if (!phRadio) return Fail<BOOL>(call, ERROR_INVALID_PARAMETER, FALSE);
    if (search->radio >= orv::sim::Radios(m).size()) return Fail<BOOL>(call, ERROR_NO_MORE_ITEMS, FALSE);
    size_t index = search->radio++;
    *phRadio = orv::sim::OpenRadio(m, index);
    call.Return(0);
    return TRUE;
}

BOOL BluetoothFindRadioClose(HBLUETOOTH_RADIO_FIND hFind) {
    Call call("BluetoothFindRadioClose");
    if (auto f = call.Fault()) return Fail<BOOL>(call, static_cast<DWORD>(*f), FALSE);
    auto& m = call.machine();
    if (!orv::sim::FindBluetoothHandle(m, hFind, Kind::RadioSearch))
        return Fail<BOOL>(call, ERROR_INVALID_HANDLE, FALSE);
    m.bluetooth.handles.erase(reinterpret_cast<uintptr_t>(hFind));
    call.Return(0);
    return TRUE;
}

DWORD BluetoothGetRadioInfo(HANDLE hRadio, PBLUETOOTH_RADIO_INFO pRadioInfo) {
    Call call("BluetoothGetRadioInfo");
    if (pRadioInfo) call.Num("dwSize", pRadioInfo->dwSize);
    if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
    auto& m = call.machine();
    auto* radio = orv::sim::FindBluetoothHandle(m, hRadio, Kind::Radio);
    if (!radio) return call.Return(ERROR_INVALID_HANDLE);
    if (!pRadioInfo) return call.Return(ERROR_INVALID_PARAMETER);
    if (pRadioInfo->dwSize != sizeof(BLUETOOTH_RADIO_INFO)) return call.Return(ERROR_REVISION_MISMATCH);
    const orv::sim::BtRadio& r = orv::sim::Radios(m)[radio->radio];
    if (r.infoFails) return call.Return(ERROR_GEN_FAILURE);
    DWORD size = pRadioInfo->dwSize;
    std::memset(pRadioInfo, 0, sizeof *pRadioInfo);
    pRadioInfo->dwSize = size;
    pRadioInfo->address.ullLong = r.address;
    orv::sim::CopyName(r.name, pRadioInfo->szName, BLUETOOTH_MAX_NAME_SIZE);
    return call.Return(ERROR_SUCCESS);
}

HBLUETOOTH_DEVICE_FIND BluetoothFindFirstDevice(
    ORV_BT_SEARCH_CONST BLUETOOTH_DEVICE_SEARCH_PARAMS* pbtsp, BLUETOOTH_DEVICE_INFO* pbtdi) {
    Call call("BluetoothFindFirstDevice");
    if (pbtsp) {
        call.Num("dwSize", pbtsp->dwSize)
            .Num("fReturnAuthenticated", pbtsp->fReturnAuthenticated)
            .Num("fReturnRemembered", pbtsp->fReturnRemembered)
            .Num("fReturnUnknown", pbtsp->fReturnUnknown)
            .Num("fReturnConnected", pbtsp->fReturnConnected)
            .Num("fIssueInquiry", pbtsp->fIssueInquiry)
            .Num("cTimeoutMultiplier", pbtsp->cTimeoutMultiplier)
            .Bool("hRadio", pbtsp->hRadio != nullptr);
    }
    if (pbtdi) call.Num("pbtdi.dwSize", pbtdi->dwSize);
    if (auto f = call.Fault()) return Fail<HBLUETOOTH_DEVICE_FIND>(call, static_cast<DWORD>(*f), nullptr);
    auto& m = call.machine();
    if (!pbtsp || !pbtdi) return Fail<HBLUETOOTH_DEVICE_FIND>(call, ERROR_INVALID_PARAMETER, nullptr);
    if (pbtsp->dwSize != sizeof(BLUETOOTH_DEVICE_SEARCH_PARAMS) ||
        pbtdi->dwSize != sizeof(BLUETOOTH_DEVICE_INFO))
        return Fail<HBLUETOOTH_DEVICE_FIND>(call, ERROR_REVISION_MISMATCH, nullptr);
    if (pbtsp->cTimeoutMultiplier > 48)
        return Fail<HBLUETOOTH_DEVICE_FIND>(call, ERROR_INVALID_PARAMETER, nullptr);
    const auto& radios = orv::sim::Radios(m);
    size_t first = 0, end = radios.size();
    if (pbtsp->hRadio) {
        auto* radio = orv::sim::FindBluetoothHandle(m, pbtsp->hRadio, Kind::Radio);
        if (!radio) return Fail<HBLUETOOTH_DEVICE_FIND>(call, ERROR_INVALID_HANDLE, nullptr);
        first = radio->radio;
        end = first + 1;
    }
    orv::sim::BluetoothHandle search;
    search.kind = Kind::DeviceSearch;
    for (size_t r = first; r < end; ++r)
        for (size_t d = 0; d < radios[r].devices.size(); ++d)
            if (orv::sim::Matches(radios[r].devices[d], *pbtsp)) search.devices.emplace_back(r, d);
    if (search.devices.empty()) return Fail<HBLUETOOTH_DEVICE_FIND>(call, ERROR_NO_MORE_ITEMS, nullptr);
    auto [r, d] = search.devices[0];
    search.next = 1;
    orv::sim::FillDevice(radios[r].devices[d], pbtdi);
    auto h = reinterpret_cast<HBLUETOOTH_DEVICE_FIND>(orv::sim::OpenBluetoothHandle(m, std::move(search)));
    call.Return(0);
    return h;
}

BOOL BluetoothFindNextDevice(HBLUETOOTH_DEVICE_FIND hFind, BLUETOOTH_DEVICE_INFO* pbtdi) {
    Call call("BluetoothFindNextDevice");
    if (pbtdi) call.Num("dwSize", pbtdi->dwSize);
    if (auto f = call.Fault()) return Fail<BOOL>(call, static_cast<DWORD>(*f), FALSE);
    auto& m = call.machine();
    auto* search = orv::sim::FindBluetoothHandle(m, hFind, Kind::DeviceSearch);
    if (!search) return Fail<BOOL>(call, ERROR_INVALID_HANDLE, FALSE);
    if (!pbtdi) return Fail<BOOL>(call, ERROR_INVALID_PARAMETER, FALSE);
    if (pbtdi->dwSize != sizeof(BLUETOOTH_DEVICE_INFO)) return Fail<BOOL>(call, ERROR_REVISION_MISMATCH, FALSE);
    if (search->next >= search->devices.size()) return Fail<BOOL>(call, ERROR_NO_MORE_ITEMS, FALSE);
    auto [r, d] = search->devices[search->next++];
    orv::sim::FillDevice(orv::sim::Radios(m)[r].devices[d], pbtdi);
    call.Return(0);
    return TRUE;
}

BOOL BluetoothFindDeviceClose(HBLUETOOTH_DEVICE_FIND hFind) {
    Call call("BluetoothFindDeviceClose");
    if (auto f = call.Fault()) return Fail<BOOL>(call, static_cast<DWORD>(*f), FALSE);
    auto& m = call.machine();
    if (!orv::sim::FindBluetoothHandle(m, hFind, Kind::DeviceSearch))
        return Fail<BOOL>(call, ERROR_INVALID_HANDLE, FALSE);
    m.bluetooth.handles.erase(reinterpret_cast<uintptr_t>(hFind));
    call.Return(0);
    return TRUE;
}

ORV_SIM_PLATFORM_END
