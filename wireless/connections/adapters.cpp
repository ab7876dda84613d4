#include "adapters.h"

#include <mutex>
#include <optional>

#include "platform/win32.h"
#include "wireless/frame/convert.h"

namespace orv {

namespace {

// Anycast and multicast addresses are skipped at the source; prefixes and gateways included.
constexpr ULONG kAdapterFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                                GAA_FLAG_INCLUDE_PREFIX | GAA_FLAG_INCLUDE_GATEWAYS;  // 0x96
constexpr ULONG kInitialAdapterBufferSize = 15360;
constexpr int kMaxOverflowAnswers = 3;
constexpr ULONG kInitialForwardTableSize = 1200;
constexpr size_t kAddressTextSize = 512;

// The process-wide buffer for the IP Helper's adapter list. It keeps the largest size the IP
// Helper ever asked for, so that once the machine's list has been read, later snapshots need a
// single call. One snapshot at a time uses it.
struct AdapterBuffer {
    std::mutex lock;
    std::vector<BYTE> bytes = std::vector<BYTE>(kInitialAdapterBufferSize, 0);
    ULONG size = kInitialAdapterBufferSize;
};

AdapterBuffer& TheAdapterBuffer() {
    static AdapterBuffer buffer;
    return buffer;
}

// Created when the library is loaded, not at the first snapshot.
const bool g_adapterBufferCreated = (TheAdapterBuffer(), true);

// The interface index of the IPv4 default route: the first row of the forwarding table, in table
// order, whose destination is 0.0.0.0. None when the table cannot be read or has no such row.
std::optional<uint32_t> DefaultRouteIndex() {
    std::vector<BYTE> buffer(kInitialForwardTableSize, 0);
    ULONG size = static_cast<ULONG>(buffer.size());
    if (GetIpForwardTable(reinterpret_cast<PMIB_IPFORWARDTABLE>(buffer.data()), &size, FALSE) ==
            ERROR_INSUFFICIENT_BUFFER &&
        size > buffer.size())
        buffer.resize(size, 0);
    size = static_cast<ULONG>(buffer.size());
    if (GetIpForwardTable(reinterpret_cast<PMIB_IPFORWARDTABLE>(buffer.data()), &size, FALSE) !=
        NO_ERROR)
        return std::nullopt;
    const auto* table = reinterpret_cast<const MIB_IPFORWARDTABLE*>(buffer.data());
    // Only rows that lie inside the buffer are read, whatever the count says.
    size_t fit = (buffer.size() - offsetof(MIB_IPFORWARDTABLE, table)) / sizeof(MIB_IPFORWARDROW);
    size_t rows = table->dwNumEntries < fit ? table->dwNumEntries : fit;
    for (size_t i = 0; i < rows; ++i)
        if (table->table[i].dwForwardDest == 0) return table->table[i].dwForwardIfIndex;
    return std::nullopt;
}

// The address of a socket address as text: IPv6 for family 23 (without a zone), the IPv4 address
// field for every other family. The family is kept as the socket address gives it.
AdapterAddress Render(const SOCKET_ADDRESS& socket) {
    AdapterAddress a;
    if (!socket.lpSockaddr) return a;
    a.family = socket.lpSockaddr->sa_family;
    char text[kAddressTextSize] = {};
    const char* written;
    // An address field that the socket address is too short to hold is not read.
    size_t length = socket.iSockaddrLength > 0 ? static_cast<size_t>(socket.iSockaddrLength) : 0;
    if (a.family == AF_INET6) {
        if (length < offsetof(SOCKADDR_IN6, sin6_addr) + sizeof(IN6_ADDR)) return a;
        const auto* sin6 = reinterpret_cast<const SOCKADDR_IN6*>(socket.lpSockaddr);
        written = inet_ntop(AF_INET6, &sin6->sin6_addr, text, sizeof text);
    } else {
        if (length < offsetof(SOCKADDR_IN, sin_addr) + sizeof(IN_ADDR)) return a;
        const auto* sin = reinterpret_cast<const SOCKADDR_IN*>(socket.lpSockaddr);
        written = inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text);
    }
    if (written) a.text = text;
    return a;
}

// The netmask of an IPv4 prefix length, rendered like any IPv4 address; none when the platform
// cannot convert it.
std::optional<AdapterAddress> Netmask(ULONG prefixLength) {
    SOCKADDR_IN mask{};
    mask.sin_family = static_cast<decltype(mask.sin_family)>(AF_INET);
    if (ConvertLengthToIpv4Mask(prefixLength, &mask.sin_addr.S_un.S_addr) != NO_ERROR)
        return std::nullopt;
    SOCKET_ADDRESS socket{};
    socket.lpSockaddr = reinterpret_cast<LPSOCKADDR>(&mask);
    socket.iSockaddrLength = sizeof mask;
    return Render(socket);
}

template <typename Entry>
void RenderAll(const Entry* first, std::vector<AdapterAddress>& out) {
    for (const Entry* e = first; e; e = e->Next) out.push_back(Render(e->Address));
}

AdapterRecord ReadAdapter(const IP_ADAPTER_ADDRESSES& a, std::optional<uint32_t> defaultIndex) {
    AdapterRecord r;
    r.index = a.Ipv6IfIndex ? a.Ipv6IfIndex : a.IfIndex;
    r.mtu = a.Mtu;
    r.flags = a.Flags;
    r.type = a.IfType;
    r.operStatus = static_cast<uint32_t>(a.OperStatus);
    r.connected = a.OperStatus == IfOperStatusUp;
    r.isDefault = defaultIndex && r.index == *defaultIndex;
    r.dhcpEnabled = (a.Flags & IP_ADAPTER_DHCP_ENABLED) != 0;
    if (a.AdapterName) r.uuid = a.AdapterName;
    r.friendlyName = ToNarrow(a.FriendlyName, CP_UTF8);
    r.description = ToNarrow(a.Description, CP_UTF8);
    // Always the field's first six bytes, whatever length the adapter's address has.
    r.macAddress = MacText(a.PhysicalAddress);
    if (!r.connected) return r;
    for (const IP_ADAPTER_UNICAST_ADDRESS* u = a.FirstUnicastAddress; u; u = u->Next) {
        AdapterAddress address = Render(u->Address);
        bool ipv4 = address.family == AF_INET;
        r.unicastAddresses.push_back(std::move(address));
        if (ipv4 && u->OnLinkPrefixLength <= 32)
            if (auto mask = Netmask(u->OnLinkPrefixLength)) r.netmask = std::move(*mask);
    }
    RenderAll(a.FirstGatewayAddress, r.gatewayAddresses);
    RenderAll(a.FirstDnsServerAddress, r.dnsServers);
    return r;
}

}  // namespace

