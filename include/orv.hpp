// orv.hpp: Orv_wireless and Vorsk for C++17, header-only, over the C exports.
//
//   for (const WifiInterfaceInfo& i : orv::GetInterfaces())          // released at the end
//       for (const WifiNetworkInfo& n : orv::GetNetworks(i.guid)) ...
//   std::string text = orv::InterfacesJson();
//   orv::Gpio gpio;
//   orv::ValueChangedRegistration watch(4, [&](int32_t pin, int32_t edge, int32_t level) { ... });
//   orv::WifiEventRegistration events([&](const char* eventJson) { ... });
//
// Owners release what they hold with the export that belongs to it (a record chain with its
// destroy export, a JSON text with OrvFreeWirelessJsonBuffer, the Bluetooth tree with the free
// of the DLLs' C runtime: see FreeBluetoothTree). A query answers NOT_FOUND with an empty owner (or an empty text); any other
// failure, and every failed action, throws orv::Error carrying the OrvStatus. What an export
// would misread is refused with std::invalid_argument before any call: a text with a NUL inside
// (the export would read it cut there), a duration outside the exports' 32-bit milliseconds.
// On Windows it includes <windows.h> (a program that uses Winsock 2 includes <winsock2.h> first,
// as before any <windows.h>).
#ifndef ORV_HPP
#define ORV_HPP

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>  // GetModuleHandleW, GetProcAddress: the DLLs' C runtime (FreeBluetoothTree)
#endif

#include "orv_wireless.h"
#include "vorsk.h"

namespace orv {

inline const char* StatusName(OrvStatus status) noexcept {
    switch (status) {
    case ORV_STATUS_SUCCESS: return "SUCCESS";
    case ORV_STATUS_INVALID_PARAMETER: return "INVALID_PARAMETER";
    case ORV_STATUS_UNSUPPORTED: return "UNSUPPORTED";
    case ORV_STATUS_NOT_FOUND: return "NOT_FOUND";
    case ORV_STATUS_ERROR: return "ERROR";
    case ORV_STATUS_NOT_INITIALIZED: return "NOT_INITIALIZED";
    default: return "unknown status";
    }
}

namespace detail {

// The text of a string member `name` of a JSON object written by the library's writer (its
// escapes \" \\ \/ \b \f \n \r \t and \uXXXX, surrogate pairs included), "" when there is none.
inline std::string JsonMember(const std::string& json, const char* name) {
    const std::string key = std::string("\"") + name + "\"";
    std::size_t at = json.find(key);
    if (at == std::string::npos) return std::string();
    at = json.find_first_not_of(" \t\r\n", at + key.size());
    if (at == std::string::npos || json[at] != ':') return std::string();
    at = json.find_first_not_of(" \t\r\n", at + 1);
    if (at == std::string::npos || json[at] != '"') return std::string();
    auto hex4 = [&json](std::size_t from, unsigned long& unit) {
        if (from + 4 > json.size()) return false;
        unit = 0;
        for (std::size_t i = from; i < from + 4; ++i) {
            char c = json[i];
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) return false;
            unit = unit * 16 + static_cast<unsigned long>(digit);
        }
        return true;
    };
    std::string text;
    for (std::size_t i = at + 1; i < json.size(); ++i) {
        char c = json[i];
        if (c == '"') return text;
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++i == json.size()) break;
        switch (json[i]) {
        case 'b': text += '\b'; break;
        case 'f': text += '\f'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'u': {
            unsigned long code = 0, low = 0;
            if (!hex4(i + 1, code)) return text;
            i += 4;
            if (code >= 0xD800 && code < 0xDC00 && i + 6 < json.size() && json[i + 1] == '\\' &&
                json[i + 2] == 'u' && hex4(i + 3, low) && low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                i += 6;
            }
            if (code < 0x80) {
                text += static_cast<char>(code);
            } else if (code < 0x800) {
                text += static_cast<char>(0xC0 | (code >> 6));
                text += static_cast<char>(0x80 | (code & 0x3F));
            } else if (code < 0x10000) {
                text += static_cast<char>(0xE0 | (code >> 12));
                text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                text += static_cast<char>(0x80 | (code & 0x3F));
            } else {
                text += static_cast<char>(0xF0 | (code >> 18));
                text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                text += static_cast<char>(0x80 | (code & 0x3F));
            }
            break;
        }
        default: text += json[i]; break;  // \" \\ \/
        }
    }
    return text;  // unterminated: what was read
}

