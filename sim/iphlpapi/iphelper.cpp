// The simulated IP Helper: the adapter list packed into the caller's buffer as a real
// IP_ADAPTER_ADDRESSES chain, the IPv4 forwarding table, the netmask of a prefix length, and
// Winsock's address-to-text function with the platform's text forms.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sim/core/machine.h"

namespace orv::sim {

namespace {

// Builds a block whose pointers refer to `base`, the address at which the caller will find it.
// The bytes are laid out here first, so that nothing is written to the caller's buffer unless the
// whole block fits.
class Packer {
public:
    // The base may be zero when only the size is wanted: the layout does not depend on it, only
    // the stored pointers do.
    explicit Packer(uintptr_t base) : base_(base) {}

    // Rounds the end of the block up to the alignment, so 13 bytes with alignment 8 give offset
    // 16. Alignment is relative to the block's start, so the base itself has to be suitably
    // aligned. Growing may move the vector's storage, which is why offsets are handed out instead
    // of pointers. The zero fill supplies string terminators and null links.
    size_t Reserve(size_t size, size_t align) {
        size_t at = (bytes_.size() + align - 1) / align * align;
        bytes_.resize(at + size, 0);
        return at;
    }
    template <typename T>
    size_t Add(const T& value) {
        size_t at = Reserve(sizeof(T), alignof(T));
        std::memcpy(&bytes_[at], &value, sizeof(T));
        return at;
    }
    // Overwrites the pointer-sized member at `at` with the address of `target`.
    void Link(size_t at, size_t target) {
        uintptr_t p = base_ + target;
        std::memcpy(&bytes_[at], &p, sizeof p);
    }
    // The result is an address in the caller's block, not in bytes_, and must not be dereferenced
    // while packing.
    template <typename T>
    T* Address(size_t at) const {
        return reinterpret_cast<T*>(base_ + at);
    }
    // Room is reserved for one more unit than is copied; the zero left there by Reserve ends the
    // string, so empty text still yields a valid string.
    size_t AddWide(const std::string& utf8) {
        std::u16string w = Utf8ToUtf16(utf8);
        size_t at = Reserve((w.size() + 1) * sizeof(WCHAR), alignof(WCHAR));
        std::memcpy(&bytes_[at], w.data(), w.size() * sizeof(WCHAR));
        return at;
    }
    size_t AddNarrow(const std::string& text) {
        size_t at = Reserve(text.size() + 1, 1);
        std::memcpy(&bytes_[at], text.data(), text.size());
        return at;
    }
    // Overwrites bytes already reserved; it never grows the block.
    void Write(size_t at, const void* value, size_t size) { std::memcpy(&bytes_[at], value, size); }
    size_t size() const { return bytes_.size(); }
    const uint8_t* data() const { return bytes_.data(); }

private:
    uintptr_t base_;
    std::vector<uint8_t> bytes_;
};

// The mask keeps the top two bits of the second byte, so fe80 through febf match, which is the
// fe80::/10 range. Stored addresses use 23 for IPv6 and 2 for IPv4 on every platform, whatever
// value AF_INET6 has there.
bool IsLinkLocal(const IpAddress& a) {
    return a.family == 23 && a.bytes[0] == 0xFE && (a.bytes[1] & 0xC0) == 0x80;
}

// A socket address for `a`; IPv6 link-local addresses carry the interface's zone, as on Windows.
SOCKET_ADDRESS AddSocketAddress(Packer& p, const IpAddress& a, uint32_t zone) {
    SOCKET_ADDRESS s{};
    size_t at;
    if (a.family == 23) {
        SOCKADDR_IN6 sin6{};
        sin6.sin6_family = static_cast<ADDRESS_FAMILY>(AF_INET6);
        std::memcpy(sin6.sin6_addr.u.Byte, a.bytes.data(), 16);
        // Other IPv6 addresses get scope 0, as they need no interface to be unambiguous.
        sin6.sin6_scope_id = IsLinkLocal(a) ? zone : 0;
        at = p.Add(sin6);
        s.iSockaddrLength = sizeof(SOCKADDR_IN6);
    } else {
        SOCKADDR_IN sin{};
        sin.sin_family = static_cast<ADDRESS_FAMILY>(AF_INET);
        std::memcpy(&sin.sin_addr, a.bytes.data(), 4);
        at = p.Add(sin);
        s.iSockaddrLength = sizeof(SOCKADDR_IN);
    }
    // Points to where the socket address will lie once the block has been copied to the base.
    s.lpSockaddr = p.Address<SOCKADDR>(at);
    return s;
}

// Translates the caller's platform constants to the stored family numbers 2 and 23; AF_UNSPEC
// accepts both.
bool FamilyWanted(ULONG family, const IpAddress& a) {
    return family == static_cast<ULONG>(AF_UNSPEC) || (family == static_cast<ULONG>(AF_INET) && a.family == 2) ||
           (family == static_cast<ULONG>(AF_INET6) && a.family == 23);
}

// Packs one chain of address entries of type T (Length, then Next, then Address) and returns the
// offset of its first entry, or SIZE_MAX when the chain is empty.
template <typename T, typename Fill>
size_t AddEntries(Packer& p, const std::vector<IpAddress>& list, ULONG family, uint32_t zone,
                  Fill fill) {
    // SIZE_MAX marks "none" because 0 is a valid offset in the block.
    size_t first = SIZE_MAX, previous = SIZE_MAX;
    for (const IpAddress& a : list) {
        if (!FamilyWanted(family, a)) continue;
        T entry{};
        entry.Length = sizeof(T);
        // The entry is filled before Add, which copies it; later changes to the local would not
        // reach the block.
        fill(entry, a);
        size_t at = p.Add(entry);
        // The socket address follows its entry; the entry is patched to point at it.
        SOCKET_ADDRESS s = AddSocketAddress(p, a, zone);
        p.Write(at + offsetof(T, Address), &s, sizeof s);
        // Each entry is linked from the one before it that passed the family filter, so skipped
        // addresses leave no hole. The last entry keeps the null Next it was created with.
        if (previous != SIZE_MAX) p.Link(previous + offsetof(T, Next), at);
        if (first == SIZE_MAX) first = at;
        previous = at;
    }
    return first;
}

// The network part of `a` under its prefix length.
IpAddress PrefixOf(const IpAddress& a) {
    IpAddress n = a;
    uint32_t bits = a.prefixLength, total = a.family == 23 ? 128 : 32;
    for (uint32_t i = bits; i < total; ++i) n.bytes[i / 8] &= static_cast<uint8_t>(~(0x80u >> (i % 8)));
    return n;
}

// The whole adapter list as the caller will find it at `base`.
Packer PackAdapters(const std::vector<Adapter>& adapters, ULONG family, ULONG flags,
                    uintptr_t base) {
    Packer p(base);
    size_t previous = SIZE_MAX;
    for (const Adapter& a : adapters) {
        // The record's place is taken before its strings and chains, so the first adapter sits at
        // offset 0, where the caller's own pointer will find it. Its contents are written further
        // down, when the offsets of its parts are known.
        size_t at = p.Reserve(sizeof(IP_ADAPTER_ADDRESSES), alignof(IP_ADAPTER_ADDRESSES));
        IP_ADAPTER_ADDRESSES r{};
        r.Length = sizeof(IP_ADAPTER_ADDRESSES);
        r.IfIndex = a.ifIndex;
        r.Ipv6IfIndex = a.ipv6IfIndex;
        // A longer physical address is cut to what the fixed array can hold, and the reported
        // length is that of the copied part.
        size_t n = std::min<size_t>(a.physicalAddress.size(), MAX_ADAPTER_ADDRESS_LENGTH);
        if (n) std::memcpy(r.PhysicalAddress, a.physicalAddress.data(), n);
        r.PhysicalAddressLength = static_cast<ULONG>(n);
        r.Flags = a.flags;
        r.Mtu = a.mtu;
        r.IfType = a.ifType;
        r.OperStatus = static_cast<IF_OPER_STATUS>(a.operStatus);
        for (ULONG& z : r.ZoneIndices) z = 1;
        // Indices 1 and 2 are the interface and link scopes. They take the IPv6 interface index,
        // or the general index when that is zero; the link value also becomes the scope id of
        // link-local addresses below.
        r.ZoneIndices[1] = r.ZoneIndices[2] = a.ipv6IfIndex ? a.ipv6IfIndex : a.ifIndex;
        // Status 1 is up and reports one gigabit per second; any other status reports all ones,
        // meaning the speed is unknown.
        r.TransmitLinkSpeed = r.ReceiveLinkSpeed = a.operStatus == 1 ? 1000000000ull : ~0ull;
        r.Ipv4Metric = r.Ipv6Metric = 25;
        // The masks keep each value within its LUID bit field, 16 bits for the type and 24 for the
        // index.
        r.Luid.Info.IfType = a.ifType & 0xFFFF;
        r.Luid.Info.NetLuidIndex = a.ifIndex & 0xFFFFFF;
        r.CompartmentId = 1;
        r.ConnectionType = NET_IF_CONNECTION_DEDICATED;
        r.TunnelType = a.ifType == IF_TYPE_TUNNEL ? TUNNEL_TYPE_OTHER : TUNNEL_TYPE_NONE;
        uint32_t zone = r.ZoneIndices[2];

        size_t name = p.AddNarrow(a.adapterName);
        // The suffix is an empty string rather than a null pointer, so callers can read it without
        // a check.
        size_t suffix = p.AddWide("");
        size_t description = p.AddWide(a.description);
        // Skipping the friendly name likewise leaves an empty string to point at.
        size_t friendly = p.AddWide((flags & GAA_FLAG_SKIP_FRIENDLY_NAME) ? std::string() : a.friendlyName);
        size_t unicast = SIZE_MAX, dns = SIZE_MAX, gateways = SIZE_MAX, prefixes = SIZE_MAX;
        if (!(flags & GAA_FLAG_SKIP_UNICAST))
            unicast = AddEntries<IP_ADAPTER_UNICAST_ADDRESS>(
                p, a.unicast, family, zone, [&](IP_ADAPTER_UNICAST_ADDRESS& e, const IpAddress& x) {
                    // DHCP is credited only to IPv4 addresses of an adapter with the DHCP flag.
                    // The link-local test comes first in both choices below, so such an address is
                    // always well-known with a link-layer suffix.
                    bool dhcp = x.family == 2 && (a.flags & IP_ADAPTER_DHCP_ENABLED);
                    e.PrefixOrigin = IsLinkLocal(x) ? IpPrefixOriginWellKnown
                                     : dhcp         ? IpPrefixOriginDhcp
                                                    : IpPrefixOriginManual;
                    e.SuffixOrigin = IsLinkLocal(x) ? IpSuffixOriginLinkLayerAddress
                                     : dhcp         ? IpSuffixOriginDhcp
                                                    : IpSuffixOriginManual;
                    e.DadState = IpDadStatePreferred;
                    // All ones stands for an infinite lifetime.
                    e.ValidLifetime = e.PreferredLifetime = e.LeaseLifetime = 0xFFFFFFFFu;
                    e.OnLinkPrefixLength = static_cast<UINT8>(x.prefixLength);
                });
        if (!(flags & GAA_FLAG_SKIP_DNS_SERVER))
            dns = AddEntries<IP_ADAPTER_DNS_SERVER_ADDRESS>(
                p, a.dnsServers, family, zone, [](IP_ADAPTER_DNS_SERVER_ADDRESS&, const IpAddress&) {});
        // Gateways and prefixes are left out unless asked for, whereas unicast and DNS addresses
        // are included unless skipped.
        if (flags & GAA_FLAG_INCLUDE_GATEWAYS)
            gateways = AddEntries<IP_ADAPTER_GATEWAY_ADDRESS>(
                p, a.gateways, family, zone, [](IP_ADAPTER_GATEWAY_ADDRESS&, const IpAddress&) {});
        // Prefixes are derived from the adapter's unicast list, even when the caller skips the
        // unicast chain itself. One entry is made per address of the wanted family, so two
        // addresses in the same network give the same prefix twice. Zone 0 keeps a scope id out of
        // link-local networks.
        if (flags & GAA_FLAG_INCLUDE_PREFIX) {
            std::vector<IpAddress> networks;
            for (const IpAddress& x : a.unicast) networks.push_back(PrefixOf(x));
            prefixes = AddEntries<IP_ADAPTER_PREFIX>(
                p, networks, family, 0, [](IP_ADAPTER_PREFIX& e, const IpAddress& x) {
                    e.PrefixLength = x.prefixLength;
                });
        }

        // The record has to be written before the links, since it holds null pointers that would
        // overwrite them.
        p.Write(at, &r, sizeof r);
        p.Link(at + offsetof(IP_ADAPTER_ADDRESSES, AdapterName), name);
        p.Link(at + offsetof(IP_ADAPTER_ADDRESSES, DnsSuffix), suffix);
        p.Link(at + offsetof(IP_ADAPTER_ADDRESSES, Description), description);
        p.Link(at + offsetof(IP_ADAPTER_ADDRESSES, FriendlyName), friendly);
        // A chain that was skipped or came out empty keeps the null pointer from the zeroed
        // record.
        if (unicast != SIZE_MAX) p.Link(at + offsetof(IP_ADAPTER_ADDRESSES, FirstUnicastAddress), unicast);
        if (dns != SIZE_MAX) p.Link(at + offsetof(IP_ADAPTER_ADDRESSES, FirstDnsServerAddress), dns);
        if (gateways != SIZE_MAX) p.Link(at + offsetof(IP_ADAPTER_ADDRESSES, FirstGatewayAddress), gateways);
        if (prefixes != SIZE_MAX) p.Link(at + offsetof(IP_ADAPTER_ADDRESSES, FirstPrefix), prefixes);
        // Joins this adapter to the previous one; the last adapter's Next stays null.
        if (previous != SIZE_MAX) p.Link(previous + offsetof(IP_ADAPTER_ADDRESSES, Next), at);
        previous = at;
    }
    return p;
}

// ---- Address text as the platform writes it (inet_ntop; on Windows, Winsock's own).
#if !defined(_WIN32)

std::string Dotted(const uint8_t* b) {
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
           std::to_string(b[3]);
}

// The first `count` groups in lower-case hexadecimal, the longest run of two or more zero groups
// (the first of equally long runs) written as "::".
std::string HexGroups(const uint16_t* words, int count) {
    // Starting the best length at 1 means a lone zero group never wins, and the strict comparison
    // below keeps the earlier of two equal runs.
    int bestStart = -1, bestLength = 1;
    for (int i = 0; i < count;) {
        if (words[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < count && words[j] == 0) ++j;
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j;
    }
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i == bestStart) {
            out += "::";
            // Moves to the last group of the run; the loop's own increment then steps past it.
            i += bestLength - 1;
            continue;
        }
        // No separator is added after "::", which already ends in a colon. The groups 2001 db8 0 0
        // 1 0 0 1 come out as "2001:db8::1:0:0:1", as the first of the two equal runs is
        // shortened.
        if (!out.empty() && out.back() != ':') out += ':';
        char buf[5];
        int n = 0;
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            int d = (words[i] >> shift) & 15;
            // Leading zeros are dropped, but the last digit is always written: 0x0db8 gives "db8"
            // and 0 gives "0".
            if (d || started || shift == 0) {
                buf[n++] = digits[d];
                started = true;
            }
        }
        out.append(buf, n);
    }
    return out;
}

