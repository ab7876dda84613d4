/* Orv_wireless: Wi-Fi interfaces, available networks, profiles, connect and disconnect,
 * network adapters with their Wi-Fi connection, the Wi-Fi hosted network and Bluetooth.
 *
 * Ownership. Every result belongs to the caller from the moment the export returns and points
 * into no library storage:
 *   - record chains are handed back to their destroy export (each named below);
 *   - JSON texts are released with OrvFreeWirelessJsonBuffer;
 *   - the Bluetooth tree has no destroy export: the caller frees it with the free() of the
 *     library's C runtime (see OrvGetBTInfo).
 * A result is handed over whole or not at all: when a record cannot be allocated, what was
 * built is released inside the library and the export reports NOT_FOUND. Only the parts named
 * at an export (address lists, the peer list, a radio's devices) are dropped instead, and a
 * text that cannot be copied is null.
 *
 * Statuses (orv_status.h). An export with an out-argument rejects a null out-argument with
 * ORV_STATUS_INVALID_PARAMETER and writes nothing; otherwise it always stores the result, or
 * null with ORV_STATUS_NOT_FOUND. The actions (profile, connect, hosted network control) give
 * SUCCESS or ERROR. No export lets an exception or a platform failure escape: whatever the
 * platform answers becomes one of these statuses.
 *
 * Texts are UTF-8 except where a record says otherwise. An empty text is a null pointer in a
 * record and an empty string in JSON. A JSON text is an array written with four blanks of
 * indentation; its members are listed below in the order they appear, with their JSON types.
 *
 * Threads. Every export may be called from any thread, concurrently with any other; the
 * library starts no thread. Each call opens and closes its own WLAN session and handles and
 * keeps nothing afterwards, except the WLAN session of the event callbacks (see
 * OrvWifiRegisterEventCallback) and the one adapter buffer shared by the calls that read the
 * adapter list (the connection exports and the hosted network information), which take turns
 * on it. Concurrent calls about one interface or the hosted network are ordered by the WLAN
 * service, not by the library: a hosted network state read and the action that follows it are
 * two service calls, not one atomic step. Results are plain memory that may be used and
 * released on any thread. */
#ifndef ORV_WIRELESS_H
#define ORV_WIRELESS_H

#include "orv_status.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The interface state texts (state): "interface connected", "interface disconnecting",
 * "interface disconnected", "interface associating", "interface discovering",
 * "interface authenticating", and "interface not ready" for not ready, an ad hoc network formed
 * and any other state. */
typedef struct WifiInterfaceInfo {
    struct WifiInterfaceInfo* next;
    uint32_t index;    /* 0-based position in the WLAN service's list */
    char* guid;        /* braced upper-case GUID text: the interfaceGuid of the Wi-Fi exports;
                          in the code page of the process's file functions */
    char* description; /* in the code page of the process's file functions */
    char* state;
} WifiInterfaceInfo;

/* Algorithm names (authAlgorithm, cipherAlgorithm, here and in the connection and hosted
 * network results): authentication "802.11 Open", "802.11 Shared", "WPA", "WPA-Personal",
 * "WPA-None", "WPA2-Enterprise", "WPA2-Personal"; cipher "None", "WEP-40", "TKIP", "AES",
 * "WEP-104", "USE-GROUP", "WEP"; "Vendor-specific algorithm" for values from 0x80000000, and
 * "Other (0x%x)" with the value in lower-case hexadecimal for any other. */
typedef struct WifiNetworkInfo {
    struct WifiNetworkInfo* next;
    char* profileName;   /* the stored profile's name; null when the network has none */
    char* ssid;          /* the SSID bytes as broadcast, unconverted, up to the first zero byte */
    char* reservedText;  /* always null */
    char* bssType;       /* "Infrastructure", "independent", or "Other (0x%x)" */
    uint32_t numBssids;
    uint32_t reservedValue; /* always 0 */
    uint32_t networkConnectable;
    int32_t signalStrength; /* dBm */
    int32_t signalQuality;  /* 0 to 100 */
    uint8_t securityEnabled;
    char* authAlgorithm;
    char* cipherAlgorithm;
    void* reservedPointer;  /* always null */
    uint8_t hasProfile;
    uint8_t isConnected;
    uint8_t isPwRequired;       /* security enabled and not 802.11 open authentication */
    uint8_t isUsernameRequired; /* WPA or WPA2 enterprise authentication */
    void* profileInfo;      /* always null */
} WifiNetworkInfo;