// "OrvWifiConnect: ERROR", with the last error's message when it has one:
// "OrvWifiConnectAndWait: ERROR (The network is not available.)".
inline std::string ErrorText(const char* function, OrvStatus status, const std::string& lastError) {
    std::string text = std::string(function) + ": " + StatusName(status);
    std::string message = JsonMember(lastError, "message");
    std::size_t first = message.find_first_not_of(" \t\r\n");
    if (first != std::string::npos)
        text += " (" + message.substr(first, message.find_last_not_of(" \t\r\n") + 1 - first) + ")";
    return text;
}

}  // namespace detail

// An export that did not succeed: which one, its status and the library's last-error document
// of the failure (OrvGetLastErrorJSONInfo or VorskGetLastErrorJSONInfo, read on the failing
// thread; empty when there is none). what() names the export and the status, and adds the document's
// "message" when it has one.
class Error : public std::runtime_error {
public:
    Error(const char* function, OrvStatus status, std::string lastError = std::string())
        : std::runtime_error(detail::ErrorText(function, status, lastError)),
          function_(function), status_(status), lastError_(std::move(lastError)) {}
    OrvStatus status() const noexcept { return status_; }
    const char* function() const noexcept { return function_; }
    const std::string& lastError() const noexcept { return lastError_; }

private:
    const char* function_;
    OrvStatus status_;
    std::string lastError_;
};

namespace detail {

// Vorsk's last-error text of the calling thread, "" when there is none.
inline std::string GpioLastErrorText() {
    char* json = nullptr;
    std::string text;
    if (VorskGetLastErrorJSONInfo(&json) == ORV_STATUS_SUCCESS && json) {
        try {
            text = json;
        } catch (...) {
            VorskFreeJsonBuffer(json);
            throw;
        }
    }
    VorskFreeJsonBuffer(json);
    return text;
}

// A Vorsk export: the error carries Vorsk's account of the failure.
inline void Check(const char* function, OrvStatus status) {
    if (status != ORV_STATUS_SUCCESS) throw Error(function, status, GpioLastErrorText());
}

// The calling thread's last-error text, "" when there is none.
inline std::string LastErrorText() {
    char* json = nullptr;
    std::string text;
    if (OrvGetLastErrorJSONInfo(&json) == ORV_STATUS_SUCCESS && json) {
        try {
            text = json;
        } catch (...) {
            OrvFreeWirelessJsonBuffer(json);
            throw;
        }
    }
    OrvFreeWirelessJsonBuffer(json);
    return text;
}

// An Orv_wireless export: the error carries the library's account of the failure.
inline void CheckWireless(const char* function, OrvStatus status) {
    if (status != ORV_STATUS_SUCCESS) throw Error(function, status, LastErrorText());
}

// NOT_FOUND is an empty result; anything else but SUCCESS throws.
inline void CheckQuery(const char* function, OrvStatus status) {
    if (status != ORV_STATUS_NOT_FOUND) CheckWireless(function, status);
}

// A text for an export, which reads it up to its first NUL: one with a NUL inside would name
// another thing, so it is refused.
inline const char* Text(const char* what, const std::string& text) {
    if (text.find('\0') != std::string::npos)
        throw std::invalid_argument(std::string(what) + " contains a NUL character");
    return text.c_str();
}

// A duration as the exports take it, whole milliseconds in 32 bits (0xFFFFFFFF, Infinite, is
// the one that means no limit where the export has one); a value outside is refused rather
// than wrapped into another wait.
inline uint32_t Milliseconds(const char* what, std::chrono::milliseconds duration) {
    if (duration.count() < 0 || duration.count() > 0xFFFFFFFFLL)
        throw std::invalid_argument(std::string(what) +
                                    " is out of the range of 0 to 0xFFFFFFFF milliseconds");
    return static_cast<uint32_t>(duration.count());
}

}  // namespace detail

// A range over a chain of records linked by their `next` member. It owns nothing: use it for
// the chains inside a record (addresses, peers, devices).
template <typename Record>
class Links {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Record;
        using difference_type = std::ptrdiff_t;
        using pointer = Record*;
        using reference = Record&;

        iterator() = default;
        explicit iterator(Record* record) : record_(record) {}
        Record& operator*() const { return *record_; }
        Record* operator->() const { return record_; }
        iterator& operator++() {
            record_ = record_->next;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return record_ == other.record_; }
        bool operator!=(const iterator& other) const { return record_ != other.record_; }

    private:
        Record* record_ = nullptr;
    };

    explicit Links(Record* head) : head_(head) {}
    iterator begin() const { return iterator(head_); }
    iterator end() const { return iterator(); }
    bool empty() const { return head_ == nullptr; }
    std::size_t size() const { return static_cast<std::size_t>(std::distance(begin(), end())); }

