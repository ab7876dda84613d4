// Linux subset: the IP Helper's adapter list and IPv4 forwarding table, the socket address
// structures they carry, and the Winsock address-to-text function (declared inside namespace
// orv::win32 by win32.h). 64-bit Windows layouts throughout.
#pragma once

// Describes the memory in which the network queries return their results. GetAdaptersAddresses
// fills one caller-supplied buffer with a linked list of adapters, each heading further lists of
// addresses whose nodes point to socket addresses in the same buffer; freeing that buffer ends
// them all. A reader follows Next until null, looks at sa_family, casts to the IPv4 or IPv6
// structure and can pass the address inside it to inet_ntop. GetIpForwardTable returns a flat
// array instead, whose rows refer to adapters by interface index.
typedef CHAR* PSTR;
typedef CHAR* PCHAR;
typedef WCHAR* PWCHAR;
typedef uint8_t UINT8;
typedef const CHAR* PCSTR;
typedef ULONG IF_INDEX;
typedef ULONG IFTYPE;
typedef UINT32 NET_IF_COMPARTMENT_ID;
typedef GUID NET_IF_NETWORK_GUID;
typedef USHORT ADDRESS_FAMILY;
typedef DWORD NETIO_STATUS;

// ---- Address families (Winsock values)
constexpr INT AF_UNSPEC = 0;
constexpr INT AF_INET = 2;
// Linux uses 10 for this family, so these values must not reach the system's own socket calls. The
// Linux socket headers also define the name as a macro, which would break this declaration if they
// were included first.
constexpr INT AF_INET6 = 23;

constexpr INT INET_ADDRSTRLEN = 22;
constexpr INT INET6_ADDRSTRLEN = 65;

// ---- Socket addresses
struct in_addr {
    union {
        struct {
            UCHAR s_b1, s_b2, s_b3, s_b4;
        } S_un_b;
        struct {
            USHORT s_w1, s_w2;
        } S_un_w;
        ULONG S_addr;
    } S_un;
};
typedef in_addr IN_ADDR;
typedef IN_ADDR* PIN_ADDR;

struct in6_addr {
    union {
        UCHAR Byte[16];
        // Also in network order: an address starting 2001: has the bytes 0x20, 0x01, and Word[0]
        // reads as 0x0120 on a little-endian machine.
        USHORT Word[8];
    } u;
};
typedef in6_addr IN6_ADDR;
typedef IN6_ADDR* PIN6_ADDR;

// The common view of a socket address: read sa_family through it, then cast. Its 16 bytes cannot
// hold an IPv6 address structure, which takes 28, so do not copy one by value through this type.
struct sockaddr {
    ADDRESS_FAMILY sa_family;
    CHAR sa_data[14];
};
typedef sockaddr SOCKADDR;
typedef SOCKADDR* PSOCKADDR;
typedef SOCKADDR* LPSOCKADDR;

struct sockaddr_in {
    ADDRESS_FAMILY sin_family;
    // In network byte order; swap it before using it as a number on a little-endian machine.
    USHORT sin_port;
    IN_ADDR sin_addr;
    // Padding that brings the structure to the 16 bytes of sockaddr.
    CHAR sin_zero[8];
};
typedef sockaddr_in SOCKADDR_IN;
typedef SOCKADDR_IN* PSOCKADDR_IN;

struct sockaddr_in6 {
    ADDRESS_FAMILY sin6_family;
    USHORT sin6_port;
    ULONG sin6_flowinfo;
    IN6_ADDR sin6_addr;
    // Tells which link a link-local address (fe80::) belongs to, since the same address may exist
    // on several links.
    ULONG sin6_scope_id;
};
typedef sockaddr_in6 SOCKADDR_IN6;
typedef SOCKADDR_IN6* PSOCKADDR_IN6;

// Only refers to the address. In an adapter list it points into the query's buffer, so copy the
// target to keep it longer.
struct SOCKET_ADDRESS {
    LPSOCKADDR lpSockaddr;
    INT iSockaddrLength;
};
typedef SOCKET_ADDRESS* PSOCKET_ADDRESS;

// ---- Adapter list (GetAdaptersAddresses)
constexpr ULONG GAA_FLAG_SKIP_UNICAST = 0x0001;
constexpr ULONG GAA_FLAG_SKIP_ANYCAST = 0x0002;
constexpr ULONG GAA_FLAG_SKIP_MULTICAST = 0x0004;
constexpr ULONG GAA_FLAG_SKIP_DNS_SERVER = 0x0008;
constexpr ULONG GAA_FLAG_INCLUDE_PREFIX = 0x0010;
constexpr ULONG GAA_FLAG_SKIP_FRIENDLY_NAME = 0x0020;
constexpr ULONG GAA_FLAG_INCLUDE_WINS_INFO = 0x0040;
// Gateways are reported only on request: without this bit FirstGatewayAddress stays null even on
// an adapter that has one.
constexpr ULONG GAA_FLAG_INCLUDE_GATEWAYS = 0x0080;
constexpr ULONG GAA_FLAG_INCLUDE_ALL_INTERFACES = 0x0100;
constexpr ULONG GAA_FLAG_INCLUDE_ALL_COMPARTMENTS = 0x0200;

