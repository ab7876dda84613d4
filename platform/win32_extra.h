// Platform declarations of our own for both builds, written from the public API documentation:
// what mingw-w64's SDK headers lack, and the hosted network, which the Linux subset leaves to
// this file. Included by win32.h: at global scope on Windows, inside orv::win32 elsewhere,
// so nothing here includes a header or names a namespace of the platform.
#pragma once

// ---- WLAN station: values that mingw-w64's wlanapi.h lacks (the SDK's are macros; the Linux
// subset declares its own).
#if defined(_WIN32)
#ifndef WLAN_AVAILABLE_NETWORK_CONNECTED
#define WLAN_AVAILABLE_NETWORK_CONNECTED 0x00000001
#endif
#ifndef WLAN_AVAILABLE_NETWORK_HAS_PROFILE
#define WLAN_AVAILABLE_NETWORK_HAS_PROFILE 0x00000002
#endif
#ifndef WLAN_REASON_CODE_UNKNOWN
#define WLAN_REASON_CODE_UNKNOWN 0x00010001
#endif
#ifndef WLAN_REASON_CODE_SUCCESS
#define WLAN_REASON_CODE_SUCCESS 0
#endif
#ifndef WLAN_REASON_CODE_MSMSEC_PSK_MISMATCH_SUSPECTED
#define WLAN_REASON_CODE_MSMSEC_PSK_MISMATCH_SUSPECTED 0x00048014
#endif
#ifndef WLAN_PROFILE_GROUP_POLICY
#define WLAN_PROFILE_GROUP_POLICY 0x00000001
#endif
#ifndef WLAN_PROFILE_GET_PLAINTEXT_KEY
#define WLAN_PROFILE_GET_PLAINTEXT_KEY 0x00000004
#endif
#endif

// The WPA3 and OWE authentication algorithms, which MSVC's SDK declares in DOT11_AUTH_ALGORITHM
// and mingw-w64's wlantypes.h does not.
#if defined(_WIN32) && !defined(_MSC_VER)
constexpr DOT11_AUTH_ALGORITHM DOT11_AUTH_ALGO_WPA3 = static_cast<DOT11_AUTH_ALGORITHM>(8);
constexpr DOT11_AUTH_ALGORITHM DOT11_AUTH_ALGO_WPA3_ENT_192 = DOT11_AUTH_ALGO_WPA3;
constexpr DOT11_AUTH_ALGORITHM DOT11_AUTH_ALGO_WPA3_SAE = static_cast<DOT11_AUTH_ALGORITHM>(9);
constexpr DOT11_AUTH_ALGORITHM DOT11_AUTH_ALGO_OWE = static_cast<DOT11_AUTH_ALGORITHM>(10);
constexpr DOT11_AUTH_ALGORITHM DOT11_AUTH_ALGO_WPA3_ENT = static_cast<DOT11_AUTH_ALGORITHM>(11);
// GCMP-256, the cipher of WPA3-Enterprise 192-bit networks, which mingw-w64's windot11.h lacks.
constexpr DOT11_CIPHER_ALGORITHM DOT11_CIPHER_ALGO_GCMP_256 = static_cast<DOT11_CIPHER_ALGORITHM>(0x09);
#endif

// The media-specific module's notification codes, the scan list refresh notification (Windows 8)
// and the error for a radio that is off, which mingw-w64's headers lack.
#if defined(_WIN32) && !defined(_MSC_VER)
enum WLAN_NOTIFICATION_MSM : int {
    wlan_notification_msm_start = 0,
    wlan_notification_msm_associating = 1,
    wlan_notification_msm_associated = 2,
    wlan_notification_msm_authenticating = 3,
    wlan_notification_msm_connected = 4,
    wlan_notification_msm_roaming_start = 5,
    wlan_notification_msm_roaming_end = 6,
    wlan_notification_msm_radio_state_change = 7,
    wlan_notification_msm_signal_quality_change = 8,
    wlan_notification_msm_disassociating = 9,
    wlan_notification_msm_disconnected = 10,
    wlan_notification_msm_peer_join = 11,
    wlan_notification_msm_peer_leave = 12,
    wlan_notification_msm_adapter_removal = 13,
    wlan_notification_msm_adapter_operation_mode_change = 14,
    wlan_notification_msm_link_degraded = 15,
    wlan_notification_msm_link_improved = 16,
};
constexpr WLAN_NOTIFICATION_ACM wlan_notification_acm_scan_list_refresh =
    static_cast<WLAN_NOTIFICATION_ACM>(26);
