// Linux subset: the Native Wi-Fi (WLAN) API of a Wi-Fi station: sessions, interfaces, available
// networks and their BSS entries, profiles, connect and disconnect, interface queries and
// settings (the radio state), notifications.
#pragma once

// Enumerations have a fixed underlying type of the Windows size, so that any value a service
// reports is a valid value of the type.

typedef ULONG WLAN_SIGNAL_QUALITY;
typedef DWORD WLAN_REASON_CODE;
// As a struct member this array type stores its six bytes inline. As a function parameter it
// decays to a pointer and sizeof no longer gives 6. It can't be assigned, so copy it with memcpy.
typedef UCHAR DOT11_MAC_ADDRESS[6];

constexpr DWORD WLAN_MAX_NAME_LENGTH = 256;
constexpr ULONG DOT11_SSID_MAX_LENGTH = 32;
constexpr ULONG WLAN_MAX_PHY_TYPE_NUMBER = 8;
constexpr ULONG WLAN_MAX_PHY_INDEX = 64;
constexpr ULONG DOT11_RATE_SET_MAX_LENGTH = 126;
constexpr DWORD WLAN_REASON_CODE_UNKNOWN = 0x10001;

constexpr DWORD WLAN_AVAILABLE_NETWORK_CONNECTED = 0x00000001;
constexpr DWORD WLAN_AVAILABLE_NETWORK_HAS_PROFILE = 0x00000002;
// Has the same value as WLAN_AVAILABLE_NETWORK_CONNECTED but belongs to the dwFlags of the
// connection parameters, not to those of a listed network.
constexpr DWORD WLAN_CONNECTION_HIDDEN_NETWORK = 0x00000001;

constexpr DWORD WLAN_REASON_CODE_SUCCESS = 0;
constexpr DWORD WLAN_REASON_CODE_MSMSEC_PSK_MISMATCH_SUSPECTED = 0x48014;

// Notification sources (the L2 sources of the WLAN service).
constexpr DWORD WLAN_NOTIFICATION_SOURCE_NONE = 0;
constexpr DWORD WLAN_NOTIFICATION_SOURCE_ACM = 0x00000008;
constexpr DWORD WLAN_NOTIFICATION_SOURCE_MSM = 0x00000010;
// A mask that includes the ACM bit (0xFFFF & 0x8 is 0x8). Notifications registered with it can
// come from several sources, so a callback has to look at the source before the code.
constexpr DWORD WLAN_NOTIFICATION_SOURCE_ALL = 0x0000FFFF;

// Stored profiles: the flags of a listed profile, and of WlanGetProfile's request.
constexpr DWORD WLAN_PROFILE_GROUP_POLICY = 0x00000001;
constexpr DWORD WLAN_PROFILE_USER = 0x00000002;
// A bit apart from the two above, so one DWORD can carry both kinds: 0x2 | 0x4 is 0x6. Test single
// bits with & rather than comparing the whole value.
constexpr DWORD WLAN_PROFILE_GET_PLAINTEXT_KEY = 0x00000004;

// Compare with the exact state: disconnected is 4, so a nonzero test does not mean connected.
enum WLAN_INTERFACE_STATE : int {
    wlan_interface_state_not_ready = 0,
    wlan_interface_state_connected = 1,
    wlan_interface_state_ad_hoc_network_formed = 2,
    wlan_interface_state_disconnecting = 3,
    wlan_interface_state_disconnected = 4,
    wlan_interface_state_associating = 5,
    wlan_interface_state_discovering = 6,
    wlan_interface_state_authenticating = 7,
};