private:
    Record* head_;
};

// Owns what one export handed over and releases it with `Release` (null releases nothing).
template <typename Record, void (*Release)(Record*)>
class Owner {
public:
    Owner() = default;
    explicit Owner(Record* record) noexcept : record_(record) {}
    Owner(Owner&& other) noexcept : record_(other.release()) {}
    Owner& operator=(Owner&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    ~Owner() { reset(); }

    Record* get() const noexcept { return record_; }
    Record* operator->() const noexcept { return record_; }
    Record& operator*() const noexcept { return *record_; }
    explicit operator bool() const noexcept { return record_ != nullptr; }
    bool empty() const noexcept { return record_ == nullptr; }
    // Gives up ownership: the caller releases the result.
    Record* release() noexcept { return std::exchange(record_, nullptr); }
    void reset(Record* record = nullptr) noexcept {
        if (Record* old = std::exchange(record_, record)) Release(old);
    }
    // The address to pass as an export's out-argument (releases what was held).
    Record** put() noexcept {
        reset();
        return &record_;
    }

private:
    Record* record_ = nullptr;
};

// A record chain owned as a whole and iterated with range-for.
template <typename Record, void (*Release)(Record*)>
class Chain : public Owner<Record, Release> {
public:
    using Owner<Record, Release>::Owner;
    typename Links<Record>::iterator begin() const { return Links<Record>(this->get()).begin(); }
    typename Links<Record>::iterator end() const { return Links<Record>(this->get()).end(); }
    std::size_t size() const { return Links<Record>(this->get()).size(); }
};

namespace detail {

template <typename Free>
void FreeBluetoothTreeWith(BTRadioInfo* radio, Free release) noexcept {
    while (radio) {
        BTRadioInfo* nextRadio = radio->next;
        BTDeviceInfo* device = radio->devices;
        while (device) {
            BTDeviceInfo* nextDevice = device->next;
            release(device->name);
            release(device->address);
            release(device->classOfDevice);
            release(device->lastSeen);
            release(device->lastUsed);
            release(device);
            device = nextDevice;
        }
        release(radio->name);
        release(radio->address);
        release(radio);
        radio = nextRadio;
    }
}

}  // namespace detail

// The C runtime the DLLs were built against, whose malloc made the Bluetooth tree: the Universal
// C Runtime, or msvcrt.dll for DLLs built with ORV_MINGW_CRT=msvcrt, whose CMake package
// (Orv::wireless, Orv::gpio) and pkg-config files define ORV_CRT_MSVCRT for their users.
#ifdef _WIN32
#ifdef ORV_CRT_MSVCRT
#define ORV_CRT_MODULE L"msvcrt.dll"
#else
#define ORV_CRT_MODULE L"ucrtbase.dll"
#endif
#endif

// Frees a tree from OrvGetBTInfo, which has no destroy export, as orv_wireless.h shows (null
// frees nothing). On Windows with the free() of the DLLs' C runtime, ORV_CRT_MODULE, found in
// the process (GetModuleHandleW, GetProcAddress), not the caller's own: a Debug (/MDd), a static
// (/MT) or an msvcrt.dll-based caller would hand the blocks to a heap that does not own them.
// ORV_CRT_MSVCRT must say which runtime the DLLs were built against (their package says it). The
// DLLs import that runtime, so it is loaded while they are; if it is not (the DLLs were built
// against the other one), the tree is left allocated: a leak rather than a free that corrupts a
// heap. Elsewhere with std::free (one C library per process).
inline void FreeBluetoothTree(BTRadioInfo* radio) noexcept {
    if (!radio) return;
#ifdef _WIN32
    HMODULE runtime = GetModuleHandleW(ORV_CRT_MODULE);
    FARPROC runtimeFree = runtime ? GetProcAddress(runtime, "free") : nullptr;
    if (!runtimeFree) return;
    // Through void (*)(), the type that converts to any function pointer without a warning.
    detail::FreeBluetoothTreeWith(
        radio, reinterpret_cast<void(__cdecl*)(void*)>(reinterpret_cast<void (*)()>(runtimeFree)));
#else
    detail::FreeBluetoothTreeWith(radio, [](void* block) { std::free(block); });
#endif
}

namespace detail {

inline void ReleaseInterfaces(WifiInterfaceInfo* p) { OrvWifiDestroyInterfaceInfoObject(p); }
inline void ReleaseNetworks(WifiNetworkInfo* p) { OrvWifiDestroyNetworkInfoListObject(p); }
inline void ReleaseConnections(ConnInfo* p) { OrvWifiDestroyInfoObject(p); }
inline void ReleaseHosted(HostedNetworkInfo* p) { OrvHostedNetworkDestroyInfoObject(p); }
inline void ReleaseJson(char* p) { OrvFreeWirelessJsonBuffer(p); }

}  // namespace detail

using Interfaces = Chain<WifiInterfaceInfo, detail::ReleaseInterfaces>;
using Networks = Chain<WifiNetworkInfo, detail::ReleaseNetworks>;
using Connections = Chain<ConnInfo, detail::ReleaseConnections>;
using BluetoothTree = Chain<BTRadioInfo, FreeBluetoothTree>;
using HostedNetwork = Owner<HostedNetworkInfo, detail::ReleaseHosted>;
using JsonText = Owner<char, detail::ReleaseJson>;

namespace detail {

template <typename Result, typename Export, typename... Args>
Result Query(const char* function, Export call, Args... args) {
    Result result;
    CheckQuery(function, call(args..., result.put()));
    return result;
}

template <typename Export, typename... Args>
std::string QueryText(const char* function, Export call, Args... args) {
    JsonText text = Query<JsonText>(function, call, args...);
    return text ? std::string(text.get()) : std::string();
}

}  // namespace detail

// ---- Wi-Fi station

inline Interfaces GetInterfaces() {
    return detail::Query<Interfaces>("OrvGetWifiInterfaceInfo", OrvGetWifiInterfaceInfo);
}
inline std::string InterfacesJson() {
    return detail::QueryText("OrvGetWifiInterfaceJasonInfo", OrvGetWifiInterfaceJasonInfo);
}
// interfaceGuid: the interface's GUID text exactly (upper case).
inline Networks GetNetworks(const std::string& interfaceGuid) {
    return detail::Query<Networks>("OrvWifiGetNetworkListInfo", OrvWifiGetNetworkListInfo,
                                   detail::Text("interfaceGuid", interfaceGuid));
}
inline std::string NetworksJson(const std::string& interfaceGuid) {
    return detail::QueryText("OrvWifiGetNetworkListJSONInfo", OrvWifiGetNetworkListJSONInfo,
                             detail::Text("interfaceGuid", interfaceGuid));
}
// Texts in the ANSI code page; userName and password may be null.
inline void SetProfile(const std::string& interfaceGuid, const std::string& ssid,
                       const char* userName, const char* password, bool autoConnect) {
    detail::CheckWireless("OrvWifiSetProfile",
                          OrvWifiSetProfile(detail::Text("interfaceGuid", interfaceGuid),
                                            detail::Text("ssid", ssid), userName, password,
                                            autoConnect ? 1 : 0));
}
inline void Connect(const std::string& interfaceGuid, const std::string& profileName) {
    detail::CheckWireless("OrvWifiConnect",
                          OrvWifiConnect(detail::Text("interfaceGuid", interfaceGuid),
                                         detail::Text("profileName", profileName)));
}
inline void Disconnect(const std::string& interfaceGuid) {
    detail::CheckWireless("OrvWifiDisConnect",
                          OrvWifiDisConnect(detail::Text("interfaceGuid", interfaceGuid)));
}

// A wait without limit for Scan and ConnectAndWait (the exports' INFINITE).
inline constexpr std::chrono::milliseconds Infinite{0xFFFFFFFF};

// Scans and waits at most `timeout` for the scan to end; the next network list reflects it.
// A timeout outside 0 to 0xFFFFFFFF milliseconds is std::invalid_argument; Infinite waits
// without limit.
inline void Scan(const std::string& interfaceGuid,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    detail::CheckWireless("OrvWifiScan",
                          OrvWifiScan(detail::Text("interfaceGuid", interfaceGuid),
                                      detail::Milliseconds("timeout", timeout)));
}
// Connects by profile and waits at most `timeout` for the outcome: throws unless connected. The
// timeout as for Scan.
inline void ConnectAndWait(const std::string& interfaceGuid, const std::string& profileName,
                           std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    detail::CheckWireless("OrvWifiConnectAndWait",
                          OrvWifiConnectAndWait(detail::Text("interfaceGuid", interfaceGuid),
                                                detail::Text("profileName", profileName),
                                                detail::Milliseconds("timeout", timeout)));
}
// The stored profiles as JSON (never a key).
inline std::string ProfilesJson(const std::string& interfaceGuid) {
    return detail::QueryText("OrvWifiGetProfileListJSONInfo", OrvWifiGetProfileListJSONInfo,
                             detail::Text("interfaceGuid", interfaceGuid));
}
inline void DeleteProfile(const std::string& interfaceGuid, const std::string& profileName) {
    detail::CheckWireless("OrvWifiDeleteProfile",
                          OrvWifiDeleteProfile(detail::Text("interfaceGuid", interfaceGuid),
                                               detail::Text("profileName", profileName)));
}
// The access points the interface sees, strongest first, as JSON: of every network, or of the
// network whose SSID bytes are `ssid`; "" when there is none.
inline std::string BssJson(const std::string& interfaceGuid) {
    return detail::QueryText("OrvWifiGetBssListJSONInfo", OrvWifiGetBssListJSONInfo,
                             detail::Text("interfaceGuid", interfaceGuid), static_cast<const char*>(nullptr));
}
inline std::string BssJson(const std::string& interfaceGuid, const std::string& ssid) {
    return detail::QueryText("OrvWifiGetBssListJSONInfo", OrvWifiGetBssListJSONInfo,
                             detail::Text("interfaceGuid", interfaceGuid), detail::Text("ssid", ssid));
}
// The radio state of each PHY as JSON.
inline std::string RadioStateJson(const std::string& interfaceGuid) {
    return detail::QueryText("OrvWifiGetRadioStateJSONInfo", OrvWifiGetRadioStateJSONInfo,
                             detail::Text("interfaceGuid", interfaceGuid));
}
// Turns the software radio state of every PHY on or off; throws when turning on cannot take
// effect because a hardware switch is off (the Error's text names it).
inline void SetRadioState(const std::string& interfaceGuid, bool on) {
    detail::CheckWireless("OrvWifiSetRadioState",
                          OrvWifiSetRadioState(detail::Text("interfaceGuid", interfaceGuid), on ? 1 : 0));
}
// The calling thread's last failed export as JSON, "" when it has had none since its last
// success.
inline std::string LastErrorJson() { return detail::LastErrorText(); }

// ---- Connections: every adapter for an empty adapterUuid

inline Connections GetConnections(const std::string& adapterUuid = std::string()) {
    return detail::Query<Connections>("OrvWifiGetConnInfo", OrvWifiGetConnInfo,
                                      detail::Text("adapterUuid", adapterUuid));
}
inline std::string ConnectionsJson(const std::string& adapterUuid) {
    return detail::QueryText("OrvWifiGetConnJSONInfo", OrvWifiGetConnJSONInfo,
                             detail::Text("adapterUuid", adapterUuid));
}
// Every adapter that the Wi-Fi interface list knows.
inline std::string AllConnectionsJson() {
    return detail::QueryText("OrvWifiGetAllConnJSONInfo", OrvWifiGetAllConnJSONInfo);
}

// ---- Hosted network

inline void HostedCreate(const std::string& ssid, const std::string& key) {
    detail::CheckWireless("OrvHostedNetworkCreate",
                          OrvHostedNetworkCreate(detail::Text("ssid", ssid), detail::Text("key", key)));
}
// How long the network that this process's starts started runs: OrvHostedNetworkGetStartKind.
enum class HostedStartKind : uint32_t {
    None = ORV_HOSTED_START_NONE,
    Held = ORV_HOSTED_START_HELD,      // until HostedStop, unload or the process's end
    Forced = ORV_HOSTED_START_FORCED,  // until someone stops it, after this process too
};
inline HostedStartKind GetHostedStartKind() {
    uint32_t kind = ORV_HOSTED_START_NONE;
    detail::CheckWireless("OrvHostedNetworkGetStartKind", OrvHostedNetworkGetStartKind(&kind));
    return static_cast<HostedStartKind>(kind);
}
// Starts the network (OrvHostedNetworkStart) and says how long it runs.
inline HostedStartKind HostedStart() {
    detail::CheckWireless("OrvHostedNetworkStart", OrvHostedNetworkStart());
    return GetHostedStartKind();
}
inline void HostedStop() { detail::CheckWireless("OrvHostedNetworkStop", OrvHostedNetworkStop()); }
inline HostedNetwork GetHosted() {
    return detail::Query<HostedNetwork>("OrvHostedNetworkGetInfo", OrvHostedNetworkGetInfo);
}
inline std::string HostedJson() {
    return detail::QueryText("OrvHostedNetworkGetJSONInfo", OrvHostedNetworkGetJSONInfo);
}

// ---- Bluetooth

inline BluetoothTree GetBluetooth() {
    return detail::Query<BluetoothTree>("OrvGetBTInfo", OrvGetBTInfo);
}
inline std::string BluetoothJson() {
    return detail::QueryText("OrvGetBTJSONInfo", OrvGetBTJSONInfo);
}
// Every radio searches for the devices in range for about `duration` (in 1.28 s steps, at
// least one, at most 48; outside 0 to 0xFFFFFFFF seconds std::invalid_argument), then the
// document lists every device each saw or knows; "" without a radio. Blocks for the search.
inline std::string DiscoverBluetoothJson(std::chrono::seconds duration) {
    if (duration.count() < 0 || duration.count() > 0xFFFFFFFFLL)
        throw std::invalid_argument("duration is out of the range of 0 to 0xFFFFFFFF seconds");
    return detail::QueryText("OrvBluetoothDiscoverJSONInfo", OrvBluetoothDiscoverJSONInfo,
                             static_cast<uint32_t>(duration.count()));
}

// ---- GPIO (Vorsk)

// The drive modes of a pin, as the Windows Runtime numbers them.
enum class DriveMode : uint32_t {
    Input = 0,
    Output = 1,
    InputPullUp = 2,
    InputPullDown = 3,
    OutputOpenDrain = 4,
    OutputOpenDrainPullUp = 5,
    OutputOpenSource = 6,
    OutputOpenSourcePullDown = 7,
};

// The default controller's pins. Constructing it fetches the controller (UNSUPPORTED without
// one); the pins stay open for the life of the library.
class Gpio {
public:
    Gpio() { detail::Check("VorskInitialize", VorskInitialize()); }
    Gpio(const Gpio&) = delete;
    Gpio& operator=(const Gpio&) = delete;
    ~Gpio() { VorskUnInitialize(); }

