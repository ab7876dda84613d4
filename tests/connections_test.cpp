// Network adapters: the snapshot the IP Helper gives, the Wi-Fi connection attributes, the
// connection records and the connection JSON documents.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <cctype>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "orv_wireless.h"
#include "platform/win32.h"
#include "sim_test.h"

namespace orv::test {
namespace {

// These texts must equal the adapter names in connections-machine.json letter for letter, because
// adapters are looked up by exact text. The six constants stand in that scenario's snapshot order
// except that Ethernet comes between the two Wi-Fi ones: Wi-Fi, Ethernet, Wi-Fi down, loopback,
// authenticating, no attributes, as declared here.
constexpr const char* kWifi = "{A1A1A1A1-0000-4000-8000-000000000001}";
constexpr const char* kEthernet = "{B2B2B2B2-0000-4000-8000-000000000002}";
constexpr const char* kWifiDown = "{C3C3C3C3-0000-4000-8000-000000000003}";
constexpr const char* kLoopback = "{D4D4D4D4-0000-4000-8000-000000000004}";
constexpr const char* kAuthenticating = "{E5E5E5E5-0000-4000-8000-000000000005}";
constexpr const char* kNoAttributes = "{F6F6F6F6-0000-4000-8000-000000000006}";

using Addresses = std::vector<std::pair<uint16_t, std::string>>;

// Flattens a chain into family and text pairs, in chain order. A null head gives an empty list,
// while a node whose text is null still gives a pair, so a missing entry and an entry that could
// not be rendered compare differently. The family numbers are the Windows ones, 2 for IPv4 and 23
// for IPv6, whatever the host's headers say.
Addresses List(const ConnAddress* a) {
    Addresses out;
    for (; a; a = a->next) out.emplace_back(a->family, a->text ? a->text : "(null)");
    return out;
}

// Keeps null apart from the empty string in comparisons, and keeps a null pointer from reaching a
// std::string constructor, which has no defined result for it.
std::string Text(const char* t) { return t ? t : "(null)"; }

// Everything a chain holds, as one text, for comparing whole results.
std::string Describe(const ConnInfo* c) {
    std::string out;
    // Writes each chain with its own label and brackets, so an address that moved from one chain
    // to another changes the text even when the addresses themselves are the same.
    auto addresses = [&](const char* name, const ConnAddress* a) {
        out += std::string(" ") + name + "[";
        for (const auto& [family, text] : List(a)) out += std::to_string(family) + " " + text + ";";
        out += "]";
    };
    for (; c; c = c->next) {
        // The three yes or no fields are written as adjoining digits, so a connected default
        // adapter with DHCP reads 111. The pointers themselves are never printed, only what they
        // point to, since two equal results live at different addresses.
        out += std::to_string(c->index) + " " + std::to_string(c->mtu) + " " +
               std::to_string(c->flags) + " " + std::to_string(c->type) + " " +
               std::to_string(c->operStatus) + " " + std::to_string(c->connected) +
               std::to_string(c->isDefault) + std::to_string(c->dhcpEnabled) + " " + Text(c->uuid) +
               " " + Text(c->friendlyName) + " " + Text(c->description) + " " + Text(c->macAddress);
        addresses("ip", c->unicastAddresses);
        addresses("gw", c->gatewayAddresses);
        addresses("dns", c->dnsServers);
        addresses("mask", c->netmask);
        // An adapter without a Wi-Fi part simply lacks this stretch, so its line differs from that
        // of an adapter whose Wi-Fi part holds only initial values.
        if (const ConnWifiInfo* w = c->wifi)
            out += " wifi " + std::to_string(w->connected) + " " + Text(w->profileName) + " " +
                   Text(w->ssid) + " " + Text(w->bssid) + " " + std::to_string(w->bssType) + " " +
                   std::to_string(w->channel) + " " + std::to_string(w->signalStrength) + " " +
                   std::to_string(w->signalQuality) + " " + std::to_string(w->securityEnabled) +
                   std::to_string(w->oneXEnabled) + " " + std::to_string(w->rxRate) + " " +
                   std::to_string(w->txRate) + " " + Text(w->authAlgorithm) + " " +
                   Text(w->cipherAlgorithm) + " " + Text(w->phyType) + " [" +
                   Text(w->frequencyBand) + "]";
        // One newline ends each record, also the last. The concurrency test counts them to learn
        // how many records a result held.
        out += "\n";
    }
    return out;
}

// Fetches the document, checks the status on the spot and hands back a copy, so the library's
// buffer can be released before the caller looks at the text. A null document comes back as
// "(null)". The check is an EXPECT because gtest's ASSERT macros work only in functions that
// return void.
std::string ConnJson(const char* uuid, OrvStatus expected = ORV_STATUS_SUCCESS) {
    char* json = nullptr;
    EXPECT_EQ(OrvWifiGetConnJSONInfo(uuid, &json), expected);
    std::string text = json ? json : "(null)";
    OrvFreeWirelessJsonBuffer(json);
    return text;
}

// Does for the document of all adapters what ConnJson does for one: the status is checked here,
// the text copied, and the buffer released before returning.
std::string AllConnJson(OrvStatus expected = ORV_STATUS_SUCCESS) {
    char* json = nullptr;
    EXPECT_EQ(OrvWifiGetAllConnJSONInfo(&json), expected);
    std::string text = json ? json : "(null)";
    OrvFreeWirelessJsonBuffer(json);
    return text;
}

// The UUIDs of a connection document's objects, in order.
std::vector<std::string> Uuids(const std::string& json) {
    // Text that does not parse leaves the document without an array, so it ends in the same marker
    // text as a document of another kind and shows up as a mismatch in the caller's comparison. An
    // empty array gives an empty list instead. Each object must have a string under "UUID", as
    // RapidJSON's accessors require it.
    rapidjson::Document d;
    d.Parse(json.c_str());
    std::vector<std::string> out;
    if (!d.IsArray()) return {"(not an array)"};
    for (const auto& o : d.GetArray()) out.push_back(o["UUID"].GetString());
    return out;
}

// One Wi-Fi adapter, up, whose WLAN interface has the given members.
std::string OneWifiAdapter(const std::string& interfaceMembers) {
    // The argument is spliced in as raw JSON members after the GUID and a comma, so it must hold
    // at least one member and no enclosing braces. The same GUID goes into the WLAN part and the
    // IP Helper part, which is what joins the interface to the adapter.
    return std::string(R"({"wlan":{"interfaces":[{"guid":")") + kWifi + R"(",)" + interfaceMembers +
           R"(}]},"ipHelper":{"adapters":[{"adapterName":")" + kWifi +
           R"(","ifIndex":7,"ifType":71,"operStatus":1,"unicast":["192.168.1.5/24"]}]}})";
}

// A machine whose adapter data takes more than 15360 bytes.
std::string ManyAdapters(int count) {
    std::string s = R"({"ipHelper":{"adapters":[)";
    // The counter becomes the first eight hexadecimal digits of the GUID: adapter 39 is
    // {00000027-...} and adapter 33 is {00000021-...}, two names the tests ask for. It is also an
    // octet of the IPv4 addresses, so the count must not exceed 256.
    for (int i = 0; i < count; ++i) {
        char guid[64];
        std::snprintf(guid, sizeof guid, "{%08X-0000-4000-8000-000000000000}", i);
        // The interface index is the counter plus one, so the single default route below, through
        // interface 3, belongs to the adapter numbered 2.
        s += std::string(i ? "," : "") + R"({"adapterName":")" + guid + R"(","ifIndex":)" +
             std::to_string(i + 1) + R"(,"friendlyName":"Adapter )" + std::to_string(i) +
             R"(","description":"A simulated adapter with a long description","ifType":6,)" +
             R"("operStatus":1,"unicast":["10.0.)" + std::to_string(i) +
             R"(.2/24","fe80::)" + std::to_string(i + 1) + R"(/64"],"gateways":["10.0.)" +
             std::to_string(i) + R"(.1"],"dnsServers":["10.0.)" + std::to_string(i) + R"(.1"]})";
    }
    return s + R"(],"routes":[{"destination":"0.0.0.0","ifIndex":3}]}})";
}

class Connections : public SimTest {};

// ---- The snapshot and the records