// The notification codes of the auto-configuration module (WLAN_NOTIFICATION_SOURCE_ACM).
enum WLAN_NOTIFICATION_ACM : int {
    wlan_notification_acm_start = 0,
    wlan_notification_acm_autoconf_enabled = 1,
    wlan_notification_acm_autoconf_disabled = 2,
    wlan_notification_acm_background_scan_enabled = 3,
    wlan_notification_acm_background_scan_disabled = 4,
    wlan_notification_acm_bss_type_change = 5,
    wlan_notification_acm_power_setting_change = 6,
    wlan_notification_acm_scan_complete = 7,
    wlan_notification_acm_scan_fail = 8,
    wlan_notification_acm_connection_start = 9,
    wlan_notification_acm_connection_complete = 10,
    wlan_notification_acm_connection_attempt_fail = 11,
    wlan_notification_acm_filter_list_change = 12,
    wlan_notification_acm_interface_arrival = 13,
    wlan_notification_acm_interface_removal = 14,
    wlan_notification_acm_profile_change = 15,
    wlan_notification_acm_profile_name_change = 16,
    wlan_notification_acm_profiles_exhausted = 17,
    wlan_notification_acm_network_not_available = 18,
    wlan_notification_acm_network_available = 19,
    wlan_notification_acm_disconnecting = 20,
    wlan_notification_acm_disconnected = 21,
    wlan_notification_acm_adhoc_network_state_change = 22,
    wlan_notification_acm_profile_unblocked = 23,
    wlan_notification_acm_screen_power_change = 24,
    wlan_notification_acm_profile_blocked = 25,
    wlan_notification_acm_scan_list_refresh = 26,
    wlan_notification_acm_operational_state_change = 27,
};

// The notification codes of the media-specific module (WLAN_NOTIFICATION_SOURCE_MSM).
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

enum DOT11_RADIO_STATE : int {
    dot11_radio_state_unknown = 0,
    dot11_radio_state_on = 1,
    dot11_radio_state_off = 2,
};

// WlanGetNetworkBssList's answer when the interface's radio is off.
constexpr DWORD ERROR_NDIS_DOT11_POWER_STATE_INVALID = 0x80342002;

// Numbering starts at 1, so a zero-filled structure holds none of these values and its BSS type
// must be set explicitly.
enum DOT11_BSS_TYPE : int {
    dot11_BSS_type_infrastructure = 1,
    dot11_BSS_type_independent = 2,
    dot11_BSS_type_any = 3,
};

enum DOT11_PHY_TYPE : uint32_t {
    dot11_phy_type_unknown = 0,
    // Shares 0 with the unknown type, so the two can't be told apart and can't both be case labels
    // of one switch.
    dot11_phy_type_any = 0,
    dot11_phy_type_fhss = 1,
    dot11_phy_type_dsss = 2,
    dot11_phy_type_irbaseband = 3,
    dot11_phy_type_ofdm = 4,
    dot11_phy_type_hrdsss = 5,
    dot11_phy_type_erp = 6,
    dot11_phy_type_ht = 7,
    dot11_phy_type_vht = 8,
    dot11_phy_type_dmg = 9,
    dot11_phy_type_he = 10,
    // The vendor range needs the unsigned underlying type, since 0x80000000 does not fit in a
    // 32-bit int. It runs to the largest value, so a test for >= the start is enough.
    dot11_phy_type_IHV_start = 0x80000000u,
    dot11_phy_type_IHV_end = 0xffffffffu,
};

enum DOT11_AUTH_ALGORITHM : uint32_t {
    DOT11_AUTH_ALGO_80211_OPEN = 1,
    DOT11_AUTH_ALGO_80211_SHARED_KEY = 2,
    DOT11_AUTH_ALGO_WPA = 3,
    DOT11_AUTH_ALGO_WPA_PSK = 4,
    DOT11_AUTH_ALGO_WPA_NONE = 5,
    DOT11_AUTH_ALGO_RSNA = 6,
    DOT11_AUTH_ALGO_RSNA_PSK = 7,
    DOT11_AUTH_ALGO_WPA3 = 8,  // WPA3-Enterprise 192-bit
    // An alias of the value above; a switch may name only one of the two.
    DOT11_AUTH_ALGO_WPA3_ENT_192 = 8,
    DOT11_AUTH_ALGO_WPA3_SAE = 9,
    DOT11_AUTH_ALGO_OWE = 10,
    DOT11_AUTH_ALGO_WPA3_ENT = 11,
    DOT11_AUTH_ALGO_IHV_START = 0x80000000u,
    DOT11_AUTH_ALGO_IHV_END = 0xffffffffu,
};

