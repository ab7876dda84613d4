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

// A C text with its NUL, copied into the snapshot's texts.
TextSpan AddText(TextStore& texts, const char* text) {
    size_t length = std::strlen(text);
    std::memcpy(texts.Room(length + 1), text, length + 1);
    return texts.Keep(length);
}

// The UTF-8 form of a platform text, converted straight into the snapshot's texts; empty when it
// cannot be converted. Bytes of the text that the conversion leaves unwritten are zero. Unless
// `keep`, the text is converted and dropped.
TextSpan AddNarrow(TextStore& texts, const WCHAR* wide, bool keep) {
    int size = wide ? WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr) : 0;
    char* out = texts.Room(size > 1 ? static_cast<size_t>(size) : 1);
    int written = size < 1 ? 0 : WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, size, nullptr, nullptr);
    if (!keep) return {};
    if (written < 1) {
        *out = '\0';
        return texts.Keep(0);
    }
    if (written < size) std::memset(out + written, 0, static_cast<size_t>(size - written));
    return texts.Keep(static_cast<size_t>(size) - 1);
}

// The address of a socket address as text: IPv6 for family 23 (without a zone), the IPv4 address
// field for every other family. The family is kept as the socket address gives it; the text is
// rendered into `texts`, and kept there when `keep`.
AdapterAddress Render(const SOCKET_ADDRESS& socket, TextStore& texts, bool keep) {
    AdapterAddress a;
    if (!socket.lpSockaddr) return a;
    a.family = socket.lpSockaddr->sa_family;
    char* text = texts.Room(kAddressTextSize);
    const char* written;
    // An address field that the socket address is too short to hold is not read.
    size_t length = socket.iSockaddrLength > 0 ? static_cast<size_t>(socket.iSockaddrLength) : 0;
    if (a.family == AF_INET6) {
        if (length < offsetof(SOCKADDR_IN6, sin6_addr) + sizeof(IN6_ADDR)) return a;
        const auto* sin6 = reinterpret_cast<const SOCKADDR_IN6*>(socket.lpSockaddr);
        written = inet_ntop(AF_INET6, &sin6->sin6_addr, text, kAddressTextSize);
    } else {
        if (length < offsetof(SOCKADDR_IN, sin_addr) + sizeof(IN_ADDR)) return a;
        const auto* sin = reinterpret_cast<const SOCKADDR_IN*>(socket.lpSockaddr);
        written = inet_ntop(AF_INET, &sin->sin_addr, text, kAddressTextSize);
    }
    if (written && keep) a.text = texts.Keep(std::strlen(text));
    return a;
}

// The netmask of an IPv4 prefix length, rendered like any IPv4 address; none when the platform
// cannot convert it.
std::optional<AdapterAddress> Netmask(ULONG prefixLength, TextStore& texts, bool keep) {
    SOCKADDR_IN mask{};
    mask.sin_family = static_cast<decltype(mask.sin_family)>(AF_INET);
    if (ConvertLengthToIpv4Mask(prefixLength, &mask.sin_addr.S_un.S_addr) != NO_ERROR)
        return std::nullopt;
    SOCKET_ADDRESS socket{};
    socket.lpSockaddr = reinterpret_cast<LPSOCKADDR>(&mask);
    socket.iSockaddrLength = sizeof mask;
    return Render(socket, texts, keep);
}

// Renders a list of addresses; they are kept in the snapshot when `keep`.
template <typename Entry>
AddressRange RenderAll(const Entry* first, bool keep, AdapterSnapshot& s) {
    AddressRange range{static_cast<uint32_t>(s.addresses.size()), 0};
    for (const Entry* e = first; e; e = e->Next) {
        AdapterAddress address = Render(e->Address, s.texts, keep);
        if (keep) s.addresses.push_back(address);
    }
    range.count = static_cast<uint32_t>(s.addresses.size()) - range.first;
    return range;
}

