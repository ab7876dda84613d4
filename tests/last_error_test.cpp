// The calling thread's last error: what failed and why, set by every failing export, cleared by
// every successful one, and never mixed between threads.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include <rapidjson/document.h>

#include "orv_wireless.h"
#include "sim_test.h"

namespace orv::test {
namespace {

constexpr const char* kGuid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";

struct LastError {
    OrvStatus status = 0;
    std::string text;
    std::string exportName, call, message;
    uint32_t result = 0, reason = 0;
};

LastError ReadLastError() {
    LastError e;
    char* json = nullptr;
    e.status = OrvGetLastErrorJSONInfo(&json);
    if (!json) return e;
    e.text = json;
    OrvFreeWirelessJsonBuffer(json);
    rapidjson::Document doc;
    doc.Parse(e.text.c_str());
    if (doc.HasParseError() || !doc.IsObject()) return e;
    e.exportName = doc["export"].GetString();
    e.call = doc["call"].GetString();
    e.result = doc["result"].GetUint();
    e.reason = doc["reason"].GetUint();
    e.message = doc["message"].GetString();
    return e;
}

class LastErrorTest : public SimTest {};

TEST_F(LastErrorTest, SetOnFailureClearedOnSuccess) {
    Load(ScenarioFile("station-stored.json"));
    EXPECT_EQ(ReadLastError().status, ORV_STATUS_NOT_FOUND);  // no failure yet

    EXPECT_EQ(OrvWifiDeleteProfile(kGuid, "No such profile"), ORV_STATUS_NOT_FOUND);
    LastError e = ReadLastError();
    ASSERT_EQ(e.status, ORV_STATUS_SUCCESS);
    EXPECT_EQ(e.text, "{\n"
                      "    \"export\": \"OrvWifiDeleteProfile\",\n"
                      "    \"call\": \"WlanDeleteProfile\",\n"
                      "    \"result\": 1168,\n"
                      "    \"reason\": 0,\n"
                      "    \"message\": \"Element not found.\"\n"
                      "}");
    // Reading it and releasing results change nothing.
    EXPECT_EQ(OrvFreeWirelessJsonBuffer(nullptr), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvWifiDestroyInterfaceInfoObject(nullptr), ORV_STATUS_SUCCESS);
    EXPECT_EQ(ReadLastError().text, e.text);

    // The library's own check: no call, the check's text.
    EXPECT_EQ(OrvWifiScan("not a GUID", 10), ORV_STATUS_INVALID_PARAMETER);
    e = ReadLastError();
    EXPECT_EQ(e.exportName, "OrvWifiScan");
    EXPECT_EQ(e.call, "");
    EXPECT_EQ(e.result, 0u);
    EXPECT_EQ(e.message, "The interface GUID is null or not a braced GUID text.");

    WifiInterfaceInfo* list = nullptr;
    EXPECT_EQ(OrvGetWifiInterfaceInfo(&list), ORV_STATUS_SUCCESS);
    OrvWifiDestroyInterfaceInfoObject(list);
    EXPECT_EQ(ReadLastError().status, ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(OrvGetLastErrorJSONInfo(nullptr), ORV_STATUS_INVALID_PARAMETER);
}

// Windows 11 answers "access denied" when location access for desktop apps is off.
// A machine without services because its scenario could not be read: the export keeps its status
// (the service is not reachable), and the message says why the service is missing.
TEST_F(LastErrorTest, UnreadableScenarioIsTheCause) {
    std::string error;
    ASSERT_FALSE(sim::LoadScenario("{\"wlan\": 3}", &error, "machine.json"));
    WifiInterfaceInfo* interfaces = nullptr;
    EXPECT_EQ(OrvGetWifiInterfaceInfo(&interfaces), ORV_STATUS_NOT_FOUND);
    LastError e = ReadLastError();
    EXPECT_EQ(e.call, "WlanOpenHandle");
    EXPECT_EQ(e.result, 1062u);
    // (The system's text first: Wine's own under Wine.)
    const std::string cause = " (The simulated machine has no services: its scenario could not be read: "
                              "machine.json:1: wlan: expected an object)";
    ASSERT_GT(e.message.size(), cause.size()) << e.message;
    EXPECT_EQ(e.message.substr(e.message.size() - cause.size()), cause);
    EXPECT_EQ(sim::ScenarioError(), "machine.json:1: wlan: expected an object");
    Load("{}");
    EXPECT_EQ(sim::ScenarioError(), "");
}

// With location access off, Windows answers "access denied" to the calls that reveal networks
// nearby or the one connected to ("Changes to API behavior for Wi-Fi access and location"): one
// scenario switch refuses them all, and the last error points at the setting for each.
TEST_F(LastErrorTest, AccessDeniedPointsAtLocationAccess) {
    std::string scenario = ScenarioFile("station-stored.json");
    const std::string wlan = "\"wlan\": {";
    scenario.insert(scenario.find(wlan) + wlan.size(), R"( "locationAccess": false,)");
    Load(scenario);
    const std::pair<const char*, std::function<OrvStatus()>> refused[] = {
        {"WlanGetAvailableNetworkList", [] {
             char* json = nullptr;
             OrvStatus s = OrvWifiGetNetworkListJSONInfo(kGuid, &json);
             OrvFreeWirelessJsonBuffer(json);
             return s;
         }},
        {"WlanScan", [] { return OrvWifiScan(kGuid, 10); }},
        {"WlanGetNetworkBssList", [] {
             char* json = nullptr;
             OrvStatus s = OrvWifiGetBssListJSONInfo(kGuid, nullptr, &json);
             OrvFreeWirelessJsonBuffer(json);
             return s;
         }},
    };
    for (const auto& [call, run] : refused) {
        SCOPED_TRACE(call);
        EXPECT_NE(run(), ORV_STATUS_SUCCESS);
        LastError e = ReadLastError();
        EXPECT_EQ(e.call, call);
        EXPECT_EQ(e.result, 5u);
        // The system's text for 5 (which Wine words its own way), then the hint.
        size_t hint = e.message.find(" Location access for desktop apps may be turned off");
        EXPECT_NE(hint, std::string::npos) << e.message;
        EXPECT_GT(hint, 0u) << e.message;
    }
    // The current connection is refused too: the connection records go without its attributes.
    // (The built-in machine, its setting turned off as the control API does it.)
    sim::LoadDefaultScenario();
    sim::SetWlanLocationAccess(false);
    ConnInfo* connections = nullptr;
    ASSERT_EQ(OrvWifiGetConnInfo("", &connections), ORV_STATUS_SUCCESS);
    OrvWifiDestroyInfoObject(connections);
    size_t queries = 0;
    for (const auto& q : sim::Trace("WlanQueryInterface"))
        if (q.Member("OpCode") == "7") {
            EXPECT_EQ(q.result, 5);
            ++queries;
        }
    EXPECT_GT(queries, 0u);
    // Location access on again: the same calls answer.
    sim::SetWlanLocationAccess(true);
    char* json = nullptr;
    EXPECT_EQ(OrvWifiGetNetworkListJSONInfo(kGuid, &json), ORV_STATUS_SUCCESS);
    OrvFreeWirelessJsonBuffer(json);
}

TEST_F(LastErrorTest, UnreachableServiceAndMissingArguments) {
    Load(R"({"wlan":{"service":false}})");
    WifiInterfaceInfo* list = nullptr;
    EXPECT_EQ(OrvGetWifiInterfaceInfo(&list), ORV_STATUS_NOT_FOUND);
    LastError e = ReadLastError();
    EXPECT_EQ(e.call, "WlanOpenHandle");
    EXPECT_EQ(e.result, 1062u);
    EXPECT_FALSE(e.message.empty());  // the system's text for 1062
    EXPECT_EQ(e.message.find("Location"), std::string::npos);  // the hint only for access denied

    EXPECT_EQ(OrvHostedNetworkCreate("Shop", "short"), ORV_STATUS_INVALID_PARAMETER);
    e = ReadLastError();
    EXPECT_EQ(e.exportName, "OrvHostedNetworkCreate");
    EXPECT_EQ(e.message, "The key must be 8 to 64 bytes long.");
    EXPECT_EQ(OrvGetBTJSONInfo(nullptr), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(ReadLastError().message, "The result argument is null.");
    // A failure without a noted cause still names the export; nothing failed that has a text
    // (a service without interfaces answers the list with none).
    Load(R"({"wlan":{"interfaces":[]}})");
    EXPECT_EQ(OrvGetWifiInterfaceInfo(&list), ORV_STATUS_NOT_FOUND);
    e = ReadLastError();
    EXPECT_EQ(e.exportName, "OrvGetWifiInterfaceInfo");
    EXPECT_EQ(e.call, "");
    EXPECT_EQ(e.result, 0u);
    EXPECT_EQ(e.message, "");
}

// The subsystems that record their failures where they happen: Bluetooth, the adapter list, the
// hosted network's status and property queries. Each row: a scenario, the call made to fail (none:
// the scenario's own answer), the export, and the failure its last error names.
TEST_F(LastErrorTest, FailuresRecordedWhereTheyHappen) {
    const std::string hosted = ScenarioFile("hosted-active.json");
    const std::string adapters = ScenarioFile("connections-machine.json");
    auto json = [](OrvStatus (*produce)(char**)) {
        return [produce] {
            char* text = nullptr;
            OrvStatus s = produce(&text);
            OrvFreeWirelessJsonBuffer(text);
            return s;
        };
    };
    auto radios = [] {
        BTRadioInfo* tree = nullptr;
        OrvStatus s = OrvGetBTInfo(&tree);
        FreeBluetoothTree(tree);
        return s;
    };
    auto hostedRecord = [] {
        HostedNetworkInfo* info = nullptr;
        OrvStatus s = OrvHostedNetworkGetInfo(&info);
        OrvHostedNetworkDestroyInfoObject(info);
        return s;
    };
    auto connRecords = [] {
        ConnInfo* info = nullptr;
        OrvStatus s = OrvWifiGetConnInfo("{6B29FC40-CA47-1067-B31D-00DD010662DA}", &info);
        OrvWifiDestroyInfoObject(info);
        return s;
    };
    struct Case {
        const char* name;
        std::string scenario;
        const char* fault;  // fails from its first call on, with result 5; null: none
        std::function<OrvStatus()> run;
        OrvStatus status;
        const char* exportName;
        const char* call;
        uint32_t result;
    };
    const Case cases[] = {
        // No radio: the search's own answer, ERROR_NO_MORE_ITEMS.
        {"no radio", "{}", nullptr, radios, ORV_STATUS_NOT_FOUND, "OrvGetBTInfo",
         "BluetoothFindFirstRadio", 259},
        {"radio search", R"({"bluetooth":{"radios":[{"name":"R","address":"00-1B-66-00-00-01"}]}})",
         "BluetoothFindFirstRadio", json(OrvGetBTJSONInfo), ORV_STATUS_NOT_FOUND, "OrvGetBTJSONInfo",
         "BluetoothFindFirstRadio", 5},
        // The only radio's information cannot be read (31, ERROR_GEN_FAILURE).
        {"radio info", R"({"bluetooth":{"radios":[{"name":"R","address":"00-1B-66-00-00-01","infoFails":true}]}})",
         nullptr, radios, ORV_STATUS_NOT_FOUND, "OrvGetBTInfo", "BluetoothGetRadioInfo", 31},
        {"adapter list, records", adapters, "GetAdaptersAddresses", connRecords, ORV_STATUS_NOT_FOUND,
         "OrvWifiGetConnInfo", "GetAdaptersAddresses", 5},
        {"adapter list, document", adapters, "GetAdaptersAddresses", json(OrvWifiGetAllConnJSONInfo),
         ORV_STATUS_NOT_FOUND, "OrvWifiGetAllConnJSONInfo", "GetAdaptersAddresses", 5},
        {"hosted status", hosted, "WlanHostedNetworkQueryStatus", hostedRecord, ORV_STATUS_NOT_FOUND,
         "OrvHostedNetworkGetInfo", "WlanHostedNetworkQueryStatus", 5},
        {"hosted property", hosted, "WlanHostedNetworkQueryProperty", json(OrvHostedNetworkGetJSONInfo),
         ORV_STATUS_NOT_FOUND, "OrvHostedNetworkGetJSONInfo", "WlanHostedNetworkQueryProperty", 5},
        {"hosted stop, status", hosted, "WlanHostedNetworkQueryStatus", OrvHostedNetworkStop,
         ORV_STATUS_ERROR, "OrvHostedNetworkStop", "WlanHostedNetworkQueryStatus", 5},
        {"hosted stop, force stop", hosted, "WlanHostedNetworkForceStop", OrvHostedNetworkStop,
         ORV_STATUS_ERROR, "OrvHostedNetworkStop", "WlanHostedNetworkForceStop", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.scenario);
        if (c.fault) sim::AddFault(c.fault, 5);
        EXPECT_EQ(c.run(), c.status);
        LastError e = ReadLastError();
        EXPECT_EQ(e.exportName, c.exportName);
        EXPECT_EQ(e.call, c.call);
        EXPECT_EQ(e.result, c.result);
        EXPECT_EQ(e.reason, 0u);
        EXPECT_FALSE(e.message.empty());  // the system's text (Wine words its own)
        ExpectNothingHeld();
    }
}

// Two threads failing differently, over and over: each reads only its own failures.
TEST_F(LastErrorTest, ThreadsNeverMix) {
    Load(ScenarioFile("station-stored.json"));
    std::atomic<int> mixed{0};
    auto run = [&](bool deleting) {
        for (int i = 0; i < 300; ++i) {
            OrvStatus s = deleting ? OrvWifiDeleteProfile(kGuid, "No such profile")
                                   : OrvWifiConnect("{not-a-guid}", "Home");
            LastError e = ReadLastError();
            bool own = deleting ? s == ORV_STATUS_NOT_FOUND && e.exportName == "OrvWifiDeleteProfile" &&
                                      e.call == "WlanDeleteProfile" && e.result == 1168
                                : s == ORV_STATUS_ERROR && e.exportName == "OrvWifiConnect" && e.call.empty();
            if (!own) ++mixed;
            if (i % 3 == 0) {  // a success in between clears only this thread's
                char* json = nullptr;
                OrvGetWifiInterfaceJasonInfo(&json);
                OrvFreeWirelessJsonBuffer(json);
                if (ReadLastError().status != ORV_STATUS_NOT_FOUND) ++mixed;
            }
        }
    };
    std::thread a(run, true), b(run, false);
    a.join();
    b.join();
    EXPECT_EQ(mixed, 0);
}

}  // namespace
}  // namespace orv::test