typedef struct ConnAddress {
    struct ConnAddress* next;
    uint16_t family; /* 2 IPv4, 23 IPv6 */
    char* text;
} ConnAddress;

typedef struct ConnWifiInfo {
    uint8_t connected; /* the WLAN interface is connected; the other members are read only then */
    char* profileName;
    char* ssid;
    char* bssid;
    uint32_t bssType; /* 0xFFFFFFFF when no connection attributes were read */
    uint32_t channel;
    int32_t signalStrength;
    uint32_t signalQuality;
    uint8_t securityEnabled;
    uint8_t oneXEnabled;
    uint32_t rxRate; /* kbit/s */
    uint32_t txRate; /* kbit/s */
    char* authAlgorithm;
    char* cipherAlgorithm;
    char* phyType;       /* "any", "FHSS", "DSSS", "(IR)baseband", "802.11a", "802.11b",
                            "802.11g", "802.11n", "802.11ac", "802.11ad", "802.11ax", "unknown" */
    char* frequencyBand; /* "2.4 GHz", "5 GHz", "60 GHz ", "900 GHz ", "unknown": by the PHY
                            type alone; two texts end in a blank */
    void* reserved;
} ConnWifiInfo;

typedef struct ConnInfo {
    struct ConnInfo* next;
    uint32_t index; /* the IPv6 interface index when the adapter has one, else the IPv4 one */
    uint32_t mtu;
    uint32_t flags;
    uint32_t type;
    uint32_t operStatus;
    uint8_t connected; /* operational status up; the address lists and wifi only then */
    uint8_t isDefault; /* the interface of the IPv4 default route */
    uint8_t dhcpEnabled;
    char* uuid;        /* the adapter's braced GUID text as the IP Helper gives it */
    char* friendlyName;
    char* description;
    char* macAddress;
    void* reserved1;
    void* reserved2;
    ConnAddress* unicastAddresses;
    ConnAddress* gatewayAddresses;
    ConnAddress* dnsServers;
    ConnAddress* netmask; /* one address: the mask of the last IPv4 unicast address with one */
    ConnWifiInfo* wifi;   /* Wi-Fi adapters that the WLAN service lists, else null */
    void* reserved3;
    void* reserved4;
} ConnInfo;

typedef struct HostedNetworkPeer {
    struct HostedNetworkPeer* next;
    char* macAddress;    /* "00-1A-2B-3C-4D-5E" */
    char* peerAuthState; /* "invalid", "authenticated", or "Other (0x%x)" */
} HostedNetworkPeer;

typedef struct HostedNetworkInfo {
    uint8_t isAllowed;
    char* state;   /* "unavailable", "idle", "active", or "Other (0x%x)" */
    char* strGuid; /* the carrying adapter's GUID text, in the code page of the process's file
                      functions */
    char* ssid;    /* the configured SSID bytes up to the first zero byte */
    char* bssid;
    char* key;     /* always null */
    char* phyType; /* a text of ConnWifiInfo.phyType while active, else "uknown" */
    uint32_t channelFrequency;
    int32_t numPeers;
    HostedNetworkPeer* peerList; /* only while active */
    ConnInfo* connInfo; /* the adapter that carries the hosted network, or null */
    char* authAlgorithm;
    char* cipherAlgorithm;
} HostedNetworkInfo;

typedef struct BTDeviceInfo {
    struct BTDeviceInfo* next;
    char* name;
    char* address;
    char* classOfDevice; /* "0x%06X" of the raw class-of-device value */
    char* lastSeen;      /* "YYYY/MM/DD hh:mm:ss" as the system reports it, no time-zone
                            conversion; "0000/00/00 00:00:00" when never */
    char* lastUsed;      /* the same form */
    uint8_t connected;
    uint8_t remembered;
    uint8_t authenticated;
} BTDeviceInfo;

typedef struct BTRadioInfo {
    struct BTRadioInfo* next;
    char* name;
    char* address;
    BTDeviceInfo* devices;
} BTRadioInfo;