    int32_t PinCount() const {
        return Out("VorskGetPinCount", [](int32_t* v) { return VorskGetPinCount(v); });
    }
    int32_t Level(int32_t pin) const {
        return Out("VorskGetLevel", [pin](int32_t* v) { return VorskGetLevel(pin, v); });
    }
    void SetLevel(int32_t pin, bool high) const {
        detail::Check("VorskSetLevel", VorskSetLevel(pin, high ? 1 : 0));
    }
    DriveMode GetDriveMode(int32_t pin) const {
        return static_cast<DriveMode>(
            Out("VorskGetDirection", [pin](int32_t* v) { return VorskGetDirection(pin, v); }));
    }
    void SetDriveMode(int32_t pin, DriveMode mode) const {
        detail::Check("VorskSetDirection", VorskSetDirection(pin, static_cast<uint32_t>(mode)));
    }
    // Level changes shorter than this are not reported (whole milliseconds; outside 0 to
    // 0xFFFFFFFF milliseconds std::invalid_argument when set).
    std::chrono::milliseconds DebounceTimeout(int32_t pin) const {
        uint32_t milliseconds = 0;
        detail::Check("VorskGetDebounceTimeout", VorskGetDebounceTimeout(pin, &milliseconds));
        return std::chrono::milliseconds(milliseconds);
    }
    void SetDebounceTimeout(int32_t pin, std::chrono::milliseconds timeout) const {
        detail::Check("VorskSetDebounceTimeout",
                      VorskSetDebounceTimeout(pin, detail::Milliseconds("timeout", timeout)));
    }

private:
    template <typename Export>
    static int32_t Out(const char* function, Export call) {
        int32_t value = 0;
        detail::Check(function, call(&value));
        return value;
    }
};

// A pin's change reader (VorskStartChangeReader), for as long as this object lives: every change
// of the pin from its construction on, with its time, none lost unnoticed. The destructor (or
// reset()) stops it. Move-only. Any thread may read and wait; Wait and Read of one reader from
// two threads at once see each change once.
class ChangeReader {
public:
    struct Changes {
        std::vector<VorskChangeRecord> records;  // oldest first
        bool overflowed = false;  // changes were dropped since the last read (the reader was full)
    };

