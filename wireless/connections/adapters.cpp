#include "adapters.h"

#include <cstring>
#include <mutex>
#include <optional>

#include "common/failure.h"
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
    // Read into a buffer on the stack, unless the table needs a larger one.
    alignas(MIB_IPFORWARDTABLE) BYTE initial[kInitialForwardTableSize] = {};
    std::vector<BYTE> larger;
    BYTE* buffer = initial;
    ULONG capacity = kInitialForwardTableSize;
    ULONG size = capacity;
    if (GetIpForwardTable(reinterpret_cast<PMIB_IPFORWARDTABLE>(buffer), &size, FALSE) ==
            ERROR_INSUFFICIENT_BUFFER &&
        size > capacity) {
        larger.assign(initial, initial + capacity);
        larger.resize(size, 0);
        buffer = larger.data();
        capacity = size;
    }
    size = capacity;
    // Not recorded: the snapshot goes on without the flag, and an export that fails later for
    // another reason must not name this call.
    if (GetIpForwardTable(reinterpret_cast<PMIB_IPFORWARDTABLE>(buffer), &size, FALSE) != NO_ERROR)
        return std::nullopt;
    const auto* table = reinterpret_cast<const MIB_IPFORWARDTABLE*>(buffer);
    // Only rows that lie inside the buffer are read, whatever the count says.
    size_t fit = (capacity - offsetof(MIB_IPFORWARDTABLE, table)) / sizeof(MIB_IPFORWARDROW);
    size_t rows = table->dwNumEntries < fit ? table->dwNumEntries : fit;
    for (size_t i = 0; i < rows; ++i)
        if (table->table[i].dwForwardDest == 0) return table->table[i].dwForwardIfIndex;
    return std::nullopt;
}

}  // namespace

TextSpan AddText(TextStore& texts, const char* text) {
    size_t length = std::strlen(text);
    std::memcpy(texts.Room(length + 1), text, length + 1);
    return texts.Keep(length);
}

void SkipAdapter(const IP_ADAPTER_ADDRESSES& a, TextStore& scratch) {
    AddNarrow(scratch, a.FriendlyName, false);
    AddNarrow(scratch, a.Description, false);
    if (a.OperStatus != IfOperStatusUp) return;
    char text[kAddressTextSize];
    for (const IP_ADAPTER_UNICAST_ADDRESS* u = a.FirstUnicastAddress; u; u = u->Next)
        if (RenderAddress(u->Address, text).family == AF_INET && u->OnLinkPrefixLength <= 32)
            RenderNetmask(u->OnLinkPrefixLength, text);
    for (const IP_ADAPTER_GATEWAY_ADDRESS* g = a.FirstGatewayAddress; g; g = g->Next)
        RenderAddress(g->Address, text);
    for (const IP_ADAPTER_DNS_SERVER_ADDRESS* d = a.FirstDnsServerAddress; d; d = d->Next)
        RenderAddress(d->Address, text);
}