/* Wi-Fi interfaces, one record or object per interface in the WLAN service's order. NOT_FOUND
 * (null stored) when there is none or the service cannot be reached. The list is released with
 * OrvWifiDestroyInterfaceInfoObject, the text with OrvFreeWirelessJsonBuffer.
 * JSON: [{"index": number, "guid": string, "descript": string, "state": string}, ...], the
 * members of WifiInterfaceInfo (descript: its description). */
ORV_EXPORT OrvStatus ORV_CALL OrvGetWifiInterfaceInfo(WifiInterfaceInfo** info);
ORV_EXPORT OrvStatus ORV_CALL OrvGetWifiInterfaceJasonInfo(char** json);
/* Releases a list from OrvGetWifiInterfaceInfo; null releases nothing. Always SUCCESS. */
ORV_EXPORT OrvStatus ORV_CALL OrvWifiDestroyInterfaceInfoObject(WifiInterfaceInfo* info);

/* The networks that one interface sees: ranked by signal quality (highest first), then SSID
 * (bytes, a proper prefix first), then a network with a profile first; an item is left out
 * when the one listed just before it has the same SSID and a profile or a higher quality; cut
 * to ten. interfaceGuid must equal an interface's GUID text exactly (upper case); a null
 * interfaceGuid is INVALID_PARAMETER (null stored). NOT_FOUND (null stored) when nothing is
 * visible: no interface of that GUID, no network, or no service. Released with
 * OrvWifiDestroyNetworkInfoListObject (null releases nothing, always SUCCESS), or
 * OrvFreeWirelessJsonBuffer for the text.
 * JSON: [{"profile_name": string, "ssid": string, "num_bssids": number,
 * "network_connectable": boolean, "signal_strength": number, "signal_quality": number,
 * "security_enabled": boolean, "auth_algorithm": string, "cipher_algorithm": string,
 * "is_pw_required": boolean, "is_username_required": boolean, "has_prifile": boolean,
 * "is_connected": boolean}, ...], the members of WifiNetworkInfo (has_prifile: hasProfile);
 * bssType is not in the text. */
ORV_EXPORT OrvStatus ORV_CALL OrvWifiGetNetworkListInfo(const char* interfaceGuid,
                                                        WifiNetworkInfo** info);
ORV_EXPORT OrvStatus ORV_CALL OrvWifiGetNetworkListJSONInfo(const char* interfaceGuid, char** json);
ORV_EXPORT OrvStatus ORV_CALL OrvWifiDestroyNetworkInfoListObject(WifiNetworkInfo* info);

/* Installs an all-user profile named after ssid for a network the interface currently sees
 * (its SSID equal to ssid), its security chosen from the network's cipher: none, WEP (password:
 * 10, 26 or 40 upper-case hexadecimal digits), TKIP or AES (password: a passphrase of 8 to 63
 * bytes; userName also required where isUsernameRequired). autoConnect nonzero: the profile
 * connects automatically.
 * The new profile overwrites a stored one of that name only once the service accepts it, so a
 * refused call leaves a stored all-user profile in place; a per-user profile of that name, which
 * the service does not overwrite, is deleted first and stays deleted if the service then refuses
 * the new one. A null ssid is INVALID_PARAMETER; ERROR for any other failure (no service, an
 * unknown interface or network, credentials the network does not accept, a refusal of the
 * service). The password is written nowhere but into the profile handed to the service.
 * The profile's name is the SSID read as UTF-8 when its bytes are valid UTF-8 and not plain ASCII
 * (the name the profile and network lists then report), otherwise in the ANSI code page. */
ORV_EXPORT OrvStatus ORV_CALL OrvWifiSetProfile(const char* interfaceGuid, const char* ssid,
                                                const char* userName, const char* password,
                                                uint32_t autoConnect);
/* Hand a connect (with the stored profile profileName) or disconnect request to the WLAN
 * service; SUCCESS means it was accepted, not that the connection changed. ERROR when the
 * service cannot be reached, a text is null or interfaceGuid is no GUID text, profileName cannot
 * name a profile (below), or the service refuses. The GUID text may be of either case here.
 * Profile names, here and in OrvWifiConnectAndWait and OrvWifiDeleteProfile: a name that is valid
 * UTF-8 and not plain ASCII is read as UTF-8, the form in which every list of this library reports
 * names, so each listed name is accepted back; any other name is read in the ANSI code page. A
 * name that does not convert exactly, or is longer than the service's 255 UTF-16 units, is
 * refused before the service is asked. */