// These bits are tested in IP_ADAPTER_ADDRESSES::Flags. Their values overlap the GAA_FLAG request
// bits above, so the two sets must not be mixed.
constexpr ULONG IP_ADAPTER_DDNS_ENABLED = 0x0001;
constexpr ULONG IP_ADAPTER_REGISTER_ADAPTER_SUFFIX = 0x0002;
constexpr ULONG IP_ADAPTER_DHCP_ENABLED = 0x0004;
constexpr ULONG IP_ADAPTER_RECEIVE_ONLY = 0x0008;
constexpr ULONG IP_ADAPTER_NO_MULTICAST = 0x0010;
constexpr ULONG IP_ADAPTER_IPV6_OTHER_STATEFUL_CONFIG = 0x0020;
constexpr ULONG IP_ADAPTER_NETBIOS_OVER_TCPIP_ENABLED = 0x0040;
constexpr ULONG IP_ADAPTER_IPV4_ENABLED = 0x0080;
constexpr ULONG IP_ADAPTER_IPV6_ENABLED = 0x0100;
constexpr ULONG IP_ADAPTER_IPV6_MANAGE_ADDRESS_CONFIG = 0x0200;

constexpr ULONG MAX_ADAPTER_ADDRESS_LENGTH = 8;
constexpr ULONG MAX_DHCPV6_DUID_LENGTH = 130;
constexpr ULONG MAX_DNS_SUFFIX_STRING_LENGTH = 256;

// IANA interface types the logic names.
constexpr IFTYPE IF_TYPE_OTHER = 1;
constexpr IFTYPE IF_TYPE_ETHERNET_CSMACD = 6;
constexpr IFTYPE IF_TYPE_SOFTWARE_LOOPBACK = 24;
constexpr IFTYPE IF_TYPE_IEEE80211 = 71;
constexpr IFTYPE IF_TYPE_TUNNEL = 131;

enum IF_OPER_STATUS : int {
    IfOperStatusUp = 1,
    IfOperStatusDown = 2,
    IfOperStatusTesting = 3,
    IfOperStatusUnknown = 4,
    IfOperStatusDormant = 5,
    IfOperStatusNotPresent = 6,
    IfOperStatusLowerLayerDown = 7,
};

enum IP_PREFIX_ORIGIN : int {
    IpPrefixOriginOther = 0,
    IpPrefixOriginManual = 1,
    IpPrefixOriginWellKnown = 2,
    IpPrefixOriginDhcp = 3,
    IpPrefixOriginRouterAdvertisement = 4,
    // The value jumps from 4 to 16, so the enumeration cannot index a dense table.
    IpPrefixOriginUnchanged = 16,
};

enum IP_SUFFIX_ORIGIN : int {
    IpSuffixOriginOther = 0,
    IpSuffixOriginManual = 1,
    IpSuffixOriginWellKnown = 2,
    IpSuffixOriginDhcp = 3,
    IpSuffixOriginLinkLayerAddress = 4,
    IpSuffixOriginRandom = 5,
    IpSuffixOriginUnchanged = 16,
};

enum IP_DAD_STATE : int {
    IpDadStateInvalid = 0,
    IpDadStateTentative = 1,
    IpDadStateDuplicate = 2,
    IpDadStateDeprecated = 3,
    IpDadStatePreferred = 4,
};

enum NET_IF_CONNECTION_TYPE : int {
    NET_IF_CONNECTION_DEDICATED = 1,
    NET_IF_CONNECTION_PASSIVE = 2,
    NET_IF_CONNECTION_DEMAND = 3,
    NET_IF_CONNECTION_MAXIMUM = 4,
};

enum TUNNEL_TYPE : int {
    TUNNEL_TYPE_NONE = 0,
    TUNNEL_TYPE_OTHER = 1,
    TUNNEL_TYPE_DIRECT = 2,
    TUNNEL_TYPE_6TO4 = 11,
    TUNNEL_TYPE_ISATAP = 13,
    TUNNEL_TYPE_TEREDO = 14,
    TUNNEL_TYPE_IPHTTPS = 15,
};

// One 64-bit identifier, readable whole or in parts. With the first bit-field lowest, interface
// type 6 and index 1 give 0x0006000001000000: the type starts at bit 48, the index at bit 24.
union NET_LUID {
    ULONG64 Value;
    struct {
        ULONG64 Reserved : 24;
        ULONG64 NetLuidIndex : 24;
        ULONG64 IfType : 16;
    } Info;
};
typedef NET_LUID IF_LUID;

