// The 23 exports of Orv_wireless. Each one checks its arguments, calls one operation, maps the
// outcome to an OrvStatus and hands the result over; the work is in the subsystem folders.
#include <cstring>

#include "orv_wireless.h"
#include "common/c_heap.h"
#include "common/export_guard.h"
#include "wireless/bluetooth/bluetooth.h"
#include "wireless/connections/conn_info.h"
#include "wireless/hosted/accesspoint.h"
#include "wireless/hosted/inspection.h"
#include "wireless/wifi/connect.h"
#include "wireless/wifi/interfaces.h"
#include "wireless/wifi/networks.h"
#include "wireless/wifi/profiles.h"

using namespace orv;

namespace {

// For operations that answer only yes or no. The cause of a false has to be noted by the operation
// itself, since nothing is noted here.
OrvStatus SuccessOrError(bool ok) { return ok ? ORV_STATUS_SUCCESS : ORV_STATUS_ERROR; }

// A text argument that must not be null: INVALID_PARAMETER with null stored.
template <typename T>
bool MissingText(const char* text, T** out) {
    if (text) return false;
    *out = nullptr;
    return true;
}

}  // namespace

extern "C" {

OrvStatus ORV_CALL OrvGetWifiInterfaceInfo(WifiInterfaceInfo** info) {
    return ProduceInto(info, [] { return GetInterfaceRecords(); });
}

OrvStatus ORV_CALL OrvGetWifiInterfaceJasonInfo(char** json) {
    return ProduceInto(json, [] { return GetInterfaceJson(); });
}

OrvStatus ORV_CALL OrvWifiDestroyInterfaceInfoObject(WifiInterfaceInfo* info) {
    // Runs outside Reported because a success there clears the last error: a caller that releases
    // its records before asking what failed would then get null.
    DestroyInterfaceRecords(info);
    return ORV_STATUS_SUCCESS;
}

OrvStatus ORV_CALL OrvWifiGetNetworkListInfo(const char* interfaceGuid, WifiNetworkInfo** info) {
    if (!info) return ORV_STATUS_INVALID_PARAMETER;
    if (MissingText(interfaceGuid, info)) return ORV_STATUS_INVALID_PARAMETER;
    return ProduceInto(info, [=] { return GetNetworkRecords(interfaceGuid); });
}

OrvStatus ORV_CALL OrvWifiGetNetworkListJSONInfo(const char* interfaceGuid, char** json) {
    if (!json) return ORV_STATUS_INVALID_PARAMETER;
    if (MissingText(interfaceGuid, json)) return ORV_STATUS_INVALID_PARAMETER;
    return ProduceInto(json, [=] { return GetNetworkJson(interfaceGuid); });
}

OrvStatus ORV_CALL OrvWifiDestroyNetworkInfoListObject(WifiNetworkInfo* info) {
    DestroyNetworkRecords(info);
    return ORV_STATUS_SUCCESS;
}

OrvStatus ORV_CALL OrvWifiSetProfile(const char* interfaceGuid, const char* ssid,
                                     const char* userName, const char* password,
                                     uint32_t autoConnect) {
    if (!ssid) return ORV_STATUS_INVALID_PARAMETER;
    return Guarded(ORV_STATUS_ERROR, [=] {
        return SuccessOrError(InstallProfile(interfaceGuid, ssid, userName, password, autoConnect));
    });
}

OrvStatus ORV_CALL OrvWifiConnect(const char* interfaceGuid, const char* profileName) {
    return Guarded(ORV_STATUS_ERROR,
                   [=] { return SuccessOrError(Connect(interfaceGuid, profileName)); });
}

OrvStatus ORV_CALL OrvWifiDisConnect(const char* interfaceGuid) {
    return Guarded(ORV_STATUS_ERROR, [=] { return SuccessOrError(Disconnect(interfaceGuid)); });
}

OrvStatus ORV_CALL OrvWifiGetConnInfo(const char* adapterUuid, ConnInfo** info) {
    if (!info) return ORV_STATUS_INVALID_PARAMETER;
    if (MissingText(adapterUuid, info)) return ORV_STATUS_INVALID_PARAMETER;
    return ProduceInto(info, [=] { return BuildConnInfo(adapterUuid); });
}

OrvStatus ORV_CALL OrvWifiDestroyInfoObject(ConnInfo* info) {
    // Kept out of Reported, like the other release exports, so the thread's last error survives
    // the cleanup.
    DestroyConnInfo(info);
    return ORV_STATUS_SUCCESS;
}

OrvStatus ORV_CALL OrvWifiGetConnJSONInfo(const char* adapterUuid, char** json) {
    if (!json) return ORV_STATUS_INVALID_PARAMETER;
    if (MissingText(adapterUuid, json)) return ORV_STATUS_INVALID_PARAMETER;
    return ProduceInto(json, [=] { return GetConnJson(adapterUuid); });
}

OrvStatus ORV_CALL OrvWifiGetAllConnJSONInfo(char** json) {
    return ProduceInto(json, [] { return GetAllConnJson(); });
}

OrvStatus ORV_CALL OrvHostedNetworkCreate(const char* ssid, const char* key) {
    if (!ssid || !key) return ORV_STATUS_INVALID_PARAMETER;
    size_t keyLength = std::strlen(key);
    if (keyLength < 8 || keyLength > 64) return ORV_STATUS_INVALID_PARAMETER;
    // The SSID field of the service's settings holds 32 bytes.
    if (std::strlen(ssid) > 32) return ORV_STATUS_INVALID_PARAMETER;
    return Guarded(ORV_STATUS_ERROR, [=] { return SuccessOrError(CreateHostedNetwork(ssid, key)); });
}

OrvStatus ORV_CALL OrvHostedNetworkStart(void) {
    return Guarded(ORV_STATUS_ERROR, [] { return SuccessOrError(StartHostedNetwork()); });
}

OrvStatus ORV_CALL OrvHostedNetworkStop(void) {
    return Guarded(ORV_STATUS_ERROR, [] { return SuccessOrError(StopHostedNetwork()); });
}

OrvStatus ORV_CALL OrvHostedNetworkShareNet(void) { return ORV_STATUS_SUCCESS; }

OrvStatus ORV_CALL OrvHostedNetworkGetInfo(HostedNetworkInfo** info) {
    return ProduceInto(info, [] { return GetHostedNetworkRecord(); });
}

OrvStatus ORV_CALL OrvHostedNetworkGetJSONInfo(char** json) {
    return ProduceInto(json, [] { return GetHostedNetworkJson(); });
}

OrvStatus ORV_CALL OrvHostedNetworkDestroyInfoObject(HostedNetworkInfo* info) {
    DestroyHostedNetworkRecord(info);
    return ORV_STATUS_SUCCESS;
}

OrvStatus ORV_CALL OrvGetBTInfo(BTRadioInfo** info) {
    return ProduceInto(info, [] { return GetBluetoothRecords(); });
}

OrvStatus ORV_CALL OrvGetBTJSONInfo(char** json) {
    return ProduceInto(json, [] { return GetBluetoothJson(); });
}

OrvStatus ORV_CALL OrvFreeWirelessJsonBuffer(char* json) {
    // The JSON texts are _strdup copies from this library's C heap. They come back here because
    // the caller's own free may belong to another runtime.
    DestroyText(json);
    return ORV_STATUS_SUCCESS;
}

}  // extern "C"