// What one connection record holds; texts as Text() gives them ("(null)" for none).
struct ExpectedWifi {
    // The expected rows and NothingRead fill this struct by position, so a field added or moved
    // here must be added or moved in all of them. Neighbouring integers would otherwise swap
    // without an error from the compiler.
    int connected;
    const char* profileName;
    const char* ssid;
    const char* bssid;
    // A bssType of 0xFFFFFFFF marks attributes that were not read, as 0 does for the channel.
    uint32_t bssType, channel;
    int32_t signalStrength;
    uint32_t signalQuality;
    int securityEnabled, oneXEnabled;
    uint32_t rxRate, txRate;
    const char* authAlgorithm;
    const char* cipherAlgorithm;
    const char* phyType;
    const char* frequencyBand;
};
// Filled by position as well. An empty wifi member is itself an expectation: the record must then
// have no Wi-Fi part at all, which differs from a part in which nothing was read.
struct ExpectedRecord {
    // The reason for the row, put in front of each failure message through SCOPED_TRACE and
    // printed when the chain ends before this row is reached.
    const char* why;
    const char* uuid;
    uint32_t index, mtu, flags, type, operStatus;
    int connected, isDefault, dhcpEnabled;
    const char* friendlyName;
    const char* description;
    const char* macAddress;
    // The netmask stands second here, before gateways and DNS servers, unlike the order in which
    // Describe prints the chains. All four have the same type, so a row written in the wrong order
    // still compiles.
    Addresses unicast, netmask, gateways, dns;
    std::optional<ExpectedWifi> wifi;
};

// Compares one record and does not follow its next pointer; the caller walks the chain. Texts are
// compared as strings, never as pointers, and integers in groups through std::tie, so a failure
// there names the group and not the single field.
void ExpectRecord(const ConnInfo& c, const ExpectedRecord& e) {
    SCOPED_TRACE(e.why);
    EXPECT_EQ(Text(c.uuid), e.uuid);
    EXPECT_EQ(std::tie(c.index, c.mtu, c.flags, c.type, c.operStatus),
              std::tie(e.index, e.mtu, e.flags, e.type, e.operStatus));
    EXPECT_EQ(std::tie(c.connected, c.isDefault, c.dhcpEnabled),
              std::tie(e.connected, e.isDefault, e.dhcpEnabled));
    EXPECT_EQ(Text(c.friendlyName), e.friendlyName);
    EXPECT_EQ(Text(c.description), e.description);
    EXPECT_EQ(Text(c.macAddress), e.macAddress);
    EXPECT_EQ(List(c.unicastAddresses), e.unicast);
    EXPECT_EQ(List(c.netmask), e.netmask);
    EXPECT_EQ(List(c.gatewayAddresses), e.gateways);
    EXPECT_EQ(List(c.dnsServers), e.dns);
    // The reserved pointers are part of the record that callers receive, so they must be null and
    // not leftovers from the allocation.
    EXPECT_EQ(c.reserved1, nullptr);
    EXPECT_EQ(c.reserved2, nullptr);
    EXPECT_EQ(c.reserved3, nullptr);
    EXPECT_EQ(c.reserved4, nullptr);
    // From here on either both sides have a Wi-Fi part or neither has, which is why testing c.wifi
    // alone is enough before both are dereferenced. The ASSERT leaves only this function; the test
    // that called it goes on with the next record.
    ASSERT_EQ(c.wifi != nullptr, e.wifi.has_value());
    if (!c.wifi) return;
    const ConnWifiInfo& w = *c.wifi;
    const ExpectedWifi& x = *e.wifi;
    EXPECT_EQ(w.connected, x.connected);
    EXPECT_EQ(Text(w.profileName), x.profileName);
    EXPECT_EQ(Text(w.ssid), x.ssid);
    EXPECT_EQ(Text(w.bssid), x.bssid);
    EXPECT_EQ(std::tie(w.bssType, w.channel, w.signalStrength, w.signalQuality),
              std::tie(x.bssType, x.channel, x.signalStrength, x.signalQuality));
    EXPECT_EQ(std::tie(w.securityEnabled, w.oneXEnabled, w.rxRate, w.txRate),
              std::tie(x.securityEnabled, x.oneXEnabled, x.rxRate, x.txRate));
    EXPECT_EQ(Text(w.authAlgorithm), x.authAlgorithm);
    EXPECT_EQ(Text(w.cipherAlgorithm), x.cipherAlgorithm);
    EXPECT_EQ(Text(w.phyType), x.phyType);
    EXPECT_EQ(Text(w.frequencyBand), x.frequencyBand);
    EXPECT_EQ(w.reserved, nullptr);
}

// What no Wi-Fi connection gives: nothing read but the channel.
ExpectedWifi NothingRead(int connected, uint32_t channel) {
    // Positional values of a Wi-Fi part left at its start values. Signal strength is 0 here, not
    // the -100 that a quality of 0 is converted to, so the two cases stay distinguishable. The
    // tests use it with channel 0 for an interface still authenticating and with channel 11 where
    // only the channel could be read.
    return {connected, "(null)", "(null)", "(null)", 0xFFFFFFFFu, channel, 0, 0, 0, 0, 0, 0,
            "(null)", "(null)", "(null)", "(null)"};
}

TEST_F(Connections, RecordsOfEveryAdapterInSnapshotOrder) {
    Load(ScenarioFile("connections-machine.json"));
    // The rows follow the snapshot's order, since the chain is compared position by position. The
    // first row's signal strength comes from its quality: half of 84 is 42, and -100 plus 42 is
    // -58.
    const ExpectedRecord expected[] = {
        {"up, with IPv6: its IPv6 index, which the first default route names; link-local "
         "addresses carry no zone; the netmask is that of the last IPv4 address; an eight-byte "
         "physical address gives its first six bytes",
         kWifi, 9, 1500, 0x1C5, 71, 1, 1, 1, 1, "Wi-Fi", "Wireless adapter", "00-11-22-33-44-55",
         {{2, "192.168.1.5"}, {23, "fe80::1"}, {2, "10.0.0.5"}}, {{2, "255.0.0.0"}},
         {{2, "192.168.1.1"}, {23, "fe80::1"}}, {{2, "192.168.1.1"}, {23, "2001:db8::53"}},
         ExpectedWifi{1, "Home", "Home", "00-11-22-33-44-55", 1, 36, -58, 84, 1, 0, 866000, 650000,
                      "WPA2-Personal", "AES", "802.11ax", "900 GHz "}},
        {"IPv6 disabled: the IPv4 index; the second default route decides nothing; no gateway, "
         "no description",
         kEthernet, 12, 1500, 0x180, 6, 1, 1, 0, 0, "Ethernet", "(null)", "00-1A-2B-3C-4D-5E",
         {{2, "172.16.0.2"}}, {{2, "255.255.0.0"}}, {}, {{2, "172.16.0.1"}}, std::nullopt},
        {"down: no addresses and no Wi-Fi part, whatever the IP Helper and the WLAN service list",
         kWifiDown, 15, 1500, 0x1C5, 71, 2, 0, 0, 1, "Wi-Fi 2", "Wi-Fi that is down",
         "00-11-22-33-44-03", {}, {}, {}, {}, std::nullopt},
        {"the loopback adapter like any other; no physical address still gives six bytes of text",
         kLoopback, 1, 4294967295u, 0x180, 24, 1, 1, 0, 0, "Loopback Pseudo-Interface 1",
         "Software Loopback Interface 1", "00-00-00-00-00-00", {{23, "::1"}, {2, "127.0.0.1"}},
         {{2, "255.0.0.0"}}, {}, {}, std::nullopt},
        {"an interface still authenticating: not connected, nothing read; the physical address "
         "padded by the field's bytes",
         kAuthenticating, 0x80000002u, 1500, 0x4, 71, 1, 1, 0, 1, "Wi-Fi 3", "Wi-Fi authenticating",
         "AA-BB-CC-00-00-00", {{2, "192.168.3.5"}}, {{2, "255.255.255.0"}}, {}, {},
         NothingRead(0, 0)},
        {"connected, but the service gives no connection attributes: only the channel is read",
         kNoAttributes, 20, 1500, 0x0, 71, 1, 1, 0, 0, "Wi-Fi 4", "Wi-Fi without attributes",
         "00-11-22-33-44-06", {}, {}, {}, {}, NothingRead(1, 11)},
    };
    // The pointer starts at a value that is neither null nor valid, so a call that reports success
    // without writing its result cannot pass for one that returned an empty list.
    ConnInfo* list = reinterpret_cast<ConnInfo*>(1);
    ASSERT_EQ(OrvWifiGetConnInfo("", &list), ORV_STATUS_SUCCESS);
    const ConnInfo* c = list;
    // The chain and the table advance together. A chain that is too short stops at the null check
    // inside the loop, and one that is too long is caught by the null check after it.
    for (const ExpectedRecord& e : expected) {
        ASSERT_NE(c, nullptr) << e.why;
        ExpectRecord(*c, e);
        c = c->next;
    }
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(OrvWifiDestroyInfoObject(list), ORV_STATUS_SUCCESS);
}

