// The available network list: entries, ranking and folding, records, JSON and their release.
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "orv_wireless.h"
#include "sim_test.h"

namespace orv::test {
namespace {

// Drives the network list calls of the wireless library against simulated scenarios and compares
// the records and JSON text they return. A test loads a scenario built by WithNetworks or read
// from a scenario file, asks for kGuid's networks, copies or checks what it needs, and then
// releases the result with the call that belongs to it. Record lists go to
// OrvWifiDestroyNetworkInfoListObject and JSON text to OrvFreeWirelessJsonBuffer. The later tests
// turn to the failure side: unknown interfaces, a missing service, and platform calls made to fail
// through the simulator's faults, where the out pointer must come back null.
constexpr const char* kGuid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";

// A scenario with one interface that sees `networks` (a JSON array's items).
std::string WithNetworks(const std::string& networks, const std::string& text = "") {
    // An empty `text` leaves the member out together with its comma, so the result stays valid
    // JSON. The GUID is spelled out again in the literal and must stay identical to kGuid, because
    // the lookup compares the text exactly.
    return std::string("{") + (text.empty() ? "" : "\"text\":" + text + ",") +
           R"("wlan":{"interfaces":[{"guid":"{6B29FC40-CA47-1067-B31D-00DD010662DA}","networks":[)" +
           networks + "]}]}}";
}

// Building a std::string from a null pointer is undefined, so null gets a text of its own. That
// also keeps a null SSID apart from an empty one in the comparisons.
std::string Bytes(const char* text) { return text ? std::string(text) : std::string("(null)"); }

// Adds nothing to SimTest; it gives these tests their suite name.
class Networks : public SimTest {};

// The three items are already in falling quality order (90, 50, 10), so the list order equals the
// order written here. The items differ in nearly all their values, so a field taken from a
// neighbour shows up.
TEST_F(Networks, RecordFieldsComeFromTheirOwnItem) {
    // The second item follows a connected, profiled, secured one and has none of that.
    Load(WithNetworks(R"(
      { "profileName": "Caf\u00e9 Home", "ssid": "Home", "bssType": 1, "numBssids": 3,
        "connectable": true, "signalQuality": 90, "securityEnabled": true, "auth": 7, "cipher": 4,
        "flags": 3 },
      { "ssid": "Plain", "bssType": 2, "numBssids": 1, "connectable": false, "signalQuality": 50,
        "securityEnabled": false, "auth": 1, "cipher": 0, "flags": 0 },
      { "ssid": "Odd", "bssType": 7, "numBssids": 0, "signalQuality": 10, "securityEnabled": true,
        "auth": 1, "cipher": 5 })"));
    WifiNetworkInfo* list = nullptr;
    ASSERT_EQ(OrvWifiGetNetworkListInfo(kGuid, &list), ORV_STATUS_SUCCESS);
    ASSERT_NE(list, nullptr);
    const WifiNetworkInfo& a = *list;
    EXPECT_STREQ(a.profileName, "Caf\xC3\xA9 Home");  // UTF-8
    EXPECT_STREQ(a.ssid, "Home");
    EXPECT_EQ(a.reservedText, nullptr);
    EXPECT_STREQ(a.bssType, "Infrastructure");
    EXPECT_EQ(a.numBssids, 3u);
    EXPECT_EQ(a.reservedValue, 0u);
    EXPECT_EQ(a.networkConnectable, 1u);
    // Strength is half the quality, less 100: 90 / 2 - 100 = -55.
    EXPECT_EQ(a.signalStrength, -55);
    EXPECT_EQ(a.signalQuality, 90);
    EXPECT_EQ(a.securityEnabled, 1);
    EXPECT_STREQ(a.authAlgorithm, "WPA2-Personal");
    EXPECT_STREQ(a.cipherAlgorithm, "AES");
    EXPECT_EQ(a.reservedPointer, nullptr);
    // flags 3 sets both bits: 2 stands for a stored profile, 1 for the current connection.
    EXPECT_EQ(a.hasProfile, 1);
    EXPECT_EQ(a.isConnected, 1);
    // Security is on and auth 7 is not 802.11 open, so a password is needed. A user name is not,
    // because auth 7 is the personal kind.
    EXPECT_EQ(a.isPwRequired, 1);
    EXPECT_EQ(a.isUsernameRequired, 0);
    EXPECT_EQ(a.profileInfo, nullptr);

    ASSERT_NE(a.next, nullptr);
    const WifiNetworkInfo& b = *a.next;
    // A missing profile name is a null pointer in the record, while the JSON form writes an empty
    // string for it.
    EXPECT_EQ(b.profileName, nullptr);
    EXPECT_STREQ(b.ssid, "Plain");
    // The comparison is case-sensitive: this name starts in lower case, unlike "Infrastructure".
    EXPECT_STREQ(b.bssType, "independent");
    EXPECT_EQ(b.networkConnectable, 0u);
    EXPECT_EQ(b.securityEnabled, 0);
    EXPECT_STREQ(b.authAlgorithm, "802.11 Open");
    EXPECT_STREQ(b.cipherAlgorithm, "None");
    EXPECT_EQ(b.hasProfile, 0);
    EXPECT_EQ(b.isConnected, 0);
    EXPECT_EQ(b.isPwRequired, 0);

    ASSERT_NE(b.next, nullptr);
    const WifiNetworkInfo& c = *b.next;
    // A value without a name is shown in hexadecimal rather than refused.
    EXPECT_STREQ(c.bssType, "Other (0x7)");
    EXPECT_STREQ(c.cipherAlgorithm, "WEP-104");
    EXPECT_EQ(c.securityEnabled, 1);
    EXPECT_EQ(c.isPwRequired, 0);  // WEP keys with 802.11 open authentication
    EXPECT_EQ(c.next, nullptr);
    // a, b and c refer into the list, so it may be released only after the last check on them.
    EXPECT_EQ(OrvWifiDestroyNetworkInfoListObject(list), ORV_STATUS_SUCCESS);
}

// Covers the same values as the records but in their JSON form, which carries no BSS type.
TEST_F(Networks, JsonText) {
    // The first item leaves out "connectable" and still reads as true. The second has no security
    // yet auth 3, so it needs a user name but no password; its cipher 256 is 0x100, USE-GROUP.
    Load(WithNetworks(R"(
      { "profileName": "Home", "ssid": "Home", "numBssids": 2, "signalQuality": 84,
        "securityEnabled": true, "auth": 6, "cipher": 2, "flags": 3 },
      { "ssidHex": "", "numBssids": 1, "connectable": false, "signalQuality": 1, "auth": 3,
        "cipher": 256 })"));
    char* json = nullptr;
    ASSERT_EQ(OrvWifiGetNetworkListJSONInfo(kGuid, &json), ORV_STATUS_SUCCESS);
    // The text is compared whole, which fixes the key order, the indentation, the missing final
    // line break and the spelling of the keys, has_prifile included. The strengths are 84 / 2 -
    // 100 = -58 and, with 1 / 2 cut to 0, -100.
    EXPECT_STREQ(json,
                 "[\n"
                 "    {\n"
                 "        \"profile_name\": \"Home\",\n"
                 "        \"ssid\": \"Home\",\n"
                 "        \"num_bssids\": 2,\n"
                 "        \"network_connectable\": true,\n"
                 "        \"signal_strength\": -58,\n"
                 "        \"signal_quality\": 84,\n"
                 "        \"security_enabled\": true,\n"
                 "        \"auth_algorithm\": \"WPA2-Enterprise\",\n"
                 "        \"cipher_algorithm\": \"TKIP\",\n"
                 "        \"is_pw_required\": true,\n"
                 "        \"is_username_required\": true,\n"
                 "        \"has_prifile\": true,\n"
                 "        \"is_connected\": true\n"
                 "    },\n"
                 "    {\n"
                 "        \"profile_name\": \"\",\n"
                 "        \"ssid\": \"\",\n"
                 "        \"num_bssids\": 1,\n"
                 "        \"network_connectable\": false,\n"
                 "        \"signal_strength\": -100,\n"
                 "        \"signal_quality\": 1,\n"
                 "        \"security_enabled\": false,\n"
                 "        \"auth_algorithm\": \"WPA\",\n"
                 "        \"cipher_algorithm\": \"USE-GROUP\",\n"
                 "        \"is_pw_required\": false,\n"
                 "        \"is_username_required\": true,\n"
                 "        \"has_prifile\": false,\n"
                 "        \"is_connected\": false\n"
                 "    }\n"
                 "]");
    EXPECT_EQ(OrvFreeWirelessJsonBuffer(json), ORV_STATUS_SUCCESS);
}

TEST_F(Networks, SignalStrengthFromQuality) {
    Load(WithNetworks(R"({"ssid":"q100","signalQuality":100},{"ssid":"q99","signalQuality":99},
                         {"ssid":"q50","signalQuality":50},{"ssid":"q1","signalQuality":1},
                         {"ssid":"q0","signalQuality":0})"));
    WifiNetworkInfo* list = nullptr;
    ASSERT_EQ(OrvWifiGetNetworkListInfo(kGuid, &list), ORV_STATUS_SUCCESS);
    std::vector<std::pair<int, int>> got;
    // The numbers are copied out so that the list can be released before the comparison.
    for (auto* n = list; n; n = n->next) got.emplace_back(n->signalQuality, n->signalStrength);
    OrvWifiDestroyNetworkInfoListObject(list);
    // The halving drops the remainder: 99 / 2 is 49 and gives -51, and 1 / 2 is 0, so qualities 1
    // and 0 both end at -100.
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{100, -50}, {99, -51}, {50, -75}, {1, -100}, {0, -100}}));
}

// Sorted by quality, then SSID bytes unsigned (a prefix first), then profiled first; folded
// against the last kept entry only.
TEST_F(Networks, RankingAndFolding) {
    Load(ScenarioFile("station-ranking.json"));
    WifiNetworkInfo* list = nullptr;
    ASSERT_EQ(OrvWifiGetNetworkListInfo(kGuid, &list), ORV_STATUS_SUCCESS);
    std::vector<std::tuple<std::string, int, int>> got;
    // Bytes copies the SSID, so the entries outlive the list.
    for (auto* n = list; n; n = n->next) got.emplace_back(Bytes(n->ssid), n->signalQuality, n->hasProfile);
    OrvWifiDestroyNetworkInfoListObject(list);
    // Neighbours with the same SSID fold when one of them has a profile. "A" at 60 stays because
    // the last kept entry before it is "B". The last rows show the byte order: "a" precedes "ab"
    // as its prefix, and 0xE9 follows both only when bytes compare as unsigned; as a signed char
    // it would be negative and come first. The ten rows also fill the list to its limit.
    const std::vector<std::tuple<std::string, int, int>> expected = {
        {"Home", 84, 1},  // the profiled duplicate stays, the other goes
        {"A", 80, 0},   {"B", 70, 0},
        {"A", 60, 0},     // not a neighbour of the other A
        {"Twin", 50, 0}, {"Twin", 50, 0},  // neither has a profile: both stay
        {"Weak", 40, 0},  // the weaker duplicate goes
        {"a", 20, 0},   {"ab", 20, 0},  {"\xE9", 20, 0},
    };
    EXPECT_EQ(got, expected);
}

// Where the profiled duplicate is the weaker one, quality decides (a strict weak ordering).
TEST_F(Networks, WeakerProfiledDuplicateFoldsIntoTheStrongerOne) {
    // If a profiled duplicate outranked a stronger one, the order could run in a circle: with a
    // network Y at 50, X at 60 precedes Y, Y precedes the profiled X at 40, and that X would
    // precede X at 60. Sorting needs an order without such circles.
    Load(WithNetworks(R"({"ssid":"X","signalQuality":40,"flags":2,"profileName":"X"},
                         {"ssid":"X","signalQuality":60})"));
    WifiNetworkInfo* list = nullptr;
    ASSERT_EQ(OrvWifiGetNetworkListInfo(kGuid, &list), ORV_STATUS_SUCCESS);
    EXPECT_EQ(list->signalQuality, 60);
    // The kept entry does not take over the profile mark of the one folded into it.
    EXPECT_EQ(list->hasProfile, 0);
    EXPECT_EQ(list->next, nullptr);
    OrvWifiDestroyNetworkInfoListObject(list);
}

TEST_F(Networks, TwelveNetworksGiveTheTenStrongest) {
    Load(ScenarioFile("station-twelve.json"));
    WifiNetworkInfo* list = nullptr;
    ASSERT_EQ(OrvWifiGetNetworkListInfo(kGuid, &list), ORV_STATUS_SUCCESS);
    std::vector<std::string> got;
    for (auto* n = list; n; n = n->next) got.push_back(Bytes(n->ssid));
    OrvWifiDestroyNetworkInfoListObject(list);
    // N10 and N01 are the two left out; the JSON form must drop the same two.
    EXPECT_EQ(got, (std::vector<std::string>{"N12", "N09", "N08", "N07", "N06", "N05", "N04",
                                             "N03", "N02", "N11"}));
    char* json = nullptr;
    ASSERT_EQ(OrvWifiGetNetworkListJSONInfo(kGuid, &json), ORV_STATUS_SUCCESS);
    // The text is copied because the buffer is released before the searches below.
    std::string text = json;
    OrvFreeWirelessJsonBuffer(json);
    size_t objects = 0;
    // Counts objects by their "ssid" key, quotes included, which occurs once in an object.
    // Starting again at `at + 1` keeps a match from being found twice.
    for (size_t at = text.find("\"ssid\""); at != std::string::npos; at = text.find("\"ssid\"", at + 1)) ++objects;
    EXPECT_EQ(objects, 10u);
    EXPECT_EQ(text.find("N01"), std::string::npos);
    EXPECT_EQ(text.find("N10"), std::string::npos);
}

// A long run of folded duplicates ahead of the rest: the ten kept lie far beyond the first twenty
// in rank order.
TEST_F(Networks, FoldedDuplicatesAheadOfTheRest) {
    // Ranks first at quality 99 and has the profile, so the 150 weaker entries of the same SSID
    // fold into it one after another.
    std::string items = R"({"ssid":"Dup","signalQuality":99,"flags":2,"profileName":"Dup"})";
    for (int i = 0; i < 150; ++i) items += R"(,{"ssid":"Dup","signalQuality":90})";
    // Qualities run from 59 for N01 down to 48 for N12, all below the duplicates. N01 is therefore
    // 152nd in rank order, and code that cut the ranking short before folding would return little
    // more than "Dup".
    for (int i = 1; i <= 12; ++i) {
        // The zero padding gives two-digit names, as the expected list spells them.
        std::string ssid = std::string("N") + (i < 10 ? "0" : "") + std::to_string(i);
        items += R"(,{"ssid":")" + ssid + R"(","signalQuality":)" + std::to_string(60 - i) + "}";
    }
    Load(WithNetworks(items));
    WifiNetworkInfo* list = nullptr;
    ASSERT_EQ(OrvWifiGetNetworkListInfo(kGuid, &list), ORV_STATUS_SUCCESS);
    std::vector<std::string> got;
    for (auto* n = list; n; n = n->next) got.push_back(Bytes(n->ssid));
    OrvWifiDestroyNetworkInfoListObject(list);
    // "Dup" takes one of the ten places, so N09 is the last to fit and N10 to N12 fall away.
    EXPECT_EQ(got, (std::vector<std::string>{"Dup", "N01", "N02", "N03", "N04", "N05", "N06",
                                             "N07", "N08", "N09"}));
}

// The longest profile name the service hands out (255 units), each unit three bytes of UTF-8.
TEST_F(Networks, LongestProfileName) {
    // 255 units, the longest name the service keeps (a longer one no scenario can give).
    std::string expected;
    // E2 82 AC is the euro sign: one UTF-16 unit but three bytes, so 255 units become 765 bytes. A
    // buffer sized by units would be too small.
    for (int i = 0; i < 255; ++i) expected += "\xE2\x82\xAC";
    Load(WithNetworks(R"({"ssid":"Euro","flags":2,"profileName":")" + expected + "\"}"));
    WifiNetworkInfo* list = nullptr;
    ASSERT_EQ(OrvWifiGetNetworkListInfo(kGuid, &list), ORV_STATUS_SUCCESS);
    EXPECT_EQ(Bytes(list->profileName), expected);
    EXPECT_EQ(Bytes(list->ssid), "Euro");
    OrvWifiDestroyNetworkInfoListObject(list);
    char* json = nullptr;
    ASSERT_EQ(OrvWifiGetNetworkListJSONInfo(kGuid, &json), ORV_STATUS_SUCCESS);
    EXPECT_NE(std::string(json).find("\"profile_name\": \"" + expected + "\""), std::string::npos);
    OrvFreeWirelessJsonBuffer(json);
}

// SSIDs are raw bytes: never more than 32, cut at the first zero, unconverted in records and
// escaped by the writer's rules in JSON.
TEST_F(Networks, SsidBytes) {
    // The 64 digits spell the bytes 00 to 1F. For the last check the leading 00 is replaced by FF,
    // since a zero in front would cut the SSID to nothing.
    const std::string b32 = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";
    struct Case {
        std::string network;
        const char* record;  // null: no text
        std::string json;
    } cases[] = {
        {R"("ssidHex":"")", nullptr, R"("")"},
        {R"("ssid":"abcdefghijklmnopqrstuvwxyz012345")", "abcdefghijklmnopqrstuvwxyz012345",
         R"("abcdefghijklmnopqrstuvwxyz012345")"},
        // A length beyond the field is cut to 32 bytes.
        {R"("ssid":"abcdefghijklmnopqrstuvwxyz012345","ssidLength":200)",
         "abcdefghijklmnopqrstuvwxyz012345", R"("abcdefghijklmnopqrstuvwxyz012345")"},
        // A shorter length than the bytes, and a zero inside.
        {R"("ssid":"abcdef","ssidLength":3)", "abc", R"("abc")"},
        {R"("ssidHex":"41004243")", "A", R"("A")"},
        {R"("ssidHex":"00414243")", nullptr, R"("")"},
        {R"("ssidHex":"22275C3C3E26")", "\"'\\<>&", R"("\"'\\<>&")"},
        {R"("ssidHex":"01081F7F09")", "\x01\x08\x1F\x7F\x09", R"("\u0001\b\u001F)" "\x7F" R"(\t")"},
        {R"("ssidHex":"E9FF80C3A9")", "\xE9\xFF\x80\xC3\xA9", "\"\xE9\xFF\x80\xC3\xA9\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.network);
        Load(WithNetworks("{" + c.network + ",\"signalQuality\":5}"));
        WifiNetworkInfo* list = nullptr;
        ASSERT_EQ(OrvWifiGetNetworkListInfo(kGuid, &list), ORV_STATUS_SUCCESS);
        // Both sides go through Bytes, so an expected null matches a null SSID and not an empty
        // string.
        EXPECT_EQ(Bytes(list->ssid), Bytes(c.record));
        OrvWifiDestroyNetworkInfoListObject(list);
        char* json = nullptr;
        ASSERT_EQ(OrvWifiGetNetworkListJSONInfo(kGuid, &json), ORV_STATUS_SUCCESS);
        // The quotes in c.json and the ",\n" after it pin both ends of the value, so an SSID with
        // surplus bytes does not match.
        EXPECT_NE(std::string(json).find("\"ssid\": " + c.json + ",\n"), std::string::npos) << json;
        OrvFreeWirelessJsonBuffer(json);
    }
    // Exactly 32 bytes, control bytes among them, all kept.
    Load(WithNetworks(R"({"ssidHex":"FF)" + b32.substr(2) + R"("})"));
    WifiNetworkInfo* list = nullptr;
    ASSERT_EQ(OrvWifiGetNetworkListInfo(kGuid, &list), ORV_STATUS_SUCCESS);
    ASSERT_NE(list->ssid, nullptr);
    std::string expected = "\xFF";
    // FF and the 31 bytes 01 to 1F make 32.
    for (char b = 1; b < 32; ++b) expected += b;
    // The conversion reads up to a zero byte, so it also needs the record to hold a terminator
    // after the 32nd byte.
    EXPECT_EQ(std::string(list->ssid), expected);
    OrvWifiDestroyNetworkInfoListObject(list);
}

TEST_F(Networks, AlgorithmNames) {
    // The rows sit on the edges of the named ranges. 0x7FFFFFFF is the last value shown as a
    // number; from 0x80000000 on, with the top bit set, the value counts as vendor-specific. The
    // hexadecimal is lower case and has no padding.
    const std::pair<uint32_t, const char*> auth[] = {
        {0, "Other (0x0)"}, {1, "802.11 Open"}, {2, "802.11 Shared"}, {3, "WPA"},
        {4, "WPA-Personal"}, {5, "WPA-None"}, {6, "WPA2-Enterprise"}, {7, "WPA2-Personal"},
        {8, "Other (0x8)"}, {0x7FFFFFFF, "Other (0x7fffffff)"},
        {0x80000000, "Vendor-specific algorithm"}, {0xFFFFFFFF, "Vendor-specific algorithm"},
    };
    // Unlike the authentication values, the ciphers have gaps, so the neighbours of the named
    // values are tried too: 3, 6, 0xFF and 0x102 have no name.
    const std::pair<uint32_t, const char*> cipher[] = {
        {0, "None"}, {1, "WEP-40"}, {2, "TKIP"}, {3, "Other (0x3)"}, {4, "AES"}, {5, "WEP-104"},
        {6, "Other (0x6)"}, {0xFF, "Other (0xff)"}, {0x100, "USE-GROUP"}, {0x101, "WEP"},
        {0x102, "Other (0x102)"}, {0x80000000, "Vendor-specific algorithm"},
        {0xFFFFFFFF, "Vendor-specific algorithm"},
    };
    // Loads a scenario with a single network of this pair and returns its two names. The lambda
    // returns a value, so it cannot use the ASSERT macros, which return void; hence the null tests
    // on `list` after the EXPECT.
    auto names = [](uint32_t a, uint32_t c) {
        Load(WithNetworks(R"({"ssid":"N","auth":)" + std::to_string(a) + ",\"cipher\":" + std::to_string(c) + "}"));
        WifiNetworkInfo* list = nullptr;
        EXPECT_EQ(OrvWifiGetNetworkListInfo(kGuid, &list), ORV_STATUS_SUCCESS);
        std::pair<std::string, std::string> n{Bytes(list ? list->authAlgorithm : nullptr),
                                              Bytes(list ? list->cipherAlgorithm : nullptr)};
        OrvWifiDestroyNetworkInfoListObject(list);
        return n;
    };
    // One value varies while the other stays fixed, here cipher 0 and below auth 1, so a wrong
    // name points to its own table.
    for (const auto& [value, text] : auth) EXPECT_EQ(names(value, 0).first, text) << value;
    for (const auto& [value, text] : cipher) EXPECT_EQ(names(1, value).second, text) << value;
}

// isPwRequired: security enabled and not 802.11 open; isUsernameRequired: WPA or RSNA, whatever
// security says.
TEST_F(Networks, CredentialFlags) {
    // Auth 3, 6 and 7 are tried with security on and off: only the password flag changes. For
    // example, auth 3 without security gives 0 and 1, with security 1 and 1.
    struct Case { bool security; uint32_t auth; int pw; int user; } cases[] = {
        {true, 1, 0, 0}, {true, 2, 1, 0}, {true, 3, 1, 1}, {false, 3, 0, 1}, {true, 4, 1, 0},
        {false, 6, 0, 1}, {true, 6, 1, 1}, {true, 7, 1, 0}, {false, 7, 0, 0},
    };
    for (const Case& c : cases) {
        Load(WithNetworks(std::string(R"({"ssid":"N","securityEnabled":)") + (c.security ? "true" : "false") +
                          ",\"auth\":" + std::to_string(c.auth) + "}"));
        WifiNetworkInfo* list = nullptr;
        ASSERT_EQ(OrvWifiGetNetworkListInfo(kGuid, &list), ORV_STATUS_SUCCESS);
        EXPECT_EQ(list->isPwRequired, c.pw) << c.auth << " " << c.security;
        EXPECT_EQ(list->isUsernameRequired, c.user) << c.auth << " " << c.security;
        OrvWifiDestroyNetworkInfoListObject(list);
    }
}

// The GUID text is compared exactly: the second interface is found by its own text, a
// lower-case or unknown text finds nothing, an empty text asks the service nothing.
TEST_F(Networks, InterfaceLookup) {
    Load(R"({"wlan":{"interfaces":[
      {"guid":"{0A1B2C3D-0405-0607-0809-0A0B0C0D0E0F}","networks":[{"ssid":"First"}]},
      {"guid":"{6B29FC40-CA47-1067-B31D-00DD010662DA}","networks":[{"ssid":"Second"}]},
      {"guid":"{FFFFFFFF-ABCD-EF01-2345-6789ABCDEF01}","networks":[]}]}})");
    WifiNetworkInfo* list = nullptr;
    ASSERT_EQ(OrvWifiGetNetworkListInfo(kGuid, &list), ORV_STATUS_SUCCESS);
    EXPECT_STREQ(list->ssid, "Second");
    OrvWifiDestroyNetworkInfoListObject(list);
    auto requests = sim::Trace("WlanGetAvailableNetworkList");
    // A single request is expected, so the list must not be fetched twice for one call.
    ASSERT_EQ(requests.size(), 1u);
    // Member gives the value as JSON text, so a string is compared with its quotes.
    EXPECT_EQ(requests[0].Member("InterfaceGuid"), std::string("\"") + kGuid + "\"");
    EXPECT_EQ(requests[0].Member("dwFlags"), "0");

