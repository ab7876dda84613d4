#include "accesspoint.h"

#include <cstdio>
#include <cstring>

#include "common/failure.h"
#include "common/secret.h"
#include "wireless/frame/convert.h"

namespace orv {

namespace {

template <typename T>
T Resolve(HMODULE module, const char* name) {
    FARPROC proc = GetProcAddress(module, name);
    // Through the generic function pointer type, which converts to any other without a warning.
    return reinterpret_cast<T>(reinterpret_cast<void (*)()>(proc));
}

HostedNetworkApi ResolveHostedNetworkApi() {
    HostedNetworkApi api;
    HMODULE module = GetModuleHandleW(ORV_WIDE("wlanapi.dll"));
    if (!module) module = LoadLibraryW(ORV_WIDE("wlanapi.dll"));  // kept for the process's life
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

// The passphrase as handed to the service: room for a 64-byte key and its terminating zero,
// wiped when it goes out of scope, on every path.
class KeyBuffer {
public:
    static constexpr size_t kKeyMax = 64;
    explicit KeyBuffer(const char* key) {
        length_ = std::strlen(key);
        if (length_ > kKeyMax) length_ = kKeyMax;  // the export refuses longer keys
        std::memcpy(bytes_, key, length_);
    }
    KeyBuffer(const KeyBuffer&) = delete;
    KeyBuffer& operator=(const KeyBuffer&) = delete;
    ~KeyBuffer() { WipeBytes(bytes_, sizeof bytes_); }
    PUCHAR data() { return bytes_; }
    // The key's bytes and its terminating zero.
    DWORD length() const { return static_cast<DWORD>(length_ + 1); }

private:
    UCHAR bytes_[kKeyMax + 1] = {};
    size_t length_ = 0;
};

}  // namespace

const HostedNetworkApi* HostedNetworkFunctions() {
    static const HostedNetworkApi api = ResolveHostedNetworkApi();  // once, thread-safe
    bool complete = api.QueryStatus && api.SetProperty && api.QueryProperty &&
                    api.SetSecondaryKey && api.StartUsing && api.ForceStart && api.ForceStop;
    return complete ? &api : nullptr;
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

const HostedNetworkApi* RequireHostedNetworkFunctions() {
    const HostedNetworkApi* api = HostedNetworkFunctions();
    if (!api) NoteFailure("GetProcAddress", ERROR_PROC_NOT_FOUND);
    return api;
}

bool CreateHostedNetwork(const char* ssid, const char* key) {
    const HostedNetworkApi* api = RequireHostedNetworkFunctions();
    if (!api || !ssid || !key) return false;
    size_t ssidLength = std::strlen(ssid);
    if (ssidLength > DOT11_SSID_MAX_LENGTH) return false;  // the export refuses it first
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

    KeyBuffer keyData(key);
    rc = api->SetSecondaryKey(session.get(), keyData.length(), keyData.data(), TRUE, FALSE, &reason,
                              nullptr);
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
    if (!QueryHostedNetworkState(session, state) || state == "active") return true;
    rc = api->ForceStart(session.get(), &reason, nullptr);
    return RecordWin32("WlanHostedNetworkForceStart", rc) == ERROR_SUCCESS;
}

bool StopHostedNetwork() {
    const HostedNetworkApi* api = HostedNetworkFunctions();
    if (!api) return true;  // a service without the hosted network runs none
    WlanSession session = WlanSession::Open();
    if (!session) return false;
    // A state that cannot be read may be an active network left running.
    std::string state;
    if (!QueryHostedNetworkState(session, state)) return false;
    return state != "active" || ForceStop(*api, session);
}

}  // namespace orv