TEST_F(Connections, SnapshotCallsAndTheirArguments) {
    Load(ScenarioFile("connections-machine.json"));
    ConnInfo* list = nullptr;
    ASSERT_EQ(OrvWifiGetConnInfo("", &list), ORV_STATUS_SUCCESS);
    OrvWifiDestroyInfoObject(list);

    auto adapters = sim::Trace("GetAdaptersAddresses");
    // Exactly one call is expected, because this machine's adapters fit into the first buffer. An
    // overflow would add a second call with a larger size.
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(adapters[0].Member("Family"), "0");
    EXPECT_EQ(adapters[0].Member("Flags"), "150");  // 0x96
    // The starting size outlives Load, as AdapterBufferGrowsOnceAndKeepsItsSize shows, so 15360 is
    // right only while no earlier snapshot in the same process has met an overflow.
    EXPECT_EQ(adapters[0].Member("SizeIn"), "15360");
    auto routes = sim::Trace("GetIpForwardTable");
    ASSERT_EQ(routes.size(), 2u);  // the table fits at once, and is read a second time
    // The scenario's three routes need 4 + 3 * 56 = 172 bytes, well within 1200. The rows are
    // asked for unsorted, which matters because the first default route decides.
    EXPECT_EQ(routes[0].Member("SizeIn"), "1200");
    EXPECT_EQ(routes[0].Member("bOrder"), "false");
    EXPECT_EQ(routes[1].result, 0);

    // The Wi-Fi attributes of every type-71 adapter the WLAN service knows, up or not; an
    // interface that is not connected is not queried.
    std::vector<std::string> queried;
    // The trace gives members as JSON text, so strings keep their quotation marks and numbers do
    // not. That is why the helper below puts quotes around the GUID and none around the operation
    // code.
    for (const auto& e : sim::Trace("WlanQueryInterface"))
        queried.push_back(e.Member("InterfaceGuid") + " " + e.Member("OpCode"));
    // Builds one expected query. Code 7 asks for the current connection and 8 for the channel
    // number. For the adapter without attributes both appear, so a failed first query does not
    // stop the second.
    auto q = [](const char* guid, int op) { return std::string("\"") + guid + "\" " + std::to_string(op); };
    EXPECT_EQ(queried, (std::vector<std::string>{q(kWifi, 7), q(kWifi, 8), q(kWifiDown, 7),
                                                 q(kWifiDown, 8), q(kNoAttributes, 7),
                                                 q(kNoAttributes, 8)}));
    // One WLAN session per Wi-Fi adapter: four type-71 adapters.
    EXPECT_EQ(sim::Trace("WlanOpenHandle").size(), 4u);
}

TEST_F(Connections, OneAdapterByItsExactGuidText) {
    Load(ScenarioFile("connections-machine.json"));
    ConnInfo* one = nullptr;
    // The adapter asked for is not the first of the snapshot, so a call that ignored the name and
    // returned the head would be noticed, and next must be null although other adapters follow it
    // in the snapshot.
    ASSERT_EQ(OrvWifiGetConnInfo(kWifiDown, &one), ORV_STATUS_SUCCESS);
    ASSERT_NE(one, nullptr);
    EXPECT_STREQ(one->uuid, kWifiDown);
    EXPECT_EQ(one->next, nullptr);
    OrvWifiDestroyInfoObject(one);

    // The four names each break one way of comparing loosely: ignoring case, accepting the first
    // 20 characters, accepting a text that merely begins with the GUID, and accepting something
    // unknown.
    std::string lower = kWifiDown;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::string prefix = std::string(kWifiDown).substr(0, 20);
    std::string longer = std::string(kWifiDown) + " ";
    for (const std::string& name : {lower, prefix, longer, std::string("{nothing}")}) {
        // Starting from a non-null value shows that the failing call itself clears the output.
        // Nothing is allocated on this path, so there is nothing to release.
        ConnInfo* none = reinterpret_cast<ConnInfo*>(1);
        EXPECT_EQ(OrvWifiGetConnInfo(name.c_str(), &none), ORV_STATUS_NOT_FOUND) << name;
        EXPECT_EQ(none, nullptr) << name;
    }
}

TEST_F(Connections, ArgumentChecks) {
    Load(ScenarioFile("connections-machine.json"));
    // Without a place for the result there is nothing to clear, so the status is all that can be
    // checked. With a null name and a valid output pointer, as below, the output must also be set
    // to null.
    EXPECT_EQ(OrvWifiGetConnInfo(kWifi, nullptr), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(OrvWifiGetConnJSONInfo(kWifi, nullptr), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(OrvWifiGetAllConnJSONInfo(nullptr), ORV_STATUS_INVALID_PARAMETER);
    ConnInfo* list = reinterpret_cast<ConnInfo*>(1);
    // A null name is an error, whereas an empty one is valid: it selects every adapter for the
    // records and none for the JSON document.
    EXPECT_EQ(OrvWifiGetConnInfo(nullptr, &list), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(list, nullptr);
    char* json = reinterpret_cast<char*>(1);
    EXPECT_EQ(OrvWifiGetConnJSONInfo(nullptr, &json), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(json, nullptr);
    EXPECT_TRUE(sim::Trace().empty());  // no work at all
    EXPECT_EQ(OrvWifiDestroyInfoObject(nullptr), ORV_STATUS_SUCCESS);
}

// A machine without adapters gives empty documents; an adapter list that cannot be read gives
// no document at all, as it gives no records.
TEST_F(Connections, NoAdaptersIsNotFoundAndAnEmptyDocument) {
    const struct {
        const char* scenario;
        OrvStatus documents;
    } cases[] = {
        {"{}", ORV_STATUS_SUCCESS},
        {R"({"ipHelper":{}})", ORV_STATUS_SUCCESS},
        {R"({"ipHelper":{"adapters":[{"adapterName":"{X}"}]},
             "faults":[{"call":"GetAdaptersAddresses","result":8}]})", ORV_STATUS_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        // The trace begins anew with each scenario, so the trace checks at the end of the loop
        // cover the four library calls made in this round and no others.
        Load(c.scenario);
        ConnInfo* list = reinterpret_cast<ConnInfo*>(1);
        EXPECT_EQ(OrvWifiGetConnInfo("", &list), ORV_STATUS_NOT_FOUND);
        EXPECT_EQ(list, nullptr);
        // Expected text of all three documents below. The records report NOT_FOUND in every case,
        // so only the documents tell a machine without adapters from one whose list could not be
        // read.
        const char* empty = c.documents == ORV_STATUS_SUCCESS ? "[]" : "(null)";
        EXPECT_EQ(ConnJson("{X}", c.documents), empty);
        EXPECT_EQ(ConnJson("", c.documents), empty);
        EXPECT_EQ(AllConnJson(c.documents), empty);
        // Nothing to look for: the forwarding table and the WLAN service are left alone.
        EXPECT_TRUE(sim::Trace("GetIpForwardTable").empty());
        EXPECT_TRUE(sim::Trace("WlanOpenHandle").empty());
        ExpectNothingHeld();
    }
}

// ---- Default route

TEST_F(Connections, DefaultRouteFromTheFirstRowWithDestinationZero) {
    struct Case {
        const char* routes;
        const char* defaultUuid;  // null: none
    };
    const Case cases[] = {
        {R"([{"destination":"0.0.0.0","ifIndex":12},{"destination":"0.0.0.0","ifIndex":7}])", kEthernet},
        // The mask is not looked at.
        {R"([{"destination":"0.0.0.0","mask":"255.255.255.255","ifIndex":12}])", kEthernet},
        {R"([{"destination":"10.0.0.0","mask":"255.0.0.0","ifIndex":7}])", nullptr},
        {R"([])", nullptr},
        // The forwarding table describes IPv4 routes, so its dwForwardIfIndex is an IPv4 interface
        // index (Microsoft Learn, "MIB_IPFORWARDROW structure (ipmib.h)"): A's is 7, though the
        // index it reports is its IPv6 one, 9; and 9 is no adapter's IPv4 index.
        {R"([{"destination":"0.0.0.0","ifIndex":7}])", kWifi},
        {R"([{"destination":"0.0.0.0","ifIndex":9}])", nullptr},
    };
    for (const Case& c : cases) {
        // Replaces the scenario's route array, from the opening key to the first closing bracket,
        // both included. This depends on the key being spelled with exactly one space before the
        // bracket and on no route containing a bracket of its own.
        std::string s = ScenarioFile("connections-machine.json");
        size_t at = s.find("\"routes\": [");
        size_t end = s.find(']', at);
        s.replace(at, end - at + 1, std::string("\"routes\": ") + c.routes);
        Load(s);
        ConnInfo* list = nullptr;
        ASSERT_EQ(OrvWifiGetConnInfo("", &list), ORV_STATUS_SUCCESS);
        // The names of all default adapters are joined into one text, so a second default would
        // make it longer and fail the comparison. With routes through 12 and then 7, only the
        // Ethernet adapter, index 12, may appear.
        std::string defaults;
        for (ConnInfo* n = list; n; n = n->next)
            if (n->isDefault) defaults += Text(n->uuid);
        EXPECT_EQ(defaults, c.defaultUuid ? c.defaultUuid : "") << c.routes;
        OrvWifiDestroyInfoObject(list);
    }
}

TEST_F(Connections, ForwardTableLargerThanItsFirstBuffer) {
    // 30 rows take 4 + 30 * 56 bytes, more than the first 1200.
    std::string routes;
    for (int i = 0; i < 30; ++i)
        routes += std::string(i ? "," : "") + R"({"destination":"10.)" + std::to_string(i) +
                  R"(.0.0","ifIndex":1})";
    // The default route comes last on purpose. A buffer of 1200 bytes holds only 21 whole rows, so
    // code that read just those would find no default adapter. This row brings the total to 31.
    routes += R"(,{"destination":"0.0.0.0","ifIndex":12})";
    std::string s = ScenarioFile("connections-machine.json");
    size_t at = s.find("\"routes\": [");
    s.replace(at, s.find(']', at) - at + 1, "\"routes\": [" + routes + "]");
    Load(s);
    ConnInfo* one = nullptr;
    ASSERT_EQ(OrvWifiGetConnInfo(kEthernet, &one), ORV_STATUS_SUCCESS);
    EXPECT_EQ(one->isDefault, 1);
    OrvWifiDestroyInfoObject(one);
    auto calls = sim::Trace("GetIpForwardTable");
    ASSERT_EQ(calls.size(), 2u);
    // 122 is ERROR_INSUFFICIENT_BUFFER. The call then reports the size it needs, 4 + 31 * 56 =
    // 1740 bytes, and the second call must pass exactly that size.
    EXPECT_EQ(calls[0].result, 122);
    EXPECT_EQ(calls[0].Member("SizeOut"), std::to_string(4 + 31 * 56));
    EXPECT_EQ(calls[1].Member("SizeIn"), std::to_string(4 + 31 * 56));
    EXPECT_EQ(calls[1].result, 0);
}

