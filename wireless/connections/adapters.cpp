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

namespace {

// The sink of an adapter kept in a snapshot: its entry (all but its Wi-Fi connection), its texts
// and addresses kept in the snapshot's.
class SnapshotEntry {
public:
    static constexpr bool kKeepsNames = true;
    SnapshotEntry(AdapterSnapshot& s, AdapterRecord& r, std::optional<uint32_t> defaultIndex)
        : s_(s), r_(r), defaultIndex_(defaultIndex) {}
    TextStore& NameTexts() { return s_.texts; }
    void Adapter(const IP_ADAPTER_ADDRESSES& a, TextSpan friendlyName, TextSpan description) {
        ReadAdapterValues(a, defaultIndex_, r_);
        r_.uuid = AddText(s_.texts, a.AdapterName ? a.AdapterName : "");
        r_.friendlyName = friendlyName;
        r_.description = description;
        // Always the field's first six bytes, whatever length the adapter's address has.
        r_.macAddress = MacText(a.PhysicalAddress);
    }
    char* AddressRoom() { return s_.texts.Room(kAddressTextSize); }
    char* NetmaskRoom() { return s_.texts.Room(kAddressTextSize); }
    void Unicast(RenderedAddress a, const char* text) { Add(r_.unicastAddresses, a, text); }
    void Netmask(RenderedAddress a, const char* text) { r_.netmask = Kept(a, text); }
    void Gateway(RenderedAddress a, const char* text) { Add(r_.gatewayAddresses, a, text); }
    void Dns(RenderedAddress a, const char* text) { Add(r_.dnsServers, a, text); }
    void EndAddresses() {}

private:
    AdapterAddress Kept(RenderedAddress r, const char* text) {
        AdapterAddress a;
        a.family = r.family;
        if (r.rendered) a.text = s_.texts.Keep(std::strlen(text));
        return a;
    }
    // The lists follow one another in the snapshot's addresses.
    void Add(AddressRange& list, RenderedAddress r, const char* text) {
        if (list.count == 0) list.first = static_cast<uint32_t>(s_.addresses.size());
        s_.addresses.push_back(Kept(r, text));
        ++list.count;
    }

    AdapterSnapshot& s_;
    AdapterRecord& r_;
    std::optional<uint32_t> defaultIndex_;
};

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
    SkippedAdapter skipped(scratch);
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
                SnapshotEntry entry(s, r, defaultIndex);
                ReadAdapter(*a, entry);
                if (r.type == IF_TYPE_IEEE80211)
                    wifi.push_back({r.uuid, static_cast<uint32_t>(s.entries.size() - 1)});
                continue;
            }
            // An adapter that is not kept is read all the same; a Wi-Fi adapter's GUID text is
            // kept for its query.
            ReadAdapter(*a, skipped);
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