ORV_EXPORT OrvStatus ORV_CALL OrvWifiConnect(const char* interfaceGuid, const char* profileName);
ORV_EXPORT OrvStatus ORV_CALL OrvWifiDisConnect(const char* interfaceGuid);

/* Asks the WLAN service to scan with the interface and waits at most timeoutMs for the scan to
 * end. SUCCESS when it completed: the next network list reflects it. ERROR when the scan failed,
 * the service refused it or the time ran out. INVALID_PARAMETER for a null or malformed
 * interfaceGuid (either case is accepted here). The notification registration it makes is
 * removed on every path before it returns. A timeoutMs of 0xFFFFFFFF (INFINITE) waits without
 * limit, here and in OrvWifiConnectAndWait. */
ORV_EXPORT OrvStatus ORV_CALL OrvWifiScan(const char* interfaceGuid, uint32_t timeoutMs);
/* As OrvWifiConnect, then waits at most timeoutMs for the service to report the connection's
 * outcome. SUCCESS when the service reports it connected, or, when the time ran out first, when
 * the interface is connected by profileName then (its current connection is asked for: the
 * service ties no notification to a request, and one may come late or not at all). ERROR when
 * the request is refused, the connection fails (its reason is in OrvGetLastErrorJSONInfo), the
 * interface is removed meanwhile, or the time runs out and the interface is not connected by
 * that profile (the last error then names the timeout, 1460, or the current connection's query
 * when the service refused it: location access off). INVALID_PARAMETER for a null or
 * malformed interfaceGuid or a null profileName, or one that cannot name a profile (see
 * OrvWifiConnect). */
ORV_EXPORT OrvStatus ORV_CALL OrvWifiConnectAndWait(const char* interfaceGuid,
                                                    const char* profileName, uint32_t timeoutMs);
/* The profiles the service stores for the interface, in the service's order, as a JSON array of
 * objects with "name", "ssid", "authentication", "encryption", "connectionMode" and "flags" (the
 * list's WLAN_PROFILE_* flags: 1 group policy, 2 per user). Never a key: the profiles are read
 * without their plaintext keys. SUCCESS also for an empty array; NOT_FOUND (null stored) when the
 * list cannot be read; INVALID_PARAMETER (null stored) for a null or malformed interfaceGuid.
 * A null json is INVALID_PARAMETER. Released with OrvFreeWirelessJsonBuffer. */
ORV_EXPORT OrvStatus ORV_CALL OrvWifiGetProfileListJSONInfo(const char* interfaceGuid, char** json);
/* Deletes a stored profile. profileName is read as by OrvWifiConnect.
 * NOT_FOUND when the interface has no profile of that name; ERROR when the service refuses;
 * INVALID_PARAMETER for a null or malformed interfaceGuid, or a null or empty profileName or one
 * that cannot name a profile (see OrvWifiConnect). */
ORV_EXPORT OrvStatus ORV_CALL OrvWifiDeleteProfile(const char* interfaceGuid, const char* profileName);

/* Wi-Fi events as the WLAN service notifies them, on the service's thread. eventJson is one JSON
 * object, valid only during the call (copy what you keep), with the members below in this order,
 * those in brackets only where the event carries them:
 *   "interfaceGuid" (string: the braced upper-case GUID text of the interface), "event" (string),
 *   ["profile" (string: the profile name, UTF-8), "ssid" (string: the SSID bytes)],
 *   ["reason" (unsigned: the WLAN_REASON_CODE), "message" (string: the service's text for it)],
 *   ["signalQuality" (unsigned, 0 to 100)].
 * The events, and when Windows sends them (the notification each one comes from):
 *   "scan_complete"   a scan of the interface ended (ACM scan_complete);
 *   "scan_failed"     a scan failed, with reason and message (ACM scan_fail);
 *   "connecting"      a connection attempt started, with profile and ssid (ACM connection_start);
 *   "connected"       the connection is up, with profile and ssid (ACM connection_complete with
 *                     reason 0);
 *   "connection_failed" the connection could not be made, with profile, ssid, reason and message
 *                     (ACM connection_complete with another reason);
 *   "disconnected"    the interface left its network, with profile and ssid, and reason and
 *                     message when the reason is not 0 (ACM disconnected);
 *   "network_list_changed" the list of visible networks was refreshed (ACM scan_list_refresh,
 *                     Windows 8 and later);
 *   "interface_added", "interface_removed" a Wi-Fi interface arrived or left (ACM
 *                     interface_arrival, interface_removal);
 *   "signal_quality"  the signal quality of the current connection changed, with signalQuality
 *                     (MSM signal_quality_change).
 * Other notifications are not passed on. */