std::string Ipv6Text(const uint8_t* b) {
    uint16_t w[8];
    for (int i = 0; i < 8; ++i) w[i] = static_cast<uint16_t>(b[2 * i] << 8 | b[2 * i + 1]);
    bool zero4 = !w[0] && !w[1] && !w[2] && !w[3];
    // IPv4-compatible, IPv4-mapped and IPv4-translated addresses end in dotted decimal, as do
    // ISATAP addresses (an interface identifier of 0:5efe or 200:5efe).
    if (zero4 && !w[4] && !w[5] && w[6]) return "::" + Dotted(b + 12);
    if (zero4 && !w[4] && w[5] == 0xFFFF && w[6]) return "::ffff:" + Dotted(b + 12);
    if (zero4 && w[4] == 0xFFFF && !w[5] && w[6]) return "::ffff:0:" + Dotted(b + 12);
    if ((w[4] == 0 || w[4] == 0x0200) && w[5] == 0x5EFE) return HexGroups(w, 6) + ":" + Dotted(b + 12);
    return HexGroups(w, 8);
}
#endif

}  // namespace

}  // namespace orv::sim

// Each export below opens a Call under its own name, notes its arguments and returns a fault, if
// the Call supplies one, before checking the arguments or reading the scenario.
ORV_SIM_PLATFORM_BEGIN