    // In turn: the known GUID in lower case, a known interface that sees no networks, an unknown
    // GUID, the known one without braces, and an empty text. An interface without networks is
    // reported like an unknown one.
    for (const char* guid : {"{6b29fc40-ca47-1067-b31d-00dd010662da}", "{FFFFFFFF-ABCD-EF01-2345-6789ABCDEF01}",
                             "{11111111-2222-3333-4444-555555555555}", "6B29FC40-CA47-1067-B31D-00DD010662DA", ""}) {
        SCOPED_TRACE(guid);
        // Clears the earlier requests so that the check for an empty trace covers this text alone,
        // through both calls.
        sim::ClearTrace();
        // A non-null marker that is never dereferenced: it shows that a failing call sets the
        // pointer to null itself rather than leaving it untouched.
        list = reinterpret_cast<WifiNetworkInfo*>(1);
        EXPECT_EQ(OrvWifiGetNetworkListInfo(guid, &list), ORV_STATUS_NOT_FOUND);
        EXPECT_EQ(list, nullptr);
        char* json = reinterpret_cast<char*>(1);
        EXPECT_EQ(OrvWifiGetNetworkListJSONInfo(guid, &json), ORV_STATUS_NOT_FOUND);
        EXPECT_EQ(json, nullptr);
        if (!*guid) { EXPECT_TRUE(sim::Trace().empty()); }
        ExpectNothingHeld();
    }
}