enum DOT11_CIPHER_ALGORITHM : uint32_t {
    DOT11_CIPHER_ALGO_NONE = 0x00,
    DOT11_CIPHER_ALGO_WEP40 = 0x01,
    DOT11_CIPHER_ALGO_TKIP = 0x02,
    DOT11_CIPHER_ALGO_CCMP = 0x04,
    DOT11_CIPHER_ALGO_WEP104 = 0x05,
    DOT11_CIPHER_ALGO_BIP = 0x06,
    DOT11_CIPHER_ALGO_GCMP = 0x08,
    DOT11_CIPHER_ALGO_GCMP_256 = 0x09,
    DOT11_CIPHER_ALGO_WPA_USE_GROUP = 0x100,
    DOT11_CIPHER_ALGO_RSN_USE_GROUP = 0x100,
    // Separate from WEP40 (0x01) and WEP104 (0x05); code that looks for WEP of any key length has
    // to test all three.
    DOT11_CIPHER_ALGO_WEP = 0x101,
    DOT11_CIPHER_ALGO_IHV_START = 0x80000000u,
    DOT11_CIPHER_ALGO_IHV_END = 0xffffffffu,
};

enum WLAN_CONNECTION_MODE : int {
    wlan_connection_mode_profile = 0,
    wlan_connection_mode_temporary_profile = 1,
    wlan_connection_mode_discovery_secure = 2,
    wlan_connection_mode_discovery_unsecure = 3,
    wlan_connection_mode_auto = 4,
    wlan_connection_mode_invalid = 5,
};

// The opcode decides what WlanQueryInterface returns, so the caller must cast the result to the
// type that matches it.
enum WLAN_INTF_OPCODE : int {
    wlan_intf_opcode_autoconf_start = 0x000000000,
    wlan_intf_opcode_autoconf_enabled = 1,
    wlan_intf_opcode_background_scan_enabled = 2,
    wlan_intf_opcode_media_streaming_mode = 3,
    wlan_intf_opcode_radio_state = 4,
    wlan_intf_opcode_bss_type = 5,
    wlan_intf_opcode_interface_state = 6,
    // The result is a WLAN_CONNECTION_ATTRIBUTES.
    wlan_intf_opcode_current_connection = 7,
    wlan_intf_opcode_channel_number = 8,
};

enum WLAN_OPCODE_VALUE_TYPE : int {
    wlan_opcode_value_type_query_only = 0,
    wlan_opcode_value_type_set_by_group_policy = 1,
    wlan_opcode_value_type_set_by_user = 2,
    wlan_opcode_value_type_invalid = 3,
};
typedef WLAN_OPCODE_VALUE_TYPE* PWLAN_OPCODE_VALUE_TYPE;

// Only the first uSSIDLength bytes count, and they may include zeros. Compare lengths first and
// then the bytes, never as C strings. A hidden network can be listed with length 0.
struct DOT11_SSID {
    ULONG uSSIDLength;
    UCHAR ucSSID[DOT11_SSID_MAX_LENGTH];
};
typedef DOT11_SSID* PDOT11_SSID;

struct NDIS_OBJECT_HEADER {
    UCHAR Type;
    UCHAR Revision;
    USHORT Size;
};

// BSSIDs is the start of a longer array. Entries begin at offset 12 (4 for the header, 8 for the
// two counts), so three addresses need 12 + 3 * 6 = 30 bytes.
struct DOT11_BSSID_LIST {
    NDIS_OBJECT_HEADER Header;
    ULONG uNumOfEntries;
    ULONG uTotalNumOfEntries;
    DOT11_MAC_ADDRESS BSSIDs[1];
};
typedef DOT11_BSSID_LIST* PDOT11_BSSID_LIST;

struct WLAN_INTERFACE_INFO {
    GUID InterfaceGuid;
    WCHAR strInterfaceDescription[WLAN_MAX_NAME_LENGTH];
    WLAN_INTERFACE_STATE isState;
};

// The declared bound of 1 is only a placeholder: dwNumberOfItems gives the real count, which may
// be 0. Loop by that count, because a range-based for would visit exactly one element.
struct WLAN_INTERFACE_INFO_LIST {
    DWORD dwNumberOfItems;
    DWORD dwIndex;
    WLAN_INTERFACE_INFO InterfaceInfo[1];
};
typedef WLAN_INTERFACE_INFO_LIST* PWLAN_INTERFACE_INFO_LIST;