    ChangeReader() = default;
    // `capacity`: the changes the reader holds between reads (1 to 0x7FFFFFFF, else
    // std::invalid_argument).
    ChangeReader(int32_t pin, uint32_t capacity) : pin_(pin) {
        if (capacity == 0 || capacity > 0x7FFFFFFF)
            throw std::invalid_argument("capacity is out of the range of 1 to 0x7FFFFFFF");
        detail::Check("VorskStartChangeReader", VorskStartChangeReader(pin, capacity));
        started_ = true;
    }
    ChangeReader(const ChangeReader&) = delete;
    ChangeReader& operator=(const ChangeReader&) = delete;
    ChangeReader(ChangeReader&& other) noexcept
        : pin_(other.pin_), started_(std::exchange(other.started_, false)) {}
    ChangeReader& operator=(ChangeReader&& other) noexcept {
        if (this != &other) {
            reset();
            pin_ = other.pin_;
            started_ = std::exchange(other.started_, false);
        }
        return *this;
    }
    ~ChangeReader() { reset(); }

    explicit operator bool() const noexcept { return started_; }
    int32_t pin() const noexcept { return pin_; }

    // Stops the reader; what it held is discarded, a Wait in progress ends (false).
    void reset() noexcept {
        if (std::exchange(started_, false)) VorskStopChangeReader(pin_);
    }