#endif
#if defined(_WIN32) && !defined(ERROR_NDIS_DOT11_POWER_STATE_INVALID)
#define ERROR_NDIS_DOT11_POWER_STATE_INVALID 0x80342002L
#endif

// ---- WLAN hosted network: types, and the functions as pointer types, since they are looked up
// at first use (GetProcAddress) rather than imported.

// MSVC's SDK declares the types itself; mingw-w64's and the Linux subset's do not.
#if !defined(_MSC_VER)

enum WLAN_HOSTED_NETWORK_STATE : int {
    wlan_hosted_network_unavailable = 0,
    wlan_hosted_network_idle = 1,
    wlan_hosted_network_active = 2,
};
typedef WLAN_HOSTED_NETWORK_STATE* PWLAN_HOSTED_NETWORK_STATE;

enum WLAN_HOSTED_NETWORK_REASON : int {
    wlan_hosted_network_reason_success = 0,
    wlan_hosted_network_reason_unspecified = 1,
    wlan_hosted_network_reason_bad_parameters = 2,
    wlan_hosted_network_reason_service_shutting_down = 3,
    wlan_hosted_network_reason_insufficient_resources = 4,
    wlan_hosted_network_reason_elevation_required = 5,
    wlan_hosted_network_reason_read_only = 6,
    wlan_hosted_network_reason_persistence_failed = 7,
    wlan_hosted_network_reason_crypt_error = 8,
    wlan_hosted_network_reason_impersonation = 9,
    wlan_hosted_network_reason_stop_before_start = 10,
    wlan_hosted_network_reason_interface_available = 11,
    wlan_hosted_network_reason_interface_unavailable = 12,
    wlan_hosted_network_reason_miniport_stopped = 13,
    wlan_hosted_network_reason_miniport_started = 14,
    wlan_hosted_network_reason_incompatible_connection_started = 15,
    wlan_hosted_network_reason_incompatible_connection_stopped = 16,
    wlan_hosted_network_reason_user_action = 17,
    wlan_hosted_network_reason_client_abort = 18,
    wlan_hosted_network_reason_ap_start_failed = 19,
    wlan_hosted_network_reason_peer_arrived = 20,
    wlan_hosted_network_reason_peer_departed = 21,
    wlan_hosted_network_reason_peer_timeout = 22,
    wlan_hosted_network_reason_gp_denied = 23,
    wlan_hosted_network_reason_service_unavailable = 24,
    wlan_hosted_network_reason_device_change = 25,
    wlan_hosted_network_reason_properties_change = 26,
    wlan_hosted_network_reason_virtual_station_blocking_use = 27,
    wlan_hosted_network_reason_service_available_on_virtual_station = 28,
};
typedef WLAN_HOSTED_NETWORK_REASON* PWLAN_HOSTED_NETWORK_REASON;

enum WLAN_HOSTED_NETWORK_OPCODE : int {
    wlan_hosted_network_opcode_connection_settings = 0,
    wlan_hosted_network_opcode_security_settings = 1,
    wlan_hosted_network_opcode_station_profile = 2,
    wlan_hosted_network_opcode_enable = 3,
};

enum WLAN_HOSTED_NETWORK_PEER_AUTH_STATE : int {
    wlan_hosted_network_peer_state_invalid = 0,
    wlan_hosted_network_peer_state_authenticated = 1,
};

