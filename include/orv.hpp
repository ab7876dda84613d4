// orv.hpp: Orv_wireless and Vorsk for C++17, header-only, over the C exports.
//
//   for (const WifiInterfaceInfo& i : orv::GetInterfaces())          // released at the end
//       for (const WifiNetworkInfo& n : orv::GetNetworks(i.guid)) ...
//   std::string text = orv::InterfacesJson();
//   orv::Gpio gpio;
//   orv::ValueChangedRegistration watch(4, [&](int32_t pin, int32_t edge, int32_t level) { ... });
//
// Owners release what they hold with the export that belongs to it (a record chain with its
// destroy export, a JSON text with OrvFreeWirelessJsonBuffer, the Bluetooth tree with the C
// runtime's free). A query answers NOT_FOUND with an empty owner (or an empty text); any other
// failure, and every failed action, throws orv::Error carrying the OrvStatus.
#ifndef ORV_HPP
#define ORV_HPP

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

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

// An export that did not succeed: which one, its status and, for Orv_wireless, the library's
// last-error document of the failure (OrvGetLastErrorJSONInfo, read on the failing thread; empty
// when there is none).
class Error : public std::runtime_error {
public:
    Error(const char* function, OrvStatus status, std::string lastError = std::string())
        : std::runtime_error(std::string(function) + ": " + StatusName(status)),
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

inline void Check(const char* function, OrvStatus status) {
    if (status != ORV_STATUS_SUCCESS) throw Error(function, status);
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

// Frees a tree from OrvGetBTInfo, which has no destroy export, with the C runtime's free as
// orv_wireless.h shows (null frees nothing).
inline void FreeBluetoothTree(BTRadioInfo* radio) noexcept {
    while (radio) {
        BTRadioInfo* nextRadio = radio->next;
        BTDeviceInfo* device = radio->devices;
        while (device) {
            BTDeviceInfo* nextDevice = device->next;
            std::free(device->name);
            std::free(device->address);
            std::free(device->classOfDevice);
            std::free(device->lastSeen);
            std::free(device->lastUsed);
            std::free(device);
            device = nextDevice;
        }
        std::free(radio->name);
        std::free(radio->address);
        std::free(radio);
        radio = nextRadio;
    }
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
                                   interfaceGuid.c_str());
}
inline std::string NetworksJson(const std::string& interfaceGuid) {
    return detail::QueryText("OrvWifiGetNetworkListJSONInfo", OrvWifiGetNetworkListJSONInfo,
                             interfaceGuid.c_str());
}
// Texts in the ANSI code page; userName and password may be null.
inline void SetProfile(const std::string& interfaceGuid, const std::string& ssid,
                       const char* userName, const char* password, bool autoConnect) {
    detail::CheckWireless("OrvWifiSetProfile", OrvWifiSetProfile(interfaceGuid.c_str(), ssid.c_str(),
                                                         userName, password, autoConnect ? 1 : 0));
}
inline void Connect(const std::string& interfaceGuid, const std::string& profileName) {
    detail::CheckWireless("OrvWifiConnect", OrvWifiConnect(interfaceGuid.c_str(), profileName.c_str()));
}
inline void Disconnect(const std::string& interfaceGuid) {
    detail::CheckWireless("OrvWifiDisConnect", OrvWifiDisConnect(interfaceGuid.c_str()));
}

// Scans and waits at most `timeout` for the scan to end; the next network list reflects it.
inline void Scan(const std::string& interfaceGuid,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    detail::CheckWireless("OrvWifiScan",
                          OrvWifiScan(interfaceGuid.c_str(), static_cast<uint32_t>(timeout.count())));
}
// Connects by profile and waits at most `timeout` for the outcome: throws unless connected.
inline void ConnectAndWait(const std::string& interfaceGuid, const std::string& profileName,
                           std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    detail::CheckWireless("OrvWifiConnectAndWait",
                          OrvWifiConnectAndWait(interfaceGuid.c_str(), profileName.c_str(),
                                                static_cast<uint32_t>(timeout.count())));
}
// The stored profiles as JSON (never a key).
inline std::string ProfilesJson(const std::string& interfaceGuid) {
    return detail::QueryText("OrvWifiGetProfileListJSONInfo", OrvWifiGetProfileListJSONInfo,
                             interfaceGuid.c_str());
}
inline void DeleteProfile(const std::string& interfaceGuid, const std::string& profileName) {
    detail::CheckWireless("OrvWifiDeleteProfile",
                          OrvWifiDeleteProfile(interfaceGuid.c_str(), profileName.c_str()));
}
// The calling thread's last failed export as JSON, "" when it has had none since its last
// success.
inline std::string LastErrorJson() { return detail::LastErrorText(); }

// ---- Connections: every adapter for an empty adapterUuid

inline Connections GetConnections(const std::string& adapterUuid = std::string()) {
    return detail::Query<Connections>("OrvWifiGetConnInfo", OrvWifiGetConnInfo,
                                      adapterUuid.c_str());
}
inline std::string ConnectionsJson(const std::string& adapterUuid) {
    return detail::QueryText("OrvWifiGetConnJSONInfo", OrvWifiGetConnJSONInfo,
                             adapterUuid.c_str());
}
// Every adapter that the Wi-Fi interface list knows.
inline std::string AllConnectionsJson() {
    return detail::QueryText("OrvWifiGetAllConnJSONInfo", OrvWifiGetAllConnJSONInfo);
}

// ---- Hosted network

inline void HostedCreate(const std::string& ssid, const std::string& key) {
    detail::CheckWireless("OrvHostedNetworkCreate", OrvHostedNetworkCreate(ssid.c_str(), key.c_str()));
}
inline void HostedStart() { detail::CheckWireless("OrvHostedNetworkStart", OrvHostedNetworkStart()); }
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
    // Level changes shorter than this are not reported (whole milliseconds).
    std::chrono::milliseconds DebounceTimeout(int32_t pin) const {
        uint32_t milliseconds = 0;
        detail::Check("VorskGetDebounceTimeout", VorskGetDebounceTimeout(pin, &milliseconds));
        return std::chrono::milliseconds(milliseconds);
    }
    void SetDebounceTimeout(int32_t pin, std::chrono::milliseconds timeout) const {
        detail::Check("VorskSetDebounceTimeout",
                      VorskSetDebounceTimeout(pin, static_cast<uint32_t>(timeout.count())));
    }

private:
    template <typename Export>
    static int32_t Out(const char* function, Export call) {
        int32_t value = 0;
        detail::Check(function, call(&value));
        return value;
    }
};

