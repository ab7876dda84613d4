#include "accesspoint.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "common/failure.h"
#include "common/secret.h"
#include "wireless/frame/convert.h"

namespace orv {

namespace {

template <typename T>
T Resolve(HMODULE module, const char* name) {
    // Null when the module has no such function; HostedNetworkFunctions tests for that later.
    FARPROC proc = GetProcAddress(module, name);
    // Through the generic function pointer type, which converts to any other without a warning.
    return reinterpret_cast<T>(reinterpret_cast<void (*)()>(proc));
}

HostedNetworkApi ResolveHostedNetworkApi() {
    HostedNetworkApi api;
    HMODULE module = GetModuleHandleW(ORV_WIDE("wlanapi.dll"));
    if (!module) module = LoadLibraryW(ORV_WIDE("wlanapi.dll"));  // kept for the process's life
    // The table is then all null, which counts as incomplete.
    if (!module) return api;
    api.QueryStatus = Resolve<PFN_WlanHostedNetworkQueryStatus>(module, "WlanHostedNetworkQueryStatus");
    api.SetProperty = Resolve<PFN_WlanHostedNetworkSetProperty>(module, "WlanHostedNetworkSetProperty");
    api.QueryProperty =
        Resolve<PFN_WlanHostedNetworkQueryProperty>(module, "WlanHostedNetworkQueryProperty");
    api.SetSecondaryKey =
        Resolve<PFN_WlanHostedNetworkSetSecondaryKey>(module, "WlanHostedNetworkSetSecondaryKey");
    api.StartUsing = Resolve<PFN_WlanHostedNetworkStartUsing>(module, "WlanHostedNetworkStartUsing");
    api.ForceStart = Resolve<PFN_WlanHostedNetworkForceStart>(module, "WlanHostedNetworkForceStart");
    api.ForceStop = Resolve<PFN_WlanHostedNetworkForceStop>(module, "WlanHostedNetworkForceStop");
    return api;
}

// The key as handed to the service, wiped when it goes out of scope, on every path: a
// passphrase of 8 to 63 characters with its terminating zero counted, or, for 64 hexadecimal
// digits, the 32-byte binary key they spell (WlanHostedNetworkSetSecondaryKey).
class KeyBuffer {
public:
    explicit KeyBuffer(const char* key) {
        size_t length = std::strlen(key);
        if (IsHostedNetworkBinaryKey(key)) {
            passphrase_ = false;
            for (size_t i = 0; i < 32; ++i)
                bytes_[i] = static_cast<UCHAR>(HexValue(key[2 * i]) << 4 | HexValue(key[2 * i + 1]));
            length_ = 32;
            return;
        }
        if (length > kPassphraseMax) length = kPassphraseMax;  // the export refuses longer ones
        std::memcpy(bytes_, key, length);
        length_ = length + 1;
    }
    KeyBuffer(const KeyBuffer&) = delete;
    KeyBuffer& operator=(const KeyBuffer&) = delete;
    ~KeyBuffer() { WipeBytes(bytes_, sizeof bytes_); }
    PUCHAR data() { return bytes_; }
    DWORD length() const { return static_cast<DWORD>(length_); }
    BOOL passphrase() const { return passphrase_ ? TRUE : FALSE; }

private:
    static constexpr size_t kPassphraseMax = 63;
    static int HexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return c - 'A' + 10;
    }
    UCHAR bytes_[kPassphraseMax + 1] = {};
    size_t length_ = 0;
    bool passphrase_ = true;
};

// The session whose WlanHostedNetworkStartUsing keeps the hosted network running: the service
// undoes that start when the session closes (WlanHostedNetworkStartUsing), so it is kept open
// until Stop gives it back, or until the library is unloaded. Made at the first start, after the
// WLAN functions it closes into, so that at exit it goes before them.
class HeldStart {
public:
    ~HeldStart() {
        if (leftToProcess_) session_.release();  // the process's end undoes the start
    }
    // Keeps `session`; the one kept before, which holds no running network any more, is closed.
    void Hold(WlanSession session) {
        std::lock_guard lock(mutex_);
        std::swap(session_, session);
        kind_ = HostedStartKind::Held;
    }
    // A forced start outlives the process; a session kept from before holds nothing running.
    void Forced() {
        std::lock_guard lock(mutex_);
        kind_ = HostedStartKind::Forced;
    }
    void Release() {
        WlanSession old;
        std::lock_guard lock(mutex_);
        std::swap(session_, old);
        kind_ = HostedStartKind::None;
    }
    HostedStartKind Kind() {
        std::lock_guard lock(mutex_);
        return kind_;
    }
    void LeaveToProcess() {
        std::lock_guard lock(mutex_);
        leftToProcess_ = true;
    }

private:
    std::mutex mutex_;
    WlanSession session_;
    HostedStartKind kind_ = HostedStartKind::None;
    bool leftToProcess_ = false;
};

std::atomic<bool> g_startHeld{false};  // TheHeldStart was made

HeldStart& TheHeldStart() {
    static HeldStart held;
    g_startHeld = true;
    return held;
}

}  // namespace