struct WLAN_AVAILABLE_NETWORK {
    WCHAR strProfileName[WLAN_MAX_NAME_LENGTH];
    DOT11_SSID dot11Ssid;
    DOT11_BSS_TYPE dot11BssType;
    ULONG uNumberOfBssids;
    BOOL bNetworkConnectable;
    // Meaningful only while bNetworkConnectable is FALSE.
    WLAN_REASON_CODE wlanNotConnectableReason;
    ULONG uNumberOfPhyTypes;
    DOT11_PHY_TYPE dot11PhyTypes[WLAN_MAX_PHY_TYPE_NUMBER];
    // TRUE when the network supports more PHY types than the eight that dot11PhyTypes can hold.
    BOOL bMorePhyTypes;
    // A percentage from 0 to 100, not a level in dBm.
    WLAN_SIGNAL_QUALITY wlanSignalQuality;
    BOOL bSecurityEnabled;
    DOT11_AUTH_ALGORITHM dot11DefaultAuthAlgorithm;
    DOT11_CIPHER_ALGORITHM dot11DefaultCipherAlgorithm;
    DWORD dwFlags;
    DWORD dwReserved;
};

// Laid out like the interface list. The same SSID can occur in more than one entry, so it is not a
// unique key.
struct WLAN_AVAILABLE_NETWORK_LIST {
    DWORD dwNumberOfItems;
    DWORD dwIndex;
    WLAN_AVAILABLE_NETWORK Network[1];
};
typedef WLAN_AVAILABLE_NETWORK_LIST* PWLAN_AVAILABLE_NETWORK_LIST;

struct WLAN_CONNECTION_PARAMETERS {
    WLAN_CONNECTION_MODE wlanConnectionMode;
    // Its meaning follows wlanConnectionMode: the profile's name in profile mode, the profile's
    // XML text in temporary profile mode.
    LPCWSTR strProfile;
    PDOT11_SSID pDot11Ssid;
    // Null leaves the choice of access point open.
    PDOT11_BSSID_LIST pDesiredBssidList;
    DOT11_BSS_TYPE dot11BssType;
    DWORD dwFlags;
};
typedef WLAN_CONNECTION_PARAMETERS* PWLAN_CONNECTION_PARAMETERS;

struct WLAN_ASSOCIATION_ATTRIBUTES {
    DOT11_SSID dot11Ssid;
    DOT11_BSS_TYPE dot11BssType;
    DOT11_MAC_ADDRESS dot11Bssid;
    DOT11_PHY_TYPE dot11PhyType;
    ULONG uDot11PhyIndex;
    WLAN_SIGNAL_QUALITY wlanSignalQuality;
    ULONG ulRxRate;
    ULONG ulTxRate;
};

struct WLAN_SECURITY_ATTRIBUTES {
    BOOL bSecurityEnabled;
    BOOL bOneXEnabled;
    DOT11_AUTH_ALGORITHM dot11AuthAlgorithm;
    DOT11_CIPHER_ALGORITHM dot11CipherAlgorithm;
};

struct WLAN_CONNECTION_ATTRIBUTES {
    WLAN_INTERFACE_STATE isState;
    WLAN_CONNECTION_MODE wlanConnectionMode;
    WCHAR strProfileName[WLAN_MAX_NAME_LENGTH];
    WLAN_ASSOCIATION_ATTRIBUTES wlanAssociationAttributes;
    WLAN_SECURITY_ATTRIBUTES wlanSecurityAttributes;
};
typedef WLAN_CONNECTION_ATTRIBUTES* PWLAN_CONNECTION_ATTRIBUTES;

// A BSS's supported rates, each in units of 500 kbit/s, the high bit (0x8000) set for a basic
// rate.
struct WLAN_RATE_SET {
    ULONG uRateSetLength;  // in bytes: two for each rate
    USHORT usRateSet[DOT11_RATE_SET_MAX_LENGTH];
};

