// The simulated machine's C control API (include/orv_sim.h), driving the libraries through their
// exports as a user's own test would: a pin change reaching a callback, a scan that ends when the
// test says with the networks it says, a connection that fails with the reason queued, items
// added, changed and removed, the service stopped, faults, the trace and what is held.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "orv_sim.h"
#include "orv_wireless.h"
#include "sim_test.h"
#include "vorsk.h"

namespace orv::test {
namespace {

// The tests load a scenario into the simulated machine with the OrvSim calls, drive the Orv and
// Vorsk exports against it and compare statuses, text and structs. Neither side takes a machine
// handle, so control calls and exports act on the same state and each step builds on those before
// it. Where an operation has to be caught half way, the blocking export runs on a second thread
// while the test thread waits for it to begin, decides how it ends and joins. Text from OrvSim
// calls and buffers from the wireless exports are released by different functions.
constexpr const char* kGuid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";

// Copies the text and releases it, so the caller's pointer is stale afterwards. Only for text
// handed out by OrvSim calls. Null becomes "(null)", because building a std::string from a null
// pointer is undefined.
std::string Take(char* text) {
    std::string out = text ? text : "(null)";
    OrvSimFreeText(text);
    return out;
}

// A getter that fails and an error text that is empty both come back as an empty string.
std::string LastSimError() {
    char* text = nullptr;
    return OrvSimGetLastError(&text) == ORV_STATUS_SUCCESS ? Take(text) : std::string();
}

// The buffer belongs to the wireless library, so it goes back through that library's free function
// and not through Take. A failed call gives "(failed)", which matches no search for a network's
// property.
std::string NetworkList(const char* guid = kGuid) {
    char* json = nullptr;
    if (OrvWifiGetNetworkListJSONInfo(guid, &json) != ORV_STATUS_SUCCESS) return "(failed)";
    std::string out = json;
    OrvFreeWirelessJsonBuffer(json);
    return out;
}

// SetUp is inherited from SimTest, so the trace of platform calls is on from the start, which the
// trace checks of the last test need. Only the check at the end differs.
class SimApiTest : public SimTest {
protected:
    // Vorsk keeps a pin open, and the controller, for the rest of its life.
    void TearDown() override {
        // Works on a copy with runtimeReferences cleared, so sessions, WLAN memory and Bluetooth
        // handles are still compared with zero. The base TearDown is not called, since it would
        // also count the references that stay with the open pin.
        sim::Held open = sim::HeldResources();
        open.runtimeReferences = 0;
        EXPECT_EQ(open, sim::Held{});
    }
};

TEST_F(SimApiTest, ScenarioLoadsAndItsErrors) {
    // The state is misspelt on purpose: an unknown name must be refused, not replaced by a
    // default. The second argument serves as the name in front of the message, and the 1 after it
    // is the line within the JSON text.
    EXPECT_EQ(OrvSimLoadScenario("{\"wlan\": {\"interfaces\": [{\"state\": \"connectd\"}]}}", "mine.json"),
              ORV_STATUS_INVALID_PARAMETER);
    const std::string why = "mine.json:1: wlan.interfaces[0].state: unknown name \"connectd\" (expected a number "
                            "or one of not_ready, connected, ad_hoc_network_formed, disconnecting, disconnected, "
                            "associating, discovering, authenticating)";
    EXPECT_EQ(LastSimError(), why);
    char* text = nullptr;
    ASSERT_EQ(OrvSimGetScenarioError(&text), ORV_STATUS_SUCCESS);
    EXPECT_EQ(Take(text), why);
    // A file that cannot be read gives ERROR, while malformed content gives INVALID_PARAMETER. The
    // end of the message is the C library's wording for a missing file.
    EXPECT_EQ(OrvSimLoadScenarioFile("/nonexistent/machine.json"), ORV_STATUS_ERROR);
    EXPECT_EQ(LastSimError(), "/nonexistent/machine.json: cannot be read: No such file or directory");

    EXPECT_EQ(OrvSimLoadDefaultScenario(), ORV_STATUS_SUCCESS);
    EXPECT_EQ(LastSimError(), "");  // a success clears it
    // After Take, text still holds the freed address, so the null check below shows that the
    // getter writes its output even when it has no error to return.
    EXPECT_EQ(OrvSimGetScenarioError(&text), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(OrvSimLoadScenario(nullptr, nullptr), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(OrvSimGetScenarioError(nullptr), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(OrvSimGetHeldJSON(nullptr), ORV_STATUS_INVALID_PARAMETER);
    // Take relies on this: it passes a null text on to the free function.
    EXPECT_EQ(OrvSimFreeText(nullptr), ORV_STATUS_SUCCESS);
}

// The members are atomic because the callback may run on a thread other than the test's. The edge
// starts at -1, so a callback that never ran cannot pass for one that reported edge 0.
struct Change {
    std::atomic<int> count{0};
    std::atomic<int> edge{-1};
};

// Stores the edge before raising the count, so a reader that sees the new count also sees its
// edge. The context must point to a Change that lives as long as the registration.
void ORV_CALL OnChange(int32_t, int32_t edge, int32_t, void* context) {
    auto* c = static_cast<Change*>(context);
    c->edge = edge;
    ++c->count;
}

TEST_F(SimApiTest, PinLevelReachesTheCallback) {
    ASSERT_EQ(OrvSimLoadScenario("{\"gpio\": {\"pinCount\": 8}}", nullptr), ORV_STATUS_SUCCESS);
    Change change;
    ASSERT_EQ(VorskRegValueChangedCallback(4, OnChange, &change), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvSimSetPinLevel(4, 1), ORV_STATUS_SUCCESS);
    // The counters are read after this wait, since the callback may still be under way when the
    // call that sets the level returns.
    EXPECT_EQ(OrvSimWaitForGpioEvents(), ORV_STATUS_SUCCESS);
    EXPECT_EQ(change.count, 1);
    EXPECT_EQ(change.edge, 1);
    EXPECT_EQ(OrvSimSetPinLevel(4, 1), ORV_STATUS_SUCCESS);  // no change, no event
    EXPECT_EQ(OrvSimSetPinLevel(4, 0), ORV_STATUS_SUCCESS);
    // One wait covers both calls above: the repeated level 1 adds nothing and the change to 0 adds
    // one event, so the count goes from 1 to 2.
    OrvSimWaitForGpioEvents();
    EXPECT_EQ(change.count, 2);
    EXPECT_EQ(change.edge, 0);
    char* json = nullptr;
    ASSERT_EQ(OrvSimGetPinJSON(4, &json), ORV_STATUS_SUCCESS);
    EXPECT_EQ(Take(json), R"({"pin":4,"level":0,"driveMode":0,"debounceTimeout":0,"open":true,"registrations":1})");
    // A level other than 0 or 1 is a bad argument, whereas a pin outside the scenario's 8,
    // numbered 0 to 7, is one that does not exist. The two give different statuses.
    EXPECT_EQ(OrvSimSetPinLevel(4, 2), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(OrvSimSetPinLevel(99, 1), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(LastSimError(), "the controller has no pin 99");
    EXPECT_EQ(OrvSimGetPinJSON(99, &json), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(json, nullptr);
    // Ends the use of the local variable change as callback context before it goes out of scope.
    // Only the registration count is checked afterwards, as the pin itself stays open.
    EXPECT_EQ(VorskUnRegValueChangedCallback(4), ORV_STATUS_SUCCESS);
    ASSERT_EQ(OrvSimGetPinJSON(4, &json), ORV_STATUS_SUCCESS);
    EXPECT_NE(Take(json).find("\"registrations\":0"), std::string::npos);
}

// A manual scan stays in progress until the test completes or fails it. The scenario lists no
// networks, so any that appear were supplied by the test, and the stored profile lets a connection
// be made by name alone.
constexpr const char* kStation = R"({"wlan": {"interfaces": [{
    "guid": "{6B29FC40-CA47-1067-B31D-00DD010662DA}", "state": "disconnected",
    "scan": {"manual": true},
    "profiles": {"Cafe": {"authentication": "WPA2PSK", "encryption": "AES", "key": "espresso1"}}}]}})";

TEST_F(SimApiTest, ScanEndsWithTheNetworksTheTestGives) {
    ASSERT_EQ(OrvSimLoadScenario(kStation, nullptr), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvSimCompleteScan(kGuid, nullptr), ORV_STATUS_ERROR);  // none in progress
    // Starts with a status that neither outcome expects, so a thread that stored nothing would be
    // noticed. The test thread reads it only after join, which is why a plain variable is enough.
    OrvStatus scanned = ORV_STATUS_NOT_INITIALIZED;
    std::thread scan([&] { scanned = OrvWifiScan(kGuid, 60000); });
    // Without this wait the completion could come before the other thread has begun its scan, and
    // would fail as the call above did with none in progress.
    ASSERT_EQ(OrvSimWaitForScan(kGuid, 60000), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvSimCompleteScan(kGuid, R"([{"ssid": "Cafe", "profileName": "Cafe", "signalQuality": 70,
        "securityEnabled": true, "auth": "WPA2PSK", "cipher": "CCMP", "flags": 2}])"),
              ORV_STATUS_SUCCESS);
    scan.join();
    EXPECT_EQ(scanned, ORV_STATUS_SUCCESS);
    // The authentication given as "WPA2PSK" is reported by the export as "WPA2-Personal".
    EXPECT_NE(NetworkList().find("\"auth_algorithm\": \"WPA2-Personal\""), std::string::npos) << NetworkList();