    // Takes up to `max` records (1 to 0xFFFFFFFF), oldest first.
    Changes Read(std::size_t max = 1024) const {
        if (max == 0 || max > 0xFFFFFFFFu) throw std::invalid_argument("max is out of the range of 1 to 0xFFFFFFFF");
        Changes changes;
        changes.records.resize(max);
        uint32_t count = 0;
        int32_t overflowed = 0;
        OrvStatus status = VorskReadChanges(pin_, changes.records.data(), static_cast<uint32_t>(max), &count, &overflowed);
        changes.records.resize(count);
        changes.overflowed = overflowed != 0;
        detail::Check("VorskReadChanges", status);
        return changes;
    }

    // True as soon as the reader holds a change (at once when it does); false when `timeout`
    // passes first (Infinite: no limit) or the reader is stopped meanwhile. Other failures throw.
    bool Wait(std::chrono::milliseconds timeout) const {
        OrvStatus status = VorskWaitForChange(pin_, detail::Milliseconds("timeout", timeout));
        if (status == ORV_STATUS_SUCCESS) return true;
        std::string reason = detail::GpioLastErrorText();
        // The time ran out (HRESULT_FROM_WIN32(ERROR_TIMEOUT)), or the reader was stopped.
        if (reason.find("\"result\": 2147943860") != std::string::npos ||
            reason.find("was stopped during the wait") != std::string::npos)
            return false;
        throw Error("VorskWaitForChange", status, std::move(reason));
    }

private:
    int32_t pin_ = 0;
    bool started_ = false;
};

namespace detail {

// The callables of the live registrations of one kind, by a number that is never used twice.
// The library is handed that number as the context, not the callable's address: a delivery that
// comes after its registration ended finds nothing, and one that found its callable holds it
// until it returns, so a callable is destroyed only when neither its registration nor a running
// call holds it. Never destroyed itself (a delivery may come during the program's exit).
template <typename CallbackType>
class CallbackTable {
public:
    using Callback = CallbackType;

