// The access points of the networks an interface sees (WlanGetNetworkBssList), and the radio
// state of its PHYs (wlan_intf_opcode_radio_state), read and set.
// Windows: https://learn.microsoft.com/windows/win32/api/wlanapi/nf-wlanapi-wlangetnetworkbsslist,
// .../ns-wlanapi-wlan_bss_entry (ulChCenterFrequency in kHz, rates in 500 kbit/s units with the
// basic-rate bit), .../ns-wlanapi-wlan_phy_radio_state (only the software state can be set).
#include <cstring>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "orv_wireless.h"
#include "sim_test.h"

namespace orv::test {
namespace {

// The tests read the access-point and radio exports through Bss and Radio, which check the status
// and return the text to compare or parse. The fixture's scenario has one network on three bands,
// a hidden one and an interface with two PHYs. The recorded platform calls show how an answer was
// obtained, and the last error tells apart refusals that share a status. A change to the machine,
// such as location access, a radio switch or a fault, stays in force for the calls after it, so
// the order within a test matters.
constexpr const char* kGuid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";

// Copies the text and gives the buffer back to the wireless library. A null buffer becomes
// "(null)", the value the refusal checks compare with.
std::string Take(char* json) {
    std::string text = json ? json : "(null)";
    OrvFreeWirelessJsonBuffer(json);
    return text;
}

// The pointer starts at the invalid address 1 instead of null, so "(null)" can come back only if
// the export itself cleared its output. Left untouched, it would be read as text in Take.
std::string Bss(const char* guid, const char* ssid, OrvStatus expected) {
    char* json = reinterpret_cast<char*>(1);
    EXPECT_EQ(OrvWifiGetBssListJSONInfo(guid, ssid, &json), expected);
    return Take(json);
}

// Uses the same non-null start value as Bss, so a refusal must clear the output here too.
std::string Radio(const char* guid, OrvStatus expected) {
    char* json = reinterpret_cast<char*>(1);
    EXPECT_EQ(OrvWifiGetRadioStateJSONInfo(guid, &json), expected);
    return Take(json);
}

// The last error's member `key` (a string or a number, as text).
std::string LastErrorMember(const char* key) {
    char* json = nullptr;
    if (OrvGetLastErrorJSONInfo(&json) != ORV_STATUS_SUCCESS) return "(none)";
    rapidjson::Document doc;
    doc.Parse(json);
    // Parse copies what it reads into the document, so the buffer can be released before the
    // member is looked up.
    OrvFreeWirelessJsonBuffer(json);
    const rapidjson::Value& v = doc[key];
    // The key must exist and hold a string or an unsigned number, as RapidJSON asserts on anything
    // else. Numbers come back in decimal.
    return v.IsString() ? v.GetString() : std::to_string(v.GetUint());
}

// The base SetUp runs first and turns the trace on, and its TearDown still checks that nothing is
// held. A scenario that fails to load is a fatal failure in SetUp, so the test body is then
// skipped.
class AccessPoints : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        Load(ScenarioFile("station-access-points.json"));
    }
};