    // The variable still holds SUCCESS from the first scan, so the ERROR expected after the join
    // can only come from this one.
    std::thread failing([&] { scanned = OrvWifiScan(kGuid, 60000); });
    ASSERT_EQ(OrvSimWaitForScan(kGuid, 60000), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvSimFailScan(kGuid, 0x10001), ORV_STATUS_SUCCESS);
    failing.join();
    EXPECT_EQ(scanned, ORV_STATUS_ERROR);
    // No scan is in progress now, yet the answer is INVALID_PARAMETER and not ERROR, so the list
    // is parsed before a scan is looked for. In the message "<networks>" takes the place of a file
    // name and [0] is the index of the entry.
    EXPECT_EQ(OrvSimCompleteScan(kGuid, "[{\"ssid\": 5}]"), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(LastSimError(), "<networks>:1: [0].ssid: expected a string");
    EXPECT_EQ(OrvSimWaitForScan("not a guid", 0), ORV_STATUS_INVALID_PARAMETER);
}

TEST_F(SimApiTest, ConnectionsEndAsTheTestDecides) {
    ASSERT_EQ(OrvSimLoadScenario(kStation, nullptr), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvWifiConnectAndWait(kGuid, "Cafe", 60000), ORV_STATUS_SUCCESS);
    // Queued beforehand because the connection below runs to its end within a single call on this
    // thread.
    ASSERT_EQ(OrvSimQueueConnectOutcome(kGuid, 0x48014), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvWifiConnectAndWait(kGuid, "Cafe", 60000), ORV_STATUS_ERROR);
    char* json = nullptr;
    ASSERT_EQ(OrvGetLastErrorJSONInfo(&json), ORV_STATUS_SUCCESS);
    // The JSON gives the reason in decimal: 0x48014 is 4 * 65536 + 32768 + 20 = 294932.
    EXPECT_NE(std::string(json).find("\"reason\": 294932"), std::string::npos) << json;
    OrvFreeWirelessJsonBuffer(json);
    EXPECT_EQ(OrvWifiConnectAndWait(kGuid, "Cafe", 60000), ORV_STATUS_SUCCESS);  // one outcome, used

    // Held: pending until decided.
    ASSERT_EQ(OrvSimHoldConnects(kGuid, 1), ORV_STATUS_SUCCESS);
    OrvStatus connected = ORV_STATUS_NOT_INITIALIZED;
    std::thread connect([&] { connected = OrvWifiConnectAndWait(kGuid, "Cafe", 60000); });
    // The connection must be pending before it can be decided: completing with none pending is an
    // error, as the check after the join shows.
    ASSERT_EQ(OrvSimWaitForConnect(kGuid, 60000), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvSimCompleteConnect(kGuid, 0x48014), ORV_STATUS_SUCCESS);
    connect.join();
    EXPECT_EQ(connected, ORV_STATUS_ERROR);
    EXPECT_EQ(OrvSimCompleteConnect(kGuid, 0), ORV_STATUS_ERROR);  // none pending

    // Holding has to end here. The connections below run on the test thread, so a held one would
    // have nobody left to complete it.
    ASSERT_EQ(OrvSimHoldConnects(kGuid, 0), ORV_STATUS_SUCCESS);
    // This failure is bound to a profile name and is taken back by setting reason 0, unlike the
    // queued outcome, which the next connection uses up.
    ASSERT_EQ(OrvSimSetConnectFailure(kGuid, "Cafe", 0x48014), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvWifiConnectAndWait(kGuid, "Cafe", 60000), ORV_STATUS_ERROR);
    ASSERT_EQ(OrvSimSetConnectFailure(kGuid, "Cafe", 0), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvWifiConnectAndWait(kGuid, "Cafe", 60000), ORV_STATUS_SUCCESS);

    char* xml = nullptr;
    ASSERT_EQ(OrvSimGetProfile(kGuid, "Cafe", &xml), ORV_STATUS_SUCCESS);
    EXPECT_NE(Take(xml).find("<keyMaterial>espresso1</keyMaterial>"), std::string::npos);
    EXPECT_EQ(OrvSimGetProfile(kGuid, "Other", &xml), ORV_STATUS_NOT_FOUND);
    // A well-formed GUID that no interface has gives NOT_FOUND, while text that is not a GUID
    // gives INVALID_PARAMETER.
    EXPECT_EQ(OrvSimQueueConnectOutcome("{00000000-0000-0000-0000-000000000001}", 0), ORV_STATUS_NOT_FOUND);
}

TEST_F(SimApiTest, ItemsAddedChangedAndRemoved) {
    ASSERT_EQ(OrvSimLoadScenario(R"({"wlan": {"interfaces": [{"guid": "{6B29FC40-CA47-1067-B31D-00DD010662DA}"}]},
        "bluetooth": {"radios": [{"name": "Radio", "address": "00-1A-7D-DA-71-13"}]}})", nullptr),
              ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvSimAddNetwork(kGuid, R"({"ssid": "Shop", "signalQuality": 40})"), ORV_STATUS_SUCCESS);
    EXPECT_NE(NetworkList().find("\"signal_quality\": 40"), std::string::npos);
    // The JSON of a change names just the members to alter, and the network is found by its SSID.
    EXPECT_EQ(OrvSimChangeNetwork(kGuid, "Shop", R"({"signalQuality": 90})"), ORV_STATUS_SUCCESS);
    EXPECT_NE(NetworkList().find("\"signal_quality\": 90"), std::string::npos);
    // A refused change leaves the network in place, since the removal that follows still finds it.
    EXPECT_EQ(OrvSimChangeNetwork(kGuid, "Shop", R"({"signalQuality": "high"})"), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(OrvSimRemoveNetwork(kGuid, "Shop"), ORV_STATUS_SUCCESS);
    EXPECT_EQ(NetworkList().find("Shop"), std::string::npos);
    EXPECT_EQ(OrvSimRemoveNetwork(kGuid, "Shop"), ORV_STATUS_NOT_FOUND);

    const char* second = "{0A1B2C3D-0405-0607-0809-0A0B0C0D0E0F}";
    EXPECT_EQ(OrvSimAddInterface(R"({"guid": "{0A1B2C3D-0405-0607-0809-0A0B0C0D0E0F}", "description": "USB"})"),
              ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvSimAddInterface(R"({"guid": "{0A1B2C3D-0405-0607-0809-0A0B0C0D0E0F}"})"),
              ORV_STATUS_INVALID_PARAMETER);  // one interface per GUID
    EXPECT_EQ(OrvSimChangeInterface(second, R"({"state": "connected"})"), ORV_STATUS_SUCCESS);
    WifiInterfaceInfo* interfaces = nullptr;
    ASSERT_EQ(OrvGetWifiInterfaceInfo(&interfaces), ORV_STATUS_SUCCESS);
    // The added interface is expected behind the scenario's own. Its description survives the
    // change above, which named only the state.
    ASSERT_NE(interfaces->next, nullptr);
    EXPECT_STREQ(interfaces->next->description, "USB");
    EXPECT_STREQ(interfaces->next->state, "interface connected");
    OrvWifiDestroyInterfaceInfoObject(interfaces);
    EXPECT_EQ(OrvSimRemoveInterface(second), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvSimRemoveInterface(second), ORV_STATUS_NOT_FOUND);

    EXPECT_EQ(OrvSimAddAdapter(R"({"adapterName": "{AA}", "friendlyName": "Ethernet", "ifIndex": 3,
        "ifType": "ethernet", "operStatus": "up", "unicast": ["10.0.0.5/8"]})"), ORV_STATUS_SUCCESS);
    // The key is the adapterName, not the friendly name.
    EXPECT_EQ(OrvSimChangeAdapter("{AA}", R"({"operStatus": "down"})"), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvSimRemoveAdapter("{AA}"), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvSimRemoveAdapter("{AA}"), ORV_STATUS_NOT_FOUND);

    // With null for the radio address the device goes to the scenario's only radio. An address
    // that belongs to no radio gives NOT_FOUND, as the last check shows.
    EXPECT_EQ(OrvSimAddBluetoothDevice(nullptr, R"({"name": "Mouse", "address": "00-1B-66-00-00-02"})"),
              ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvSimChangeBluetoothDevice("00-1B-66-00-00-02", R"({"name": "Keyboard"})"), ORV_STATUS_SUCCESS);
    BTRadioInfo* radios = nullptr;
    ASSERT_EQ(OrvGetBTInfo(&radios), ORV_STATUS_SUCCESS);
    ASSERT_NE(radios->devices, nullptr);
    EXPECT_STREQ(radios->devices->name, "Keyboard");
    EXPECT_EQ(radios->devices->next, nullptr);
    FreeBluetoothTree(radios);
    EXPECT_EQ(OrvSimRemoveBluetoothDevice("00-1B-66-00-00-02"), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvSimAddBluetoothDevice("00-00-00-00-00-09", R"({"name": "X"})"), ORV_STATUS_NOT_FOUND);
}

TEST_F(SimApiTest, ServiceFaultsTraceAndHeld) {
    ASSERT_EQ(OrvSimLoadScenario(R"({"wlan": {"interfaces": [{"guid": "{6B29FC40-CA47-1067-B31D-00DD010662DA}",
                                                               "networks": [{"ssid": "Shop"}]}]}})",
                                 nullptr),
              ORV_STATUS_SUCCESS);
    WifiInterfaceInfo* interfaces = nullptr;
    ASSERT_EQ(OrvSimSetWlanService(0), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvGetWifiInterfaceInfo(&interfaces), ORV_STATUS_NOT_FOUND);
    ASSERT_EQ(OrvSimSetWlanService(1), ORV_STATUS_SUCCESS);


    // The third argument picks which call fails, counted from 1, which is why 0 is refused below.
    // The 5 is the Win32 error the call returns, access denied.
    ASSERT_EQ(OrvSimAddFault("WlanEnumInterfaces", 5, 1, 1), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvGetWifiInterfaceInfo(&interfaces), ORV_STATUS_NOT_FOUND);
    ASSERT_EQ(OrvGetWifiInterfaceInfo(&interfaces), ORV_STATUS_SUCCESS);  // one call only
    OrvWifiDestroyInterfaceInfoObject(interfaces);
    EXPECT_EQ(OrvSimAddFault("WlanEnumInterfaces", 5, 0, 1), ORV_STATUS_INVALID_PARAMETER);
    uint64_t count = 0;
    ASSERT_EQ(OrvSimGetCallCount("WlanEnumInterfaces", &count), ORV_STATUS_SUCCESS);
    // The call that was made to fail is counted as well as the one that succeeded.
    EXPECT_EQ(count, 2u);

    // Drops the calls recorded so far, so that the first line read below belongs to the export
    // called next.
    ASSERT_EQ(OrvSimClearTrace(), ORV_STATUS_SUCCESS);
    ASSERT_EQ(OrvGetWifiInterfaceInfo(&interfaces), ORV_STATUS_SUCCESS);
    char* held = nullptr;
    // Read while the caller still owns the interface list. The zeros show that the list is the
    // library's own memory and that the WLAN session and platform memory were released before the
    // export returned.
    ASSERT_EQ(OrvSimGetHeldJSON(&held), ORV_STATUS_SUCCESS);
    EXPECT_EQ(Take(held), R"({"wlanSessions":0,"wlanMemory":0,"bluetoothHandles":0,"runtimeReferences":0})");
    OrvWifiDestroyInterfaceInfoObject(interfaces);
    char* lines = nullptr;
    ASSERT_EQ(OrvSimGetTrace(&lines), ORV_STATUS_SUCCESS);
    std::string trace = Take(lines);
    // With position 0 rfind looks only at the start, so this tests how the trace begins. Each
    // traced call is one JSON object on a line of its own.
    EXPECT_EQ(trace.rfind("{\"call\":\"WlanOpenHandle\",\"result\":0,\"dwClientVersion\":2}\n", 0), 0u) << trace;
    ASSERT_EQ(OrvSimKeepTrace(0), ORV_STATUS_SUCCESS);
    ASSERT_EQ(OrvSimGetTrace(&lines), ORV_STATUS_SUCCESS);
    EXPECT_EQ(Take(lines), "");

    // Location access off: the network list is refused (access denied), as on Windows 11.
    ASSERT_EQ(OrvSimSetLocationAccess(0), ORV_STATUS_SUCCESS);
    WifiNetworkInfo* networks = nullptr;
    // The status is the same NOT_FOUND as for a stopped service, so the cause has to be read from
    // the last error, where the platform's result 5 appears.
    EXPECT_EQ(OrvWifiGetNetworkListInfo(kGuid, &networks), ORV_STATUS_NOT_FOUND);
    char* error = nullptr;
    ASSERT_EQ(OrvGetLastErrorJSONInfo(&error), ORV_STATUS_SUCCESS);
    EXPECT_NE(std::string(error).find("\"result\": 5"), std::string::npos) << error;
    OrvFreeWirelessJsonBuffer(error);
    ASSERT_EQ(OrvSimSetLocationAccess(1), ORV_STATUS_SUCCESS);
    ASSERT_EQ(OrvWifiGetNetworkListInfo(kGuid, &networks), ORV_STATUS_SUCCESS);
    OrvWifiDestroyNetworkInfoListObject(networks);
    // Not elevated: configuring the hosted network (its enable property) is refused.
    ASSERT_EQ(OrvSimSetElevated(0), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvHostedNetworkCreate("Shop", "password1"), ORV_STATUS_ERROR);
    ASSERT_EQ(OrvSimSetElevated(1), ORV_STATUS_SUCCESS);
}

}  // namespace
}  // namespace orv::test