TEST_F(Connections, ForwardTableUnreadableMakesNoAdapterTheDefault) {
    // Failing the first call still leaves the second, which alone counts.
    for (auto [from, count, anyDefault] : {std::tuple{1, 1, true}, {2, 1, false}, {1, 2, false}}) {
        // The fault covers count calls starting with number from. With 1 and 1 the second read
        // still finds the default route; with 2 and 1 or with 1 and 2 that second read fails, and
        // the first one's outcome does not help.
        Load(ScenarioFile("connections-machine.json"));
        sim::AddFault("GetIpForwardTable", 5, from, count);
        ConnInfo* list = nullptr;
        ASSERT_EQ(OrvWifiGetConnInfo("", &list), ORV_STATUS_SUCCESS);
        bool found = false;
        int records = 0;
        // Counts records and notes any default in one pass. All six records must be there in each
        // case, since the routes only decide a flag.
        for (ConnInfo* n = list; n; n = n->next, ++records) found |= n->isDefault != 0;
        EXPECT_EQ(found, anyDefault) << from << " " << count;
        EXPECT_EQ(records, 6);
        OrvWifiDestroyInfoObject(list);
    }
}

// ---- The adapter buffer

TEST_F(Connections, AdapterBufferGrowsOnceAndKeepsItsSize) {
    Load(ManyAdapters(40));
    ConnInfo* list = nullptr;
    ASSERT_EQ(OrvWifiGetConnInfo("", &list), ORV_STATUS_SUCCESS);
    // Counting the chain shows that the retry delivered the whole list and not just the part that
    // would have fitted the first buffer.
    int records = 0;
    for (ConnInfo* n = list; n; n = n->next) ++records;
    EXPECT_EQ(records, 40);
    OrvWifiDestroyInfoObject(list);

    auto first = sim::Trace("GetAdaptersAddresses");
    ASSERT_EQ(first.size(), 2u);
    // 111 is ERROR_BUFFER_OVERFLOW. The size that call reports is kept as text, because the
    // following calls must pass the very same number.
    EXPECT_EQ(first[0].result, 111);
    EXPECT_EQ(first[0].Member("SizeIn"), "15360");
    std::string needed = first[0].Member("SizeOut");
    EXPECT_GT(std::stoul(needed), 15360u);
    EXPECT_EQ(first[1].result, 0);
    EXPECT_EQ(first[1].Member("SizeIn"), needed);

    // Later snapshots, of either form, start with the larger size and need a single call.
    sim::ClearTrace();
    // 0x27 is 39, the last of the 40 adapters, so finding it also shows that the list read with
    // the kept size is complete. The first snapshot was taken for records and this one for a
    // document, so the size is shared by both.
    EXPECT_EQ(Uuids(ConnJson("{00000027-0000-4000-8000-000000000000}")).size(), 1u);
    auto second = sim::Trace("GetAdaptersAddresses");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].Member("SizeIn"), needed);
    EXPECT_EQ(second[0].result, 0);

    // Never shrunk, even on a machine with less to report.
    Load(ScenarioFile("connections-machine.json"));
    // This machine alone would fit into 15360 bytes, as SnapshotCallsAndTheirArguments shows, so
    // the larger size seen below can only be the one kept from before.
    EXPECT_EQ(Uuids(ConnJson(kWifi)), std::vector<std::string>{kWifi});
    EXPECT_EQ(sim::Trace("GetAdaptersAddresses").at(0).Member("SizeIn"), needed);
}

TEST_F(Connections, ThreeOverflowAnswersInARowGiveUp) {
    Load(ManyAdapters(3));
    // Without a range the fault applies to every call, so even a buffer that is large enough is
    // answered with an overflow and the retry limit is what ends the loop.
    sim::AddFault("GetAdaptersAddresses", 111);
    ConnInfo* list = reinterpret_cast<ConnInfo*>(1);
    EXPECT_EQ(OrvWifiGetConnInfo("", &list), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(list, nullptr);
    // Counted before the documents are fetched, since each of those makes attempts of its own and
    // would add to the trace.
    EXPECT_EQ(sim::Trace("GetAdaptersAddresses").size(), 3u);
    EXPECT_TRUE(sim::Trace("GetIpForwardTable").empty());
    EXPECT_EQ(ConnJson("", ORV_STATUS_NOT_FOUND), "(null)");
    EXPECT_EQ(AllConnJson(ORV_STATUS_NOT_FOUND), "(null)");

    // Two overflow answers, then the list.
    Load(ManyAdapters(3));
    // Calls 1 and 2 fail and call 3 succeeds, the last attempt allowed. Load has started the trace
    // anew and dropped the earlier fault, so the count after this is again 3.
    sim::AddFault("GetAdaptersAddresses", 111, 1, 2);
    ASSERT_EQ(OrvWifiGetConnInfo("", &list), ORV_STATUS_SUCCESS);
    OrvWifiDestroyInfoObject(list);
    EXPECT_EQ(sim::Trace("GetAdaptersAddresses").size(), 3u);
}

TEST_F(Connections, ConcurrentSnapshotsGiveIdenticalCompleteResults) {
    // Large enough that the first snapshots overflow the buffer while others read it.
    Load(ManyAdapters(40));
    // 16 threads with 8 rounds give 128 slots. Each thread writes only the slots t * kRounds + r,
    // so no two touch the same string and the vectors need no lock, as long as they are never
    // resized while the threads run.
    constexpr int kThreads = 16, kRounds = 8;
    std::vector<std::string> records(kThreads * kRounds), documents(kThreads * kRounds);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Records and documents are taken alternately, so snapshots for both forms overlap.
            // Failures are only counted here; the comparisons wait until the threads have ended.
            for (int r = 0; r < kRounds; ++r) {
                ConnInfo* list = nullptr;
                if (OrvWifiGetConnInfo("", &list) != ORV_STATUS_SUCCESS) ++failures;
                // The text must be taken before the records are released in the next line. After a
                // failed call the list is null and gives an empty text, which would differ from
                // the others.
                records[t * kRounds + r] = Describe(list);
                OrvWifiDestroyInfoObject(list);
                char* json = nullptr;
                if (OrvWifiGetConnJSONInfo("{00000021-0000-4000-8000-000000000000}", &json) !=
                    ORV_STATUS_SUCCESS)
                    ++failures;
                documents[t * kRounds + r] = json ? json : "";
                OrvFreeWirelessJsonBuffer(json);
            }
        });
    // Joining comes first because it makes the threads' writes to the two vectors visible to this
    // one.
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    size_t lines = 0;
    for (char ch : records[0]) lines += ch == '\n';
    // The first result is checked on its own, 40 records and the one adapter asked for. Comparing
    // the rest with it would otherwise be satisfied by results that are all equally wrong.
    EXPECT_EQ(lines, 40u);
    EXPECT_EQ(Uuids(documents[0]), std::vector<std::string>{"{00000021-0000-4000-8000-000000000000}"});
    for (size_t i = 1; i < records.size(); ++i) {
        EXPECT_EQ(records[i], records[0]) << i;
        EXPECT_EQ(documents[i], documents[0]) << i;
    }
    // However they interleaved, one overflow was enough for the whole process.
    int overflows = 0;
    // Expecting exactly one overflow presumes that the buffer size had not been raised before this
    // test; a process that had already grown it would see none.
    for (const auto& e : sim::Trace("GetAdaptersAddresses")) overflows += e.result == 111;
    EXPECT_EQ(overflows, 1);
}