    static CallbackTable& Instance() {
        static CallbackTable* const instance = new CallbackTable;
        return *instance;
    }
    std::uintptr_t Add(std::shared_ptr<const Callback> callback) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::uintptr_t key = ++lastKey_;
        callbacks_.emplace(key, std::move(callback));
        return key;
    }
    std::shared_ptr<const Callback> Find(std::uintptr_t key) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = callbacks_.find(key);
        return found == callbacks_.end() ? nullptr : found->second;
    }
    // The caller destroys what this returns, outside the lock (the callable's destructor may end
    // another registration).
    std::shared_ptr<const Callback> Remove(std::uintptr_t key) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = callbacks_.find(key);
        if (found == callbacks_.end()) return nullptr;
        std::shared_ptr<const Callback> callback = std::move(found->second);
        callbacks_.erase(found);
        return callback;
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::uintptr_t, std::shared_ptr<const Callback>> callbacks_;
    std::uintptr_t lastKey_ = 0;
};

using Callbacks = CallbackTable<std::function<void(int32_t pinNumber, int32_t edge, int32_t level)>>;
using EventCallbacks = CallbackTable<std::function<void(const char* eventJson)>>;

}  // namespace detail

// A callable called as f(pinNumber, edge, level) on a thread of the Windows Runtime for every
// level change of the pin (edge 0 falling, 1 rising), for as long as this object lives: its
// destructor (or reset()) unregisters it. Ended from outside any Vorsk callback, no call is
// running once that returns and none will come. Ended from inside a Vorsk callback (its own
// callable's or another pin's), it does not wait (callbacks that end each other would wait for
// each other for ever): no call starts once it returns, but one already running on another
// thread goes on, and the callable is destroyed when the last running call of it returns, so
// what the callable refers to must stay valid until then. The callable must not throw (an
// exception cannot cross the library's thread: it ends the program). Move-only; a moved
// registration keeps working.
class ValueChangedRegistration {
public:
    using Callback = detail::Callbacks::Callback;

