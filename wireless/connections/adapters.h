// A snapshot of the machine's network adapters as the IP Helper reports them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "wireless/connections/wifi_connection.h"
#include "wireless/frame/convert.h"

namespace orv {

// A text of a snapshot: where it lies in the snapshot's texts, each of which ends in a NUL.
struct TextSpan {
    uint32_t start = 0;
    uint32_t length = 0;
};

// The texts of a snapshot, one after another and each ending in a NUL, in one block that grows as
// needed, so that the platform's conversions and renderings write into it directly. The block is
// not cleared first: only the bytes written are ever read. The first texts fit in the store
// itself, so that a small store needs no heap block.
class TextStore {
public:
    TextStore() = default;
    TextStore(const TextStore&) = delete;
    TextStore& operator=(const TextStore&) = delete;

    void Reserve(size_t capacity) {
        if (capacity > capacity_) Grow(capacity - used_);
    }
    void Clear() { used_ = 0; }
    // Room for `size` more bytes at the end, until the next Room.
    char* Room(size_t size) {
        if (capacity_ - used_ < size) Grow(size);
        return block_ + used_;
    }
    // The text of `length` bytes written into the room, with the NUL that follows it.
    TextSpan Keep(size_t length) {
        TextSpan t{static_cast<uint32_t>(used_), static_cast<uint32_t>(length)};
        used_ += length + 1;
        return t;
    }
    size_t size() const { return used_; }
    std::string_view Text(TextSpan t) const { return std::string_view(block_ + t.start, t.length); }
    const char* CText(TextSpan t) const { return t.length ? block_ + t.start : ""; }

private:
    void Grow(size_t size);

    char initial_[2048];
    std::unique_ptr<char[]> heap_;
    char* block_ = initial_;
    size_t capacity_ = sizeof initial_;
    size_t used_ = 0;
};

struct AdapterAddress {
    uint16_t family = 0;  // 2 IPv4, 23 IPv6: the socket address's own family
    TextSpan text;        // empty when the address cannot be rendered
};

// Addresses of one list of an entry: `count` of them in the snapshot's addresses from `first`.
struct AddressRange {
    uint32_t first = 0;
    uint32_t count = 0;
};

struct AdapterRecord {
    uint32_t index = 0;  // the IPv6 interface index when there is one, else the IPv4 one
    uint32_t mtu = 0;
    uint32_t flags = 0;
    uint32_t type = 0;  // IANA interface type
    uint32_t operStatus = 0;
    bool connected = false;  // operational status up
    bool isDefault = false;  // the adapter's IPv4 index is the interface of the IPv4 default route
    bool dhcpEnabled = false;
    TextSpan uuid;  // the adapter's braced GUID text as the IP Helper gives it
    TextSpan friendlyName;
    TextSpan description;
    MacAddressText macAddress;
    AddressRange unicastAddresses;  // these three and the netmask only when up
    AddressRange gatewayAddresses;
    AddressRange dnsServers;
    std::optional<AdapterAddress> netmask;  // of the last IPv4 unicast address that gives one
    uint32_t wifi = kNoConnection;  // Wi-Fi adapters known to the WLAN service: their connection

    static constexpr uint32_t kNoConnection = UINT32_MAX;
};

// The entries of one reading of the adapter list, with the texts, addresses and Wi-Fi
// connections they refer to stored once for all of them.
struct AdapterSnapshot {
    std::vector<AdapterRecord> entries;
    std::vector<AdapterAddress> addresses;
    std::vector<WifiConnection> connections;
    TextStore texts;