// The order follows the signal, -52, -58, -67, and not the band or the BSSID. Channels follow from
// the frequency: (5745 - 5000) / 5 = 149, (5975 - 5950) / 5 = 5 and (2412 - 2407) / 5 = 1. Rates
// are in Mbit/s and are not sorted, hence 6 after 11.
TEST_F(AccessPoints, ANetworkOnThreeBandsListsThreeEntriesStrongestFirst) {
    EXPECT_EQ(Bss(kGuid, "Home", ORV_STATUS_SUCCESS),
              "[\n"
              "    {\n"
              "        \"bssid\": \"00-11-22-33-44-02\",\n"
              "        \"ssid\": \"Home\",\n"
              "        \"bssType\": \"Infrastructure\",\n"
              "        \"phy\": \"802.11ac\",\n"
              "        \"rssi\": -52,\n"
              "        \"linkQuality\": 85,\n"
              "        \"frequencyMHz\": 5745,\n"
              "        \"channel\": 149,\n"
              "        \"band\": \"5 GHz\",\n"
              "        \"beaconPeriod\": 102,\n"
              "        \"capability\": 5137,\n"
              "        \"rates\": [\n"
              "            6,\n"
              "            9,\n"
              "            12,\n"
              "            18,\n"
              "            24,\n"
              "            36,\n"
              "            48,\n"
              "            54\n"
              "        ]\n"
              "    },\n"
              "    {\n"
              "        \"bssid\": \"00-11-22-33-44-03\",\n"
              "        \"ssid\": \"Home\",\n"
              "        \"bssType\": \"Infrastructure\",\n"
              "        \"phy\": \"802.11ax\",\n"
              "        \"rssi\": -58,\n"
              "        \"linkQuality\": 75,\n"
              "        \"frequencyMHz\": 5975,\n"
              "        \"channel\": 5,\n"
              "        \"band\": \"6 GHz\",\n"
              "        \"beaconPeriod\": 100,\n"
              "        \"capability\": 4113,\n"
              "        \"rates\": [\n"
              "            6\n"
              "        ]\n"
              "    },\n"
              "    {\n"
              "        \"bssid\": \"00-11-22-33-44-01\",\n"
              "        \"ssid\": \"Home\",\n"
              "        \"bssType\": \"Infrastructure\",\n"
              "        \"phy\": \"802.11n\",\n"
              "        \"rssi\": -67,\n"
              "        \"linkQuality\": 60,\n"
              "        \"frequencyMHz\": 2412,\n"
              "        \"channel\": 1,\n"
              "        \"band\": \"2.4 GHz\",\n"
              "        \"beaconPeriod\": 100,\n"
              "        \"capability\": 1073,\n"
              "        \"rates\": [\n"
              "            1,\n"
              "            2,\n"
              "            5.5,\n"
              "            11,\n"
              "            6,\n"
              "            9,\n"
              "            12,\n"
              "            18,\n"
              "            24,\n"
              "            36,\n"
              "            48,\n"
              "            54\n"
              "        ]\n"
              "    }\n"
              "]");
    // One request for every network's entries, filtered by the library.
    auto calls = sim::Trace("WlanGetNetworkBssList");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Member("pDot11Ssid"), "false");
    // The platform returned four entries, the three of Home and the hidden one, of which the
    // export passed on three.
    EXPECT_EQ(calls[0].Member("dwNumberOfItems"), "4");
}

TEST_F(AccessPoints, EveryNetworkWithoutAnSsid) {
    rapidjson::Document doc;
    doc.Parse(Bss(kGuid, nullptr, ORV_STATUS_SUCCESS).c_str());
    ASSERT_TRUE(doc.IsArray());
    // Must hold before the fourth entry is read, since indexing past the end of a RapidJSON array
    // asserts.
    ASSERT_EQ(doc.Size(), 4u);
    // The hidden network's entry comes last, with its network's quality as link quality.
    const rapidjson::Value& hidden = doc[3];
    EXPECT_STREQ(hidden["ssid"].GetString(), "");
    EXPECT_EQ(hidden["rssi"].GetInt(), -80);
    EXPECT_EQ(hidden["linkQuality"].GetUint(), 40u);
    EXPECT_EQ(hidden["channel"].GetUint(), 14u);
    EXPECT_STREQ(hidden["band"].GetString(), "2.4 GHz");
    // An entry without rates still has the member, as an empty array.
    EXPECT_EQ(hidden["rates"].Size(), 0u);
}