// ---- Wi-Fi connection attributes

TEST_F(Connections, WifiAttributesFromTheCurrentConnection) {
    struct Case {
        const char* connection;  // members of the interface's connection
        const char* expected;    // ssid / signalStrength / phyType / [band] / auth / cipher
    };
    // Signal strength is -100 plus half the quality, with the half rounded down: 55 gives 27 and
    // so -73, 99 gives 49 and so -51, and 1 still gives -100. A quality left out counts as 0. In
    // the fourth SSID case the bytes 41 42 00 43 end as text at the zero byte, although the length
    // is 4.
    const Case cases[] = {
        {R"("ssid":"Home","signalQuality":0,"phyType":9)", "Home -100 802.11ad [60 GHz ]"},
        {R"("ssid":"Home","signalQuality":1,"phyType":10)", "Home -100 802.11ax [900 GHz ]"},
        {R"("ssid":"Home","signalQuality":55,"phyType":11)", "Home -73 unknown [unknown]"},
        {R"("ssid":"Home","signalQuality":99,"phyType":"0x80000000")", "Home -51 unknown [unknown]"},
        {R"("ssid":"Home","signalQuality":100,"phyType":7)", "Home -50 802.11n [5 GHz]"},
        {R"("ssid":"Home","phyType":6)", "Home -100 802.11g [2.4 GHz]"},
        {R"("ssid":"Home","phyType":3)", "Home -100 (IR)baseband [unknown]"},
        {R"("ssid":"0123456789abcdef0123456789ABCDEF")",
         "0123456789abcdef0123456789ABCDEF -100 any [unknown]"},
        {R"("ssidHex":"41420043","ssidLength":4)", "AB -100 any [unknown]"},
        {R"("ssid":"Home","ssidLength":0)", "(null) -100 any [unknown]"},
        {R"("ssid":"Home","ssidLength":2)", "Ho -100 any [unknown]"},
    };
    for (const Case& c : cases) {
        // Channel 1 is the same for every case while the PHY type varies, so a band worked out
        // from the channel would give one answer throughout and fail most rows.
        Load(OneWifiAdapter(std::string(R"("state":1,"channel":1,"connection":{)") + c.connection + "}"));
        ConnInfo* one = nullptr;
        ASSERT_EQ(OrvWifiGetConnInfo(kWifi, &one), ORV_STATUS_SUCCESS);
        ASSERT_NE(one->wifi, nullptr);
        const ConnWifiInfo& w = *one->wifi;
        EXPECT_EQ(Text(w.ssid) + " " + std::to_string(w.signalStrength) + " " + Text(w.phyType) +
                      " [" + Text(w.frequencyBand) + "]",
                  c.expected)
            << c.connection;
        EXPECT_EQ(w.channel, 1u);  // the band follows the PHY type, never the channel
        OrvWifiDestroyInfoObject(one);
    }
}

TEST_F(Connections, WifiAttributesThatCannotBeRead) {
    struct Case {
        const char* interfaceMembers;
        const char* fault;  // a call made to fail, or null
        // When hasWifi is false the three fields after it are not looked at, and the zeros in
        // those rows are only there to fill the positions.
        bool hasWifi;
        bool connected;
        uint32_t bssType, channel;
    };
    // The first case gives the interface a channel of 6 and a connection, yet expects neither,
    // because its state is not the connected one. In the third, the missing channel leaves 0 while
    // the attributes are still read, so the two queries fail independently.
    const Case cases[] = {
        {R"("state":5,"channel":6,"connection":{"ssid":"Home"})", nullptr, true, false, 0xFFFFFFFFu, 0},
        {R"("state":1,"channel":6)", nullptr, true, true, 0xFFFFFFFFu, 6},
        {R"("state":1,"connection":{"ssid":"Home","bssType":2})", nullptr, true, true, 2, 0},
        {R"("state":1,"channel":6,"connection":{"ssid":"Home"})", "WlanOpenHandle", false, false, 0, 0},
        {R"("state":1,"channel":6,"connection":{"ssid":"Home"})", "WlanEnumInterfaces", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        Load(OneWifiAdapter(c.interfaceMembers));
        if (c.fault) sim::AddFault(c.fault, 5);
        ConnInfo* one = nullptr;
        ASSERT_EQ(OrvWifiGetConnInfo(kWifi, &one), ORV_STATUS_SUCCESS) << c.interfaceMembers;
        ASSERT_EQ(one->wifi != nullptr, c.hasWifi) << c.interfaceMembers;
        // A failure on the WLAN side must not cost the adapter the addresses that came from the IP
        // Helper.
        EXPECT_EQ(List(one->unicastAddresses), (Addresses{{2, "192.168.1.5"}}));
        if (one->wifi) {
            EXPECT_EQ(one->wifi->connected, c.connected) << c.interfaceMembers;
            EXPECT_EQ(one->wifi->bssType, c.bssType) << c.interfaceMembers;
            EXPECT_EQ(one->wifi->channel, c.channel) << c.interfaceMembers;
        }
        OrvWifiDestroyInfoObject(one);
        // Checked only after the record has been released, as the record itself would still count
        // as held before that.
        ExpectNothingHeld();
    }
    // A Wi-Fi adapter the WLAN service does not list has no Wi-Fi part.
    Load(R"({"wlan":{},"ipHelper":{"adapters":[{"adapterName":"{A1A1A1A1-0000-4000-8000-000000000001}",
            "ifType":71,"operStatus":1}]}})");
    ConnInfo* one = nullptr;
    ASSERT_EQ(OrvWifiGetConnInfo(kWifi, &one), ORV_STATUS_SUCCESS);
    EXPECT_EQ(one->wifi, nullptr);
    OrvWifiDestroyInfoObject(one);
}

// ---- Address texts as the platform writes them

TEST_F(Connections, AddressTextsInThePlatformsForms) {
    // Each pair is an address as the scenario writes it and the text it must become. In
    // ::1:0:0:0:0 the groups are 0,0,0,1,0,0,0,0, so the closing run of four is shortened and not
    // the opening run of three. In the last pair 1.2 becomes 0x102 and 3.4 becomes 0x304, as that
    // prefix has no dotted form.
    const std::pair<const char*, const char*> cases[] = {
        {"192.168.1.5/24", "192.168.1.5"},
        {"0.0.0.0/0", "0.0.0.0"},
        {"::/0", "::"},
        {"::1/128", "::1"},
        {"FE80:0:0:0:0:0:0:1/64", "fe80::1"},
        {"2001:db8:0:1:1:1:1:1/64", "2001:db8:0:1:1:1:1:1"},  // a single zero group stays
        {"2001:db8:0:0:1:0:0:1/64", "2001:db8::1:0:0:1"},     // the first of two equal runs
        {"1:0:0:2:0:0:0:3/64", "1:0:0:2::3"},                 // the longest run
        {"1::/16", "1::"},
        {"::1:0:0:0:0/64", "0:0:0:1::"},
        {"::ffff:1.2.3.4/128", "::ffff:1.2.3.4"},             // IPv4-mapped
        {"::ffff:0.0.0.1/128", "::ffff:0:1"},
        {"::1.2.3.4/128", "::1.2.3.4"},                       // IPv4-compatible
        {"::0.0.0.2/128", "::2"},
        {"::ffff:0:1.2.3.4/128", "::ffff:0:1.2.3.4"},         // IPv4-translated
        {"fe80::5efe:1.2.3.4/64", "fe80::5efe:1.2.3.4"},      // ISATAP
        {"fe80::200:5efe:1.2.3.4/64", "fe80::200:5efe:1.2.3.4"},
        {"64:ff9b::1.2.3.4/96", "64:ff9b::102:304"},
    };
    std::string unicast;
    for (const auto& [address, text] : cases) unicast += std::string(unicast.empty() ? "" : ",") + "\"" + address + "\"";
    Load(std::string(R"({"ipHelper":{"adapters":[{"adapterName":"{X}","ifIndex":3,"ipv6IfIndex":3,"unicast":[)") +
         unicast + "]}]}}");
    ConnInfo* one = nullptr;
    ASSERT_EQ(OrvWifiGetConnInfo("{X}", &one), ORV_STATUS_SUCCESS);
    Addresses got = List(one->unicastAddresses);
    // The counts must agree before the loop, both to keep the index within the table and because
    // results are matched to cases by position.
    ASSERT_EQ(got.size(), std::size(cases));
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].second, cases[i].second) << cases[i].first;
    // The netmask is that of the last IPv4 address, whose prefix length is 0.
    EXPECT_EQ(List(one->netmask), (Addresses{{2, "0.0.0.0"}}));
    OrvWifiDestroyInfoObject(one);
}

