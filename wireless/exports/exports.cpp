// The 34 exports of Orv_wireless. Each one checks its arguments, calls one operation, maps the
// outcome to an OrvStatus and hands the result over; the work is in the subsystem folders below
// (the name list is exports.txt beside this file, DllMain is in lifetime.cpp).
#include <cstring>
#include <optional>

#include "orv_wireless.h"
#include "common/c_heap.h"
#include "common/export_guard.h"
#include "common/failure.h"
#include "wireless/bluetooth/bluetooth.h"
#include "wireless/connections/conn_info.h"
#include "wireless/frame/convert.h"
#include "wireless/frame/last_error.h"
#include "wireless/hosted/accesspoint.h"
#include "wireless/hosted/inspection.h"
#include "wireless/wifi/connect.h"
#include "wireless/wifi/events.h"
#include "wireless/wifi/interfaces.h"
#include "wireless/wifi/networks.h"
#include "wireless/wifi/profiles.h"
#include "wireless/wifi/scan.h"
#include "wireless/wifi/bss.h"
#include "wireless/wifi/radio.h"
#include "wireless/wifi/stored_profiles.h"

using namespace orv;

namespace {

OrvStatus SuccessOrError(bool ok) { return ok ? ORV_STATUS_SUCCESS : ORV_STATUS_ERROR; }

// A text argument that must not be null: INVALID_PARAMETER with null stored.
template <typename T>
bool MissingText(const char* text, T** out) {
    if (text) return false;
    *out = nullptr;
    NoteCheck("A text argument is null.");
    return true;
}

// An out-argument that must not be null.
bool MissingOut(const void* out) {
    if (out) return false;
    NoteCheck("The result argument is null.");
    return true;
}

// The interface GUID of the exports that parse it (either case); none, noted, for a null or
// malformed text.
std::optional<GUID> InterfaceGuidArgument(const char* text) {
    std::optional<GUID> guid = text ? ParseInterfaceGuid(text) : std::nullopt;
    if (!guid) NoteCheck("The interface GUID is null or not a braced GUID text.");
    return guid;
}

// A profile name argument, converted as ProfileNameToWide does; none, noted, for a null text, one
// that does not convert exactly or one longer than the service's names.
std::optional<WideString> ProfileNameArgument(const char* text) {
    std::optional<WideString> name = ProfileNameToWide(text);
    if (!name) NoteCheck(kProfileNameRefused);
    return name;
}

}  // namespace