typedef void (ORV_CALL *OrvWifiEventCallback)(const char* eventJson, void* context);
/* Registers callback with context for every Wi-Fi event of every interface. A pair (callback,
 * context) is registered once: registering it again is ERROR, as is a WLAN session that cannot be
 * opened or registered; a null callback is INVALID_PARAMETER. While at least one pair is
 * registered the library holds one WLAN session with one registration for the ACM and MSM
 * notifications, and calls each registered pair for each event, in the order of registration,
 * on the service's thread, one event after the other, never under a lock that an export takes:
 * a callback may call any export, these two included. No exception may leave a callback. The
 * callbacks of one event are called for the pairs registered when its delivery begins that are
 * still registered when their turn comes. Unloading the library unregisters every pair (see
 * OrvWifiUnregisterEventCallback for what it waits for). */
ORV_EXPORT OrvStatus ORV_CALL OrvWifiRegisterEventCallback(OrvWifiEventCallback callback, void* context);
/* Unregisters the pair: SUCCESS, or NOT_FOUND when it is not registered. On SUCCESS the callback
 * is not called again for that pair. Called from outside any event callback of this library, it
 * also waits until no call of that pair is running, so that its context may be freed once it
 * returns, and the last unregistration closes the library's WLAN session. Called from inside an
 * event callback (of any pair), it does not wait (the call running may be the caller's own) and
 * closes nothing: Windows does not let a session be closed from its own notification callback.
 * An idle session left so is closed by the next call of either export made outside a callback
 * (unregistering a pair that is not registered does it too), or by the library's unload.
 * Unloading: on Windows FreeLibrary runs under the loader lock, which a callback still running
 * may be waiting for; it then waits for nothing, no callback starts any more, and the library
 * keeps its module and its session to the end of the process (their notifications call nobody).
 * Elsewhere unloading, and the process's end, wait for a callback still running. */
ORV_EXPORT OrvStatus ORV_CALL OrvWifiUnregisterEventCallback(OrvWifiEventCallback callback, void* context);

/* The access points (BSS entries) that the interface sees (WlanGetNetworkBssList), of every
 * network, or only of the network whose SSID bytes equal ssid when it is not null, strongest
 * first (equal ones in the service's order), as a JSON array of objects with:
 *   "bssid" (string, 00-1A-2B-3C-4D-5E), "ssid" (string: the broadcast bytes, as the network
 *   list gives them), "bssType" (string, as the network records' bssType), "phy" (string: the
 *   PHY type name, as the connection documents' "Phy_type"), "rssi" (integer, dBm),
 *   "linkQuality" (unsigned, 0 to 100), "frequencyMHz" (unsigned: the channel's centre
 *   frequency), "channel" (unsigned), "band" (string: "2.4 GHz", "5 GHz" or "6 GHz"; "unknown",
 *   with channel 0, for a frequency outside those bands), "beaconPeriod" (unsigned, in time
 *   units of 1024 microseconds), "capability" (unsigned: the 802.11 capability information
 *   field), "rates" (array of numbers: the supported rates in Mbit/s, such as 1, 5.5, 54).
 * interfaceGuid is matched as by OrvWifiGetNetworkListJSONInfo: the upper-case text only; an
 * empty text, no interface with that text, no access point, or a list that cannot be read
 * (Windows 11 refuses it, "access denied", while location access for desktop apps is off; see
 * OrvGetLastErrorJSONInfo): NOT_FOUND, null stored. A null json is INVALID_PARAMETER; a null
 * interfaceGuid, an empty ssid or one longer than 32 bytes is INVALID_PARAMETER, null stored.
 * Released with OrvFreeWirelessJsonBuffer. */
ORV_EXPORT OrvStatus ORV_CALL OrvWifiGetBssListJSONInfo(const char* interfaceGuid, const char* ssid,
                                                        char** json);