struct IP_ADAPTER_UNICAST_ADDRESS {
    union {
        // Overlays Length and Flags, so the node starts with 8 bytes and is aligned to 8.
        ULONGLONG Alignment;
        struct {
            ULONG Length;
            DWORD Flags;
        };
    };
    IP_ADAPTER_UNICAST_ADDRESS* Next;
    SOCKET_ADDRESS Address;
    IP_PREFIX_ORIGIN PrefixOrigin;
    IP_SUFFIX_ORIGIN SuffixOrigin;
    IP_DAD_STATE DadState;
    ULONG ValidLifetime;
    ULONG PreferredLifetime;
    ULONG LeaseLifetime;
    UINT8 OnLinkPrefixLength;
};
typedef IP_ADAPTER_UNICAST_ADDRESS* PIP_ADAPTER_UNICAST_ADDRESS;

struct IP_ADAPTER_ANYCAST_ADDRESS {
    union {
        ULONGLONG Alignment;
        struct {
            ULONG Length;
            DWORD Flags;
        };
    };
    IP_ADAPTER_ANYCAST_ADDRESS* Next;
    SOCKET_ADDRESS Address;
};
typedef IP_ADAPTER_ANYCAST_ADDRESS* PIP_ADAPTER_ANYCAST_ADDRESS;

struct IP_ADAPTER_MULTICAST_ADDRESS {
    union {
        ULONGLONG Alignment;
        struct {
            ULONG Length;
            DWORD Flags;
        };
    };
    IP_ADAPTER_MULTICAST_ADDRESS* Next;
    SOCKET_ADDRESS Address;
};
typedef IP_ADAPTER_MULTICAST_ADDRESS* PIP_ADAPTER_MULTICAST_ADDRESS;

struct IP_ADAPTER_DNS_SERVER_ADDRESS {
    union {
        ULONGLONG Alignment;
        struct {
            ULONG Length;
            DWORD Reserved;
        };
    };
    IP_ADAPTER_DNS_SERVER_ADDRESS* Next;
    SOCKET_ADDRESS Address;
};
typedef IP_ADAPTER_DNS_SERVER_ADDRESS* PIP_ADAPTER_DNS_SERVER_ADDRESS;

struct IP_ADAPTER_WINS_SERVER_ADDRESS {
    union {
        ULONGLONG Alignment;
        struct {
            ULONG Length;
            DWORD Reserved;
        };
    };
    IP_ADAPTER_WINS_SERVER_ADDRESS* Next;
    SOCKET_ADDRESS Address;
};
typedef IP_ADAPTER_WINS_SERVER_ADDRESS* PIP_ADAPTER_WINS_SERVER_ADDRESS;

struct IP_ADAPTER_GATEWAY_ADDRESS {
    union {
        ULONGLONG Alignment;
        struct {
            ULONG Length;
            DWORD Reserved;
        };
    };
    IP_ADAPTER_GATEWAY_ADDRESS* Next;
    SOCKET_ADDRESS Address;
};
typedef IP_ADAPTER_GATEWAY_ADDRESS* PIP_ADAPTER_GATEWAY_ADDRESS;

struct IP_ADAPTER_PREFIX {
    union {
        ULONGLONG Alignment;
        struct {
            ULONG Length;
            DWORD Flags;
        };
    };
    IP_ADAPTER_PREFIX* Next;
    SOCKET_ADDRESS Address;
    ULONG PrefixLength;
};
typedef IP_ADAPTER_PREFIX* PIP_ADAPTER_PREFIX;

struct IP_ADAPTER_DNS_SUFFIX {
    IP_ADAPTER_DNS_SUFFIX* Next;
    // The text is stored in the node itself, not behind a pointer as in DnsSuffix, and its
    // terminator counts towards the 256 characters.
    WCHAR String[MAX_DNS_SUFFIX_STRING_LENGTH];
};
typedef IP_ADAPTER_DNS_SUFFIX* PIP_ADAPTER_DNS_SUFFIX;