using orv::sim::Call;

// Callers usually call twice: a null or short buffer gets ERROR_BUFFER_OVERFLOW and the needed
// size, and the second call fills the buffer. On success the size is left as the caller gave it.
ULONG GetAdaptersAddresses(ULONG Family, ULONG Flags, PVOID Reserved,
                           PIP_ADAPTER_ADDRESSES AdapterAddresses, PULONG SizePointer) {
    Call call("GetAdaptersAddresses");
    call.Num("Family", Family).Num("Flags", Flags).Num("SizeIn", SizePointer ? *SizePointer : 0);
    // Every exit goes through here, so the size is noted after any change made to it. The null
    // check matters because a missing SizePointer is itself one of the refused cases.
    auto done = [&](ULONG result) {
        call.Num("SizeOut", SizePointer ? *SizePointer : 0);
        return call.Return(result);
    };
    if (auto f = call.Fault()) return done(static_cast<ULONG>(*f));
    if (Reserved || !SizePointer ||
        (Family != static_cast<ULONG>(AF_UNSPEC) && Family != static_cast<ULONG>(AF_INET) &&
         Family != static_cast<ULONG>(AF_INET6)))
        return done(ERROR_INVALID_PARAMETER);
    auto& m = call.machine();
    // Only an empty adapter list means no data. An adapter with no address of the wanted family is
    // still returned, with empty chains.
    if (!m.scenario.ipHelper || m.scenario.ipHelper->adapters.empty()) return done(ERROR_NO_DATA);
    // The block is packed even when there is no buffer, as that is how its size is found. Its
    // pointers are computed for this very buffer, so the result cannot be copied elsewhere and
    // still be valid.
    orv::sim::Packer packed = orv::sim::PackAdapters(
        m.scenario.ipHelper->adapters, Family, Flags, reinterpret_cast<uintptr_t>(AdapterAddresses));
    if (!AdapterAddresses || *SizePointer < packed.size()) {
        *SizePointer = static_cast<ULONG>(packed.size());
        return done(ERROR_BUFFER_OVERFLOW);
    }
    std::memcpy(AdapterAddresses, packed.data(), packed.size());
    return done(ERROR_SUCCESS);
}