// Reads one adapter into `r` (all but its Wi-Fi connection), its texts and addresses kept in the
// snapshot's. An adapter that is not kept is read all the same, as far as the platform is asked
// for it, and only a Wi-Fi adapter's GUID text is kept, for its query.
void ReadAdapter(const IP_ADAPTER_ADDRESSES& a, std::optional<uint32_t> defaultIndex, bool keep,
                 AdapterSnapshot& s, AdapterRecord& r) {
    r.index = a.Ipv6IfIndex ? a.Ipv6IfIndex : a.IfIndex;
    r.mtu = a.Mtu;
    r.flags = a.Flags;
    r.type = a.IfType;
    r.operStatus = static_cast<uint32_t>(a.OperStatus);
    r.connected = a.OperStatus == IfOperStatusUp;
    r.isDefault = defaultIndex && r.index == *defaultIndex;
    r.dhcpEnabled = (a.Flags & IP_ADAPTER_DHCP_ENABLED) != 0;
    if (keep || r.type == IF_TYPE_IEEE80211)
        r.uuid = AddText(s.texts, a.AdapterName ? a.AdapterName : "");
    r.friendlyName = AddNarrow(s.texts, a.FriendlyName, keep);
    r.description = AddNarrow(s.texts, a.Description, keep);
    // Always the field's first six bytes, whatever length the adapter's address has.
    if (keep) r.macAddress = MacText(a.PhysicalAddress);
    if (!r.connected) return;
    r.unicastAddresses.first = static_cast<uint32_t>(s.addresses.size());
    for (const IP_ADAPTER_UNICAST_ADDRESS* u = a.FirstUnicastAddress; u; u = u->Next) {
        AdapterAddress address = Render(u->Address, s.texts, keep);
        if (address.family == AF_INET && u->OnLinkPrefixLength <= 32)
            if (auto mask = Netmask(u->OnLinkPrefixLength, s.texts, keep)) r.netmask = *mask;
        if (keep) s.addresses.push_back(address);
    }
    r.unicastAddresses.count = static_cast<uint32_t>(s.addresses.size()) - r.unicastAddresses.first;
    r.gatewayAddresses = RenderAll(a.FirstGatewayAddress, keep, s);
    r.dnsServers = RenderAll(a.FirstDnsServerAddress, keep, s);
}

// A Wi-Fi adapter whose connection is asked for once the adapter buffer is free again.
struct WifiQuery {
    TextSpan uuid;
    uint32_t entry;  // the kept entry, or kNotKept
};
constexpr uint32_t kNotKept = UINT32_MAX;

}  // namespace

void TextStore::Grow(size_t size) {
    size_t capacity = std::max(2 * capacity_, used_ + size);
    std::unique_ptr<char[]> block(new char[capacity]);
    if (used_) std::memcpy(block.get(), block_.get(), used_);
    block_ = std::move(block);
    capacity_ = capacity;
}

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
            s.addresses.reserve(count * 4);  // about what an adapter has when up
            s.texts.Reserve(count * 128);    // about what an adapter's texts take
        }
        for (const auto* a = first; a; a = a->Next) {
            bool keep = only.empty() || (a->AdapterName && std::string_view(a->AdapterName) == only);
            AdapterRecord dropped;
            AdapterRecord& r = keep ? s.entries.emplace_back() : dropped;
            ReadAdapter(*a, defaultIndex, keep, s, r);
            if (r.type == IF_TYPE_IEEE80211)
                wifi.push_back({r.uuid, keep ? static_cast<uint32_t>(s.entries.size() - 1) : kNotKept});
        }
    }
    // The WLAN service is asked once the adapter buffer is free again.
    for (const WifiQuery& q : wifi) {
        std::optional<WifiConnection> c = QueryWifiConnection(s.CText(q.uuid));
        if (!c || q.entry == kNotKept) continue;
        s.entries[q.entry].wifi = static_cast<uint32_t>(s.connections.size());
        s.connections.push_back(std::move(*c));
    }
    return true;
}

}  // namespace orv