struct IP_ADAPTER_ADDRESSES {
    union {
        ULONGLONG Alignment;
        struct {
            ULONG Length;
            // The IPv4 index, the one to compare with dwForwardIfIndex; the IPv6 index is kept
            // separately in Ipv6IfIndex.
            IF_INDEX IfIndex;
        };
    };
    IP_ADAPTER_ADDRESSES* Next;
    // Narrow text, while the description and friendly name below are wide.
    PCHAR AdapterName;
    PIP_ADAPTER_UNICAST_ADDRESS FirstUnicastAddress;
    PIP_ADAPTER_ANYCAST_ADDRESS FirstAnycastAddress;
    PIP_ADAPTER_MULTICAST_ADDRESS FirstMulticastAddress;
    PIP_ADAPTER_DNS_SERVER_ADDRESS FirstDnsServerAddress;
    PWCHAR DnsSuffix;
    PWCHAR Description;
    PWCHAR FriendlyName;
    BYTE PhysicalAddress[MAX_ADAPTER_ADDRESS_LENGTH];
    // Number of valid bytes in PhysicalAddress, 6 for an Ethernet address and 0 where the adapter
    // has none; the rest of the array is not part of it.
    ULONG PhysicalAddressLength;
    ULONG Flags;
    ULONG Mtu;
    IFTYPE IfType;
    IF_OPER_STATUS OperStatus;
    IF_INDEX Ipv6IfIndex;
    ULONG ZoneIndices[16];
    PIP_ADAPTER_PREFIX FirstPrefix;
    // In bits per second, as is the receive speed.
    ULONG64 TransmitLinkSpeed;
    ULONG64 ReceiveLinkSpeed;
    PIP_ADAPTER_WINS_SERVER_ADDRESS FirstWinsServerAddress;
    PIP_ADAPTER_GATEWAY_ADDRESS FirstGatewayAddress;
    ULONG Ipv4Metric;
    ULONG Ipv6Metric;
    IF_LUID Luid;
    SOCKET_ADDRESS Dhcpv4Server;
    NET_IF_COMPARTMENT_ID CompartmentId;
    NET_IF_NETWORK_GUID NetworkGuid;
    NET_IF_CONNECTION_TYPE ConnectionType;
    TUNNEL_TYPE TunnelType;
    SOCKET_ADDRESS Dhcpv6Server;
    BYTE Dhcpv6ClientDuid[MAX_DHCPV6_DUID_LENGTH];
    ULONG Dhcpv6ClientDuidLength;
    ULONG Dhcpv6Iaid;
    PIP_ADAPTER_DNS_SUFFIX FirstDnsSuffix;
};
typedef IP_ADAPTER_ADDRESSES* PIP_ADAPTER_ADDRESSES;

// SizePointer holds the buffer size on entry. If it is too small the result is
// ERROR_BUFFER_OVERFLOW and the needed size is stored, so callers allocate and call again, in a
// loop because adapters may appear in between. The error is the return value, not GetLastError.
ULONG GetAdaptersAddresses(ULONG Family, ULONG Flags, PVOID Reserved,
                           PIP_ADAPTER_ADDRESSES AdapterAddresses, PULONG SizePointer);

// ---- IPv4 forwarding table (GetIpForwardTable); addresses in network byte order
constexpr ULONG ANY_SIZE = 1;

struct MIB_IPFORWARDROW {
    // Destination and mask are both 0 in a default route.
    DWORD dwForwardDest;
    DWORD dwForwardMask;
    DWORD dwForwardPolicy;
    DWORD dwForwardNextHop;
    IF_INDEX dwForwardIfIndex;
    DWORD dwForwardType;
    DWORD dwForwardProto;
    DWORD dwForwardAge;
    DWORD dwForwardNextHopAS;
    DWORD dwForwardMetric1;
    DWORD dwForwardMetric2;
    DWORD dwForwardMetric3;
    DWORD dwForwardMetric4;
    DWORD dwForwardMetric5;
};
typedef MIB_IPFORWARDROW* PMIB_IPFORWARDROW;

struct MIB_IPFORWARDTABLE {
    DWORD dwNumEntries;
    // Declared with one row but followed by dwNumEntries of them. Three rows of 56 bytes after the
    // 4-byte count need 172 bytes, while sizeof the table is 60, so size the buffer from the call
    // and not from the type.
    MIB_IPFORWARDROW table[ANY_SIZE];
};
typedef MIB_IPFORWARDTABLE* PMIB_IPFORWARDTABLE;

// Uses the same two-step sizing as the adapter query but reports a small buffer as
// ERROR_INSUFFICIENT_BUFFER (122), not 111.
DWORD GetIpForwardTable(PMIB_IPFORWARDTABLE pIpForwardTable, PULONG pdwSize, BOOL bOrder);

// The IPv4 netmask of a prefix length 0..32, in network byte order.
NETIO_STATUS ConvertLengthToIpv4Mask(ULONG MaskLength, PULONG Mask);

// ---- Winsock: an IPv4 (AF_INET) or IPv6 (AF_INET6) address as text; null on failure, with the
// reason for WSAGetLastError (here GetLastError).
constexpr INT WSAEAFNOSUPPORT = 10047;
constexpr INT WSAEFAULT = 10014;
constexpr INT WSAEINVAL = 10022;
// pAddr is the bare in_addr or in6_addr, such as &sin_addr, not the socket address around it. On
// success the result is pStringBuf itself, so it lives as long as the caller's buffer.
PCSTR inet_ntop(INT Family, const VOID* pAddr, PSTR pStringBuf, size_t StringBufSize);