namespace {

// An address rendered into the snapshot's texts.
AdapterAddress Render(const SOCKET_ADDRESS& socket, TextStore& texts) {
    char* text = texts.Room(kAddressTextSize);
    RenderedAddress r = RenderAddress(socket, text);
    AdapterAddress a;
    a.family = r.family;
    if (r.rendered) a.text = texts.Keep(std::strlen(text));
    return a;
}

template <typename Entry>
AddressRange RenderAll(const Entry* first, AdapterSnapshot& s) {
    AddressRange range{static_cast<uint32_t>(s.addresses.size()), 0};
    for (const Entry* e = first; e; e = e->Next) s.addresses.push_back(Render(e->Address, s.texts));
    range.count = static_cast<uint32_t>(s.addresses.size()) - range.first;
    return range;
}

// Reads one adapter into `r` (all but its Wi-Fi connection), its texts and addresses kept in the
// snapshot's.
void ReadAdapter(const IP_ADAPTER_ADDRESSES& a, std::optional<uint32_t> defaultIndex,
                 AdapterSnapshot& s, AdapterRecord& r) {
    ReadAdapterValues(a, defaultIndex, r);
    r.uuid = AddText(s.texts, a.AdapterName ? a.AdapterName : "");
    r.friendlyName = AddNarrow(s.texts, a.FriendlyName, true);
    r.description = AddNarrow(s.texts, a.Description, true);
    // Always the field's first six bytes, whatever length the adapter's address has.
    r.macAddress = MacText(a.PhysicalAddress);
    if (!r.connected) return;
    r.unicastAddresses.first = static_cast<uint32_t>(s.addresses.size());
    for (const IP_ADAPTER_UNICAST_ADDRESS* u = a.FirstUnicastAddress; u; u = u->Next) {
        AdapterAddress address = Render(u->Address, s.texts);
        if (address.family == AF_INET && u->OnLinkPrefixLength <= 32) {
            char* text = s.texts.Room(kAddressTextSize);
            if (std::optional<RenderedAddress> mask = RenderNetmask(u->OnLinkPrefixLength, text)) {
                r.netmask = AdapterAddress{mask->family, {}};
                if (mask->rendered) r.netmask->text = s.texts.Keep(std::strlen(text));
            }
        }
        s.addresses.push_back(address);
    }
    r.unicastAddresses.count = static_cast<uint32_t>(s.addresses.size()) - r.unicastAddresses.first;
    r.gatewayAddresses = RenderAll(a.FirstGatewayAddress, s);
    r.dnsServers = RenderAll(a.FirstDnsServerAddress, s);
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
    std::unique_ptr<char[]> heap(new char[capacity]);
    std::memcpy(heap.get(), block_, used_);
    heap_ = std::move(heap);
    block_ = heap_.get();
    capacity_ = capacity;
}

bool ReadAdapterList(AdapterListReader read, void* context) {
    AdapterBuffer& buffer = TheAdapterBuffer();
    std::lock_guard hold(buffer.lock);
    for (int overflows = 0;;) {
        ULONG size = buffer.size;
        ULONG result = GetAdaptersAddresses(
            AF_UNSPEC, kAdapterFlags, nullptr,
            reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.bytes.data()), &size);
        if (result == NO_ERROR) break;
        if (result == ERROR_NO_DATA) return true;  // a machine without adapters
        // An overflow is answered by a retry; the failure recorded is the one that ends the read.
        if (result != ERROR_BUFFER_OVERFLOW) {
            NoteFailure("GetAdaptersAddresses", result);
            return false;
        }
        if (size > buffer.size) {  // never shrunk
            buffer.bytes.resize(size, 0);
            buffer.size = size;
        }
        if (++overflows == kMaxOverflowAnswers) {
            NoteFailure("GetAdaptersAddresses", result);
            return false;
        }
    }
    std::optional<uint32_t> defaultIndex = DefaultRouteIndex();
    read(context, reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.bytes.data()), defaultIndex);
    return true;
}

bool CollectAdapters(AdapterSnapshot& snapshot, std::string_view only) {
    AdapterSnapshot& s = snapshot;
    std::vector<WifiQuery> wifi;
    wifi.reserve(16);
    TextStore scratch;
    auto readAll = [&](const IP_ADAPTER_ADDRESSES* first, std::optional<uint32_t> defaultIndex) {
        if (only.empty()) {
            size_t count = 0;
            for (const auto* a = first; a; a = a->Next) ++count;
            s.entries.reserve(count);
            s.addresses.reserve(count * 4);  // about what an adapter has when up
            s.texts.Reserve(count * 128);    // about what an adapter's texts take
        }
        for (const auto* a = first; a; a = a->Next) {
            bool keep =
                only.empty() || (a->AdapterName && std::string_view(a->AdapterName) == only);
            if (keep) {
                AdapterRecord& r = s.entries.emplace_back();
                ReadAdapter(*a, defaultIndex, s, r);
                if (r.type == IF_TYPE_IEEE80211)
                    wifi.push_back({r.uuid, static_cast<uint32_t>(s.entries.size() - 1)});
                continue;
            }
            // An adapter that is not kept is read all the same; a Wi-Fi adapter's GUID text is
            // kept for its query.
            SkipAdapter(*a, scratch);
            if (a->IfType == IF_TYPE_IEEE80211)
                wifi.push_back({AddText(s.texts, a->AdapterName ? a->AdapterName : ""), kNotKept});
        }
    };
    if (!ReadAdapterList(readAll)) return false;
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