struct WLAN_HOSTED_NETWORK_PEER_STATE {  // 12 bytes
    DOT11_MAC_ADDRESS PeerMacAddress;
    WLAN_HOSTED_NETWORK_PEER_AUTH_STATE PeerAuthState;
};
typedef WLAN_HOSTED_NETWORK_PEER_STATE* PWLAN_HOSTED_NETWORK_PEER_STATE;

struct WLAN_HOSTED_NETWORK_STATUS {  // 52 bytes with its one peer
    WLAN_HOSTED_NETWORK_STATE HostedNetworkState;
    GUID IPDeviceID;
    DOT11_MAC_ADDRESS wlanHostedNetworkBSSID;
    DOT11_PHY_TYPE dot11PhyType;
    ULONG ulChannelFrequency;
    DWORD dwNumberOfPeers;
    WLAN_HOSTED_NETWORK_PEER_STATE PeerList[1];
};
typedef WLAN_HOSTED_NETWORK_STATUS* PWLAN_HOSTED_NETWORK_STATUS;

struct WLAN_HOSTED_NETWORK_CONNECTION_SETTINGS {  // 40 bytes
    DOT11_SSID hostedNetworkSSID;
    DWORD dwMaxNumberOfPeers;
};
typedef WLAN_HOSTED_NETWORK_CONNECTION_SETTINGS* PWLAN_HOSTED_NETWORK_CONNECTION_SETTINGS;

struct WLAN_HOSTED_NETWORK_SECURITY_SETTINGS {  // 8 bytes
    DOT11_AUTH_ALGORITHM dot11AuthAlgo;
    DOT11_CIPHER_ALGORITHM dot11CipherAlgo;
};
typedef WLAN_HOSTED_NETWORK_SECURITY_SETTINGS* PWLAN_HOSTED_NETWORK_SECURITY_SETTINGS;

#endif  // !_MSC_VER

// The functions of wlanapi.dll, with their Windows signatures.
typedef DWORD(WINAPI* PFN_WlanHostedNetworkQueryStatus)(
    HANDLE hClientHandle, PWLAN_HOSTED_NETWORK_STATUS* ppWlanHostedNetworkStatus, PVOID pvReserved);
typedef DWORD(WINAPI* PFN_WlanHostedNetworkSetProperty)(
    HANDLE hClientHandle, WLAN_HOSTED_NETWORK_OPCODE OpCode, DWORD dwDataSize, PVOID pvData,
    PWLAN_HOSTED_NETWORK_REASON pFailReason, PVOID pvReserved);
typedef DWORD(WINAPI* PFN_WlanHostedNetworkQueryProperty)(
    HANDLE hClientHandle, WLAN_HOSTED_NETWORK_OPCODE OpCode, PDWORD pdwDataSize, PVOID* ppvData,
    PWLAN_OPCODE_VALUE_TYPE pWlanOpcodeValueType, PVOID pvReserved);
typedef DWORD(WINAPI* PFN_WlanHostedNetworkSetSecondaryKey)(
    HANDLE hClientHandle, DWORD dwKeyLength, PUCHAR pucKeyData, BOOL bIsPassPhrase,
    BOOL bPersistent, PWLAN_HOSTED_NETWORK_REASON pFailReason, PVOID pvReserved);
typedef DWORD(WINAPI* PFN_WlanHostedNetworkStartUsing)(
    HANDLE hClientHandle, PWLAN_HOSTED_NETWORK_REASON pFailReason, PVOID pvReserved);
typedef DWORD(WINAPI* PFN_WlanHostedNetworkForceStart)(
    HANDLE hClientHandle, PWLAN_HOSTED_NETWORK_REASON pFailReason, PVOID pvReserved);
typedef DWORD(WINAPI* PFN_WlanHostedNetworkForceStop)(
    HANDLE hClientHandle, PWLAN_HOSTED_NETWORK_REASON pFailReason, PVOID pvReserved);
