// Stored profiles (listing and deleting), fresh scans and connections that report their outcome.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "orv_wireless.h"
#include "platform/win32.h"
#include "sim_test.h"

namespace orv::test {
namespace {

// Drives the wireless exports for stored profiles, scans and awaited connections against a
// simulated machine, and judges them by returned status, handed-over text, last error and the
// trace of platform calls. Each test first loads a scenario; loading also starts a new trace, so
// call counts cover only what ran since the last load or ClearTrace. The helpers copy results into
// C++ strings and release the library's memory at once. Exports that block until an outcome run on
// their own threads where the test has to act meanwhile, and their status is read only after the
// join.
constexpr const char* kGuid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
// The same GUID with lower-case hex digits: tests pass this one in and look the result up under
// kGuid, so letter case must not matter.
constexpr const char* kLowerGuid = "{6b29fc40-ca47-1067-b31d-00dd010662da}";
// Far above any run: only a guard against a hang, never what a verdict waits for.
constexpr uint32_t kHangGuardMs = 60000;

// Takes ownership of the buffer: the text is copied before the buffer is freed, so the pointer
// must not be used afterwards. Null becomes "(null)", which makes a failed comparison readable.
std::string Take(char* json) {
    std::string text = json ? json : "(null)";
    OrvFreeWirelessJsonBuffer(json);
    return text;
}

std::string LastErrorText() {
    // The status of the call below is ignored, so starting from null is what turns "nothing handed
    // over" into "(null)".
    char* json = nullptr;
    OrvGetLastErrorJSONInfo(&json);
    return Take(json);
}

// Gives numbers as decimal text, so result 87 reads "87". Text that does not parse, including
// "(null)", and a missing key both give "(none)". A value that is not a string must be an unsigned
// number, since GetUint accepts nothing else.
std::string LastErrorMember(const char* key) {
    rapidjson::Document doc;
    std::string text = LastErrorText();
    doc.Parse(text.c_str());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember(key)) return "(none)";
    const auto& v = doc[key];
    return v.IsString() ? v.GetString() : std::to_string(v.GetUint());
}

// The status is not checked, so a failed call looks like an empty list. The names are copied while
// the list is alive and stay valid after it is destroyed.
std::vector<std::string> NetworkSsids() {
    std::vector<std::string> ssids;
    WifiNetworkInfo* list = nullptr;
    OrvWifiGetNetworkListInfo(kGuid, &list);
    for (WifiNetworkInfo* n = list; n; n = n->next) ssids.push_back(n->ssid ? n->ssid : "");
    OrvWifiDestroyNetworkInfoListObject(list);
    return ssids;
}

class StoredProfiles : public SimTest {};

TEST_F(StoredProfiles, ListedInTheServicesOrderWithoutKeys) {
    Load(ScenarioFile("station-stored.json"));
    char* json = nullptr;
    ASSERT_EQ(OrvWifiGetProfileListJSONInfo(kLowerGuid, &json), ORV_STATUS_SUCCESS);
    std::string text = Take(json);
    EXPECT_EQ(text, R"([
    {
        "name": "Home",
        "ssid": "Home & Garden",
        "authentication": "WPA2PSK",
        "encryption": "AES",
        "connectionMode": "auto",
        "flags": 0
    },
    {
        "name": "Office",
        "ssid": "Office",
        "authentication": "WPA2",
        "encryption": "AES",
        "connectionMode": "manual",
        "flags": 2
    },
    {
        "name": "Wrong key",
        "ssid": "Shop",
        "authentication": "WPA2PSK",
        "encryption": "AES",
        "connectionMode": "manual",
        "flags": 0
    }
])");
    // Read without plaintext keys, one session for the whole call.
    auto reads = sim::Trace("WlanGetProfile");
    // One read for each profile in the list; the loop below would pass on an empty trace without
    // this count.
    ASSERT_EQ(reads.size(), 3u);
    for (const auto& r : reads) EXPECT_EQ(r.Member("dwFlags"), "0");
    EXPECT_EQ(sim::Trace("WlanOpenHandle").size(), 1u);
    EXPECT_EQ(text.find("correct horse"), std::string::npos);
}