const HostedNetworkApi* HostedNetworkFunctions() {
    static const HostedNetworkApi api = ResolveHostedNetworkApi();  // once, thread-safe
    // A failed lookup is kept like a good one, so later calls give null again without another try.
    bool complete = api.QueryStatus && api.SetProperty && api.QueryProperty &&
                    api.SetSecondaryKey && api.StartUsing && api.ForceStart && api.ForceStop;
    return complete ? &api : nullptr;
}

bool IsHostedNetworkBinaryKey(const char* key) {
    size_t n = 0;
    for (; key[n] && n <= 64; ++n)
        if (!std::isxdigit(static_cast<unsigned char>(key[n]))) return false;
    return n == 64;
}

std::string HostedNetworkStateName(uint32_t state) {
    switch (state) {
    case wlan_hosted_network_unavailable: return "unavailable";
    case wlan_hosted_network_idle: return "idle";
    case wlan_hosted_network_active: return "active";
    default: return std::string(OtherValueName(state).view());
    }
}

bool QueryHostedNetworkState(const WlanSession& session, std::string& name) {
    const HostedNetworkApi* api = HostedNetworkFunctions();
    if (!session || !api) return false;
    WlanPtr<WLAN_HOSTED_NETWORK_STATUS> status;
    DWORD result = api->QueryStatus(session.get(), status.put(), nullptr);
    if (RecordWin32("WlanHostedNetworkQueryStatus", result) != ERROR_SUCCESS || !status) return false;
    name = HostedNetworkStateName(static_cast<uint32_t>(status->HostedNetworkState));
    return true;
}

// False also covers a state that could not be read. A caller that must tell the two apart calls
// QueryHostedNetworkState itself, as StopHostedNetwork does.
bool IsHostedNetworkActive(const WlanSession& session) {
    std::string state;
    return QueryHostedNetworkState(session, state) && state == "active";
}

namespace {

bool ForceStop(const HostedNetworkApi& api, const WlanSession& session) {
    WLAN_HOSTED_NETWORK_REASON reason = wlan_hosted_network_reason_success;
    DWORD rc = api.ForceStop(session.get(), &reason, nullptr);
    return RecordWin32("WlanHostedNetworkForceStop", rc) == ERROR_SUCCESS;
}

}  // namespace

bool ForceStopHostedNetwork(const WlanSession& session) {
    const HostedNetworkApi* api = HostedNetworkFunctions();
    if (!session || !api || !IsHostedNetworkActive(session)) return false;
    return ForceStop(*api, session);
}

// The hosted network functions, noted as missing when the service lacks them.
const HostedNetworkApi* RequireHostedNetworkFunctions() {
    const HostedNetworkApi* api = HostedNetworkFunctions();
    if (!api) NoteFailure("GetProcAddress", ERROR_PROC_NOT_FOUND);
    return api;
}