extern "C" {

// Each export runs inside Reported: a failure becomes the thread's last error, a success clears
// it. The release exports and OrvGetLastErrorJSONInfo leave it as it is.

OrvStatus ORV_CALL OrvGetWifiInterfaceInfo(WifiInterfaceInfo** info) {
    return Reported(__func__, [&] {
        if (MissingOut(info)) return ORV_STATUS_INVALID_PARAMETER;
        return ProduceInto(info, [] { return GetInterfaceRecords(); });
    });
}

OrvStatus ORV_CALL OrvGetWifiInterfaceJasonInfo(char** json) {
    return Reported(__func__, [&] {
        if (MissingOut(json)) return ORV_STATUS_INVALID_PARAMETER;
        return ProduceInto(json, [] { return GetInterfaceJson(); });
    });
}

OrvStatus ORV_CALL OrvWifiDestroyInterfaceInfoObject(WifiInterfaceInfo* info) {
    DestroyInterfaceRecords(info);
    return ORV_STATUS_SUCCESS;
}

OrvStatus ORV_CALL OrvWifiGetNetworkListInfo(const char* interfaceGuid, WifiNetworkInfo** info) {
    return Reported(__func__, [&] {
        if (MissingOut(info)) return ORV_STATUS_INVALID_PARAMETER;
        if (MissingText(interfaceGuid, info)) return ORV_STATUS_INVALID_PARAMETER;
        return ProduceInto(info, [=] { return GetNetworkRecords(interfaceGuid); });
    });
}

OrvStatus ORV_CALL OrvWifiGetNetworkListJSONInfo(const char* interfaceGuid, char** json) {
    return Reported(__func__, [&] {
        if (MissingOut(json)) return ORV_STATUS_INVALID_PARAMETER;
        if (MissingText(interfaceGuid, json)) return ORV_STATUS_INVALID_PARAMETER;
        return ProduceInto(json, [=] { return GetNetworkJson(interfaceGuid); });
    });
}

OrvStatus ORV_CALL OrvWifiDestroyNetworkInfoListObject(WifiNetworkInfo* info) {
    DestroyNetworkRecords(info);
    return ORV_STATUS_SUCCESS;
}

OrvStatus ORV_CALL OrvWifiSetProfile(const char* interfaceGuid, const char* ssid,
                                     const char* userName, const char* password,
                                     uint32_t autoConnect) {
    return Reported(__func__, [&] {
        if (!ssid) {
            NoteCheck("The SSID is null.");
            return ORV_STATUS_INVALID_PARAMETER;
        }
        return Guarded(ORV_STATUS_ERROR, [=] {
            return SuccessOrError(InstallProfile(interfaceGuid, ssid, userName, password, autoConnect));
        });
    });
}

OrvStatus ORV_CALL OrvWifiConnect(const char* interfaceGuid, const char* profileName) {
    return Reported(__func__, [&] {
        return Guarded(ORV_STATUS_ERROR,
                       [=] { return SuccessOrError(Connect(interfaceGuid, profileName)); });
    });
}

OrvStatus ORV_CALL OrvWifiDisConnect(const char* interfaceGuid) {
    return Reported(__func__, [&] {
        return Guarded(ORV_STATUS_ERROR, [=] { return SuccessOrError(Disconnect(interfaceGuid)); });
    });
}

OrvStatus ORV_CALL OrvWifiScan(const char* interfaceGuid, uint32_t timeoutMs) {
    return Reported(__func__, [&] {
        return Guarded(ORV_STATUS_ERROR, [=] {
            std::optional<GUID> guid = InterfaceGuidArgument(interfaceGuid);
            if (!guid) return ORV_STATUS_INVALID_PARAMETER;
            return SuccessOrError(ScanNetworks(*guid, timeoutMs));
        });
    });
}

OrvStatus ORV_CALL OrvWifiConnectAndWait(const char* interfaceGuid, const char* profileName,
                                         uint32_t timeoutMs) {
    return Reported(__func__, [&] {
        return Guarded(ORV_STATUS_ERROR, [=] {
            std::optional<GUID> guid = InterfaceGuidArgument(interfaceGuid);
            if (!guid) return ORV_STATUS_INVALID_PARAMETER;
            std::optional<WideString> profile = ProfileNameArgument(profileName);
            if (!profile) return ORV_STATUS_INVALID_PARAMETER;
            return SuccessOrError(ConnectAndWait(*guid, *profile, timeoutMs));
        });
    });
}

OrvStatus ORV_CALL OrvWifiGetProfileListJSONInfo(const char* interfaceGuid, char** json) {
    return Reported(__func__, [&] {
        if (MissingOut(json)) return ORV_STATUS_INVALID_PARAMETER;
        *json = nullptr;
        std::optional<GUID> guid;
        if (OrvStatus s = Guarded(ORV_STATUS_NOT_FOUND, [&] {
                guid = InterfaceGuidArgument(interfaceGuid);
                return guid ? ORV_STATUS_SUCCESS : ORV_STATUS_INVALID_PARAMETER;
            });
            s != ORV_STATUS_SUCCESS)
            return s;
        return ProduceInto(json, [&] { return GetStoredProfilesJson(*guid); });
    });
}

OrvStatus ORV_CALL OrvWifiDeleteProfile(const char* interfaceGuid, const char* profileName) {
    return Reported(__func__, [&] {
        return Guarded(ORV_STATUS_ERROR, [=] {
            std::optional<GUID> guid = InterfaceGuidArgument(interfaceGuid);
            if (!guid) return ORV_STATUS_INVALID_PARAMETER;
            if (profileName && !*profileName) {
                NoteCheck("The profile name is empty.");
                return ORV_STATUS_INVALID_PARAMETER;
            }
            std::optional<WideString> profile = ProfileNameArgument(profileName);
            if (!profile) return ORV_STATUS_INVALID_PARAMETER;
            return DeleteStoredProfile(*guid, *profile);
        });
    });
}

OrvStatus ORV_CALL OrvWifiRegisterEventCallback(OrvWifiEventCallback callback, void* context) {
    return Reported(__func__, [&] {
        return Guarded(ORV_STATUS_ERROR, [=] { return RegisterEventCallback(callback, context); });
    });
}

OrvStatus ORV_CALL OrvWifiUnregisterEventCallback(OrvWifiEventCallback callback, void* context) {
    return Reported(__func__, [&] {
        return Guarded(ORV_STATUS_ERROR, [=] { return UnregisterEventCallback(callback, context); });
    });
}

OrvStatus ORV_CALL OrvWifiGetBssListJSONInfo(const char* interfaceGuid, const char* ssid, char** json) {
    return Reported(__func__, [&] {
        if (MissingOut(json)) return ORV_STATUS_INVALID_PARAMETER;
        if (MissingText(interfaceGuid, json)) return ORV_STATUS_INVALID_PARAMETER;
        if (ssid && (!*ssid || std::strlen(ssid) > 32)) {
            *json = nullptr;
            NoteCheck("The SSID is empty or longer than 32 bytes.");
            return ORV_STATUS_INVALID_PARAMETER;
        }
        return ProduceInto(json, [=] { return GetBssJson(interfaceGuid, ssid); });
    });
}

OrvStatus ORV_CALL OrvWifiGetRadioStateJSONInfo(const char* interfaceGuid, char** json) {
    return Reported(__func__, [&] {
        if (MissingOut(json)) return ORV_STATUS_INVALID_PARAMETER;
        *json = nullptr;
        std::optional<GUID> guid;
        if (OrvStatus s = Guarded(ORV_STATUS_NOT_FOUND, [&] {
                guid = InterfaceGuidArgument(interfaceGuid);
                return guid ? ORV_STATUS_SUCCESS : ORV_STATUS_INVALID_PARAMETER;
            });
            s != ORV_STATUS_SUCCESS)
            return s;
        return ProduceInto(json, [&] { return GetRadioStateJson(*guid); });
    });
}

OrvStatus ORV_CALL OrvWifiSetRadioState(const char* interfaceGuid, uint32_t on) {
    return Reported(__func__, [&] {
        return Guarded(ORV_STATUS_ERROR, [=] {
            std::optional<GUID> guid = InterfaceGuidArgument(interfaceGuid);
            if (!guid) return ORV_STATUS_INVALID_PARAMETER;
            return SetRadioState(*guid, on != 0);
        });
    });
}

OrvStatus ORV_CALL OrvWifiGetConnInfo(const char* adapterUuid, ConnInfo** info) {
    return Reported(__func__, [&] {
        if (MissingOut(info)) return ORV_STATUS_INVALID_PARAMETER;
        if (MissingText(adapterUuid, info)) return ORV_STATUS_INVALID_PARAMETER;
        return ProduceInto(info, [=] { return BuildConnInfo(adapterUuid); });
    });
}

OrvStatus ORV_CALL OrvWifiDestroyInfoObject(ConnInfo* info) {
    DestroyConnInfo(info);
    return ORV_STATUS_SUCCESS;
}

OrvStatus ORV_CALL OrvWifiGetConnJSONInfo(const char* adapterUuid, char** json) {
    return Reported(__func__, [&] {
        if (MissingOut(json)) return ORV_STATUS_INVALID_PARAMETER;
        if (MissingText(adapterUuid, json)) return ORV_STATUS_INVALID_PARAMETER;
        return ProduceInto(json, [=] { return GetConnJson(adapterUuid); });
    });
}

OrvStatus ORV_CALL OrvWifiGetAllConnJSONInfo(char** json) {
    return Reported(__func__, [&] {
        if (MissingOut(json)) return ORV_STATUS_INVALID_PARAMETER;
        return ProduceInto(json, [] { return GetAllConnJson(); });
    });
}

OrvStatus ORV_CALL OrvHostedNetworkCreate(const char* ssid, const char* key) {
    return Reported(__func__, [&] {
        if (!ssid || !key) {
            NoteCheck("The SSID or the key is null.");
            return ORV_STATUS_INVALID_PARAMETER;
        }
        size_t keyLength = std::strlen(key);
        if (keyLength < 8 || keyLength > 64) {
            NoteCheck("The key must be 8 to 64 bytes long.");
            return ORV_STATUS_INVALID_PARAMETER;
        }
        // A passphrase has at most 63 characters; 64 bytes are a binary key in hexadecimal.
        if (keyLength == 64 && !IsHostedNetworkBinaryKey(key)) {
            NoteCheck("A 64-byte key must be 64 hexadecimal digits.");
            return ORV_STATUS_INVALID_PARAMETER;
        }
        // A hosted network's SSID has 1 to 32 bytes (the settings' field holds 32).
        size_t ssidLength = std::strlen(ssid);
        if (ssidLength == 0 || ssidLength > 32) {
            NoteCheck("The SSID must be 1 to 32 bytes long.");
            return ORV_STATUS_INVALID_PARAMETER;
        }
        return Guarded(ORV_STATUS_ERROR, [=] { return SuccessOrError(CreateHostedNetwork(ssid, key)); });
    });
}

OrvStatus ORV_CALL OrvHostedNetworkStart(void) {
    return Reported(__func__, [] {
        return Guarded(ORV_STATUS_ERROR, [] { return SuccessOrError(StartHostedNetwork()); });
    });
}

OrvStatus ORV_CALL OrvHostedNetworkStop(void) {
    return Reported(__func__, [] {
        return Guarded(ORV_STATUS_ERROR, [] { return SuccessOrError(StopHostedNetwork()); });
    });
}

static_assert(static_cast<uint32_t>(HostedStartKind::None) == ORV_HOSTED_START_NONE &&
              static_cast<uint32_t>(HostedStartKind::Held) == ORV_HOSTED_START_HELD &&
              static_cast<uint32_t>(HostedStartKind::Forced) == ORV_HOSTED_START_FORCED);

OrvStatus ORV_CALL OrvHostedNetworkGetStartKind(uint32_t* kind) {
    return Reported(__func__, [&] {
        if (MissingOut(kind)) return ORV_STATUS_INVALID_PARAMETER;
        *kind = static_cast<uint32_t>(HostedNetworkStartKind());
        return ORV_STATUS_SUCCESS;
    });
}

OrvStatus ORV_CALL OrvHostedNetworkShareNet(void) {
    return Reported(__func__, [] { return ORV_STATUS_SUCCESS; });
}

OrvStatus ORV_CALL OrvHostedNetworkGetInfo(HostedNetworkInfo** info) {
    return Reported(__func__, [&] {
        if (MissingOut(info)) return ORV_STATUS_INVALID_PARAMETER;
        return ProduceInto(info, [] { return GetHostedNetworkRecord(); });
    });
}

OrvStatus ORV_CALL OrvHostedNetworkGetJSONInfo(char** json) {
    return Reported(__func__, [&] {
        if (MissingOut(json)) return ORV_STATUS_INVALID_PARAMETER;
        return ProduceInto(json, [] { return GetHostedNetworkJson(); });
    });
}

OrvStatus ORV_CALL OrvHostedNetworkDestroyInfoObject(HostedNetworkInfo* info) {
    DestroyHostedNetworkRecord(info);
    return ORV_STATUS_SUCCESS;
}

OrvStatus ORV_CALL OrvGetBTInfo(BTRadioInfo** info) {
    return Reported(__func__, [&] {
        if (MissingOut(info)) return ORV_STATUS_INVALID_PARAMETER;
        return ProduceInto(info, [] { return GetBluetoothRecords(); });
    });
}

OrvStatus ORV_CALL OrvGetBTJSONInfo(char** json) {
    return Reported(__func__, [&] {
        if (MissingOut(json)) return ORV_STATUS_INVALID_PARAMETER;
        return ProduceInto(json, [] { return GetBluetoothJson(); });
    });
}

OrvStatus ORV_CALL OrvBluetoothDiscoverJSONInfo(uint32_t seconds, char** json) {
    return Reported(__func__, [&] {
        if (MissingOut(json)) return ORV_STATUS_INVALID_PARAMETER;
        return ProduceInto(json, [=] { return GetBluetoothDiscoveryJson(seconds); });
    });
}

OrvStatus ORV_CALL OrvFreeWirelessJsonBuffer(char* json) {
    DestroyText(json);
    return ORV_STATUS_SUCCESS;
}

OrvStatus ORV_CALL OrvGetLastErrorJSONInfo(char** json) {
    return ProduceInto(json, [] { return GetLastErrorJson(); });
}

}  // extern "C"