bool CollectAdapters(std::vector<AdapterRecord>& list) {
    std::vector<AdapterRecord> records;
    {
        AdapterBuffer& buffer = TheAdapterBuffer();
        std::lock_guard hold(buffer.lock);
        for (int overflows = 0;;) {
            ULONG size = buffer.size;
            ULONG result = GetAdaptersAddresses(
                AF_UNSPEC, kAdapterFlags, nullptr,
                reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.bytes.data()), &size);
            if (result == NO_ERROR) break;
            if (result == ERROR_NO_DATA) return true;  // a machine without adapters
            if (result != ERROR_BUFFER_OVERFLOW) return false;
            if (size > buffer.size) {  // never shrunk
                buffer.bytes.resize(size, 0);
                buffer.size = size;
            }
            if (++overflows == kMaxOverflowAnswers) return false;
        }
        std::optional<uint32_t> defaultIndex = DefaultRouteIndex();
        for (auto* a = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.bytes.data()); a;
             a = a->Next)
            records.push_back(ReadAdapter(*a, defaultIndex));
    }
    // The WLAN service is asked once the adapter buffer is free again.
    for (AdapterRecord& r : records)
        if (r.type == IF_TYPE_IEEE80211) r.wifi = QueryWifiConnection(r.uuid);
    for (AdapterRecord& r : records) list.push_back(std::move(r));
    return true;
}

}  // namespace orv