// The service's list is its preference order: a new profile goes to the top, one replaced
// keeps its place (WlanSetProfile).
TEST_F(StoredProfiles, ANewProfileGoesFirst) {
    std::string scenario = ScenarioFile("station-stored.json");
    const std::string networks = "\"networks\": [";
    scenario.insert(scenario.find(networks) + networks.size(),
                    R"({ "ssid": "Cafe", "securityEnabled": true, "auth": 7, "cipher": 4 },)");
    Load(scenario);
    auto names = [] {
        char* json = nullptr;
        EXPECT_EQ(OrvWifiGetProfileListJSONInfo(kGuid, &json), ORV_STATUS_SUCCESS);
        rapidjson::Document d;
        d.Parse(Take(json).c_str());
        std::vector<std::string> list;
        for (const auto& p : d.GetArray()) list.push_back(p["name"].GetString());
        return list;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"Home", "Office", "Wrong key"}));
    ASSERT_EQ(OrvWifiSetProfile(kGuid, "Cafe", nullptr, "cafe-passphrase", 0), ORV_STATUS_SUCCESS);
    EXPECT_EQ(names(), (std::vector<std::string>{"Cafe", "Home", "Office", "Wrong key"}));
    ASSERT_EQ(OrvWifiSetProfile(kGuid, "Home", nullptr, "home-passphrase", 0), ORV_STATUS_SUCCESS);
    EXPECT_EQ(names(), (std::vector<std::string>{"Cafe", "Home", "Office", "Wrong key"}));
}