TEST_F(Connections, AddressesThatCannotBeRendered) {
    Load(ScenarioFile("connections-machine.json"));
    // Every text fails: the entries stay, with no text; so does the netmask of each IPv4 address.
    sim::AddFault("inet_ntop", 10022);
    // Text conversion fails for every address here. The entries must nevertheless keep their
    // number, order and family, which is why the expected list holds three pairs and not an empty
    // list.
    ConnInfo* one = nullptr;
    ASSERT_EQ(OrvWifiGetConnInfo(kWifi, &one), ORV_STATUS_SUCCESS);
    EXPECT_EQ(List(one->unicastAddresses), (Addresses{{2, "(null)"}, {23, "(null)"}, {2, "(null)"}}));
    EXPECT_EQ(List(one->netmask), (Addresses{{2, "(null)"}}));
    OrvWifiDestroyInfoObject(one);
    // The document has no null addresses: where the record's text is null, the key is written with
    // an empty string.
    EXPECT_EQ(ConnJson(kEthernet).find("\"Address\": \"\",") != std::string::npos, true);

    // No mask for a prefix length the platform refuses: the earlier address's mask stays.
    Load(ScenarioFile("connections-machine.json"));
    sim::AddFault("ConvertLengthToIpv4Mask", 87, 2, 1);
    ASSERT_EQ(OrvWifiGetConnInfo(kWifi, &one), ORV_STATUS_SUCCESS);
    EXPECT_EQ(List(one->netmask), (Addresses{{2, "255.255.255.0"}}));
    OrvWifiDestroyInfoObject(one);
}

// ---- JSON documents

TEST_F(Connections, SingleAdapterDocument) {
    Load(ScenarioFile("connections-machine.json"));
    // The whole text is compared, so the order of the keys, the indentation of four spaces and the
    // trailing blank in the band are all fixed. Flags appear in decimal, 453 for 0x1C5, and the
    // netmask is a single string where the other addresses are arrays. The wired document below
    // shows that an empty gateway chain drops its key altogether.
    EXPECT_EQ(ConnJson(kWifi),
              R"([
    {
        "Index": 9,
        "Name": "Wi-Fi",
        "UUID": "{A1A1A1A1-0000-4000-8000-000000000001}",
        "Description": "Wireless adapter",
        "MACAddress": "00-11-22-33-44-55",
        "Connected": true,
        "IsDefault": true,
        "DHCPEnabled": true,
        "OperStatus": 1,
        "Type": 71,
        "MTU": 1500,
        "Flags": 453,
        "IP": [
            {
                "Address": "192.168.1.5",
                "IPv6": false
            },
            {
                "Address": "fe80::1",
                "IPv6": true
            },
            {
                "Address": "10.0.0.5",
                "IPv6": false
            }
        ],
        "Gateway": [
            {
                "Address": "192.168.1.1",
                "IPv6": false
            },
            {
                "Address": "fe80::1",
                "IPv6": true
            }
        ],
        "DNS": [
            {
                "Address": "192.168.1.1",
                "IPv6": false
            },
            {
                "Address": "2001:db8::53",
                "IPv6": true
            }
        ],
        "Netmask": "255.0.0.0",
        "Profile": "Home",
        "SSID": "Home",
        "BssType": 1,
        "SignalStrength": -58,
        "SignalQuality": 84,
        "ReceivingRate": 866000,
        "TransmissionRate": 650000,
        "SecurityEnabled": true,
        "OneXEnabled": false,
        "AuthAlgorithm": "WPA2-Personal",
        "CipherAlgorithm": "AES",
        "Protocol": "802.11ax",
        "Freq_band": "900 GHz ",
        "Channel": 36
    }
])");

    // Wired and up without a gateway: adapter and address keys only.
    EXPECT_EQ(ConnJson(kEthernet), R"([
    {
        "Index": 12,
        "Name": "Ethernet",
        "UUID": "{B2B2B2B2-0000-4000-8000-000000000002}",
        "Description": "",
        "MACAddress": "00-1A-2B-3C-4D-5E",
        "Connected": true,
        "IsDefault": false,
        "DHCPEnabled": false,
        "OperStatus": 1,
        "Type": 6,
        "MTU": 1500,
        "Flags": 384,
        "IP": [
            {
                "Address": "172.16.0.2",
                "IPv6": false
            }
        ],
        "DNS": [
            {
                "Address": "172.16.0.1",
                "IPv6": false
            }
        ],
        "Netmask": "255.255.0.0"
    }
])");
}

TEST_F(Connections, DocumentsOfAdaptersWithoutAddressesOrAttributes) {
    // In the authenticating adapter's document the index 0x80000002, which is 2147483650, is
    // written as -2147483646, that is, less 2^32. BssType keeps its unsigned form, 4294967295, so
    // the two 32-bit fields are not written the same way.
    Load(ScenarioFile("connections-machine.json"));
    // Down: the twelve adapter keys only, though its Wi-Fi attributes were collected.
    EXPECT_EQ(ConnJson(kWifiDown), R"([
    {
        "Index": 15,
        "Name": "Wi-Fi 2",
        "UUID": "{C3C3C3C3-0000-4000-8000-000000000003}",
        "Description": "Wi-Fi that is down",
        "MACAddress": "00-11-22-33-44-03",
        "Connected": false,
        "IsDefault": false,
        "DHCPEnabled": true,
        "OperStatus": 2,
        "Type": 71,
        "MTU": 1500,
        "Flags": 453
    }
])");
    // Authenticating: the Wi-Fi keys at their initial values; an index of 2^31 or more is
    // written negative.
    EXPECT_EQ(ConnJson(kAuthenticating), R"([
    {
        "Index": -2147483646,
        "Name": "Wi-Fi 3",
        "UUID": "{E5E5E5E5-0000-4000-8000-000000000005}",
        "Description": "Wi-Fi authenticating",
        "MACAddress": "AA-BB-CC-00-00-00",
        "Connected": true,
        "IsDefault": false,
        "DHCPEnabled": true,
        "OperStatus": 1,
        "Type": 71,
        "MTU": 1500,
        "Flags": 4,
        "IP": [
            {
                "Address": "192.168.3.5",
                "IPv6": false
            }
        ],
        "Netmask": "255.255.255.0",
        "Profile": "",
        "SSID": "",
        "BssType": 4294967295,
        "SignalStrength": 0,
        "SignalQuality": 0,
        "ReceivingRate": 0,
        "TransmissionRate": 0,
        "SecurityEnabled": false,
        "OneXEnabled": false,
        "AuthAlgorithm": "",
        "CipherAlgorithm": "",
        "Protocol": "",
        "Freq_band": "",
        "Channel": 0
    }
])");
    // Lower case, empty or unknown: the empty array, and success.
    std::string lower = kWifi;
    // The cast to unsigned char keeps the argument within the range std::tolower accepts, since a
    // plain char can be negative.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(ConnJson(lower.c_str()), "[]");
    // For the document an empty name matches no adapter, unlike OrvWifiGetConnInfo, where it
    // stands for all of them.
    EXPECT_EQ(ConnJson(""), "[]");
    EXPECT_EQ(ConnJson("{nothing}"), "[]");
}

TEST_F(Connections, EnterpriseSecurity) {
    Load(OneWifiAdapter(R"("state":1,"channel":44,"connection":{"ssid":"Corp","securityEnabled":true,
                          "oneXEnabled":true,"auth":6,"cipher":4,"phyType":8})"));
    rapidjson::Document d;
    d.Parse(ConnJson(kWifi).c_str());
    // Guards every d[0] below, because RapidJSON does not allow indexing into something that is
    // not an array or lies past its end. The parsed document holds its own strings, so the
    // temporary text it was parsed from may be gone by now.
    ASSERT_TRUE(d.IsArray() && d.Size() == 1);
    EXPECT_TRUE(d[0]["SecurityEnabled"].GetBool());
    EXPECT_TRUE(d[0]["OneXEnabled"].GetBool());
    EXPECT_STREQ(d[0]["AuthAlgorithm"].GetString(), "WPA2-Enterprise");
    EXPECT_STREQ(d[0]["Protocol"].GetString(), "802.11ac");
    EXPECT_STREQ(d[0]["Freq_band"].GetString(), "5 GHz");
    EXPECT_EQ(d[0]["Channel"].GetUint64(), 44u);
}

TEST_F(Connections, AllAdaptersDocumentHoldsWlanInterfacesInSnapshotOrder) {
    Load(ScenarioFile("connections-machine.json"));
    // The single document is the object between "[\n" and "\n]", so cutting two characters from
    // each end leaves text that must occur unchanged in this one. Comparing raw text also ties the
    // indentation of both documents together.
    std::string all = AllConnJson();
    // Ethernet and loopback left out; the snapshot's order, not the service's.
    EXPECT_EQ(Uuids(all), (std::vector<std::string>{kWifi, kWifiDown, kAuthenticating, kNoAttributes}));
    // Each object is the one the single-adapter document gives.
    EXPECT_NE(all.find(ConnJson(kWifi).substr(2, ConnJson(kWifi).size() - 4)), std::string::npos);

    // No WLAN service, or a list that cannot be read: the empty array.
    for (const char* fault : {"WlanOpenHandle", "WlanEnumInterfaces"}) {
        // Loading anew drops the previous round's fault, so each call is seen failing by itself.
        // The status stays a success, as AllConnJson checks by default, because the adapter list
        // itself was read.
        Load(ScenarioFile("connections-machine.json"));
        sim::AddFault(fault, 5);
        EXPECT_EQ(AllConnJson(), "[]") << fault;
    }
}