    ValueChangedRegistration() = default;
    template <typename F>
    ValueChangedRegistration(int32_t pin, F&& callable) : pin_(pin) {
        detail::Callbacks& callbacks = detail::Callbacks::Instance();
        // In the table before the export runs: the first call may come before it returns.
        std::uintptr_t key =
            callbacks.Add(std::make_shared<const Callback>(std::forward<F>(callable)));
        OrvStatus status = VorskRegValueChangedCallback(pin, &Call, reinterpret_cast<void*>(key));
        if (status != ORV_STATUS_SUCCESS) {
            callbacks.Remove(key);
            throw Error("VorskRegValueChangedCallback", status);
        }
        key_ = key;
    }
    ValueChangedRegistration(ValueChangedRegistration&& other) noexcept
        : pin_(other.pin_), key_(std::exchange(other.key_, 0)) {}
    ValueChangedRegistration& operator=(ValueChangedRegistration&& other) noexcept {
        if (this != &other) {
            reset();
            pin_ = other.pin_;
            key_ = std::exchange(other.key_, 0);
        }
        return *this;
    }
    ValueChangedRegistration(const ValueChangedRegistration&) = delete;
    ValueChangedRegistration& operator=(const ValueChangedRegistration&) = delete;
    ~ValueChangedRegistration() { reset(); }

    int32_t pin() const noexcept { return pin_; }
    explicit operator bool() const noexcept { return key_ != 0; }

    // Unregisters now. If the library refuses, the callable is kept alive (leaked) rather than
    // left for a call that may still come.
    void reset() noexcept {
        std::uintptr_t key = std::exchange(key_, 0);
        if (key == 0 || VorskUnRegValueChangedCallback(pin_) != ORV_STATUS_SUCCESS) return;
        std::shared_ptr<const Callback> ended = detail::Callbacks::Instance().Remove(key);
    }

private:
    static void ORV_CALL Call(int32_t pin, int32_t edge, int32_t level, void* context) noexcept {
        std::shared_ptr<const Callback> callback =
            detail::Callbacks::Instance().Find(reinterpret_cast<std::uintptr_t>(context));
        if (callback) (*callback)(pin, edge, level);
    }

    int32_t pin_ = -1;
    std::uintptr_t key_ = 0;
};

// ---- Wi-Fi events

// A callable called as f(eventJson) for every Wi-Fi event (orv_wireless.h, OrvWifiEventCallback:
// one JSON object, valid only during the call) on the WLAN service's thread, for as long as this
// object lives: its destructor (or reset()) unregisters it, with the waits of
// OrvWifiUnregisterEventCallback (none from inside an event callback; the callable is then
// destroyed when its last running call returns). The callable must not throw. Move-only; a moved
// registration keeps working.
class WifiEventRegistration {
public:
    using Callback = detail::EventCallbacks::Callback;

    WifiEventRegistration() = default;
    template <typename F>
    explicit WifiEventRegistration(F&& callable) {
        detail::EventCallbacks& callbacks = detail::EventCallbacks::Instance();
        // In the table before the export runs: the first call may come before it returns.
        std::uintptr_t key = callbacks.Add(std::make_shared<const Callback>(std::forward<F>(callable)));
        OrvStatus status = OrvWifiRegisterEventCallback(&Call, reinterpret_cast<void*>(key));
        if (status != ORV_STATUS_SUCCESS) {
            callbacks.Remove(key);
            detail::CheckWireless("OrvWifiRegisterEventCallback", status);
        }
        key_ = key;
    }
    WifiEventRegistration(WifiEventRegistration&& other) noexcept : key_(std::exchange(other.key_, 0)) {}
    WifiEventRegistration& operator=(WifiEventRegistration&& other) noexcept {
        if (this != &other) {
            reset();
            key_ = std::exchange(other.key_, 0);
        }
        return *this;
    }
    WifiEventRegistration(const WifiEventRegistration&) = delete;
    WifiEventRegistration& operator=(const WifiEventRegistration&) = delete;
    ~WifiEventRegistration() { reset(); }

    explicit operator bool() const noexcept { return key_ != 0; }

    // Unregisters now. If the library refuses, the callable is kept alive (leaked) rather than
    // left for a call that may still come.
    void reset() noexcept {
        std::uintptr_t key = std::exchange(key_, 0);
        if (key == 0 || OrvWifiUnregisterEventCallback(&Call, reinterpret_cast<void*>(key)) != ORV_STATUS_SUCCESS)
            return;
        std::shared_ptr<const Callback> ended = detail::EventCallbacks::Instance().Remove(key);
    }

private:
    static void ORV_CALL Call(const char* eventJson, void* context) noexcept {
        std::shared_ptr<const Callback> callback =
            detail::EventCallbacks::Instance().Find(reinterpret_cast<std::uintptr_t>(context));
        if (callback) (*callback)(eventJson);
    }

    std::uintptr_t key_ = 0;
};

}  // namespace orv

#endif