TEST_F(StoredProfiles, EmptyUnreadableAndMalformed) {
    // The profile XML breaks off inside the SSID name. What was read up to there is kept, the
    // elements never reached become empty strings, and the call still succeeds.
    Load(R"({"wlan":{"interfaces":[{"guid":"{6B29FC40-CA47-1067-B31D-00DD010662DA}",
        "profiles":{"Broken":"<WLANProfile><name>Broken</name><SSIDConfig><SSID><name>Half"}}]}})");
    char* json = nullptr;
    ASSERT_EQ(OrvWifiGetProfileListJSONInfo(kGuid, &json), ORV_STATUS_SUCCESS);
    EXPECT_EQ(Take(json), R"([
    {
        "name": "Broken",
        "ssid": "Half",
        "authentication": "",
        "encryption": "",
        "connectionMode": "",
        "flags": 0
    }
])");
    // An interface with no profiles is a success with an empty array, not ORV_STATUS_NOT_FOUND.
    Load(R"({"wlan":{"interfaces":[{"guid":"{6B29FC40-CA47-1067-B31D-00DD010662DA}"}]}})");
    ASSERT_EQ(OrvWifiGetProfileListJSONInfo(kGuid, &json), ORV_STATUS_SUCCESS);
    EXPECT_EQ(Take(json), "[]");
    // An unknown interface: the service refuses the list.
    json = reinterpret_cast<char*>(1);
    // json holds a non-null dummy address here, so finding null afterwards proves that the export
    // itself cleared it.
    EXPECT_EQ(OrvWifiGetProfileListJSONInfo("{11111111-2222-3333-4444-555555555555}", &json),
              ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(json, nullptr);
    EXPECT_EQ(LastErrorMember("call"), "WlanGetProfileList");
    // Arguments are checked before any call.
    sim::ClearTrace();
    // Null, empty, and a GUID without its braces. The dummy pointer is set again in each round
    // because the round before left null.
    for (const char* guid : {static_cast<const char*>(nullptr), "", "6B29FC40-CA47-1067-B31D-00DD010662DA"}) {
        json = reinterpret_cast<char*>(1);
        EXPECT_EQ(OrvWifiGetProfileListJSONInfo(guid, &json), ORV_STATUS_INVALID_PARAMETER);
        EXPECT_EQ(json, nullptr);
    }
    EXPECT_EQ(OrvWifiGetProfileListJSONInfo(kGuid, nullptr), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(sim::Trace("WlanOpenHandle").empty());
}

TEST_F(StoredProfiles, Delete) {
    Load(ScenarioFile("station-stored.json"));
    EXPECT_EQ(OrvWifiDeleteProfile(kLowerGuid, "Office"), ORV_STATUS_SUCCESS);
    // Looks into the simulated store directly, so the check does not rest on the listing export.
    EXPECT_FALSE(sim::StoredProfile(kGuid, "Office"));
    EXPECT_TRUE(sim::StoredProfile(kGuid, "Home"));
    EXPECT_EQ(OrvWifiDeleteProfile(kGuid, "Office"), ORV_STATUS_NOT_FOUND);
    // Unlike the listing, which answers ORV_STATUS_NOT_FOUND for an unknown interface, deletion
    // reports an error here and keeps the service's code 87, the Win32 invalid parameter error.
    EXPECT_EQ(OrvWifiDeleteProfile("{11111111-2222-3333-4444-555555555555}", "Home"), ORV_STATUS_ERROR);
    EXPECT_EQ(LastErrorMember("result"), "87");
    // The deletions above are in the trace and would spoil the check that refused arguments reach
    // no WlanDeleteProfile.
    sim::ClearTrace();
    EXPECT_EQ(OrvWifiDeleteProfile(kGuid, nullptr), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(OrvWifiDeleteProfile(kGuid, ""), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(OrvWifiDeleteProfile(nullptr, "Home"), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(OrvWifiDeleteProfile("{6B29FC40}", "Home"), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(sim::Trace("WlanDeleteProfile").empty());
    Load(R"({"wlan":{"service":false}})");
    EXPECT_EQ(OrvWifiDeleteProfile(kGuid, "Home"), ORV_STATUS_ERROR);
    EXPECT_EQ(LastErrorMember("call"), "WlanOpenHandle");
}

class Scan : public SimTest {};

// The list changes only when the scan completes, and OrvWifiScan returns only then.
TEST_F(Scan, ListChangesOnlyAfterTheScanCompletes) {
    Load(ScenarioFile("station-stored.json"));
    EXPECT_EQ(NetworkSsids(), std::vector<std::string>{"Home"});
    OrvStatus status = 0xDEAD;
    // OrvWifiScan blocks until the scan ends, so it needs its own thread while this one inspects
    // the list and completes the scan.
    std::thread scanner([&] { status = OrvWifiScan(kGuid, kHangGuardMs); });
    // Without this wait the completion could be signalled before the scan has begun.
    ASSERT_TRUE(sim::WaitForWlanScan(kGuid, kHangGuardMs));
    EXPECT_EQ(NetworkSsids(), std::vector<std::string>{"Home"});  // still the old list
    ASSERT_TRUE(sim::CompleteWlanScan(kGuid));
    scanner.join();
    EXPECT_EQ(status, ORV_STATUS_SUCCESS);
    EXPECT_EQ(NetworkSsids(), (std::vector<std::string>{"Home", "Shop"}));
    // Registered before the request and unregistered after the outcome.
    auto registrations = sim::Trace("WlanRegisterNotification");
    // One function both registers and unregisters; the source tells them apart, 8 in the first
    // call and 0 in the second.
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_EQ(registrations[0].Member("dwNotifSource"), "8");
    EXPECT_EQ(registrations[1].Member("dwNotifSource"), "0");
    auto calls = sim::Trace();
    // Index of the first call with that name, or the trace's length if there is none. A missing
    // registration therefore cannot compare as earlier than the scan, and a missing scan is caught
    // by at(0) below.
    auto position = [&](const char* name) {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].call == name) return i;
        return calls.size();
    };
    // Registering after the request could miss the completion of a scan that ends quickly.
    EXPECT_LT(position("WlanRegisterNotification"), position("WlanScan"));
    EXPECT_EQ(sim::Trace("WlanScan").at(0).Member("InterfaceGuid"), std::string("\"") + kGuid + "\"");
}

TEST_F(Scan, TimedScanFailedScanAndTimeout) {
    std::string timed = ScenarioFile("station-stored.json");
    // 14 is the length of the text replaced. If the scenario no longer contains it, find gives
    // npos and replace throws, so the test cannot go on with an unchanged scenario.
    timed.replace(timed.find("\"manual\": true"), 14, "\"durationMs\": 1");
    Load(timed);
    EXPECT_EQ(OrvWifiScan(kGuid, kHangGuardMs), ORV_STATUS_SUCCESS);
    EXPECT_EQ(NetworkSsids(), (std::vector<std::string>{"Home", "Shop"}));

    std::string failing = timed;
    failing.replace(failing.find("\"durationMs\": 1"), 15, "\"failReason\": \"0x10001\"");
    Load(failing);
    EXPECT_EQ(OrvWifiScan(kGuid, kHangGuardMs), ORV_STATUS_ERROR);
    EXPECT_EQ(LastErrorMember("call"), "WlanScan");
    // The scenario gives the reason in hexadecimal, the last error as a number: 0x10001 is
    // compared as "65537".
    EXPECT_EQ(LastErrorMember("reason"), std::to_string(0x10001));
    EXPECT_EQ(LastErrorMember("message"), "The reason for failure is unknown.");
    // A failed scan leaves the old list in place, without "Shop".
    EXPECT_EQ(NetworkSsids(), std::vector<std::string>{"Home"});

    // A manual scan that nobody completes: the wait ends at the time given.
    Load(ScenarioFile("station-stored.json"));
    EXPECT_EQ(OrvWifiScan(kGuid, 20), ORV_STATUS_ERROR);
    // 1460 is the Win32 timeout error. The call member is empty because the wait ran out and no
    // platform call failed.
    EXPECT_EQ(LastErrorMember("result"), "1460");
    EXPECT_EQ(LastErrorMember("call"), "");
    EXPECT_EQ(sim::Trace("WlanRegisterNotification").size(), 2u);  // removed on this path too
}

TEST_F(Scan, RefusedScans) {
    Load(ScenarioFile("station-stored.json"));
    EXPECT_EQ(OrvWifiScan("{11111111-2222-3333-4444-555555555555}", kHangGuardMs), ORV_STATUS_ERROR);
    EXPECT_EQ(LastErrorMember("call"), "WlanScan");
    sim::ClearTrace();
    for (const char* guid : {static_cast<const char*>(nullptr), "", "{6B29FC40-CA47-1067-B31D-00DD010662DA"})
        EXPECT_EQ(OrvWifiScan(guid, 10), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(sim::Trace("WlanOpenHandle").empty());
    Load(R"({"wlan":{"service":false}})");
    EXPECT_EQ(OrvWifiScan(kGuid, 10), ORV_STATUS_ERROR);
}

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
// "Do not call WlanRegisterNotification from a callback function ... Calling this function inside
// a callback function will result in the call never completing" (WlanRegisterNotification; the
// same for WlanCloseHandle): the simulated service ends the process there, loudly, rather than
// let a test pass that would hang on Windows.
HANDLE g_session = nullptr;
VOID WINAPI UnregisterInside(PWLAN_NOTIFICATION_DATA, PVOID) {
    WlanRegisterNotification(g_session, WLAN_NOTIFICATION_SOURCE_NONE, TRUE, nullptr, nullptr, nullptr, nullptr);
}
VOID WINAPI CloseInside(PWLAN_NOTIFICATION_DATA, PVOID) { WlanCloseHandle(g_session, nullptr); }

void NotifiedInto(WLAN_NOTIFICATION_CALLBACK callback) {
    Load(ScenarioFile("station-stored.json"));
    DWORD version = 0;
    WlanOpenHandle(2, nullptr, &version, &g_session);
    WlanRegisterNotification(g_session, WLAN_NOTIFICATION_SOURCE_ACM, TRUE, callback, nullptr, nullptr, nullptr);
    GUID guid{0x6B29FC40, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};
    WlanScan(g_session, &guid, nullptr, nullptr, nullptr);
    sim::CompleteWlanScan(kGuid);
    sim::WaitForWlanNotifications();
}

TEST(NotificationCallbacks, UnregisteringOrClosingInsideOneEndsTheTestLoudly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(NotifiedInto(UnregisterInside), "WlanRegisterNotification called inside a WLAN notification callback of the same session");
    EXPECT_DEATH(NotifiedInto(CloseInside), "WlanCloseHandle called inside a WLAN notification callback of the same session");
}
#endif

class ConnectAndWait : public SimTest {};

TEST_F(ConnectAndWait, SuccessAndWrongKey) {
    Load(ScenarioFile("station-stored.json"));
    EXPECT_EQ(OrvWifiConnectAndWait(kLowerGuid, "Home", kHangGuardMs), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvGetLastErrorJSONInfo(nullptr), ORV_STATUS_INVALID_PARAMETER);
    auto requests = sim::Trace("WlanConnect");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Member("strProfile"), "\"Home\"");
    EXPECT_EQ(requests[0].Member("dwFlags"), "1");

    EXPECT_EQ(OrvWifiConnectAndWait(kGuid, "Wrong key", kHangGuardMs), ORV_STATUS_ERROR);
    // Result 0 beside a non-zero reason: the request was accepted, and the failure arrived later
    // as the connection's outcome.
    EXPECT_EQ(LastErrorText(), "{\n"
                               "    \"export\": \"OrvWifiConnectAndWait\",\n"
                               "    \"call\": \"WlanConnect\",\n"
                               "    \"result\": 0,\n"
                               "    \"reason\": 294932,\n"
                               "    \"message\": \"The network key may be incorrect: the four-way handshake failed.\"\n"
                               "}");
    // Two calls for each connection, registering and unregistering, after success and failure
    // alike: 2 x 2 = 4.
    EXPECT_EQ(sim::Trace("WlanRegisterNotification").size(), 4u);
}

TEST_F(ConnectAndWait, RefusedRequests) {
    Load(ScenarioFile("station-stored.json"));
    EXPECT_EQ(OrvWifiConnectAndWait(kGuid, "Unknown", kHangGuardMs), ORV_STATUS_ERROR);
    // 1168 is the Win32 "not found" error, here for a profile name that is not stored.
    EXPECT_EQ(LastErrorMember("result"), "1168");
    sim::ClearTrace();
    EXPECT_EQ(OrvWifiConnectAndWait(kGuid, nullptr, 10), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(OrvWifiConnectAndWait(nullptr, "Home", 10), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(OrvWifiConnectAndWait("Home", "Home", 10), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(sim::Trace("WlanOpenHandle").empty());
}

// An interface whose connections' outcomes are notified as `outcome` says (never, or late).
std::string Silent(const std::string& outcome) {
    return std::string(R"({"wlan":{"interfaces":[{"guid":")") + kGuid + R"(","state":4,)" + outcome + R"(,
        "networks":[{"profileName":"Home","ssid":"Home","securityEnabled":true,"auth":7,"cipher":4,"flags":2}],
        "profiles":{"Home":"<WLANProfile><name>Home</name><SSIDConfig><SSID><name>Home</name></SSID></SSIDConfig></WLANProfile>",
                    "Wrong key":"<WLANProfile><name>Wrong key</name></WLANProfile>"},
        "connectFailures":{"Wrong key":"0x48014"}}]}})";
}

// Nothing ties a notification to the request, and "an application can time out and query the
// current interface state instead of waiting for a notification" (WlanRegisterNotification): a
// connection made whose outcome is notified late, or not at all, is reported as made.
TEST_F(ConnectAndWait, TimedOutButConnected) {
    for (const char* outcome : {R"("outcomeNotified":false)", R"("outcomeDelayMs":600000)"}) {
        SCOPED_TRACE(outcome);
        Load(Silent(outcome));
        EXPECT_EQ(OrvWifiConnectAndWait(kGuid, "Home", 20), ORV_STATUS_SUCCESS);
        auto queries = sim::Trace("WlanQueryInterface");
        ASSERT_EQ(queries.size(), 1u);
        EXPECT_EQ(queries[0].Member("OpCode"), "7");  // wlan_intf_opcode_current_connection
        // A connection that failed is not: the timeout is the reason.
        EXPECT_EQ(OrvWifiConnectAndWait(kGuid, "Wrong key", 20), ORV_STATUS_ERROR);
        EXPECT_EQ(LastErrorMember("result"), "1460");
        ExpectNothingHeld();
    }
    // Without location access the query is refused ("Changes to API behavior for Wi-Fi access and
    // location"): that, with its hint, is the reason given.
    Load(Silent(R"("outcomeNotified":false)"));
    sim::SetWlanLocationAccess(false);
    EXPECT_EQ(OrvWifiConnectAndWait(kGuid, "Home", 20), ORV_STATUS_ERROR);
    EXPECT_EQ(LastErrorMember("call"), "WlanQueryInterface");
    EXPECT_NE(LastErrorText().find("Location access"), std::string::npos);
}

// A wait of any length ends when the interface goes (wlan_notification_acm_interface_removal).
TEST_F(ConnectAndWait, EndsWhenTheInterfaceIsRemoved) {
    Load(Silent(R"("outcomeNotified":false)"));
    OrvStatus status = 0xDEAD;
    std::string error;
    std::thread connector([&] {
        status = OrvWifiConnectAndWait(kGuid, "Home", 0xFFFFFFFF);
        error = orv::LastErrorJson();
    });
    ASSERT_TRUE(WaitUntil([] { return !sim::Trace("WlanConnect").empty(); }));
    ASSERT_TRUE(sim::RemoveWlanInterface(kGuid));
    connector.join();
    EXPECT_EQ(status, ORV_STATUS_ERROR);
    EXPECT_NE(error.find("removed"), std::string::npos) << error;
}

// Other notifications, and other interfaces' and profiles' outcomes, do not end the wait.
TEST_F(ConnectAndWait, OnlyItsOwnOutcome) {
    Load(ScenarioFile("station-stored.json"));
    OrvStatus status = 0xDEAD;
    // A scan in progress meanwhile notifies its completion to the connect's session as well.
    std::thread scanner([] { OrvWifiScan(kGuid, kHangGuardMs); });
    // Makes sure the scan is under way before either connection starts, so that its completion can
    // fall into their waits.
    ASSERT_TRUE(sim::WaitForWlanScan(kGuid, kHangGuardMs));
    std::thread connector([&] { status = OrvWifiConnectAndWait(kGuid, "Wrong key", kHangGuardMs); });
    // While the connector waits, an outcome for another profile arrives first.
    EXPECT_EQ(OrvWifiConnectAndWait(kGuid, "Home", kHangGuardMs), ORV_STATUS_SUCCESS);
    // Also releases the scanner thread, which would otherwise block until the hang guard expires.
    sim::CompleteWlanScan(kGuid);
    connector.join();
    scanner.join();
    // The error can only be the wrong key's own outcome: had the connector taken the one for
    // "Home" or the scan's completion as its own, it would have reported success.
    EXPECT_EQ(status, ORV_STATUS_ERROR);
}

}  // namespace
}  // namespace orv::test