// ---- Failures: nothing left held, partial results as far as memory allows

TEST_F(Connections, EveryPlatformCallFailing) {
    std::string scenario = ScenarioFile("connections-machine.json");
    // Makes a snapshot of its own and demands that status and pointer agree: a list with success,
    // null with anything else. It does not say which failures are tolerable, so the name of the
    // call is ignored.
    auto checkRecords = [](const std::string&) {
        ConnInfo* list = reinterpret_cast<ConnInfo*>(1);
        OrvStatus status = OrvWifiGetConnInfo("", &list);
        EXPECT_TRUE(status == ORV_STATUS_SUCCESS ? list != nullptr : list == nullptr);
        OrvWifiDestroyInfoObject(list);
    };
    int runs = SweepCallFailures(
        scenario,
        [] {
            ConnInfo* list = nullptr;
            OrvWifiGetConnInfo("", &list);
            OrvWifiDestroyInfoObject(list);
        },
        checkRecords);
    // Guards against a sweep that tried next to nothing and therefore had nothing to complain
    // about.
    EXPECT_GT(runs, 20);
    // Only an unreadable adapter list fails a document.
    OrvStatus status = 0;
    // These carry the outcome from the first lambda to the second, which judges it with the name
    // of the failing call at hand. Both capture by reference, so each run overwrites what the one
    // before it left.
    bool array = false, null = false;
    SweepCallFailures(
        scenario,
        [&] {
            char* json = nullptr;
            status = OrvWifiGetAllConnJSONInfo(&json);
            rapidjson::Document d;
            // The null test is kept apart from the parse because a null text must not be parsed;
            // the short-circuit below relies on it. Both results are settled before the buffer is
            // released.
            null = json == nullptr;
            array = json && !d.Parse(json).HasParseError() && d.IsArray();
            OrvFreeWirelessJsonBuffer(json);
        },
        [&](const std::string& call) {
            // A failure of any other platform call may empty the array but must still give a
            // well-formed one with success.
            bool unreadable = call == "GetAdaptersAddresses";
            EXPECT_EQ(status, unreadable ? ORV_STATUS_NOT_FOUND : ORV_STATUS_SUCCESS);
            EXPECT_TRUE(unreadable ? null : array);
        });
}

// Which malloc call made each of an adapter record's parts: the record, then every node of its
// address chains; its Wi-Fi part apart.
std::vector<uint64_t> RecordCalls(const ConnInfo& record) {
    // The numbers are ordinals of malloc calls, usable as the starting call of a fault. They must
    // be gathered while the record is alive, since they are looked up by address. The record comes
    // first, then unicast, gateway, DNS and netmask nodes.
    std::vector<uint64_t> calls{sim::MallocCallOf(&record)};
    for (const ConnAddress* chain : {record.unicastAddresses, record.gatewayAddresses, record.dnsServers,
                                     record.netmask})
        for (const ConnAddress* a = chain; a; a = a->next) calls.push_back(sim::MallocCallOf(a));
    return calls;
}

