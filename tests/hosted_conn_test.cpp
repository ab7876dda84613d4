// The hosted network with the connection data of the adapter that carries it: the record's
// connInfo chain and the JSON document's "ConnInfo" array, both keyed by the device GUID text.
#include <string>

#include <rapidjson/document.h>

#include "orv_wireless.h"
#include "sim_test.h"

namespace orv::test {
namespace {

constexpr const char* kDevice = "{3C1D5E7A-9B2F-4A6C-8D0E-1F2A3B4C5D6E}";

// The hosted network in `state`, and three adapters: the Wi-Fi adapter, the hosted network's
// virtual adapter and a wired one.
std::string Machine(int state) {
    return R"({"wlan":{"hosted":{"state":)" + std::to_string(state) +
           R"(,"enabled":true,"settings":{"ssid":"Shop"},"deviceGuid":")" + kDevice +
           R"(","bssid":"02-11-22-33-44-55","phyType":7,"channelFrequency":2437}},
      "ipHelper":{"adapters":[
        {"adapterName":"{6B29FC40-CA47-1067-B31D-00DD010662DA}","ifIndex":7,"friendlyName":"Wi-Fi",
         "physicalAddress":"3C-A9-F4-12-34-56","ifType":71,"operStatus":2},
        {"adapterName":")" + kDevice + R"(","ifIndex":15,"friendlyName":"Local Area Connection* 2",
         "description":"Microsoft Hosted Network Virtual Adapter",
         "physicalAddress":"02-11-22-33-44-55","ifType":71,"operStatus":1,
         "unicast":["192.168.137.1/24"]},
        {"adapterName":"{1F2E3D4C-5B6A-4978-8695-A4B3C2D1E0F9}","ifIndex":12,"friendlyName":"Ethernet",
         "ifType":6,"operStatus":1}]}})";
}

class HostedConn : public SimTest {};

TEST_F(HostedConn, RecordCarriesTheDeviceAdapterOnly) {
    for (int state : {1, 2}) {
        Load(Machine(state));
        HostedNetworkInfo* info = nullptr;
        ASSERT_EQ(OrvHostedNetworkGetInfo(&info), ORV_STATUS_SUCCESS);
        ASSERT_NE(info, nullptr);
        ASSERT_NE(info->connInfo, nullptr) << state;
        EXPECT_STREQ(info->connInfo->uuid, kDevice);
        EXPECT_STREQ(info->connInfo->friendlyName, "Local Area Connection* 2");
        EXPECT_EQ(info->connInfo->index, 15u);
        EXPECT_EQ(info->connInfo->next, nullptr);
        EXPECT_EQ(OrvHostedNetworkDestroyInfoObject(info), ORV_STATUS_SUCCESS);
    }
}

TEST_F(HostedConn, JsonCarriesTheDeviceAdapterOnly) {
    Load(Machine(2));
    char* json = nullptr;
    ASSERT_EQ(OrvHostedNetworkGetJSONInfo(&json), ORV_STATUS_SUCCESS);
    rapidjson::Document doc;
    doc.Parse(json);
    OrvFreeWirelessJsonBuffer(json);
    ASSERT_FALSE(doc.HasParseError());
    ASSERT_TRUE(doc.IsArray() && doc.Size() == 1);
    const auto& conn = doc[0]["ConnInfo"];
    ASSERT_TRUE(conn.IsArray());
    ASSERT_EQ(conn.Size(), 1u);
    EXPECT_STREQ(conn[0]["UUID"].GetString(), kDevice);
    EXPECT_STREQ(conn[0]["Name"].GetString(), "Local Area Connection* 2");
    // "ConnInfo" is the last member.
    EXPECT_STREQ((doc[0].MemberEnd() - 1)->name.GetString(), "ConnInfo");
}

// Unavailable: the device GUID text is empty, and neither form claims any adapter, although the
// machine has three.
TEST_F(HostedConn, UnavailableNetworkNamesNoAdapter) {
    Load(Machine(0));
    HostedNetworkInfo* info = nullptr;
    ASSERT_EQ(OrvHostedNetworkGetInfo(&info), ORV_STATUS_SUCCESS);
    EXPECT_EQ(info->strGuid, nullptr);
    EXPECT_EQ(info->connInfo, nullptr);
    OrvHostedNetworkDestroyInfoObject(info);
    char* json = nullptr;
    ASSERT_EQ(OrvHostedNetworkGetJSONInfo(&json), ORV_STATUS_SUCCESS);
    rapidjson::Document doc;
    doc.Parse(json);
    OrvFreeWirelessJsonBuffer(json);
    ASSERT_FALSE(doc.HasParseError());
    EXPECT_EQ(doc[0]["ConnInfo"].Size(), 0u);
}

// The adapter snapshot's calls fail in turn: the hosted network is still reported, and nothing
// is left held.
TEST_F(HostedConn, EveryFailingCallLeavesNothingHeld) {
    OrvStatus status = 0;
    SweepCallFailures(Machine(2),
                      [&] {
                          HostedNetworkInfo* info = nullptr;
                          status = OrvHostedNetworkGetInfo(&info);
                          OrvHostedNetworkDestroyInfoObject(info);
                          char* json = nullptr;
                          OrvHostedNetworkGetJSONInfo(&json);
                          OrvFreeWirelessJsonBuffer(json);
                      },
                      [&](const std::string& call) {
                          if (call == "GetAdaptersAddresses" || call == "GetIpForwardTable") {
                              EXPECT_EQ(status, ORV_STATUS_SUCCESS);
                          }
                      });
}

}  // namespace
}  // namespace orv::test