TEST_F(Networks, NoServiceIsNotFound) {
    // Either the scenario has no "wlan" member at all or it says that the service is absent; the
    // caller sees the same status.
    for (const char* scenario : {"{}", R"({"wlan":{"service":false}})"}) {
        Load(scenario);
        WifiNetworkInfo* list = reinterpret_cast<WifiNetworkInfo*>(1);
        EXPECT_EQ(OrvWifiGetNetworkListInfo(kGuid, &list), ORV_STATUS_NOT_FOUND);
        EXPECT_EQ(list, nullptr);
    }
}

TEST_F(Networks, EveryFailingCallLeavesNothingHeld) {
    const std::string scenario = WithNetworks(R"({"ssid":"One","signalQuality":10},{"ssid":"Two","signalQuality":20})");
    for (bool asJson : {false, true}) {
        // Written by `run` and read by the check that follows it, which is why both lambdas
        // capture by reference.
        OrvStatus status = 0;
        bool result = false;
        auto run = [&] {
            if (asJson) {
                char* json = nullptr;
                status = OrvWifiGetNetworkListJSONInfo(kGuid, &json);
                // Noted before the release, as only the presence of a result matters to the check.
                result = json != nullptr;
                OrvFreeWirelessJsonBuffer(json);
            } else {
                WifiNetworkInfo* list = nullptr;
                status = OrvWifiGetNetworkListInfo(kGuid, &list);
                result = list != nullptr;
                OrvWifiDestroyNetworkInfoListObject(list);
            }
        };
        // The check is given the name of the call that failed. A failing Wlan call must end in
        // NOT_FOUND. Other failures may still leave a usable result, so for them only status and
        // pointer have to agree.
        int runs = SweepCallFailures(scenario, run, [&](const std::string& call) {
            if (call.rfind("Wlan", 0) == 0) { EXPECT_EQ(status, ORV_STATUS_NOT_FOUND); }
            EXPECT_EQ(status == ORV_STATUS_SUCCESS, result);
        });
        // Guards against a sweep that ends early and so proves nothing.
        EXPECT_GT(runs, 8);
    }
}