/* The radio state of each of the interface's PHYs (WlanQueryInterface with
 * wlan_intf_opcode_radio_state), in the service's order, as a JSON array of objects with
 * "phyIndex" (unsigned), "software" and "hardware" (strings: "on" or "off"; "unknown" when the
 * service does not know). A PHY's radio is on only when both are on; the hardware state is the
 * machine's switch, which no program can change. NOT_FOUND (null stored) when the state cannot be
 * read; INVALID_PARAMETER (null stored) for a null or malformed interfaceGuid (either case is
 * accepted). A null json is INVALID_PARAMETER. Released with OrvFreeWirelessJsonBuffer. */
ORV_EXPORT OrvStatus ORV_CALL OrvWifiGetRadioStateJSONInfo(const char* interfaceGuid, char** json);
/* Turns the software radio state of every PHY of the interface on (on not 0) or off
 * (WlanSetInterface). SUCCESS when every PHY took the state. ERROR when the state cannot be read
 * or set, and when turning on cannot take effect because a PHY's hardware switch is off: the
 * software state is on all the same (the radio comes on with the switch), and
 * OrvGetLastErrorJSONInfo names the switch as the reason. INVALID_PARAMETER for a null or
 * malformed interfaceGuid (either case is accepted). */
ORV_EXPORT OrvStatus ORV_CALL OrvWifiSetRadioState(const char* interfaceGuid, uint32_t on);

/* Connection records of the adapter whose GUID text equals adapterUuid (byte for byte), or of
 * every adapter, in the IP Helper's order, for an empty text. A null adapterUuid is
 * INVALID_PARAMETER (null stored); NOT_FOUND (null stored) when no adapter matches or the
 * adapter list cannot be read. An address list or the wifi member that cannot be allocated is
 * null. Released with OrvWifiDestroyInfoObject, which frees the whole chain; null releases
 * nothing, always SUCCESS. */
ORV_EXPORT OrvStatus ORV_CALL OrvWifiGetConnInfo(const char* adapterUuid, ConnInfo** info);
ORV_EXPORT OrvStatus ORV_CALL OrvWifiDestroyInfoObject(ConnInfo* info);
/* Connection documents: OrvWifiGetConnJSONInfo of the adapter whose GUID text equals
 * adapterUuid (an empty text names none), OrvWifiGetAllConnJSONInfo of every adapter that the
 * WLAN service lists as a Wi-Fi interface. SUCCESS also for an empty array (no adapter, none
 * matching, no WLAN interface). NOT_FOUND (null stored) when the adapter list cannot be read or
 * the text cannot be allocated. A null adapterUuid is INVALID_PARAMETER (null stored). Released
 * with OrvFreeWirelessJsonBuffer.
 * JSON: [{"Index": number, "Name": string, "UUID": string, "Description": string,
 * "MACAddress": string, "Connected": boolean, "IsDefault": boolean, "DHCPEnabled": boolean,
 * "OperStatus": number, "Type": number, "MTU": number, "Flags": number, ...}, ...], the members
 * of ConnInfo (Name: friendlyName); then, for a connected adapter, "IP", "Gateway", "DNS"
 * (each an array of {"Address": string, "IPv6": boolean}, left out when empty) and "Netmask":
 * string (left out without one); then, for a connected adapter that the WLAN service lists
 * (its wifi member), "Profile": string,
 * "SSID": string, "BssType": number, "SignalStrength": number, "SignalQuality": number,
 * "ReceivingRate": number, "TransmissionRate": number, "SecurityEnabled": boolean,
 * "OneXEnabled": boolean, "AuthAlgorithm": string, "CipherAlgorithm": string,
 * "Protocol": string (phyType), "Freq_band": string, "Channel": number. */
ORV_EXPORT OrvStatus ORV_CALL OrvWifiGetConnJSONInfo(const char* adapterUuid, char** json);
ORV_EXPORT OrvStatus ORV_CALL OrvWifiGetAllConnJSONInfo(char** json);

/* Hosted network. Create: ssid and key must be non-null, ssid 1 to 32 bytes, key a passphrase
 * of 8 to 63 bytes or 64 hexadecimal digits (a 32-byte binary key); anything else is
 * INVALID_PARAMETER before any change. Force-stops an active network, then allows and configures
 * it (SSID, at most 100 peers, the key) without starting it. The key persists: the service keeps
 * it for every later start, until the next Create. Allowing the network needs an elevated
 * process (Run as administrator): the service refuses others (ERROR, result 5). ERROR when the
 * service or its hosted network functions are missing or a step is refused; a refused first step
 * prints its location and result to standard output. The key is wiped after it is handed over. */