TEST_F(AccessPoints, ChannelsAndBandsOfEachFrequency) {
    // The regular channels fit (MHz - 2407) / 5, (MHz - 5000) / 5 and (MHz - 5950) / 5, for
    // example 7115 gives 1165 / 5 = 233. Two do not and need cases of their own: 2484 is channel
    // 14 and 5935 is channel 2. A frequency between channels (2413) or outside the bands (4920, 0)
    // gives channel 0 and "unknown".
    struct Case {
        uint32_t mhz;
        unsigned channel;
        const char* band;
    } cases[] = {{2412, 1, "2.4 GHz"},  {2472, 13, "2.4 GHz"}, {2484, 14, "2.4 GHz"},
                 {5180, 36, "5 GHz"},   {5885, 177, "5 GHz"},  {5935, 2, "6 GHz"},
                 {5955, 1, "6 GHz"},    {7115, 233, "6 GHz"},  {4920, 0, "unknown"},
                 {2413, 0, "unknown"},  {0, 0, "unknown"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mhz);
        // Replaces the fixture's scenario on each round. The scenario takes kHz, hence the factor
        // 1000, while the export reports MHz.
        Load(R"({"wlan":{"interfaces":[{"guid":")" + std::string(kGuid) +
             R"(","networks":[{"ssid":"A","bss":[{"centerFrequencyKHz":)" +
             std::to_string(c.mhz * 1000) + "}]}]}]}}");
        rapidjson::Document doc;
        doc.Parse(Bss(kGuid, "A", ORV_STATUS_SUCCESS).c_str());
        ASSERT_TRUE(doc.IsArray());
        // An entry of unknown band is still listed with its frequency, not dropped.
        EXPECT_EQ(doc[0]["frequencyMHz"].GetUint(), c.mhz);
        EXPECT_EQ(doc[0]["channel"].GetUint(), c.channel);
        EXPECT_STREQ(doc[0]["band"].GetString(), c.band);
    }
}

TEST_F(AccessPoints, RefusalsAsTheNetworkList) {
    const std::string upper(kGuid);
    std::string lower = upper;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // One character more than the 32 an SSID may have.
    const std::string longSsid(33, 'x');
    // A null GUID is a bad argument, but an empty one is merely text that matches no interface.
    // For the SSID it is the other way round: null asks for every network, as tested above, and
    // empty text is refused.
    struct Case {
        const char* guid;
        const char* ssid;
        OrvStatus status;
    } cases[] = {
        {nullptr, nullptr, ORV_STATUS_INVALID_PARAMETER},
        {kGuid, "", ORV_STATUS_INVALID_PARAMETER},
        {kGuid, longSsid.c_str(), ORV_STATUS_INVALID_PARAMETER},
        {"", nullptr, ORV_STATUS_NOT_FOUND},
        {lower.c_str(), nullptr, ORV_STATUS_NOT_FOUND},  // the exact upper-case text only
        {kGuid, "Quiet", ORV_STATUS_NOT_FOUND},          // a network without access points
        {kGuid, "Nowhere", ORV_STATUS_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.guid ? c.guid : "(null)") + " " + (c.ssid ? c.ssid : "(null)"));
        EXPECT_EQ(Bss(c.guid, c.ssid, c.status), "(null)");
    }
    EXPECT_EQ(OrvWifiGetBssListJSONInfo(kGuid, nullptr, nullptr), ORV_STATUS_INVALID_PARAMETER);
    // Windows 11 refuses the list while location access is off: the last error says so.
    sim::SetWlanLocationAccess(false);
    EXPECT_EQ(Bss(kGuid, nullptr, ORV_STATUS_NOT_FOUND), "(null)");
    EXPECT_EQ(LastErrorMember("call"), "WlanGetNetworkBssList");
    EXPECT_NE(LastErrorMember("message").find("Location access"), std::string::npos);
}

TEST_F(AccessPoints, RadioStatePerPhy) {
    EXPECT_EQ(Radio(kGuid, ORV_STATUS_SUCCESS),
              "[\n"
              "    {\n"
              "        \"phyIndex\": 0,\n"
              "        \"software\": \"on\",\n"
              "        \"hardware\": \"on\"\n"
              "    },\n"
              "    {\n"
              "        \"phyIndex\": 1,\n"
              "        \"software\": \"off\",\n"
              "        \"hardware\": \"on\"\n"
              "    }\n"
              "]");
    auto calls = sim::Trace("WlanQueryInterface");
    ASSERT_EQ(calls.size(), 1u);
    // 4 is the value of wlan_intf_opcode_radio_state. A single query returns the states of both
    // PHYs.
    EXPECT_EQ(calls[0].Member("OpCode"), "4");
}

TEST_F(AccessPoints, SettingTheRadioSetsEveryPhy) {
    EXPECT_EQ(OrvWifiSetRadioState(kGuid, 0), ORV_STATUS_SUCCESS);
    std::string sets;
    for (const auto& e : sim::Trace("WlanSetInterface"))
        sets += e.Member("dwPhyIndex") + ":" + e.Member("dot11SoftwareRadioState") + " ";
    // Each pair is PHY index and software state, where 2 is dot11_radio_state_off. PHY 1 is set
    // too, although the scenario already has it off.
    EXPECT_EQ(sets, "0:2 1:2 ");
    // With every PHY off the interface sees no access point.
    EXPECT_EQ(Bss(kGuid, nullptr, ORV_STATUS_NOT_FOUND), "(null)");
    EXPECT_EQ(LastErrorMember("result"), std::to_string(0x80342002u));  // ERROR_NDIS_DOT11_POWER_STATE_INVALID

    // Any value but 0 turns it on, in either case of the GUID text.
    std::string lower(kGuid);
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The setter accepts lower-case text, unlike the access-point list, which matches the
    // upper-case form only.
    EXPECT_EQ(OrvWifiSetRadioState(lower.c_str(), 7), ORV_STATUS_SUCCESS);
    // Finding no "off" anywhere covers both PHYs, and their hardware states as well.
    EXPECT_EQ(Radio(kGuid, ORV_STATUS_SUCCESS).find("\"off\""), std::string::npos);
}

TEST_F(AccessPoints, AHardwareSwitchThatIsOffIsTheReasonTurningOnFails) {
    // Switches off the hardware of PHY 1 only. That is enough for turning the radio on to be
    // reported as failed, even though the software state is set.
    ASSERT_TRUE(sim::SetWlanHardwareRadio(kGuid, 1, false));
    EXPECT_EQ(OrvWifiSetRadioState(kGuid, 1), ORV_STATUS_ERROR);
    EXPECT_EQ(LastErrorMember("message"),
              "The radio's hardware switch is off: the radio comes on once it is switched on.");
    // The software state is on all the same; turning it off succeeds.
    EXPECT_NE(Radio(kGuid, ORV_STATUS_SUCCESS)
                  .find("\"phyIndex\": 1,\n        \"software\": \"on\",\n        \"hardware\": \"off\""),
              std::string::npos);
    EXPECT_EQ(OrvWifiSetRadioState(kGuid, 0), ORV_STATUS_SUCCESS);
    EXPECT_FALSE(sim::SetWlanHardwareRadio(kGuid, 2, true));  // no such PHY
}

TEST_F(AccessPoints, RadioRefusals) {
    // The cast gives the list a single element type: nullptr next to string literals would not
    // deduce. The last entry is a GUID without its braces, which is refused like any other
    // malformed text.
    for (const char* guid : {static_cast<const char*>(nullptr), "not a GUID", "6B29FC40-CA47-1067-B31D-00DD010662DA"}) {
        SCOPED_TRACE(guid ? guid : "(null)");
        EXPECT_EQ(Radio(guid, ORV_STATUS_INVALID_PARAMETER), "(null)");
        EXPECT_EQ(OrvWifiSetRadioState(guid, 1), ORV_STATUS_INVALID_PARAMETER);
    }
    // Malformed GUIDs are refused before a WLAN session is opened. This is checked ahead of the
    // well-formed unknown GUID below.
    EXPECT_TRUE(sim::Trace("WlanOpenHandle").empty());
    const char* unknown = "{00000000-0000-0000-0000-000000000001}";
    EXPECT_EQ(Radio(unknown, ORV_STATUS_NOT_FOUND), "(null)");
    // For an unknown interface the setter answers ERROR where the getter answers NOT_FOUND.
    EXPECT_EQ(OrvWifiSetRadioState(unknown, 1), ORV_STATUS_ERROR);
    EXPECT_EQ(OrvWifiGetRadioStateJSONInfo(kGuid, nullptr), ORV_STATUS_INVALID_PARAMETER);
    // The setter makes one WlanSetInterface call per PHY, so failing the second lets PHY 0 through
    // and stops PHY 1. The export reports ERROR for the whole request even though one PHY was set.
    sim::AddFault("WlanSetInterface", 5, 2, 1);  // the second PHY refuses
    EXPECT_EQ(OrvWifiSetRadioState(kGuid, 0), ORV_STATUS_ERROR);
    EXPECT_EQ(LastErrorMember("call"), "WlanSetInterface");
}

}  // namespace
}  // namespace orv::test
