#include "adapters.h"

#include <cstring>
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

// Appends a C text with its NUL to the snapshot's texts.
TextSpan AddText(std::string& texts, const char* text) {
    size_t length = std::strlen(text);
    TextSpan t{static_cast<uint32_t>(texts.size()), static_cast<uint32_t>(length)};
    texts.append(text, length + 1);
    return t;
}

// Appends the UTF-8 form of a platform text (empty when it cannot be converted) and a NUL.
TextSpan AddNarrow(std::string& texts, const WCHAR* wide) {
    TextSpan t{static_cast<uint32_t>(texts.size()), 0};
    t.length = static_cast<uint32_t>(AppendNarrow(wide, CP_UTF8, texts));
    texts.push_back('\0');
    return t;
}

// The address of a socket address as text: IPv6 for family 23 (without a zone), the IPv4 address
// field for every other family. The family is kept as the socket address gives it; the text is
// appended to `texts`, or only rendered when `texts` is null (an adapter that is not kept).
AdapterAddress Render(const SOCKET_ADDRESS& socket, std::string* texts) {
    AdapterAddress a;
    if (!socket.lpSockaddr) return a;
    a.family = socket.lpSockaddr->sa_family;
    char text[kAddressTextSize];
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
    if (written && texts) a.text = AddText(*texts, text);
    return a;
}

// The netmask of an IPv4 prefix length, rendered like any IPv4 address; none when the platform
// cannot convert it.
std::optional<AdapterAddress> Netmask(ULONG prefixLength, std::string* texts) {
    SOCKADDR_IN mask{};
    mask.sin_family = static_cast<decltype(mask.sin_family)>(AF_INET);
    if (ConvertLengthToIpv4Mask(prefixLength, &mask.sin_addr.S_un.S_addr) != NO_ERROR)
        return std::nullopt;
    SOCKET_ADDRESS socket{};
    socket.lpSockaddr = reinterpret_cast<LPSOCKADDR>(&mask);
    socket.iSockaddrLength = sizeof mask;
    return Render(socket, texts);
}

// Renders a list of addresses; they are kept in `into` unless it is null.
template <typename Entry>
AddressRange RenderAll(const Entry* first, AdapterSnapshot* into) {
    AddressRange range;
    if (!into) {
        for (const Entry* e = first; e; e = e->Next) Render(e->Address, nullptr);
        return range;
    }
    range.first = static_cast<uint32_t>(into->addresses.size());
    for (const Entry* e = first; e; e = e->Next) into->addresses.push_back(Render(e->Address, &into->texts));
    range.count = static_cast<uint32_t>(into->addresses.size()) - range.first;
    return range;
}

// Reads one adapter into `r` (all but its Wi-Fi connection), its texts and addresses appended to
// `into`'s. An adapter that is not kept (`into` null) is read all the same, as far as the platform
// is asked for it: its texts converted into `scratch` and dropped, its addresses rendered.
void ReadAdapter(const IP_ADAPTER_ADDRESSES& a, std::optional<uint32_t> defaultIndex,
                 AdapterSnapshot* into, std::string& scratch, AdapterRecord& r) {
    r.index = a.Ipv6IfIndex ? a.Ipv6IfIndex : a.IfIndex;
    r.mtu = a.Mtu;
    r.flags = a.Flags;
    r.type = a.IfType;
    r.operStatus = static_cast<uint32_t>(a.OperStatus);
    r.connected = a.OperStatus == IfOperStatusUp;
    r.isDefault = defaultIndex && r.index == *defaultIndex;
    r.dhcpEnabled = (a.Flags & IP_ADAPTER_DHCP_ENABLED) != 0;
    if (into) {
        r.uuid = AddText(into->texts, a.AdapterName ? a.AdapterName : "");
        r.friendlyName = AddNarrow(into->texts, a.FriendlyName);
        r.description = AddNarrow(into->texts, a.Description);
        // Always the field's first six bytes, whatever length the adapter's address has.
        r.macAddress = MacText(a.PhysicalAddress);
    } else {
        AppendNarrow(a.FriendlyName, CP_UTF8, scratch);
        AppendNarrow(a.Description, CP_UTF8, scratch);
    }
    r.unicastAddresses = r.gatewayAddresses = r.dnsServers = AddressRange{};
    r.netmask.reset();
    if (!r.connected) return;
    std::string* kept = into ? &into->texts : nullptr;
    r.unicastAddresses.first = into ? static_cast<uint32_t>(into->addresses.size()) : 0;
    for (const IP_ADAPTER_UNICAST_ADDRESS* u = a.FirstUnicastAddress; u; u = u->Next) {
        AdapterAddress address = Render(u->Address, kept);
        if (address.family == AF_INET && u->OnLinkPrefixLength <= 32)
            if (auto mask = Netmask(u->OnLinkPrefixLength, kept)) r.netmask = *mask;
        if (into) into->addresses.push_back(address);
    }
    if (into) r.unicastAddresses.count = static_cast<uint32_t>(into->addresses.size()) - r.unicastAddresses.first;
    r.gatewayAddresses = RenderAll(a.FirstGatewayAddress, into);
    r.dnsServers = RenderAll(a.FirstDnsServerAddress, into);
}

// A Wi-Fi adapter whose connection is asked for once the adapter buffer is free again.
struct WifiQuery {
    TextSpan uuid;
    size_t entry;  // the kept entry, or SIZE_MAX
};

}  // namespace

bool CollectAdapters(AdapterSnapshot& snapshot, std::string_view only) {
    AdapterSnapshot& s = snapshot;
    std::vector<WifiQuery> wifi;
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
        const auto* first = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.bytes.data());
        if (only.empty()) {
            size_t count = 0;
            for (const auto* a = first; a; a = a->Next) ++count;
            s.entries.reserve(count);
            s.texts.reserve(count * 128);  // about what an adapter's texts take
        }
        AdapterRecord dropped;  // an adapter that is read but not kept
        std::string scratch;
        for (const auto* a = first; a; a = a->Next) {
            bool keep = only.empty() || (a->AdapterName && std::string_view(a->AdapterName) == only);
            scratch.clear();
            AdapterRecord& r = keep ? s.entries.emplace_back() : dropped;
            ReadAdapter(*a, defaultIndex, keep ? &s : nullptr, scratch, r);
            if (r.type != IF_TYPE_IEEE80211) continue;
            // A Wi-Fi adapter's GUID text is kept either way, for its query.
            if (keep) wifi.push_back({r.uuid, s.entries.size() - 1});
            else wifi.push_back({AddText(s.texts, a->AdapterName ? a->AdapterName : ""), SIZE_MAX});
        }
    }
    // The WLAN service is asked once the adapter buffer is free again.
    for (const WifiQuery& q : wifi) {
        std::optional<WifiConnection> c = QueryWifiConnection(s.CText(q.uuid));
        if (q.entry != SIZE_MAX) s.entries[q.entry].wifi = std::move(c);
    }
    return true;
}

}  // namespace orv