ORV_EXPORT OrvStatus ORV_CALL OrvHostedNetworkCreate(const char* ssid, const char* key);
/* Start: SUCCESS when the network is active already or the service accepts starting it (it is
 * force-started when the state afterwards is not active); ERROR otherwise.
 * How long a start lasts: the service ties a start that any process may make
 * (WlanHostedNetworkStartUsing) to the session that made it, so the library keeps that session
 * open: the network runs until OrvHostedNetworkStop, the library's unload or the end of the
 * process (or until someone else stops it). A forced start, which only an elevated process may
 * make and which the library makes only when the first did not leave the network active, is tied
 * to no session: it lasts until the network is stopped, after this process too. A network that
 * was active already is left to whoever started it. */
ORV_EXPORT OrvStatus ORV_CALL OrvHostedNetworkStart(void);
/* Stops an active hosted network, and gives back the start the library keeps (see Start).
 * SUCCESS when none is running afterwards: it stopped, none was running, or the WLAN service has
 * no hosted network functions. ERROR when the service cannot be reached, cannot tell the
 * network's state, or refuses to stop it (it then keeps running, and a start kept stays kept). */
ORV_EXPORT OrvStatus ORV_CALL OrvHostedNetworkStop(void);
/* How long the network that this process's OrvHostedNetworkStart calls started lasts, stored in
 * *kind (no service call is made; someone else may have stopped the network since):
 *   ORV_HOSTED_START_NONE   the library made no start since the last OrvHostedNetworkStop that
 *                           succeeded (or ever), or found the network active already and left it;
 *   ORV_HOSTED_START_HELD   the library holds the start: the network runs until
 *                           OrvHostedNetworkStop, the library's unload or the end of the process;
 *   ORV_HOSTED_START_FORCED the last start was forced: the network runs until someone stops it,
 *                           after this process too.
 * A null kind is INVALID_PARAMETER; else SUCCESS. */
#define ORV_HOSTED_START_NONE   0u
#define ORV_HOSTED_START_HELD   1u
#define ORV_HOSTED_START_FORCED 2u
ORV_EXPORT OrvStatus ORV_CALL OrvHostedNetworkGetStartKind(uint32_t* kind);
/* Does nothing; always SUCCESS. */
ORV_EXPORT OrvStatus ORV_CALL OrvHostedNetworkShareNet(void);
/* The hosted network's settings, state and peers, with the connection records of its carrying
 * adapter. NOT_FOUND (null stored) when the service cannot be reached, lacks the hosted network
 * functions, or a query fails; an unavailable hosted network gives a record with only state set.
 * A peer list that cannot be allocated is null. Released with OrvHostedNetworkDestroyInfoObject
 * (record, peers and connInfo chain; null releases nothing, always SUCCESS), the text with
 * OrvFreeWirelessJsonBuffer.
 * JSON: [{"is_allowed": boolean, "state": string, "strGuid": string, "ssid": string,
 * "bssid": string, "phy_type": string, "channel_frequency": number, "num_peers": number,
 * "peer_list": [{"mac_address": string, "peer_auth_state": string}, ...] (left out when there
 * is no peer), "auth_algorithm": string, "cipher_algorithm": string, "ConnInfo": [the objects of
 * OrvWifiGetConnJSONInfo for strGuid]}]: one object, the members of HostedNetworkInfo. */
ORV_EXPORT OrvStatus ORV_CALL OrvHostedNetworkGetInfo(HostedNetworkInfo** info);
ORV_EXPORT OrvStatus ORV_CALL OrvHostedNetworkGetJSONInfo(char** json);
ORV_EXPORT OrvStatus ORV_CALL OrvHostedNetworkDestroyInfoObject(HostedNetworkInfo* info);