bool CreateHostedNetwork(const char* ssid, const char* key) {
    const HostedNetworkApi* api = RequireHostedNetworkFunctions();
    if (!api || !ssid || !key) return false;
    size_t ssidLength = std::strlen(ssid);
    if (ssidLength == 0 || ssidLength > DOT11_SSID_MAX_LENGTH) return false;  // the export refuses it first
    WlanSession session = WlanSession::Open();
    if (!session) return false;
    if (IsHostedNetworkActive(session)) ForceStopHostedNetwork(session);  // outcome ignored

    WLAN_HOSTED_NETWORK_REASON reason = wlan_hosted_network_reason_success;
    BOOL allow = TRUE;
    const int allowLine = __LINE__; DWORD allowed = api->SetProperty(
        session.get(), wlan_hosted_network_opcode_enable, sizeof allow, &allow, &reason, nullptr);
    if (RecordWin32("WlanHostedNetworkSetProperty", allowed) != ERROR_SUCCESS) {
        std::printf("[%s:%d] Set the bearer network mode to allow fail =%d\n\n", __FILE__,
                    allowLine, static_cast<int>(allowed));
        std::fflush(stdout);
        return false;
    }

    WLAN_HOSTED_NETWORK_CONNECTION_SETTINGS settings;
    std::memset(&settings, 0, sizeof settings);
    settings.hostedNetworkSSID.uSSIDLength = static_cast<ULONG>(ssidLength);
    std::memcpy(settings.hostedNetworkSSID.ucSSID, ssid, ssidLength);
    settings.dwMaxNumberOfPeers = 100;
    DWORD rc = api->SetProperty(session.get(), wlan_hosted_network_opcode_connection_settings,
                                sizeof settings, &settings, &reason, nullptr);
    if (RecordWin32("WlanHostedNetworkSetProperty", rc) != ERROR_SUCCESS) return false;

    // Persistent: the key stays with the service when the network stops (a key set for one
    // session only would be gone after the first).
    KeyBuffer keyData(key);
    rc = api->SetSecondaryKey(session.get(), keyData.length(), keyData.data(), keyData.passphrase(),
                              TRUE, &reason, nullptr);
    return RecordWin32("WlanHostedNetworkSetSecondaryKey", rc) == ERROR_SUCCESS;
}

bool StartHostedNetwork() {
    const HostedNetworkApi* api = RequireHostedNetworkFunctions();
    if (!api) return false;
    WlanSession session = WlanSession::Open();
    if (!session) return false;
    if (IsHostedNetworkActive(session)) return true;
    WLAN_HOSTED_NETWORK_REASON reason = wlan_hosted_network_reason_success;
    DWORD rc = api->StartUsing(session.get(), &reason, nullptr);
    if (RecordWin32("WlanHostedNetworkStartUsing", rc) != ERROR_SUCCESS) return false;
    std::string state;
    if (!QueryHostedNetworkState(session, state) || state == "active") {
        // The start is this session's: it lasts while the session is open.
        TheHeldStart().Hold(std::move(session));
        return true;
    }
    // A forced start is tied to no session: this one closes.
    rc = api->ForceStart(session.get(), &reason, nullptr);
    if (RecordWin32("WlanHostedNetworkForceStart", rc) != ERROR_SUCCESS) return false;
    TheHeldStart().Forced();
    return true;
}

bool StopHostedNetwork() {
    const HostedNetworkApi* api = HostedNetworkFunctions();
    if (!api) return true;  // a service without the hosted network runs none
    WlanSession session = WlanSession::Open();
    if (!session) return false;
    // A state that cannot be read may be an active network left running.
    std::string state;
    if (!QueryHostedNetworkState(session, state)) return false;
    if (state == "active" && !ForceStop(*api, session)) return false;
    // Nothing runs any more: a start held is given back.
    if (g_startHeld) TheHeldStart().Release();
    return true;
}

HostedStartKind HostedNetworkStartKind() {
    return g_startHeld ? TheHeldStart().Kind() : HostedStartKind::None;
}

void LeaveHostedStartToProcessEnd() {
    if (g_startHeld) TheHeldStart().LeaveToProcess();
}

}  // namespace orv