// One BSS (access point) of WlanGetNetworkBssList; its information elements are ulIeSize bytes
// at ulIeOffset from the entry's start.
struct WLAN_BSS_ENTRY {
    DOT11_SSID dot11Ssid;
    ULONG uPhyId;
    DOT11_MAC_ADDRESS dot11Bssid;
    DOT11_BSS_TYPE dot11BssType;
    DOT11_PHY_TYPE dot11BssPhyType;
    LONG lRssi;          // dBm
    ULONG uLinkQuality;  // 0 to 100
    BOOLEAN bInRegDomain;
    USHORT usBeaconPeriod;  // in time units of 1024 microseconds
    ULONGLONG ullTimestamp;
    ULONGLONG ullHostTimestamp;
    USHORT usCapabilityInformation;
    ULONG ulChCenterFrequency;  // kHz
    WLAN_RATE_SET wlanRateSet;
    ULONG ulIeOffset;
    ULONG ulIeSize;
};

struct WLAN_BSS_LIST {
    DWORD dwTotalSize;
    DWORD dwNumberOfItems;
    WLAN_BSS_ENTRY wlanBssEntries[1];
};
typedef WLAN_BSS_LIST* PWLAN_BSS_LIST;

// The radio state of one PHY, as WlanQueryInterface reports it (in WLAN_RADIO_STATE) and as
// WlanSetInterface takes it (only the software state can be set).
struct WLAN_PHY_RADIO_STATE {
    DWORD dwPhyIndex;
    DOT11_RADIO_STATE dot11SoftwareRadioState;
    DOT11_RADIO_STATE dot11HardwareRadioState;
};
typedef WLAN_PHY_RADIO_STATE* PWLAN_PHY_RADIO_STATE;

struct WLAN_RADIO_STATE {
    DWORD dwNumberOfPhys;
    WLAN_PHY_RADIO_STATE PhyRadioState[WLAN_MAX_PHY_INDEX];
};
typedef WLAN_RADIO_STATE* PWLAN_RADIO_STATE;

// dwDataSize counts the bytes of DataBlob, which start at offset 4. sizeof gives 8 because of
// padding, so it does not measure the data.
struct WLAN_RAW_DATA {
    DWORD dwDataSize;
    BYTE DataBlob[1];
};
typedef WLAN_RAW_DATA* PWLAN_RAW_DATA;

struct WLAN_PROFILE_INFO {
    WCHAR strProfileName[WLAN_MAX_NAME_LENGTH];
    DWORD dwFlags;
};

struct WLAN_PROFILE_INFO_LIST {
    DWORD dwNumberOfItems;
    DWORD dwIndex;
    WLAN_PROFILE_INFO ProfileInfo[1];
};
typedef WLAN_PROFILE_INFO_LIST* PWLAN_PROFILE_INFO_LIST;

// What a notification callback receives (L2_NOTIFICATION_DATA); pData is dwDataSize bytes that
// stay valid only during the callback.
struct WLAN_NOTIFICATION_DATA {
    DWORD NotificationSource;
    DWORD NotificationCode;
    GUID InterfaceGuid;
    DWORD dwDataSize;
    // Cast it only after checking both source and code, since the same code number means different
    // events in different sources.
    PVOID pData;
};
typedef WLAN_NOTIFICATION_DATA* PWLAN_NOTIFICATION_DATA;

// The second argument is the pCallbackContext given at registration. Calls arrive on a thread of
// the service, so state reached through it needs synchronization and must outlive the
// registration.
typedef VOID(WINAPI* WLAN_NOTIFICATION_CALLBACK)(PWLAN_NOTIFICATION_DATA, PVOID);

// The data of the connection notifications (start, complete, attempt failed, disconnected).
struct WLAN_CONNECTION_NOTIFICATION_DATA {
    WLAN_CONNECTION_MODE wlanConnectionMode;
    WCHAR strProfileName[WLAN_MAX_NAME_LENGTH];
    DOT11_SSID dot11Ssid;
    DOT11_BSS_TYPE dot11BssType;
    BOOL bSecurityEnabled;
    WLAN_REASON_CODE wlanReasonCode;
    DWORD dwFlags;
    // The XML text continues past the declared single unit, within the dwDataSize bytes of the
    // notification. Copying the structure by value would cut it off.
    WCHAR strProfileXml[1];
};
typedef WLAN_CONNECTION_NOTIFICATION_DATA* PWLAN_CONNECTION_NOTIFICATION_DATA;