DWORD GetIpForwardTable(PMIB_IPFORWARDTABLE pIpForwardTable, PULONG pdwSize, BOOL bOrder) {
    Call call("GetIpForwardTable");
    call.Num("SizeIn", pdwSize ? *pdwSize : 0).Bool("bOrder", bOrder != FALSE);
    auto done = [&](DWORD result) {
        call.Num("SizeOut", pdwSize ? *pdwSize : 0);
        return call.Return(result);
    };
    if (auto f = call.Fault()) return done(static_cast<DWORD>(*f));
    if (!pdwSize) return done(ERROR_INVALID_PARAMETER);
    auto& m = call.machine();
    if (!m.scenario.ipHelper || m.scenario.ipHelper->routes.empty()) return done(ERROR_NO_DATA);
    // A copy is sorted, so the scenario keeps its own route order.
    std::vector<orv::sim::Route> routes = m.scenario.ipHelper->routes;
    auto hostOrder = [](uint32_t v) {
        return (v & 0xFF) << 24 | (v & 0xFF00) << 8 | (v >> 8 & 0xFF00) | v >> 24;
    };
    // The stable sort leaves routes with equal destinations in scenario order.
    if (bOrder)
        std::stable_sort(routes.begin(), routes.end(), [&](const auto& a, const auto& b) {
            return hostOrder(a.destination) < hostOrder(b.destination);
        });
    // Counts from the offset of the rows, because the table type already declares one row and its
    // sizeof would count that row twice.
    size_t needed = offsetof(MIB_IPFORWARDTABLE, table) + routes.size() * sizeof(MIB_IPFORWARDROW);
    if (!pIpForwardTable || *pdwSize < needed) {
        *pdwSize = static_cast<ULONG>(needed);
        return done(ERROR_INSUFFICIENT_BUFFER);
    }
    // Row members that the loop does not set therefore read as zero.
    std::memset(pIpForwardTable, 0, needed);
    pIpForwardTable->dwNumEntries = static_cast<DWORD>(routes.size());
    for (size_t i = 0; i < routes.size(); ++i) {
        MIB_IPFORWARDROW& row = pIpForwardTable->table[i];
        row.dwForwardDest = routes[i].destination;
        row.dwForwardMask = routes[i].mask;
        row.dwForwardIfIndex = routes[i].ifIndex;
        // A zero destination is treated as the default route, which goes through a gateway; others
        // count as directly attached.
        row.dwForwardType = routes[i].destination == 0 ? 4 : 3;  // indirect, direct
        row.dwForwardProto = routes[i].destination == 0 ? 3 : 2;  // network management, local
        row.dwForwardMetric1 = routes[i].metric;
        // All ones marks a metric as unused.
        row.dwForwardMetric2 = row.dwForwardMetric3 = row.dwForwardMetric4 =
            row.dwForwardMetric5 = 0xFFFFFFFFu;
    }
    return done(ERROR_SUCCESS);
}