// A callable called as f(pinNumber, edge, level) on a thread of the Windows Runtime for every
// level change of the pin (edge 0 falling, 1 rising), for as long as this object lives: its
// destructor unregisters it, and when that returns no call is running and none will come
// (ended from inside the callable itself, the callable is deleted when it returns). The callable must not throw (an
// exception cannot cross the library's thread: it ends the program). Move-only; the callable
// stays where it is, so a moved registration keeps working.
class ValueChangedRegistration {
public:
    using Callback = std::function<void(int32_t pinNumber, int32_t edge, int32_t level)>;

    ValueChangedRegistration() = default;
    template <typename F>
    ValueChangedRegistration(int32_t pin, F&& callable)
        : pin_(pin), callback_(std::make_unique<Callback>(std::forward<F>(callable))) {
        detail::Check("VorskRegValueChangedCallback",
                      VorskRegValueChangedCallback(pin, &Call, callback_.get()));
    }
    ValueChangedRegistration(ValueChangedRegistration&& other) noexcept
        : pin_(other.pin_), callback_(std::move(other.callback_)) {}
    ValueChangedRegistration& operator=(ValueChangedRegistration&& other) noexcept {
        if (this != &other) {
            reset();
            pin_ = other.pin_;
            callback_ = std::move(other.callback_);
        }
        return *this;
    }
    ValueChangedRegistration(const ValueChangedRegistration&) = delete;
    ValueChangedRegistration& operator=(const ValueChangedRegistration&) = delete;
    ~ValueChangedRegistration() { reset(); }

    int32_t pin() const noexcept { return pin_; }
    explicit operator bool() const noexcept { return callback_ != nullptr; }

    // Unregisters now. If the library refuses, the callable is kept alive (leaked) rather than
    // left for a call that may still come.
    void reset() noexcept {
        if (!callback_) return;
        if (VorskUnRegValueChangedCallback(pin_) != ORV_STATUS_SUCCESS) {
            (void)callback_.release();
            return;
        }
        Running& running = Current();
        if (running.callback == callback_.get()) {
            running.ended = true;  // still running: deleted when it returns
            (void)callback_.release();
            return;
        }
        callback_.reset();
    }

private:
    struct Running {
        Callback* callback = nullptr;
        bool ended = false;
    };
    static Running& Current() noexcept {
        static thread_local Running running;
        return running;
    }
    static void ORV_CALL Call(int32_t pin, int32_t edge, int32_t level, void* context) noexcept {
        Callback* callback = static_cast<Callback*>(context);
        Running outer = std::exchange(Current(), Running{callback, false});
        (*callback)(pin, edge, level);
        if (Current().ended) delete callback;
        Current() = outer;
    }

    int32_t pin_ = -1;
    std::unique_ptr<Callback> callback_;
};

}  // namespace orv

#endif