TEST_F(Connections, OutOfMemoryForRecordsAndTexts) {
    std::string scenario = ScenarioFile("connections-machine.json");
    ConnInfo* list = nullptr;
    // The body releases the result of an earlier run before making a new one, which is harmless
    // the first time, when the list is null. The numbers read from this result are used after a
    // fresh Load, so allocations must come in the same order there.
    RunOnceMore(scenario, [&] {
        OrvWifiDestroyInfoObject(list);
        ASSERT_EQ(OrvWifiGetConnInfo(kWifi, &list), ORV_STATUS_SUCCESS);
    });
    // An ASSERT inside the lambda leaves only the lambda, so the result has to be checked again
    // here before it is dereferenced.
    ASSERT_TRUE(list && list->wifi);
    // The record, three unicast, two gateway and two DNS nodes, the netmask, then the Wi-Fi part.
    std::vector<uint64_t> nodes = RecordCalls(*list);
    nodes.push_back(sim::MallocCallOf(list->wifi));
    OrvWifiDestroyInfoObject(list);
    // One record, three unicast, two gateway, two DNS nodes and one netmask make nine, and the
    // Wi-Fi part makes ten. The loop below depends on the positions: index 0 is the record and the
    // last index the Wi-Fi part.
    ASSERT_EQ(nodes.size(), 10u);
    EXPECT_NE(nodes.front(), 0u);
    // Only the two ends are pinned down, the record as the earliest allocation and the Wi-Fi part
    // as the latest. The order among the address nodes is left open.
    EXPECT_EQ(std::min_element(nodes.begin(), nodes.end()), nodes.begin());
    EXPECT_EQ(std::max_element(nodes.begin(), nodes.end()), nodes.end() - 1);

    // The record itself: nothing. An address node: that chain only. The Wi-Fi part: that only.
    for (size_t i = 0; i < nodes.size(); ++i) {
        Load(scenario);
        // Fails exactly one allocation, the one that made node i in the trial run, while those
        // before and after it succeed.
        sim::AddFault("malloc", 0, nodes[i], 1);
        list = reinterpret_cast<ConnInfo*>(1);
        OrvStatus status = OrvWifiGetConnInfo(kWifi, &list);
        if (i == 0) {
            EXPECT_EQ(status, ORV_STATUS_NOT_FOUND);
            EXPECT_EQ(list, nullptr);
            continue;
        }
        ASSERT_EQ(status, ORV_STATUS_SUCCESS) << i;
        // Counts the parts that are gone. Failing the second unicast node, for instance, must
        // leave the whole unicast chain null and not a chain of one, with the other four parts
        // intact, so the sum is 1 for every i from 1 to 9.
        int missing = (list->unicastAddresses == nullptr) + (list->gatewayAddresses == nullptr) +
                      (list->dnsServers == nullptr) + (list->netmask == nullptr) + (list->wifi == nullptr);
        EXPECT_EQ(missing, 1) << i;
        EXPECT_EQ(list->wifi == nullptr, i == nodes.size() - 1) << i;
        OrvWifiDestroyInfoObject(list);
    }

    // A text that cannot be copied is null; the rest is there.
    Load(scenario);
    sim::AddFault("_strdup", 0, 2, 1);  // the friendly name
    ASSERT_EQ(OrvWifiGetConnInfo(kWifi, &list), ORV_STATUS_SUCCESS);
    // The first copy, the UUID, and the description after the name are both present, so a failed
    // copy is not treated as a reason to stop.
    EXPECT_STREQ(list->uuid, kWifi);
    EXPECT_EQ(list->friendlyName, nullptr);
    EXPECT_STREQ(list->description, "Wireless adapter");
    OrvWifiDestroyInfoObject(list);

    // The record of the second adapter, which follows the first adapter's nine nodes (its Wi-Fi
    // part is made once every adapter has been read): the first is released, nothing is returned.
    list = nullptr;
    RunOnceMore(scenario, [&] {
        OrvWifiDestroyInfoObject(list);
        ASSERT_EQ(OrvWifiGetConnInfo("", &list), ORV_STATUS_SUCCESS);
    });
    ASSERT_TRUE(list && list->wifi && list->next);
    // Taken before the list is released, after which its addresses no longer identify anything.
    // The list was set to null ahead of the run because the previous result had already been
    // released.
    const std::vector<uint64_t> first = RecordCalls(*list);
    const uint64_t second = sim::MallocCallOf(list->next);
    const uint64_t firstWifi = sim::MallocCallOf(list->wifi);
    OrvWifiDestroyInfoObject(list);
    EXPECT_EQ(first.size(), 9u);
    // Together with the next check this proves the point of failure: the first record and its nine
    // allocations exist when the second record fails, and its Wi-Fi part does not yet, so there
    // really is something to clean up.
    EXPECT_LT(*std::max_element(first.begin(), first.end()), second);
    EXPECT_LT(second, firstWifi);
    Load(scenario);
    sim::AddFault("malloc", 0, second, 1);
    // A missing record costs the entire result, while a missing address node or Wi-Fi part costs
    // only itself. The caller gets null, not a shortened chain that looks complete.
    EXPECT_EQ(OrvWifiGetConnInfo("", &list), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(list, nullptr);

    // The documents: only the final copy can fail them.
    Load(scenario);
    // Every copy fails here, including those of the adapters' own texts, yet the status is
    // NOT_FOUND with a null document, the same answer an unreadable adapter list gives.
    sim::AddFault("_strdup", 0);
    char* json = reinterpret_cast<char*>(1);
    EXPECT_EQ(OrvWifiGetConnJSONInfo(kWifi, &json), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(json, nullptr);
    json = reinterpret_cast<char*>(1);
    EXPECT_EQ(OrvWifiGetAllConnJSONInfo(&json), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(json, nullptr);
}

// ---- The simulated IP Helper and Winsock on their own

// The 64-bit Windows layouts of the structures the snapshot reads (as the Windows SDK has them).
static_assert(sizeof(IP_ADAPTER_ADDRESSES) == 448);
// The offsets are checked at compile time, so a field of the wrong width or in the wrong place in
// the simulator's headers stops the build instead of shifting everything after it.
static_assert(offsetof(IP_ADAPTER_ADDRESSES, IfIndex) == 4);
static_assert(offsetof(IP_ADAPTER_ADDRESSES, AdapterName) == 16);
static_assert(offsetof(IP_ADAPTER_ADDRESSES, FirstDnsServerAddress) == 48);
static_assert(offsetof(IP_ADAPTER_ADDRESSES, FriendlyName) == 72);
static_assert(offsetof(IP_ADAPTER_ADDRESSES, PhysicalAddress) == 80);
static_assert(offsetof(IP_ADAPTER_ADDRESSES, Ipv6IfIndex) == 108);
static_assert(offsetof(IP_ADAPTER_ADDRESSES, FirstGatewayAddress) == 208);
static_assert(offsetof(IP_ADAPTER_ADDRESSES, FirstDnsSuffix) == 440);
static_assert(sizeof(IP_ADAPTER_UNICAST_ADDRESS) == 64);
static_assert(offsetof(IP_ADAPTER_UNICAST_ADDRESS, OnLinkPrefixLength) == 56);
static_assert(sizeof(IP_ADAPTER_GATEWAY_ADDRESS) == 32);
static_assert(sizeof(SOCKADDR_IN) == 16 && sizeof(SOCKADDR_IN6) == 28);
static_assert(offsetof(SOCKADDR_IN6, sin6_scope_id) == 24);
// The table's 60 bytes are a 4-byte count and its first row of 56, which is where the 4 + n * 56
// in the route tests comes from.
static_assert(sizeof(MIB_IPFORWARDROW) == 56 && sizeof(MIB_IPFORWARDTABLE) == 60);

TEST_F(Connections, SimulatedAdapterListInTheCallersBuffer) {
    Load(ScenarioFile("connections-machine.json"));
    using namespace win32;
    ULONG size = 0;
    // Asking with no buffer and size 0 is the way to learn the size needed; the call fails and
    // stores it.
    EXPECT_EQ(GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, nullptr, &size), ERROR_BUFFER_OVERFLOW);
    // Elements of eight bytes give the buffer the alignment the structures need, and the extra one
    // makes up for the division rounding down. The vector starts zeroed, which the later check for
    // an untouched Length relies on.
    std::vector<ULONGLONG> buffer(size / 8 + 1);
    auto* first = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
    // One byte short is the tightest case that must still be refused, and the call must raise the
    // value back to the full size.
    ULONG small = size - 1;
    EXPECT_EQ(GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, first, &small), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(small, size);
    EXPECT_EQ(first->Length, 0u);  // nothing written when it does not fit
    // The size was measured for both families, so the IPv4 entries alone are sure to fit. The same
    // size variable serves the later calls, and the last check compares it with the first reported
    // size, so success must leave it unchanged.
    ASSERT_EQ(GetAdaptersAddresses(AF_INET, GAA_FLAG_INCLUDE_GATEWAYS, nullptr, first, &size), NO_ERROR);
    int adapters = 0;
    for (IP_ADAPTER_ADDRESSES* a = first; a; a = a->Next) ++adapters;
    EXPECT_EQ(adapters, 6);
    EXPECT_EQ(first->Length, sizeof(IP_ADAPTER_ADDRESSES));
    EXPECT_STREQ(first->AdapterName, kWifi);
    EXPECT_EQ(first->PhysicalAddressLength, 8u);
    // AF_INET keeps only the IPv4 entries, each a real socket address with its prefix length.
    const IP_ADAPTER_UNICAST_ADDRESS* u = first->FirstUnicastAddress;
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->Address.iSockaddrLength, static_cast<INT>(sizeof(SOCKADDR_IN)));
    const auto* sin = reinterpret_cast<const SOCKADDR_IN*>(u->Address.lpSockaddr);
    EXPECT_EQ(sin->sin_family, AF_INET);
    EXPECT_EQ(std::memcmp(&sin->sin_addr, "\xC0\xA8\x01\x05", 4), 0);
    EXPECT_EQ(u->OnLinkPrefixLength, 24);
    ASSERT_NE(u->Next, nullptr);
    // The adapter's IPv6 address lies between its two IPv4 ones, so the entry with prefix length 8
    // follows directly only if the list was relinked around the one left out.
    EXPECT_EQ(u->Next->OnLinkPrefixLength, 8);
    EXPECT_EQ(u->Next->Next, nullptr);
    ASSERT_NE(first->FirstGatewayAddress, nullptr);
    EXPECT_EQ(first->FirstGatewayAddress->Next, nullptr);
    EXPECT_EQ(first->FirstPrefix, nullptr);  // not asked for

    // A link-local IPv6 address carries the interface's zone.
    ASSERT_EQ(GetAdaptersAddresses(AF_INET6, 0, nullptr, first, &size), NO_ERROR);
    const auto* sin6 = reinterpret_cast<const SOCKADDR_IN6*>(first->FirstUnicastAddress->Address.lpSockaddr);
    EXPECT_EQ(sin6->sin6_family, AF_INET6);
    // The zone is 9, the adapter's IPv6 index, while its IPv4 index is 7. It is present in the
    // socket address although the library's records show the address without a zone.
    EXPECT_EQ(sin6->sin6_scope_id, 9u);
    EXPECT_EQ(first->FirstGatewayAddress, nullptr);  // not asked for

    EXPECT_EQ(GetAdaptersAddresses(99, 0, nullptr, first, &size), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, first, nullptr), ERROR_INVALID_PARAMETER);
    auto trace = sim::Trace("GetAdaptersAddresses");
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace[0].Member("SizeIn"), "0");
    EXPECT_EQ(trace[0].Member("SizeOut"), std::to_string(size));
}

TEST_F(Connections, SimulatedForwardTableMaskAndAddressText) {
    Load(ScenarioFile("connections-machine.json"));
    using namespace win32;
    ULONG size = 0;
    EXPECT_EQ(GetIpForwardTable(nullptr, &size, FALSE), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, 4u + 3 * 56);
    // 172 bytes are exactly 43 DWORDs, so no rounding up is needed here.
    std::vector<DWORD> buffer(size / 4);
    auto* table = reinterpret_cast<MIB_IPFORWARDTABLE*>(buffer.data());
    ASSERT_EQ(GetIpForwardTable(table, &size, TRUE), NO_ERROR);  // sorted by destination
    ASSERT_EQ(table->dwNumEntries, 3u);
    EXPECT_EQ(table->table[0].dwForwardDest, 0u);
    EXPECT_EQ(table->table[0].dwForwardIfIndex, 7u);
    EXPECT_EQ(table->table[1].dwForwardIfIndex, 12u);
    EXPECT_EQ(table->table[2].dwForwardDest, 0x0001A8C0u);  // 192.168.1.0, network byte order
    EXPECT_EQ(sim::Trace("GetIpForwardTable").back().Member("bOrder"), "true");

    ULONG mask = 0;
    EXPECT_EQ(ConvertLengthToIpv4Mask(20, &mask), NO_ERROR);
    // Twenty set bits fill two bytes and half of the third, FF FF F0 00 in memory.
    EXPECT_EQ(std::memcmp(&mask, "\xFF\xFF\xF0\x00", 4), 0);
    EXPECT_EQ(ConvertLengthToIpv4Mask(33, &mask), ERROR_INVALID_PARAMETER);
    // A refused length still writes the output, so the 20-bit mask from the call before must not
    // survive.
    EXPECT_EQ(mask, 0xFFFFFFFFu);

    const uint8_t v4[4] = {192, 168, 1, 5};
    char text[64];
    // The text has 11 characters, so 12 bytes are the smallest buffer that works and the 11 tried
    // next leave no room for the terminator. Success returns the buffer itself, which is why the
    // pointer is compared.
    EXPECT_EQ(inet_ntop(AF_INET, v4, text, 12), text);  // "192.168.1.5" and its NUL
    EXPECT_STREQ(text, "192.168.1.5");
    EXPECT_EQ(inet_ntop(AF_INET, v4, text, 11), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Windows numbers IPv6 as 23, so 10 must be refused as an unsupported family even when the
    // host is one where 10 would be right.
    EXPECT_EQ(inet_ntop(10, v4, text, sizeof text), nullptr);  // Linux's AF_INET6 is not Windows's
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(WSAEAFNOSUPPORT));
}

}  // namespace
}  // namespace orv::test
