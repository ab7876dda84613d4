/*
 * Turns scenario JSON into the simulator's data, with errors that name the source, line and
 * member. Text is parsed into a tree of values, a file's tree is merged onto the trees of its
 * bases, and the reader functions then walk the result, one per kind of object. They report
 * trouble by throwing ScenarioError, which ReadWith catches and turns into a message, so the
 * public functions return false instead of throwing. An unknown member is noted in a slot that
 * ReadWith owns and raised later, so a reader has to run inside ReadWith for such members to be
 * noticed.
 */
#include "sim/scenario/scenario.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <deque>
#include <optional>
#include <set>
#include <utility>

#include "sim/core/encoding.h"
#include "sim/core/files.h"
#include "sim/iphlpapi/ip_text.h"
#include "sim/scenario/json_reader.h"
#include "sim/scenario/names.h"

namespace orv::sim {

namespace {

// Thrown by the readers and caught in ReadWith. The file pointer is not owned: the string it
// points to must live until the message has been made.
struct ScenarioError {
    const std::string* file;  // null: the scenario's own
    int line;
    std::string path;
    std::string message;
};

// The first unknown member found while a reading goes on. An object's walk finds one when it
// ends, in a destructor, which must not throw: an exception from the destructor of a local that
// outlives a function's return value leaks that value (clang). So it is kept here and thrown
// as the reading's error by the next failure or when the reading ends (ReadWith): the error
// reported is still the first one found. It is kept in the reading's own slot, on ReadWith's
// stack (every walk runs inside one), which this points to: a thread_local of the machine with
// a destructor would hang the end of a process on Windows (sim/core/machine.h, Lock()).
thread_local std::optional<ScenarioError>* t_unknownMember = nullptr;

// Call only when the slot holds an error. The error is moved out and the slot emptied before the
// throw, since a moved-from optional would still count as filled.
[[noreturn]] void ThrowUnknownMember() {
    ScenarioError e = std::move(**t_unknownMember);
    t_unknownMember->reset();
    throw e;
}

[[noreturn]] void Fail(const JsonValue& v, const std::string& path, std::string message) {
    // An unknown member noted earlier takes the place of the failure at hand, because it was found
    // first.
    if (t_unknownMember && *t_unknownMember) ThrowUnknownMember();
    throw ScenarioError{v.file, v.line, path, std::move(message)};
}

// A number: a JSON integer, or a string "0x..." with hexadecimal digits. A value out of range
// is quoted as written.
int64_t Integer(const JsonValue& v, const std::string& path, int64_t lo, int64_t hi) {
    int64_t value = 0;
    bool integer = false, fits = false;
    const std::string& t = v.text;
    // A fraction or an exponent rules a number out even when its value is whole: 2.0 and 1e3 are
    // both refused as non-integers.
    if (v.kind == JsonValue::Kind::Number && t.find_first_of(".eE") == std::string::npos) {
        integer = true;
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
        // from_chars reports overflow in ec and leaves the value at 0, so the range test below
        // must look at `fits` too, or a huge number would pass as 0. The end test makes sure that
        // the whole text was used.
        fits = ec == std::errc() && end == t.data() + t.size();
    } else if (v.kind == JsonValue::Kind::String && t.size() > 2 && t[0] == '0' &&
               (t[1] == 'x' || t[1] == 'X') && t.find_first_not_of("0123456789abcdefABCDEF", 2) == t.npos) {
        integer = true;
        uint64_t u = 0;
        auto [end, ec] = std::from_chars(t.data() + 2, t.data() + t.size(), u, 16);
        // The upper bound is checked before the cast: "0x7FFFFFFFFFFFFFFF" is the largest text
        // accepted, while "0x8000000000000000" would turn negative as int64_t.
        fits = ec == std::errc() && end == t.data() + t.size() && u <= static_cast<uint64_t>(INT64_MAX);
        value = static_cast<int64_t>(u);
    }
    // The wrong form and the wrong range get separate messages, so "12" written as a string is
    // told to be no integer rather than out of range.
    if (!integer) Fail(v, path, "expected an integer (decimal, or a string \"0x...\")");
    if (!fits || value < lo || value > hi)
        Fail(v, path, "value " + QuotedName(t) + " is out of range " + std::to_string(lo) + ".." +
                          std::to_string(hi));
    return value;
}

// A value the platform numbers: a number as Integer reads it, or one of the kind's names
// ("WPA2PSK", "connected").
uint32_t Named(const JsonValue& v, const std::string& path, ValueKind kind) {
    // A string that begins with 0x goes to Integer, which also reports bad digits; any other
    // string must be a name. A decimal number in quotes is therefore looked up as a name and
    // refused when the table lacks it.
    if (v.kind == JsonValue::Kind::String && !(v.text.size() > 1 && v.text[0] == '0' &&
                                                (v.text[1] == 'x' || v.text[1] == 'X'))) {
        if (auto value = ValueOfName(kind, v.text)) return *value;
        Fail(v, path, "unknown name \"" + QuotedName(v.text) + "\" (expected a number or one of " +
                          NamesOf(kind) + ")");
    }
    // The range covers exactly what uint32_t holds, so the cast loses nothing.
    return static_cast<uint32_t>(Integer(v, path, 0, 0xFFFFFFFFll));
}

bool Flag(const JsonValue& v, const std::string& path) {
    if (v.kind == JsonValue::Kind::Bool) return v.boolean;
    // Compares the literal text, so 1 and 0 pass but 1.0 does not.
    if (v.kind == JsonValue::Kind::Number && (v.text == "0" || v.text == "1")) return v.text == "1";
    Fail(v, path, "expected true, false, 1 or 0");
}

// Returns a reference into the tree, valid as long as the value itself is.
const std::string& Text(const JsonValue& v, const std::string& path) {
    if (v.kind != JsonValue::Kind::String) Fail(v, path, "expected a string");
    return v.text;
}

// Reads pairs of digits after dropping blanks, '-' and ':' wherever they stand: "4F 52-4C" gives
// the three bytes 4F, 52, 4C. An empty text gives no bytes and is accepted.
Bytes HexBytes(const JsonValue& v, const std::string& path, size_t maxBytes) {
    const std::string& t = Text(v, path);
    std::string digits;
    for (char c : t)
        if (c != ' ' && c != '-' && c != ':') digits += c;
    // Checked before the loop, which reads two digits at a time and would otherwise run past the
    // end on an odd count.
    if (digits.size() % 2 != 0) Fail(v, path, "expected pairs of hexadecimal digits");
    Bytes out;
    for (size_t i = 0; i < digits.size(); i += 2) {
        int hi = HexDigit(digits[i]), lo = HexDigit(digits[i + 1]);
        if (hi < 0 || lo < 0) Fail(v, path, "expected hexadecimal digits");
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    if (out.size() > maxBytes) Fail(v, path, "more than " + std::to_string(maxBytes) + " bytes");
    return out;
}

// "00-1A-2B-3C-4D-5E": bytes separated by '-' or ':', either case.
Bytes MacBytes(const JsonValue& v, const std::string& path, size_t minBytes, size_t maxBytes) {
    // Stricter than HexBytes: each byte needs two digits, and one separator must stand between
    // bytes. An empty text skips the loop and yields no bytes, which passes only when minBytes is
    // 0.
    const std::string& t = Text(v, path);
    Bytes out;
    size_t i = 0;
    while (i < t.size()) {
        if (i + 2 > t.size() || HexDigit(t[i]) < 0 || HexDigit(t[i + 1]) < 0)
            Fail(v, path, "expected a MAC text such as 00-1A-2B-3C-4D-5E");
        out.push_back(static_cast<uint8_t>(HexDigit(t[i]) * 16 + HexDigit(t[i + 1])));
        i += 2;
        if (i < t.size()) {
            // A separator as the last character is refused here, since the loop would otherwise
            // end as if the text were complete.
            if ((t[i] != '-' && t[i] != ':') || i + 1 == t.size())
                Fail(v, path, "expected a MAC text such as 00-1A-2B-3C-4D-5E");
            ++i;
        }
    }
    if (out.size() < minBytes || out.size() > maxBytes)
        Fail(v, path, minBytes == maxBytes ? "expected " + std::to_string(minBytes) + " bytes"
                                           : "expected " + std::to_string(minBytes) + " to " +
                                                 std::to_string(maxBytes) + " bytes");
    return out;
}

Mac Mac6(const JsonValue& v, const std::string& path) {
    // The bounds of 6 and 6 guarantee the length that the copying loop relies on.
    Bytes b = MacBytes(v, path, 6, 6);
    Mac m{};
    for (int i = 0; i < 6; ++i) m[i] = b[i];
    return m;
}

// The first byte written becomes the most significant of the 48 bits: "00-1A-2B-3C-4D-5E" gives
// 0x001A2B3C4D5E.
uint64_t Address48(const JsonValue& v, const std::string& path) {
    uint64_t a = 0;
    for (uint8_t b : MacBytes(v, path, 6, 6)) a = (a << 8) | b;
    return a;
}

IpAddress Address(const JsonValue& v, const std::string& path, bool withPrefix) {
    std::string t = Text(v, path);
    IpAddress a;
    std::optional<uint32_t> prefix;
    size_t slash = t.find('/');
    if (slash != std::string::npos) {
        std::string p = t.substr(slash + 1);
        // At most three digits are let through, so atoi below sees 999 at the highest and can't
        // overflow. The limit for the address family is checked once the family is known.
        if (!withPrefix || p.empty() || p.size() > 3 || p.find_first_not_of("0123456789") != p.npos)
            Fail(v, path, "malformed prefix length in \"" + QuotedName(t) + "\"");
        prefix = static_cast<uint32_t>(std::atoi(p.c_str()));
        // The address parsers must see the text without its prefix.
        t.resize(slash);
    }
    if (ParseIpv4(t, a.bytes.data())) {
        a.family = 2;
        if (prefix && *prefix > 32) Fail(v, path, "IPv4 prefix length above 32");
        a.prefixLength = prefix.value_or(32);
    } else if (ParseIpv6(t, a.bytes.data())) {
        a.family = 23;
        if (prefix && *prefix > 128) Fail(v, path, "IPv6 prefix length above 128");
        a.prefixLength = prefix.value_or(128);
    } else {
        Fail(v, path, "expected an IPv4 or IPv6 address, not \"" + QuotedName(t) + "\"");
    }
    return a;
}

uint32_t Ipv4Dword(const JsonValue& v, const std::string& path) {
    IpAddress a = Address(v, path, false);
    if (a.family != 2) Fail(v, path, "expected an IPv4 address");
    // The forwarding table holds addresses in network byte order.
    return static_cast<uint32_t>(a.bytes[0]) | static_cast<uint32_t>(a.bytes[1]) << 8 |
           static_cast<uint32_t>(a.bytes[2]) << 16 | static_cast<uint32_t>(a.bytes[3]) << 24;
}

Time TimeText(const JsonValue& v, const std::string& path) {
    Time t;
    // Null gives a default Time. A control call can use it to replace a time that the item already
    // holds.
    if (v.kind == JsonValue::Kind::Null) return t;
    const std::string& s = Text(v, path);
    int y, mo, d, h, mi, se;
    char tail;
    // 19 is the length of the expected form. The final %c would make a seventh conversion if
    // something followed the seconds, so a result of exactly 6 means the text ended there.
    if (s.size() != 19 ||
        std::sscanf(s.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &se, &tail) != 6 ||
        mo > 12 || d > 31 || h > 23 || mi > 59 || se > 59)
        Fail(v, path, "expected \"YYYY-MM-DD hh:mm:ss\" or null");
    t.year = static_cast<uint16_t>(y);
    t.month = static_cast<uint16_t>(mo);
    t.day = static_cast<uint16_t>(d);
    t.hour = static_cast<uint16_t>(h);
    t.minute = static_cast<uint16_t>(mi);
    t.second = static_cast<uint16_t>(se);
    return t;
}

// Walks one object: every member must be taken, so an unknown or misspelt one is reported.
class Object {
public:
    // Keeps a reference to the value, which must outlive the walk. The failure uses path_, because
    // the parameter has been moved from by then. A constructor that throws runs no destructor, so
    // a value that is no object notes no unknown member.
    Object(const JsonValue& v, std::string path) : v_(v), path_(std::move(path)) {
        if (v.kind != JsonValue::Kind::Object) Fail(v, path_, "expected an object");
    }
    ~Object() {
        // Does nothing while an exception unwinds, since the walk was cut short and members not
        // yet reached would look unknown. It also leaves a filled slot alone: inner objects end
        // before the object around them, and the earlier finding is kept.
        if (std::uncaught_exceptions() || !t_unknownMember || *t_unknownMember) return;
        // Goes through the members in file order and stops at the first one not taken, so one
        // error is noted even when several names are wrong.
        for (const auto& [name, value] : v_.members)
            if (!taken_.count(name)) {
                *t_unknownMember = ScenarioError{value.file, value.line, Path(name), "unknown member"};
                return;
            }
    }
    // Marks the key as known whether or not it is present, and may be called again for the same
    // key. The readers use this to test for a member first and read it afterwards. Null means the
    // member is absent; a JSON null is returned as a value.
    const JsonValue* Get(const char* key) {
        taken_.insert(key);
        return v_.Find(key);
    }
    std::string Path(std::string_view key) const { return MemberPath(path_, key); }
    // Like the other typed getters below, leaves `out` as it was when the member is absent, so
    // defaults and base values survive.
    template <typename T>
    void U32(const char* key, T& out) {
        if (auto* m = Get(key)) out = static_cast<T>(Integer(*m, Path(key), 0, 0xFFFFFFFFll));
    }
    template <typename T>
    void Named(const char* key, T& out, ValueKind kind) {
        // The qualified name is needed: inside the class, plain Named would find this member
        // instead of the free function.
        if (auto* m = Get(key)) out = static_cast<T>(orv::sim::Named(*m, Path(key), kind));
    }
    void Bool(const char* key, bool& out) {
        if (auto* m = Get(key)) out = Flag(*m, Path(key));
    }
    void Str(const char* key, std::string& out) {
        if (auto* m = Get(key)) out = Text(*m, Path(key));
    }
    // "ssid" (UTF-8 text) or "ssidHex" (raw bytes), and "ssidLength".
    void Ssid(Bytes& out, std::optional<uint32_t>& length) {
        // Both keys are fetched before either is judged, so the two are known to the walk. With
        // neither given, the old bytes stay.
        const JsonValue* text = Get("ssid");
        const JsonValue* hex = Get("ssidHex");
        if (text && hex) Fail(*hex, Path("ssidHex"), "give either ssid or ssidHex, not both");
        if (text) {
            const std::string& s = Text(*text, Path("ssid"));
            // Counts UTF-8 bytes rather than characters: an SSID of 17 two-byte letters has 34
            // bytes and is refused.
            if (s.size() > 32) Fail(*text, Path("ssid"), "an SSID has at most 32 bytes");
            out.assign(s.begin(), s.end());
        }
        if (hex) out = HexBytes(*hex, Path("ssidHex"), 32);
        // Read on its own and not compared with the bytes, so a scenario can state a length that
        // differs from the text. It keeps its old value when not given.
        if (auto* m = Get("ssidLength"))
            length = static_cast<uint32_t>(Integer(*m, Path("ssidLength"), 0, 0xFFFFFFFFll));
    }
    template <typename F>
    void Array(const char* key, F each) {
        // Calls `each` with an item and its path, such as "networks[2]". An absent member and an
        // empty array both lead to no calls, so a reader that must tell them apart asks Get first.
        const JsonValue* m = Get(key);
        if (!m) return;
        if (m->kind != JsonValue::Kind::Array) Fail(*m, Path(key), "expected an array");
        for (size_t i = 0; i < m->items.size(); ++i)
            each(m->items[i], ItemPath(Path(key), i));
    }

private:
    const JsonValue& v_;
    std::string path_;
    std::set<std::string> taken_;
};

// The text must be a GUID in the form that ParseGuidText takes; g starts zeroed.
GUID GuidMember(const JsonValue& v, const std::string& path) {
    GUID g{};
    if (!ParseGuidText(Text(v, path), g))
        Fail(v, path, "expected a braced GUID text such as {6B29FC40-CA47-1067-B31D-00DD010662DA}");
    return g;
}

// acceptsAllowed widens the accepted words by "accepts" and changes the error message to match, so
// that a member is never offered an answer it can't take.
HostedAnswer Answer(const JsonValue& v, const std::string& path, bool acceptsAllowed) {
    const std::string& t = Text(v, path);
    if (t == "activates") return HostedAnswer::Activates;
    if (t == "fails") return HostedAnswer::Fails;
    if (t == "accepts" && acceptsAllowed) return HostedAnswer::Accepts;
    Fail(v, path, acceptsAllowed ? "expected \"activates\", \"accepts\" or \"fails\""
                                 : "expected \"activates\" or \"fails\"");
}

void ReadCodePage(Object& o, const char* key, uint32_t& out) {
    if (auto* m = o.Get(key)) {
        // Integer limits the range first, so the list of supported pages is compared with a value
        // that already fits.
        int64_t cp = Integer(*m, o.Path(key), 0, 65535);
        if (cp != 65001 && cp != 1252 && cp != 437)
            Fail(*m, o.Path(key), "supported code pages are 65001, 1252 and 437");
        out = static_cast<uint32_t>(cp);
    }
}

Bss ReadBss(const JsonValue& v, const std::string& path) {
    // Starts from the defaults of Bss. The narrower ranges below are checked before the casts, so
    // a value such as a linkQuality of 101 is refused and not stored.
    Bss b;
    Object o(v, path);
    if (auto* m = o.Get("bssid")) b.bssid = Mac6(*m, o.Path("bssid"));
    o.U32("phyId", b.phyId);
    o.U32("phyType", b.phyType);
    if (auto* m = o.Get("rssi")) b.rssi = static_cast<int32_t>(Integer(*m, o.Path("rssi"), INT32_MIN, INT32_MAX));
    if (auto* m = o.Get("linkQuality"))
        b.linkQuality = static_cast<uint32_t>(Integer(*m, o.Path("linkQuality"), 0, 100));
    o.U32("centerFrequencyKHz", b.centerFrequencyKHz);
    if (auto* m = o.Get("beaconPeriod"))
        b.beaconPeriod = static_cast<uint32_t>(Integer(*m, o.Path("beaconPeriod"), 0, 0xFFFF));
    if (auto* m = o.Get("capability"))
        b.capability = static_cast<uint32_t>(Integer(*m, o.Path("capability"), 0, 0xFFFF));
    o.Array("rates", [&](const JsonValue& r, const std::string& p) {
        // Tested before the push, so the 127th rate is the one reported, by its own path and line.
        if (b.rates.size() == DOT11_RATE_SET_MAX_LENGTH) Fail(r, p, "a BSS has at most 126 rates");
        b.rates.push_back(static_cast<uint16_t>(Integer(r, p, 0, 0xFFFF)));
    });
    o.Bool("inRegDomain", b.inRegDomain);
    return b;
}

// A profile name as the WLAN service keeps it: at most WLAN_MAX_NAME_LENGTH - 1 (255) UTF-16
// units, so that the lists and notifications never cut one.
const std::string& ProfileName(const JsonValue& v, const std::string& path, const std::string& name) {
    // Measured in UTF-16 because a character outside the basic plane takes two units there. The
    // name comes back by reference, so the result lives as long as the caller's string.
    if (Utf8ToUtf16(name).size() > 255) Fail(v, path, "a profile name is at most 255 UTF-16 units");
    return name;
}

void ProfileNameMember(Object& o, const char* key, std::string& out) {
    o.Str(key, out);
    // Only a name given in this object is checked; one that came with the base is left as it is.
    if (const JsonValue* m = o.Get(key)) ProfileName(*m, o.Path(key), out);
}

// Each reader starts from `base` (the defaults, or an item a control call changes): the members
// given replace what it holds, an array member whole.
Network ReadNetwork(const JsonValue& v, const std::string& path, Network n = {}) {
    // The parameter n is a copy that this function changes and returns, so absent members keep the
    // values passed in. The walk's destructor runs on return and notes any member that was not
    // asked for.
    Object o(v, path);
    ProfileNameMember(o, "profileName", n.profileName);
    o.Ssid(n.ssid, n.ssidLength);
    o.Named("bssType", n.bssType, ValueKind::BssType);
    o.U32("numBssids", n.numBssids);
    o.Bool("connectable", n.connectable);
    o.U32("signalQuality", n.signalQuality);
    o.Bool("securityEnabled", n.securityEnabled);
    o.Named("auth", n.auth, ValueKind::Auth);
    o.Named("cipher", n.cipher, ValueKind::Cipher);
    o.U32("flags", n.flags);
    o.Array("bss", [&](const JsonValue& b, const std::string& p) { n.bss.push_back(ReadBss(b, p)); });
    return n;
}

// Takes no base: a control call that gives a connection replaces the old one, and members left out
// go back to their defaults.
Connection ReadConnection(const JsonValue& v, const std::string& path) {
    Connection c;
    Object o(v, path);
    if (auto* m = o.Get("state")) c.state = Named(*m, o.Path("state"), ValueKind::InterfaceState);
    ProfileNameMember(o, "profileName", c.profileName);
    o.Ssid(c.ssid, c.ssidLength);
    o.Named("bssType", c.bssType, ValueKind::BssType);
    if (auto* m = o.Get("bssid")) c.bssid = Mac6(*m, o.Path("bssid"));
    o.Named("phyType", c.phyType, ValueKind::PhyType);
    o.U32("signalQuality", c.signalQuality);
    o.U32("rxRate", c.rxRate);
    o.U32("txRate", c.txRate);
    o.Bool("securityEnabled", c.securityEnabled);
    o.Bool("oneXEnabled", c.oneXEnabled);
    o.Named("auth", c.auth, ValueKind::Auth);
    o.Named("cipher", c.cipher, ValueKind::Cipher);
    return c;
}

// A stored profile: its XML text, or its members, of which the XML is made.
std::string ReadProfile(const JsonValue& v, const std::string& path, const std::string& name) {
    // XML text is stored as written and not examined here.
    if (v.kind == JsonValue::Kind::String) return v.text;
    if (v.kind != JsonValue::Kind::Object)
        Fail(v, path, "expected the profile's XML text or an object of its members");
    ProfileMembers p;
    // The name comes from the key in `profiles`, so a "name" member inside the object is reported
    // as unknown.
    p.name = name;
    Object o(v, path);
    o.Str("ssid", p.ssid);
    // Get can't return null here: the text is non-empty only when the member was given. The same
    // holds for the mode below, whose default passes the test.
    if (p.ssid.size() > 32) Fail(*o.Get("ssid"), o.Path("ssid"), "an SSID has at most 32 bytes");
    const JsonValue* auth = o.Get("authentication");
    const JsonValue* encryption = o.Get("encryption");
    p.authentication = auth ? Text(*auth, o.Path("authentication")) : "open";
    p.encryption = encryption ? Text(*encryption, o.Path("encryption")) : "none";
    // Only a given key fills the optional, and that decides whether the XML has a sharedKey
    // element.
    if (auto* m = o.Get("key")) p.key = Text(*m, o.Path("key"));
    o.Str("mode", p.mode);
    if (p.mode != "auto" && p.mode != "manual") Fail(*o.Get("mode"), o.Path("mode"), "expected auto or manual");
    return ProfileXml(p);
}

Interface ReadInterface(const JsonValue& v, const std::string& path, Interface i = {}) {
    Object o(v, path);
    if (auto* m = o.Get("guid")) i.guid = GuidMember(*m, o.Path("guid"));
    o.Str("description", i.description);
    o.Named("state", i.state, ValueKind::InterfaceState);
    // Clears only when the member is present: without "networks" the old list stays, with an empty
    // array it becomes empty.
    if (o.Get("networks")) i.networks.clear();
    o.Array("networks", [&](const JsonValue& n, const std::string& p) { i.networks.push_back(ReadNetwork(n, p)); });
    if (auto* m = o.Get("connection")) i.connection = ReadConnection(*m, o.Path("connection"));
    if (auto* m = o.Get("channel")) i.channel = static_cast<uint32_t>(Integer(*m, o.Path("channel"), 0, 0xFFFFFFFFll));
    if (auto* m = o.Get("profiles")) {
        std::string p = o.Path("profiles");
        if (m->kind != JsonValue::Kind::Object) Fail(*m, p, "expected an object of name: profile");
        // The three containers are reset together. User profiles must name existing profiles, so
        // the old set can't outlive the profiles it refers to.
        i.profiles.clear();
        i.profileOrder.clear();
        i.userProfiles.clear();
        for (const auto& [name, profile] : m->members) {
            std::string xml = ReadProfile(profile, MemberPath(p, name), name);
            const std::string& stored = ProfileName(profile, MemberPath(p, name), name);
            // Must come before the assignment below, which creates the entry. It gives each name
            // one place in profileOrder, in the order of the file.
            if (!i.profiles.count(stored)) i.profileOrder.push_back(stored);
            i.profiles[stored] = std::move(xml);
        }
    }
    // Read after the profiles, so names are checked against the new ones, or against those the
    // base holds when "profiles" is not given.
    if (o.Get("userProfiles")) i.userProfiles.clear();
    o.Array("userProfiles", [&](const JsonValue& x, const std::string& p) {
        const std::string& name = Text(x, p);
        if (!i.profiles.count(name)) Fail(x, p, "not the name of one of the interface's profiles");
        i.userProfiles.insert(name);
    });
    if (auto* m = o.Get("scan")) {
        Object so(*m, o.Path("scan"));
        // The list of scanned networks is optional. Leaving it out keeps what is held, while an
        // empty array makes it present with no networks in it.
        if (so.Get("networks")) {
            i.scan.networks.emplace();
            so.Array("networks", [&](const JsonValue& n, const std::string& p) { i.scan.networks->push_back(ReadNetwork(n, p)); });
        }
        so.U32("durationMs", i.scan.durationMs);
        so.Bool("manual", i.scan.manual);
        so.U32("failReason", i.scan.failReason);
    }
    if (auto* m = o.Get("connectFailures")) {
        std::string p = o.Path("connectFailures");
        if (m->kind != JsonValue::Kind::Object) Fail(*m, p, "expected an object of profile name: reason code");
        // The map is replaced as a whole. A reason of 0 is refused by the lower bound of 1, so an
        // entry always carries a non-zero code.
        i.connectFailures.clear();
        for (const auto& [name, reason] : m->members) {
            uint32_t code = static_cast<uint32_t>(Integer(reason, MemberPath(p, name), 1, 0xFFFFFFFFll));
            i.connectFailures[ProfileName(reason, MemberPath(p, name), name)] = code;
        }
    }
    if (auto* m = o.Get("radio")) {
        i.radio.clear();
        if (m->kind != JsonValue::Kind::Array) Fail(*m, o.Path("radio"), "expected an array");
        // The count is checked before any item is read, so the error names the array and not its
        // 65th item.
        if (m->items.size() > WLAN_MAX_PHY_INDEX) Fail(*m, o.Path("radio"), "an interface has at most 64 PHYs");
        o.Array("radio", [&](const JsonValue& r, const std::string& p) {
            // Each item starts from the defaults of PhyRadio; the order of the array becomes the
            // order of the PHYs.
            PhyRadio phy;
            Object ro(r, p);
            ro.Bool("software", phy.software);
            ro.Bool("hardware", phy.hardware);
            i.radio.push_back(phy);
        });
    }
    o.U32("outcomeDelayMs", i.outcomeDelayMs);
    o.Bool("outcomeNotified", i.outcomeNotified);
    return i;
}

// Builds the hosted network from defaults, with no base.
Hosted ReadHosted(const JsonValue& v, const std::string& path) {
    Hosted h;
    Object o(v, path);
    o.Bool("functions", h.functions);
    o.Named("state", h.state, ValueKind::HostedState);
    o.Bool("enabled", h.enabled);
    if (auto* m = o.Get("settings")) {
        // This walk lives until the end of the block, so unknown settings are noted before the
        // members that follow are read. An error further down then gives way to them.
        Object s(*m, o.Path("settings"));
        if (auto* t = s.Get("ssid")) {
            const std::string& text = Text(*t, s.Path("ssid"));
            if (text.size() > 32) Fail(*t, s.Path("ssid"), "an SSID has at most 32 bytes");
            h.ssid.assign(text.begin(), text.end());
        }
        s.U32("maxPeers", h.maxPeers);
    }
    if (auto* m = o.Get("security")) {
        Object s(*m, o.Path("security"));
        s.Named("auth", h.auth, ValueKind::Auth);
        s.Named("cipher", h.cipher, ValueKind::Cipher);
    }
    if (auto* m = o.Get("deviceGuid")) h.deviceGuid = GuidMember(*m, o.Path("deviceGuid"));
    if (auto* m = o.Get("bssid")) h.bssid = Mac6(*m, o.Path("bssid"));
    o.Named("phyType", h.phyType, ValueKind::PhyType);
    o.U32("channelFrequency", h.channelFrequency);
    o.Array("peers", [&](const JsonValue& p, const std::string& pp) {
        HostedPeer peer;
        Object po(p, pp);
        if (auto* m = po.Get("mac")) peer.mac = Mac6(*m, po.Path("mac"));
        po.Named("authState", peer.authState, ValueKind::PeerAuthState);
        h.peers.push_back(peer);
    });
    // Signed and not compared with the number of peers, so a scenario can state a count that
    // differs from the list.
    if (auto* m = o.Get("numPeers")) {
        int32_t n = 0;
        n = static_cast<int32_t>(Integer(*m, o.Path("numPeers"), INT32_MIN, INT32_MAX));
        h.numPeers = n;
    }
    // Only startUsing may be "accepts"; forceStart allows the other two answers.
    if (auto* m = o.Get("startUsing")) h.startUsing = Answer(*m, o.Path("startUsing"), true);
    if (auto* m = o.Get("forceStart")) h.forceStart = Answer(*m, o.Path("forceStart"), false);
    return h;
}

Adapter ReadAdapter(const JsonValue& v, const std::string& path, Adapter a = {}) {
    Object o(v, path);
    o.Str("adapterName", a.adapterName);
    o.U32("ifIndex", a.ifIndex);
    o.U32("ipv6IfIndex", a.ipv6IfIndex);
    o.Str("friendlyName", a.friendlyName);
    o.Str("description", a.description);
    // Up to 8 bytes, and an empty text gives an adapter without a physical address.
    if (auto* m = o.Get("physicalAddress")) a.physicalAddress = MacBytes(*m, o.Path("physicalAddress"), 0, 8);
    o.U32("flags", a.flags);
    o.U32("mtu", a.mtu);
    o.Named("ifType", a.ifType, ValueKind::IfType);
    o.Named("operStatus", a.operStatus, ValueKind::OperStatus);
    // The lists are emptied only when given, so changing one of them leaves the other two alone.
    if (o.Get("unicast")) a.unicast.clear();
    if (o.Get("gateways")) a.gateways.clear();
    if (o.Get("dnsServers")) a.dnsServers.clear();
    // Only unicast addresses may carry a prefix length; a slash in a gateway or DNS server is an
    // error.
    o.Array("unicast", [&](const JsonValue& x, const std::string& p) { a.unicast.push_back(Address(x, p, true)); });
    o.Array("gateways", [&](const JsonValue& x, const std::string& p) { a.gateways.push_back(Address(x, p, false)); });
    o.Array("dnsServers", [&](const JsonValue& x, const std::string& p) { a.dnsServers.push_back(Address(x, p, false)); });
    return a;
}

Route ReadRoute(const JsonValue& v, const std::string& path) {
    Route r;
    Object o(v, path);
    // Both addresses are stored in the byte order that Ipv4Dword produces, so they can be masked
    // against each other.
    if (auto* m = o.Get("destination")) r.destination = Ipv4Dword(*m, o.Path("destination"));
    if (auto* m = o.Get("mask")) r.mask = Ipv4Dword(*m, o.Path("mask"));
    o.U32("ifIndex", r.ifIndex);
    o.U32("metric", r.metric);
    return r;
}

// Used for known devices, for devices in range and for a control call, which passes the device to
// change as d.
BtDevice ReadDevice(const JsonValue& v, const std::string& path, BtDevice d = {}) {
    Object o(v, path);
    o.Str("name", d.name);
    if (auto* m = o.Get("address")) d.address = Address48(*m, o.Path("address"));
    o.U32("classOfDevice", d.classOfDevice);
    o.Bool("connected", d.connected);
    o.Bool("remembered", d.remembered);
    o.Bool("authenticated", d.authenticated);
    if (auto* m = o.Get("lastSeen")) d.lastSeen = TimeText(*m, o.Path("lastSeen"));
    if (auto* m = o.Get("lastUsed")) d.lastUsed = TimeText(*m, o.Path("lastUsed"));
    return d;
}

BtRadio ReadRadio(const JsonValue& v, const std::string& path) {
    BtRadio r;
    Object o(v, path);
    o.Str("name", r.name);
    if (auto* m = o.Get("address")) r.address = Address48(*m, o.Path("address"));
    o.Bool("infoFails", r.infoFails);
    o.Array("devices", [&](const JsonValue& x, const std::string& p) { r.devices.push_back(ReadDevice(x, p)); });
    o.Array("inRange", [&](const JsonValue& x, const std::string& p) {
        BtDevice d = ReadDevice(x, p);
        // Tests the finished device, so a default counts just as a written member does.
        if (d.remembered || d.authenticated) Fail(x, p, "a device in range is not known: neither remembered nor authenticated");
        r.inRange.push_back(std::move(d));
    });
    return r;
}

Gpio ReadGpio(const JsonValue& v, const std::string& path) {
    Gpio g;
    Object o(v, path);
    o.Bool("controller", g.controller);
    if (auto* m = o.Get("pinCount")) g.pinCount = static_cast<int32_t>(Integer(*m, o.Path("pinCount"), 0, INT32_MAX));
    if (auto* m = o.Get("apartment")) {
        const std::string& t = Text(*m, o.Path("apartment"));
        static const std::pair<const char*, Apartment> names[] = {
            {"none", Apartment::None}, {"sta", Apartment::Sta}, {"mta", Apartment::Mta},
            {"neutral", Apartment::Neutral}, {"mainsta", Apartment::MainSta}, {"fails", Apartment::Fails}};
        // An unknown word leaves g.apartment untouched and is caught by the flag, since no value
        // of the enumeration is set aside for "not found".
        bool found = false;
        for (auto& [name, value] : names)
            if (t == name) g.apartment = value, found = true;
        if (!found) Fail(*m, o.Path("apartment"), "expected none, sta, mta, neutral, mainsta or fails");
    }
    if (auto* m = o.Get("eventThreads")) {
        const std::string& t = Text(*m, o.Path("eventThreads"));
        if (t == "pool") g.eventThreads = EventThreads::Pool;
        else if (t == "new") g.eventThreads = EventThreads::New;
        else Fail(*m, o.Path("eventThreads"), "expected pool or new");
    }
    // Shared by the calls for all pins, so a number used twice is found however far apart the pins
    // are. The second one is reported.
    std::set<int32_t> seen;
    o.Array("pins", [&](const JsonValue& x, const std::string& p) {
        Pin pin;
        Object po(x, p);
        const JsonValue* number = po.Get("number");
        // Without a number the error names the pin's object, as there is no member to point at.
        if (!number) Fail(x, p, "a pin needs its number");
        pin.number = static_cast<int32_t>(Integer(*number, po.Path("number"), INT32_MIN, INT32_MAX));
        if (!seen.insert(pin.number).second) Fail(*number, po.Path("number"), "pin listed twice");
        if (auto* m = po.Get("level")) pin.level = static_cast<int32_t>(Integer(*m, po.Path("level"), 0, 1));
        // Comes after the level has been read, so both copies start from the given level, or from
        // the default when none is given.
        pin.external = pin.latched = pin.level;
        if (auto* m = po.Get("driveMode")) pin.driveMode = static_cast<int32_t>(Integer(*m, po.Path("driveMode"), 0, 7));
        if (auto* m = po.Get("debounceTimeout")) pin.debounceTimeout = Integer(*m, po.Path("debounceTimeout"), 0, INT64_MAX);
        po.Bool("opens", pin.opens);
        // A given list replaces the default modes; an empty array leaves the pin with none.
        if (po.Get("driveModes")) {
            pin.driveModes.clear();
            po.Array("driveModes", [&](const JsonValue& d, const std::string& dp) {
                pin.driveModes.push_back(static_cast<int32_t>(Integer(d, dp, 0, 7)));
            });
        }
        g.pins.push_back(pin);
    });
    return g;
}

void ReadScenario(const JsonValue& root, Scenario& s) {
    // The root has the empty path, so its members are named without a prefix. Each section is
    // present only if the file gives it: "wlan": {} stores a section made of defaults, while
    // leaving it out stores nothing.
    Object o(root, "");
    if (auto* m = o.Get("text")) {
        Object t(*m, "text");
        ReadCodePage(t, "ansiCodePage", s.text.ansiCodePage);
        ReadCodePage(t, "oemCodePage", s.text.oemCodePage);
        t.Bool("fileApisAnsi", s.text.fileApisAnsi);
    }
    if (auto* m = o.Get("wlan")) {
        Wlan w;
        // Walks the JSON and not w, so w can be moved into the scenario while this walk is still
        // open.
        Object wo(*m, "wlan");
        wo.Bool("service", w.service);
        wo.Bool("elevated", w.elevated);
        wo.Bool("locationAccess", w.locationAccess);
        wo.Array("interfaces", [&](const JsonValue& x, const std::string& p) { w.interfaces.push_back(ReadInterface(x, p)); });
        if (auto* h = wo.Get("hosted")) w.hosted = ReadHosted(*h, "wlan.hosted");
        s.wlan = std::move(w);
    }
    if (auto* m = o.Get("ipHelper")) {
        IpHelper ip;
        Object io(*m, "ipHelper");
        io.Array("adapters", [&](const JsonValue& x, const std::string& p) { ip.adapters.push_back(ReadAdapter(x, p)); });
        io.Array("routes", [&](const JsonValue& x, const std::string& p) { ip.routes.push_back(ReadRoute(x, p)); });
        s.ipHelper = std::move(ip);
    }
    if (auto* m = o.Get("bluetooth")) {
        Bluetooth b;
        Object bo(*m, "bluetooth");
        bo.Array("radios", [&](const JsonValue& x, const std::string& p) { b.radios.push_back(ReadRadio(x, p)); });
        bo.U32("inquiryUnitMs", b.inquiryUnitMs);
        s.bluetooth = std::move(b);
    }
    if (auto* m = o.Get("gpio")) s.gpio = ReadGpio(*m, "gpio");
    o.Array("faults", [&](const JsonValue& x, const std::string& p) {
        Fault f;
        Object fo(x, p);
        const JsonValue* call = fo.Get("call");
        // A missing or empty name is reported at the fault itself; one that is no string is
        // reported at the "call" member by Text.
        if (!call || Text(*call, fo.Path("call")).empty()) Fail(x, p, "a fault needs the name of a call");
        f.call = call->text;
        // The range joins signed and unsigned 32-bit values, so a result may be written as -1 or
        // as "0xFFFFFFFF".
        if (auto* r = fo.Get("result")) f.result = Integer(*r, fo.Path("result"), INT32_MIN, 0xFFFFFFFFll);
        if (auto* r = fo.Get("from")) f.from = static_cast<uint64_t>(Integer(*r, fo.Path("from"), 1, INT64_MAX));
        if (auto* r = fo.Get("count")) f.count = static_cast<uint64_t>(Integer(*r, fo.Path("count"), 0, INT64_MAX));
        s.faults.push_back(f);
    });
}

// "source:line: member: what is wrong", the member "(document)" for the root.
std::string Message(std::string_view source, int line, const std::string& path,
                    const std::string& message) {
    return std::string(source) + ":" + std::to_string(line) + ": " +
           (path.empty() ? std::string("(document)") : path) + ": " + message;
}

// Changes `error` only on failure, and turns the reader's error into the same form as those of
// ReadWith.
bool Parse(std::string_view json, std::string_view source, JsonValue& root, std::string& error) {
    JsonError e;
    if (ParseJson(json, root, e)) return true;
    error = Message(source, e.line, e.path, e.message);
    return false;
}

// Reads `root` with `read`, which throws ScenarioError; on failure sets `error` to
// "source:line: member: what is wrong".
template <typename F>
bool ReadWith(const JsonValue& root, std::string_view source, std::string& error, F read) {
    // Declared before `restore`, so it is destroyed after it: the thread's pointer is set back
    // while this object still exists.
    std::optional<ScenarioError> unknownMember;
    struct Restore {
        std::optional<ScenarioError>* outer;
        ~Restore() { t_unknownMember = outer; }
    } restore{std::exchange(t_unknownMember, &unknownMember)};
    // The outer pointer is put back on both ways out, so a reading started within another would
    // leave the outer one's slot in place.
    try {
        read(root);
        // With no other failure, a noted unknown member still makes the reading fail. By now
        // `read` has finished, so whatever it assigned has been assigned.
        if (unknownMember) ThrowUnknownMember();
    } catch (const ScenarioError& e) {
        // A value from a merged file names that file; one without a file belongs to the source the
        // caller gave.
        error = Message(e.file ? std::string_view(*e.file) : source, e.line, e.path, e.message);
        return false;
    }
    return true;
}

bool Read(const JsonValue& root, std::string_view source, Scenario& out, std::string& error) {
    // Read into a local scenario first, so `out` stays as it was when the reading fails.
    Scenario s;
    if (!ReadWith(root, source, error, [&](const JsonValue& v) { ReadScenario(v, s); })) return false;
    out = std::move(s);
    return true;
}

// One item of a scenario (a control call's text).
template <typename F>
bool ParseWith(std::string_view json, std::string_view source, std::string& error, F read) {
    JsonValue root;
    // The tree lives here for the whole of `read`, so references into it are valid there but must
    // not be kept.
    return Parse(json, source, root, error) && ReadWith(root, source, error, read);
}

// ---- Base scenarios: a scenario file's `base` names another whose members it changes.

constexpr int kMostBases = 16;

bool IsSeparator(char c) {
#if defined(_WIN32)
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

bool IsAbsolute(const std::string& path) {
    if (!path.empty() && IsSeparator(path[0])) return true;
#if defined(_WIN32)
    // Counts "C:base.json" as absolute too, so it does not get the folder of the naming file put
    // in front.
    if (path.size() > 1 && path[1] == ':') return true;  // a drive
#endif
    return false;
}

// The path without its "." steps and with each ".." taking the step before it, so that one
// file named two ways is seen to be one (links aside: those reach the limit of bases).
std::string Normal(const std::string& path) {
    std::vector<std::string> steps;
    size_t start = 0;
    std::string root;
    while (start < path.size() && IsSeparator(path[start])) root += path[start++];
    // Takes one step at a time up to a separator or the end: "a/./b/../c.json" goes through a,
    // then a and b, back to a, and ends as "a/c.json". Leading ".." steps have nothing to take
    // away and are kept.
    for (size_t end; start <= path.size(); start = end + 1) {
        end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        std::string step = path.substr(start, end - start);
        if (step.empty() || step == ".") continue;
        if (step == ".." && !steps.empty() && steps.back() != "..") steps.pop_back();
        else steps.push_back(std::move(step));
    }
    std::string out = root;
    // Joins with '/' whatever separator was written, so on Windows "a\b" and "a/b" compare equal.
    for (size_t i = 0; i < steps.size(); ++i) out += (i ? "/" : "") + steps[i];
    return out;
}

// Gives every value of the tree the file it was read from.
void Mark(JsonValue& v, const std::string* file) {
    // Stores the pointer, not a copy, so the string must stay in place for as long as the tree is
    // used.
    v.file = file;
    for (auto& item : v.items) Mark(item, file);
    for (auto& member : v.members) Mark(member.second, file);
}

// Applies `patch` to `target` as a JSON Merge Patch (RFC 7386): an object's members are merged
// one by one (a null member removes the target's), anything else replaces the target. Members
// new to the target come after its own.
void MergePatch(JsonValue& target, JsonValue&& patch) {
    if (patch.kind != JsonValue::Kind::Object) {
        // Arrays are replaced whole, together with their lines and files. A null inside an array
        // is not treated as a removal, so a device in a list can still have "lastSeen": null after
        // a merge.
        target = std::move(patch);
        return;
    }
    if (target.kind != JsonValue::Kind::Object) {
        // A target that is no object is dropped and an empty one takes its place, with the patch's
        // position for error messages. An existing object keeps its own position.
        target = JsonValue{};
        target.kind = JsonValue::Kind::Object;
        target.line = patch.line;
        target.file = patch.file;
    }
    for (JsonMember& member : patch.members) {
        auto at = std::find_if(target.members.begin(), target.members.end(),
                               [&](const JsonMember& m) { return m.first == member.first; });
        // Patching {"service": true, "elevated": false} with {"elevated": null} leaves {"service":
        // true}. A null for a member the target lacks is ignored.
        if (member.second.kind == JsonValue::Kind::Null) {
            if (at != target.members.end()) target.members.erase(at);
        } else if (at != target.members.end()) {
            MergePatch(at->second, std::move(member.second));
        } else {
            // Merges into an empty value instead of moving the member in, so nulls nested inside a
            // new object are removed too: {"a": {"b": null, "c": 1}} adds only c under a.
            target.members.push_back({member.first, JsonValue{}});
            MergePatch(target.members.back().second, std::move(member.second));
        }
    }
}

// Reads the scenario file at `path` into `root`, merged onto its bases. `files` holds the paths
// read so far (the scenario's own first), in the form that compares them.
bool ReadMerged(const std::string& path, JsonValue& root, std::deque<std::string>& files,
                std::string& error) {
    std::string text;
    if (!ReadScenarioFile(path.c_str(), text, error)) {
        error = path + ": " + error;
        return false;
    }
    // Added only after the file could be read, and the caller relies on that to tell an unreadable
    // base from one with an error inside. The deque keeps its strings in place as it grows, so the
    // pointers given out by Mark stay valid.
    files.push_back(path);
    if (!Parse(text, path, root, error)) return false;
    Mark(root, &files.back());
    if (root.kind != JsonValue::Kind::Object) return true;  // refused when read as a scenario
    auto base = std::find_if(root.members.begin(), root.members.end(),
                             [](const JsonMember& m) { return m.first == "base"; });
    if (base == root.members.end()) return true;
    // Refers into root.members, so it must not be used after the erase below.
    const JsonValue& name = base->second;
    auto fail = [&](const std::string& message) {
        error = Message(path, name.line, "base", message);
        return false;
    };
    if (name.kind != JsonValue::Kind::String || name.text.empty())
        return fail("expected the path of a scenario file, relative to this one's folder");
    std::string basePath = name.text;
    if (!IsAbsolute(basePath)) {
        // Goes back to just after the last separator: for "sets/a.json" the folder is "sets/".
        // Without a separator it is empty and the base is looked for by its name alone.
        size_t folder = path.size();
        while (folder > 0 && !IsSeparator(path[folder - 1])) --folder;
        basePath = path.substr(0, folder) + basePath;
    }
    // Stops a cycle before the file is read again. Both paths are normalised for the comparison,
    // while the list keeps them as they were opened, for the messages.
    for (const std::string& read : files)
        if (Normal(read) == Normal(basePath))
            return fail("\"" + QuotedName(name.text) + "\" is this scenario or one of its bases");
    // The list also counts the scenario itself: after 16 bases it holds 17 paths, and a further
    // base is refused.
    if (files.size() > kMostBases)
        return fail("more than " + std::to_string(kMostBases) + " base scenarios in a row");
    JsonValue merged;
    std::string baseError;
    const size_t read = files.size();
    // The recursion merges the base with its own bases first, so what arrives here is complete and
    // has no "base" member left.
    if (!ReadMerged(basePath, merged, files, baseError)) {
        // A file that could not be read is named with the member that names it; an error inside
        // one names its own file.
        if (files.size() == read) return fail(baseError);
        error = std::move(baseError);
        return false;
    }
    // A patch would silently replace such a value, so it is refused before the merge.
    if (merged.kind != JsonValue::Kind::Object) {
        error = Message(basePath, merged.line, "", "a base scenario must be an object");
        return false;
    }
    // Removed because ReadScenario does not know this member and would report it.
    root.members.erase(base);
    // The base is the target and this file the patch, so the file nearest to the scenario has the
    // last word on a member.
    MergePatch(merged, std::move(root));
    root = std::move(merged);
    return true;
}

}  // namespace

bool ParseScenario(std::string_view json, std::string_view source, Scenario& out,
                   std::string& error) {
    JsonValue root;
    if (!Parse(json, source, root, error)) return false;
    // Find is called only on an object; another kind of root goes on to Read, which reports it.
    // The check stands before Read so that "base" gets this message and not "unknown member".
    if (const JsonValue* base = root.kind == JsonValue::Kind::Object ? root.Find("base") : nullptr) {
        error = Message(source, base->line, "base", "a base scenario is read only for a scenario file");
        return false;
    }
    return Read(root, source, out, error);
}

bool ParseScenarioFile(const std::string& path, Scenario& out, std::string& error) {
    // Must live until Read returns, since the values of the tree point to these paths for their
    // error messages.
    std::deque<std::string> files;
    JsonValue root;
    if (!ReadMerged(path, root, files, error)) return false;
    return Read(root, path, out, error);
}

bool ParseNetwork(std::string_view json, std::string_view source, Network& item, std::string& error) {
    // `item` is both the starting point and the result: a member left out of the text keeps the
    // value that item came in with.
    return ParseWith(json, source, error, [&](const JsonValue& v) { item = ReadNetwork(v, "", item); });
}

bool ParseNetworks(std::string_view json, std::string_view source, std::vector<Network>& out,
                   std::string& error) {
    // Collected apart from `out`, which is replaced only after the whole array has been read
    // without an error.
    std::vector<Network> networks;
    if (!ParseWith(json, source, error, [&](const JsonValue& v) {
            if (v.kind != JsonValue::Kind::Array) Fail(v, "", "expected an array of networks");
            // Each network starts from the defaults, and errors name it by its index, as in
            // "[2].auth".
            for (size_t i = 0; i < v.items.size(); ++i)
                networks.push_back(ReadNetwork(v.items[i], ItemPath("", i)));
        }))
        return false;
    out = std::move(networks);
    return true;
}

bool ParseInterface(std::string_view json, std::string_view source, Interface& item, std::string& error) {
    // The present interface is the base, so {"state": "connected"} changes the state and keeps its
    // networks and profiles.
    return ParseWith(json, source, error, [&](const JsonValue& v) { item = ReadInterface(v, "", item); });
}

bool ParseAdapter(std::string_view json, std::string_view source, Adapter& item, std::string& error) {
    // As the adapter itself is the base, an address list that is given replaces the old one and
    // the others stay.
    return ParseWith(json, source, error, [&](const JsonValue& v) { item = ReadAdapter(v, "", item); });
}

bool ParseBtDevice(std::string_view json, std::string_view source, BtDevice& item, std::string& error) {
    // Both a new device and a change to an old one can be read this way, depending on what the
    // caller puts in `item` beforehand.
    return ParseWith(json, source, error, [&](const JsonValue& v) { item = ReadDevice(v, "", item); });
}

}  // namespace orv::sim