NETIO_STATUS ConvertLengthToIpv4Mask(ULONG MaskLength, PULONG Mask) {
    Call call("ConvertLengthToIpv4Mask");
    call.Num("MaskLength", MaskLength);
    if (auto f = call.Fault()) return call.Return(static_cast<NETIO_STATUS>(*f));
    if (!Mask) return call.Return(ERROR_INVALID_PARAMETER);
    // An excessive length still writes to the output before failing, unlike the null check above.
    if (MaskLength > 32) {
        *Mask = 0xFFFFFFFFu;  // INADDR_NONE
        return call.Return(ERROR_INVALID_PARAMETER);
    }
    uint8_t bytes[4] = {};
    // Sets bits from the highest of the first byte onward: length 20 gives the bytes 255, 255,
    // 240, 0. Length 0 leaves all four zero. Working on bytes makes the result independent of the
    // host's byte order.
    for (ULONG i = 0; i < MaskLength; ++i) bytes[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
    std::memcpy(Mask, bytes, 4);  // network byte order
    return call.Return(NO_ERROR);
}

#if !defined(_WIN32)  // Windows: Winsock's own
PCSTR inet_ntop(INT Family, const VOID* pAddr, PSTR pStringBuf, size_t StringBufSize) {
    Call call("inet_ntop");
    call.Num("Family", Family);
    // Failure is reported twice, as the thread's last error for the caller and as the call's
    // recorded result, and the caller gets null.
    auto fail = [&](DWORD error) -> PCSTR {
        SetLastError(error);
        call.Return(error);
        return nullptr;
    };
    if (auto f = call.Fault()) return fail(static_cast<DWORD>(*f));
    std::string text;
    // The family is judged before the pointers, so an unsupported family is reported as such even
    // when a pointer is null.
    if (Family == AF_INET || Family == AF_INET6) {
        if (!pAddr || !pStringBuf) return fail(static_cast<DWORD>(WSAEFAULT));
        const auto* b = static_cast<const uint8_t*>(pAddr);
        text = Family == AF_INET ? orv::sim::Dotted(b) : orv::sim::Ipv6Text(b);
    } else {
        return fail(static_cast<DWORD>(WSAEAFNOSUPPORT));
    }
    if (text.size() + 1 > StringBufSize) return fail(ERROR_INVALID_PARAMETER);
    std::memcpy(pStringBuf, text.c_str(), text.size() + 1);
    call.Str("pStringBuf", text);
    call.Return(0);
    return pStringBuf;
}
#endif

ORV_SIM_PLATFORM_END