    // A text of an entry, NUL-terminated in `texts`.
    std::string_view Text(TextSpan t) const { return texts.Text(t); }
    const char* CText(TextSpan t) const { return texts.CText(t); }
    const AdapterAddress* begin(AddressRange r) const { return addresses.data() + r.first; }
    const AdapterAddress* end(AddressRange r) const { return addresses.data() + r.first + r.count; }
    const WifiConnection* Wifi(const AdapterRecord& r) const {
        return r.wifi == AdapterRecord::kNoConnection ? nullptr : &connections[r.wifi];
    }
};

// Reads every adapter in the IP Helper's order and keeps the entries of those whose GUID text
// equals `only` byte for byte, or of all of them when `only` is empty; every adapter is read
// and every Wi-Fi adapter's connection asked for either way, so that the platform is asked the
// same whatever is kept. False, with no entry, when the adapter list cannot be read (a machine
// without adapters gives true and no entry). Snapshots share one adapter buffer and are
// serialised on it.
bool CollectAdapters(AdapterSnapshot& snapshot, std::string_view only = {});

// ---- The steps of reading the adapter list, shared with the connection records

// Reads the IP Helper's adapter list into the process-wide adapter buffer and hands its first
// entry to `read` with the interface index of the IPv4 default route, holding the buffer until
// `read` returns. False when the list cannot be read; true without calling `read` for a machine
// without adapters.
using AdapterListReader = void (*)(void* context, const IP_ADAPTER_ADDRESSES* first,
                                   std::optional<uint32_t> defaultIndex);
bool ReadAdapterList(AdapterListReader read, void* context);
template <typename Read>
bool ReadAdapterList(Read&& read) {
    return ReadAdapterList(
        [](void* context, const IP_ADAPTER_ADDRESSES* first, std::optional<uint32_t> defaultIndex) {
            (*static_cast<std::remove_reference_t<Read>*>(context))(first, defaultIndex);
        },
        &read);
}

// The values of an adapter besides its texts and addresses, into an entry or a connection record
// (both name them alike).
template <typename Record>
void ReadAdapterValues(const IP_ADAPTER_ADDRESSES& a, std::optional<uint32_t> defaultIndex,
                       Record& r) {
    r.index = a.Ipv6IfIndex ? a.Ipv6IfIndex : a.IfIndex;
    r.mtu = a.Mtu;
    r.flags = a.Flags;
    r.type = a.IfType;
    r.operStatus = static_cast<uint32_t>(a.OperStatus);
    r.connected = a.OperStatus == IfOperStatusUp;
    // The forwarding table names IPv4 interface indexes.
    r.isDefault = defaultIndex && a.IfIndex == *defaultIndex;
    r.dhcpEnabled = (a.Flags & IP_ADAPTER_DHCP_ENABLED) != 0;
}

// A C text with its NUL, copied into `texts`.
TextSpan AddText(TextStore& texts, const char* text);
// The UTF-8 form of a platform text, converted straight into `texts`; empty when it cannot be
// converted. Unless `keep`, the text is converted and dropped.
inline TextSpan AddNarrow(TextStore& texts, const WCHAR* wide, bool keep) {
    int size = wide ? WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr) : 0;
    char* out = texts.Room(size > 1 ? static_cast<size_t>(size) : 1);
    int written =
        size < 1 ? 0 : WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, size, nullptr, nullptr);
    if (!keep) return {};
    if (written < 1) {
        *out = '\0';
        return texts.Keep(0);
    }
    // A conversion that wrote less than it measured leaves the rest of the text zero.
    if (written < size) std::memset(out + written, 0, static_cast<size_t>(size - written));
    return texts.Keep(static_cast<size_t>(size) - 1);
}

// The address of a socket address as text, into `text` (kAddressTextSize bytes): IPv6 for family
// 23 (without a zone), the IPv4 address field for every other family. The family as the socket
// address gives it, and whether the text could be rendered.
constexpr size_t kAddressTextSize = 512;
struct RenderedAddress {
    uint16_t family = 0;
    bool rendered = false;
};
inline RenderedAddress RenderAddress(const SOCKET_ADDRESS& socket, char* text) {
    RenderedAddress a;
    if (!socket.lpSockaddr) return a;
    a.family = socket.lpSockaddr->sa_family;
    // An address field that the socket address is too short to hold is not read.
    size_t length = socket.iSockaddrLength > 0 ? static_cast<size_t>(socket.iSockaddrLength) : 0;
    if (a.family == AF_INET6) {
        if (length < offsetof(SOCKADDR_IN6, sin6_addr) + sizeof(IN6_ADDR)) return a;
        const auto* sin6 = reinterpret_cast<const SOCKADDR_IN6*>(socket.lpSockaddr);
        a.rendered = inet_ntop(AF_INET6, &sin6->sin6_addr, text, kAddressTextSize) != nullptr;
    } else {
        if (length < offsetof(SOCKADDR_IN, sin_addr) + sizeof(IN_ADDR)) return a;
        const auto* sin = reinterpret_cast<const SOCKADDR_IN*>(socket.lpSockaddr);
        a.rendered = inet_ntop(AF_INET, &sin->sin_addr, text, kAddressTextSize) != nullptr;
    }
    return a;
}