/* Bluetooth radios and the devices each already knows (no scan is started). NOT_FOUND (null
 * stored) without a radio, or when a radio record cannot be allocated; a radio whose device
 * records cannot all be allocated is listed with devices null.
 * JSON: [{"radio_name": string, "radio_address": string, "device_info": [{"name": string,
 * "address": string, "classofDevice": string, "lastSeen": string, "lastUsed": string,
 * "authenticated": boolean, "connected": boolean, "remembered": boolean}, ...]}, ...], the
 * members of BTRadioInfo and BTDeviceInfo.
 *
 * The tree has no destroy export. The caller frees it with the C runtime's free(), every text
 * of a record and then the record, reading each next pointer before freeing its record:
 *
 *     while (radio) {
 *         BTRadioInfo* nextRadio = radio->next;
 *         BTDeviceInfo* device = radio->devices;
 *         while (device) {
 *             BTDeviceInfo* nextDevice = device->next;
 *             free(device->name); free(device->address); free(device->classOfDevice);
 *             free(device->lastSeen); free(device->lastUsed);
 *             free(device);
 *             device = nextDevice;
 *         }
 *         free(radio->name); free(radio->address);
 *         free(radio);
 *         radio = nextRadio;
 *     }
 *
 * Any text may be null (free(NULL) does nothing). The free() must be that of the C runtime
 * whose malloc the library uses: on Windows the Universal C Runtime (ucrtbase.dll), which is the
 * free() of an application built with current MSVC and its default /MD runtime; not that of a
 * statically linked (/MT), a Debug (/MDd: ucrtbased.dll) or an msvcrt.dll-based runtime, which
 * find ucrtbase.dll's free() with GetProcAddress(GetModuleHandleW(L"ucrtbase.dll"), "free") (DLLs
 * built with ORV_MINGW_CRT=msvcrt: msvcrt.dll's; see docs/windows.md). orv.hpp's
 * orv::FreeBluetoothTree (orv::BluetoothTree) does so itself. The JSON text is released with
 * OrvFreeWirelessJsonBuffer instead. */
ORV_EXPORT OrvStatus ORV_CALL OrvGetBTInfo(BTRadioInfo** info);
ORV_EXPORT OrvStatus ORV_CALL OrvGetBTJSONInfo(char** json);
/* Discovery: every radio issues an inquiry (BluetoothFindFirstDevice with fIssueInquiry) of about
 * `seconds` (in the platform's 1.28 s units, rounded up: at least 1, at most 48, 61.44 s) and
 * the document lists every device each radio saw or knows, discovered or not, in the shape of
 * OrvGetBTJSONInfo's (a device found by the inquiry and not known yet has "remembered" and
 * "authenticated" false). The call takes the inquiry's time, each radio's in turn. json null:
 * INVALID_PARAMETER; NOT_FOUND (null stored) when there is no radio or the copy cannot be made.
 * Released with OrvFreeWirelessJsonBuffer. */
ORV_EXPORT OrvStatus ORV_CALL OrvBluetoothDiscoverJSONInfo(uint32_t seconds, char** json);

/* Releases a text from any JSON export; null releases nothing. Always SUCCESS. */
ORV_EXPORT OrvStatus ORV_CALL OrvFreeWirelessJsonBuffer(char* json);

/* The calling thread's last failed export of this library, as a JSON object:
 *   "export"   the export's name;
 *   "call"     the platform function whose failure ended it, "" when one of the library's own
 *              checks refused the call (or nothing was there to report);
 *   "result"   that function's result code (a Win32 error code; 1460 for a wait that timed out);
 *   "reason"   the WLAN reason code the service gave, else 0;
 *   "message"  the system's text for the reason or the result (FormatMessage,
 *              WlanReasonCodeToString), or what the library's check found wrong. For "access
 *              denied" from the WLAN service it adds that location access for desktop apps may be
 *              turned off (Windows 11 refuses Wi-Fi data to desktop apps then). Empty when
 *              nothing failed that has a text (the export found nothing to report).
 * Every export of this library sets it when it fails and clears it when it succeeds, except the
 * release exports (the destroy exports and OrvFreeWirelessJsonBuffer) and this one, which leave
 * it as it is. It is kept per thread: other threads' calls never change it. NOT_FOUND (null
 * stored) when the thread has had no failure since its last success. Released with
 * OrvFreeWirelessJsonBuffer. */
ORV_EXPORT OrvStatus ORV_CALL OrvGetLastErrorJSONInfo(char** json);

#ifdef __cplusplus
}
#endif

#endif