DWORD WlanOpenHandle(DWORD dwClientVersion, PVOID pReserved, PDWORD pdwNegotiatedVersion,
                     PHANDLE phClientHandle);
DWORD WlanCloseHandle(HANDLE hClientHandle, PVOID pReserved);
PVOID WlanAllocateMemory(DWORD dwMemorySize);
VOID WlanFreeMemory(PVOID pMemory);
DWORD WlanEnumInterfaces(HANDLE hClientHandle, PVOID pReserved,
                         PWLAN_INTERFACE_INFO_LIST* ppInterfaceList);
DWORD WlanGetAvailableNetworkList(HANDLE hClientHandle, const GUID* pInterfaceGuid, DWORD dwFlags,
                                  PVOID pReserved,
                                  PWLAN_AVAILABLE_NETWORK_LIST* ppAvailableNetworkList);
DWORD WlanSetProfile(HANDLE hClientHandle, const GUID* pInterfaceGuid, DWORD dwFlags,
                     LPCWSTR strProfileXml, LPCWSTR strAllUserProfileSecurity, BOOL bOverwrite,
                     PVOID pReserved, DWORD* pdwReasonCode);
DWORD WlanDeleteProfile(HANDLE hClientHandle, const GUID* pInterfaceGuid, LPCWSTR strProfileName,
                        PVOID pReserved);
// As the SDK declares it: the pointer is const, the parameters it points to are not.
DWORD WlanConnect(HANDLE hClientHandle, const GUID* pInterfaceGuid,
                  const PWLAN_CONNECTION_PARAMETERS pConnectionParameters, PVOID pReserved);
DWORD WlanDisconnect(HANDLE hClientHandle, const GUID* pInterfaceGuid, PVOID pReserved);
DWORD WlanQueryInterface(HANDLE hClientHandle, const GUID* pInterfaceGuid, WLAN_INTF_OPCODE OpCode,
                         PVOID pReserved, PDWORD pdwDataSize, PVOID* ppData,
                         PWLAN_OPCODE_VALUE_TYPE pWlanOpcodeValueType);
DWORD WlanSetInterface(HANDLE hClientHandle, const GUID* pInterfaceGuid, WLAN_INTF_OPCODE OpCode,
                       DWORD dwDataSize, const PVOID pData, PVOID pReserved);
DWORD WlanGetNetworkBssList(HANDLE hClientHandle, const GUID* pInterfaceGuid,
                            const PDOT11_SSID pDot11Ssid, DOT11_BSS_TYPE dot11BssType,
                            BOOL bSecurityEnabled, PVOID pReserved, PWLAN_BSS_LIST* ppWlanBssList);
DWORD WlanScan(HANDLE hClientHandle, const GUID* pInterfaceGuid, const PDOT11_SSID pDot11Ssid,
               const PWLAN_RAW_DATA pIeData, PVOID pReserved);
DWORD WlanRegisterNotification(HANDLE hClientHandle, DWORD dwNotifSource, BOOL bIgnoreDuplicate,
                               WLAN_NOTIFICATION_CALLBACK funcCallback, PVOID pCallbackContext,
                               PVOID pReserved, PDWORD pdwPrevNotifSource);
DWORD WlanGetProfileList(HANDLE hClientHandle, const GUID* pInterfaceGuid, PVOID pReserved,
                         PWLAN_PROFILE_INFO_LIST* ppProfileList);
DWORD WlanGetProfile(HANDLE hClientHandle, const GUID* pInterfaceGuid, LPCWSTR strProfileName,
                     PVOID pReserved, LPWSTR* pstrProfileXml, DWORD* pdwFlags,
                     PDWORD pdwGrantedAccess);
DWORD WlanReasonCodeToString(DWORD dwReasonCode, DWORD dwBufferSize, PWCHAR pStringBuffer,
                             PVOID pReserved);