TEST_F(Networks, AllocationFailures) {
    // Quality 20 comes before 10, so "Two" is the second node. Neither item has a profile name
    // that would need a copy before the SSID.
    const std::string scenario =
        WithNetworks(R"({"ssid":"One","signalQuality":20},{"ssid":"Two","signalQuality":10})");
    WifiNetworkInfo* list = nullptr;
    RunOnceMore(scenario, [&] {
        // Releases the list of an earlier run before the pointer is overwritten.
        OrvWifiDestroyNetworkInfoListObject(list);
        ASSERT_EQ(OrvWifiGetNetworkListInfo(kGuid, &list), ORV_STATUS_SUCCESS);
    });
    // An ASSERT inside the lambda leaves only the lambda, so the list is checked again here before
    // its second node is used.
    ASSERT_TRUE(list && list->next);
    // Asks the simulator which malloc call produced the second node, instead of fixing a number
    // that changes with the library's allocations. It holds only for the same scenario and the
    // same sequence of calls, so the scenario is loaded again below.
    const uint64_t second = sim::MallocCallOf(list->next);
    ASSERT_NE(second, 0u);
    OrvWifiDestroyNetworkInfoListObject(list);
    Load(scenario);
    sim::AddFault("malloc", 0, second, 1);  // the second node
    list = reinterpret_cast<WifiNetworkInfo*>(1);
    // A list that cannot be completed is given up as a whole; the caller does not receive the
    // first node alone.
    EXPECT_EQ(OrvWifiGetNetworkListInfo(kGuid, &list), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(list, nullptr);
    sim::ClearFaults();
    sim::AddFault("_strdup", 0, 1, 1);  // the first node's SSID
    // A failed copy of a text is milder than a failed node: the call succeeds, that one field is
    // null, and the remaining fields and the next node are intact.
    ASSERT_EQ(OrvWifiGetNetworkListInfo(kGuid, &list), ORV_STATUS_SUCCESS);
    EXPECT_EQ(list->ssid, nullptr);
    EXPECT_STREQ(list->bssType, "Infrastructure");
    EXPECT_STREQ(list->next->ssid, "Two");
    OrvWifiDestroyNetworkInfoListObject(list);
    sim::AddFault("_strdup", 0, 1, 1);  // the JSON text for the caller
    char* json = reinterpret_cast<char*>(1);
    // Here the failed copy is the result itself, so the same fault makes the call fail.
    EXPECT_EQ(OrvWifiGetNetworkListJSONInfo(kGuid, &json), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(json, nullptr);
}

}  // namespace
}  // namespace orv::test