// The netmask of an IPv4 prefix length, rendered like any IPv4 address; none when the platform
// cannot convert it.
inline std::optional<RenderedAddress> RenderNetmask(ULONG prefixLength, char* text) {
    SOCKADDR_IN mask{};
    mask.sin_family = static_cast<decltype(mask.sin_family)>(AF_INET);
    if (ConvertLengthToIpv4Mask(prefixLength, &mask.sin_addr.S_un.S_addr) != NO_ERROR)
        return std::nullopt;
    SOCKET_ADDRESS socket{};
    socket.lpSockaddr = reinterpret_cast<LPSOCKADDR>(&mask);
    socket.iSockaddrLength = sizeof mask;
    return RenderAddress(socket, text);
}

// ---- The one reading of an adapter

// Reads one adapter of the IP Helper's list, asking the platform the same whatever is kept of
// it, and hands what it reads to `sink`, in this order:
//   sink.NameTexts()              the store its two names are converted into (kept when
//                                 Sink::kKeepsNames, else converted and dropped);
//   sink.Adapter(a, friendlyName, description)   everything else it takes of the adapter;
// and, only when the adapter is up, each address rendered into the room the sink gives
// (sink.AddressRoom(), kAddressTextSize bytes):
//   sink.Unicast(address, text)   each unicast address, in list order; after each IPv4 one
//                                 whose prefix length is at most 32, its netmask (rendered
//                                 into sink.NetmaskRoom()) to sink.Netmask(mask, text) when the
//                                 platform converts it: the adapter's netmask is the last one;
//   sink.Gateway(address, text), sink.Dns(address, text)   likewise;
//   sink.EndAddresses().
template <typename Sink>
void ReadAdapter(const IP_ADAPTER_ADDRESSES& a, Sink& sink) {
    TextStore& names = sink.NameTexts();
    TextSpan friendlyName = AddNarrow(names, a.FriendlyName, Sink::kKeepsNames);
    TextSpan description = AddNarrow(names, a.Description, Sink::kKeepsNames);
    sink.Adapter(a, friendlyName, description);
    if (a.OperStatus != IfOperStatusUp) return;
    for (const IP_ADAPTER_UNICAST_ADDRESS* u = a.FirstUnicastAddress; u; u = u->Next) {
        char* text = sink.AddressRoom();
        RenderedAddress address = RenderAddress(u->Address, text);
        sink.Unicast(address, text);
        if (address.family == AF_INET && u->OnLinkPrefixLength <= 32) {
            char* maskText = sink.NetmaskRoom();
            if (std::optional<RenderedAddress> mask = RenderNetmask(u->OnLinkPrefixLength, maskText))
                sink.Netmask(*mask, maskText);
        }
    }
    for (const IP_ADAPTER_GATEWAY_ADDRESS* g = a.FirstGatewayAddress; g; g = g->Next) {
        char* text = sink.AddressRoom();
        sink.Gateway(RenderAddress(g->Address, text), text);
    }
    for (const IP_ADAPTER_DNS_SERVER_ADDRESS* d = a.FirstDnsServerAddress; d; d = d->Next) {
        char* text = sink.AddressRoom();
        sink.Dns(RenderAddress(d->Address, text), text);
    }
    sink.EndAddresses();
}

// The sink of an adapter that is not kept: read as far as the platform is asked for it, and
// nothing of it stored. Its names go to `scratch`.
class SkippedAdapter {
public:
    static constexpr bool kKeepsNames = false;
    explicit SkippedAdapter(TextStore& scratch) : scratch_(scratch) {}
    TextStore& NameTexts() { return scratch_; }
    void Adapter(const IP_ADAPTER_ADDRESSES&, TextSpan, TextSpan) {}
    char* AddressRoom() { return text_; }
    char* NetmaskRoom() { return text_; }
    void Unicast(RenderedAddress, const char*) {}
    void Netmask(RenderedAddress, const char*) {}
    void Gateway(RenderedAddress, const char*) {}
    void Dns(RenderedAddress, const char*) {}
    void EndAddresses() {}

private:
    TextStore& scratch_;
    char text_[kAddressTextSize];
};

}  // namespace orv
