// Connect and disconnect requests.
#if !defined(_WIN32)  // (on Windows platform/win32.h brings windows.h, after winsock2.h)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "orv_wireless.h"
#include "platform/win32.h"
#include "sim_test.h"

namespace orv::test {
namespace {

constexpr const char* kGuid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";

constexpr const char* kScenario = R"({"text":{"ansiCodePage":1252},"wlan":{"interfaces":[
  {"guid":"{6B29FC40-CA47-1067-B31D-00DD010662DA}",
   "networks":[{"ssid":"Shop","securityEnabled":true,"auth":7,"cipher":4}],
   "profiles":{"Home":"<WLANProfile><name>Home</name></WLANProfile>",
               "Caf\u00e9":"<WLANProfile><name>Caf\u00e9</name></WLANProfile>"}}]}})";

class Connect : public SimTest {};

TEST_F(Connect, RequestByProfile) {
    Load(kScenario);
    ASSERT_EQ(OrvWifiConnect(kGuid, "Home"), ORV_STATUS_SUCCESS);
    auto requests = sim::Trace("WlanConnect");
    ASSERT_EQ(requests.size(), 1u);
    const sim::TraceEntry& r = requests[0];
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.Member("InterfaceGuid"), std::string("\"") + kGuid + "\"");
    EXPECT_EQ(r.Member("wlanConnectionMode"), "0");
    EXPECT_EQ(r.Member("strProfile"), "\"Home\"");
    EXPECT_EQ(r.Member("dot11BssType"), "1");
    EXPECT_EQ(r.Member("dwFlags"), "1");
    EXPECT_EQ(r.Member("pDot11Ssid"), "false");
    EXPECT_EQ(r.Member("pDesiredBssidList"), "false");
    EXPECT_EQ(sim::Trace("WlanOpenHandle").size(), 1u);
    EXPECT_EQ(sim::Trace("WlanCloseHandle").size(), 1u);
}

// The GUID is parsed here, so the lower-case text reaches the same interface.
TEST_F(Connect, LowerCaseGuidIsAccepted) {
    Load(kScenario);
    EXPECT_EQ(OrvWifiConnect("{6b29fc40-ca47-1067-b31d-00dd010662da}", "Home"), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvWifiDisConnect("{6b29fc40-ca47-1067-b31d-00dd010662da}"), ORV_STATUS_SUCCESS);
    EXPECT_EQ(sim::Trace("WlanConnect").at(0).Member("InterfaceGuid"), std::string("\"") + kGuid + "\"");
    EXPECT_EQ(sim::Trace("WlanDisconnect").at(0).Member("InterfaceGuid"), std::string("\"") + kGuid + "\"");
}

// A name argument that is valid UTF-8 and not plain ASCII is read as UTF-8, the form in which the
// library lists names, so that every listed name is accepted back; any other is read in the ANSI
// code page, so that ANSI callers keep working. On code page 1252 the UTF-8 and the ANSI spelling
// of "Caf\u00e9" name the same profile.
TEST_F(Connect, ProfileNamesAsListedOrInTheAnsiCodePage) {
    struct Case { const char* codePage; const char* name; };
    for (const Case& c : {Case{"1252", "Caf\xE9"}, Case{"1252", "Caf\xC3\xA9"}, Case{"65001", "Caf\xC3\xA9"}}) {
        SCOPED_TRACE(std::string(c.codePage) + " " + c.name);
        std::string scenario = kScenario;
        scenario.replace(scenario.find("1252"), 4, c.codePage);
        Load(scenario);
        EXPECT_EQ(OrvWifiConnect(kGuid, c.name), ORV_STATUS_SUCCESS);
        EXPECT_EQ(OrvWifiConnectAndWait(kGuid, c.name, 1000), ORV_STATUS_SUCCESS);
        for (const auto& r : sim::Trace("WlanConnect")) EXPECT_EQ(r.Member("strProfile"), "\"Caf\xC3\xA9\"");
        EXPECT_EQ(OrvWifiDeleteProfile(kGuid, c.name), ORV_STATUS_SUCCESS);
        // Windows refuses MB_PRECOMPOSED for UTF-8.
        for (const auto& e : sim::Trace("MultiByteToWideChar")) {
            if (e.Member("CodePage") == "65001" || std::string(c.codePage) == "65001") {
                EXPECT_EQ(std::stoi(e.Member("dwFlags")) & 1, 0);  // MB_PRECOMPOSED
            }
        }
        ExpectNothingHeld();
    }
}

// A name that does not convert exactly could name another profile (U+FFFD for a stray byte), and
// one longer than the service's names (255 units) could never be matched: both are refused before
// the service is asked, by every export that takes a profile name.
TEST_F(Connect, NamesThatCannotNameAProfileAreRefused) {
    const std::string longest(255, 'n'), tooLong(256, 'n');
    const std::string wideLongest = [] { std::string s; for (int i = 0; i < 255; ++i) s += "\xC3\xA9"; return s; }();
    struct Case { const char* codePage; std::string name; bool accepted; } cases[] = {
        {"65001", "Office\xC3", false},  // not UTF-8, and not text of code page 65001
        {"65001", "\xED\xA0\x80", false},  // an encoded surrogate
        {"1252", tooLong, false},
        {"1252", wideLongest + "\xC3\xA9", false},
        {"1252", longest, true},
        {"1252", wideLongest, true},
        {"1252", std::string(100000, 'n'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codePage) + " " + std::to_string(c.name.size()));
        std::string scenario = kScenario;
        scenario.replace(scenario.find("1252"), 4, c.codePage);
        Load(scenario);
        // The names are not stored: an accepted one reaches the service, which refuses it.
        EXPECT_EQ(OrvWifiConnect(kGuid, c.name.c_str()), ORV_STATUS_ERROR);
        EXPECT_EQ(OrvWifiConnectAndWait(kGuid, c.name.c_str(), 1000),
                  c.accepted ? ORV_STATUS_ERROR : ORV_STATUS_INVALID_PARAMETER);
        EXPECT_EQ(OrvWifiDeleteProfile(kGuid, c.name.c_str()),
                  c.accepted ? ORV_STATUS_NOT_FOUND : ORV_STATUS_INVALID_PARAMETER);
        EXPECT_EQ(sim::Trace("WlanOpenHandle").size(), c.accepted ? 3u : 0u);
        ExpectNothingHeld();
    }
}

TEST_F(Connect, RefusedRequests) {
    Load(kScenario);
    EXPECT_EQ(OrvWifiConnect(kGuid, nullptr), ORV_STATUS_ERROR);
    EXPECT_EQ(OrvWifiConnect(kGuid, "Unknown"), ORV_STATUS_ERROR);  // no such profile
    EXPECT_EQ(OrvWifiConnect("{11111111-2222-3333-4444-555555555555}", "Home"), ORV_STATUS_ERROR);
    EXPECT_EQ(OrvWifiDisConnect("{11111111-2222-3333-4444-555555555555}"), ORV_STATUS_ERROR);
    EXPECT_EQ(sim::Trace("WlanConnect").size(), 2u);
    EXPECT_EQ(sim::Trace("WlanDisconnect").size(), 1u);
    // A text that is not a braced GUID never reaches the service.
    for (const char* guid : {static_cast<const char*>(nullptr), "6B29FC40-CA47-1067-B31D-00DD010662DA", "",
                             "{6B29FC40-CA47-1067-B31D-00DD010662DA"}) {
        sim::ClearTrace();
        EXPECT_EQ(OrvWifiConnect(guid, "Home"), ORV_STATUS_ERROR);
        EXPECT_EQ(OrvWifiDisConnect(guid), ORV_STATUS_ERROR);
        EXPECT_TRUE(sim::Trace("WlanConnect").empty());
        EXPECT_TRUE(sim::Trace("WlanDisconnect").empty());
        ExpectNothingHeld();
    }
    for (const char* scenario : {"{}", R"({"wlan":{"service":false}})"}) {
        Load(scenario);
        EXPECT_EQ(OrvWifiConnect(kGuid, "Home"), ORV_STATUS_ERROR);
        EXPECT_EQ(OrvWifiDisConnect(kGuid), ORV_STATUS_ERROR);
    }
}

// An interface argument is read no further than a GUID text can reach (the first 100 bytes): a
// text that runs up to an inaccessible page is refused without touching it, and a GUID followed by
// anything is refused however long it is.
TEST_F(Connect, GuidArgumentIsReadNoFurtherThanItCanMatter) {
    Load(kScenario);
    // A page of text with an inaccessible page behind it.
#if defined(_WIN32)
    const size_t page = 0x1000;
    auto* pages = static_cast<char*>(VirtualAlloc(nullptr, 2 * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(pages, nullptr);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(pages + page, page, PAGE_NOACCESS, &old));
#else
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    auto* pages = static_cast<char*>(::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(::mprotect(pages + page, page, PROT_NONE), 0);
#endif
    std::memset(pages, 'A', page);
    char* unterminated = pages + page - 100;
    std::memcpy(unterminated, kGuid, 38);
    EXPECT_EQ(OrvWifiDisConnect(unterminated), ORV_STATUS_ERROR);
    EXPECT_EQ(OrvWifiConnect(unterminated, "Home"), ORV_STATUS_ERROR);
    EXPECT_EQ(OrvWifiSetProfile(unterminated, "Shop", nullptr, "12345678", 0), ORV_STATUS_ERROR);
    char* last = pages + page - 39;  // a GUID text whose terminator ends the page
    std::memcpy(last, kGuid, 39);
    EXPECT_EQ(OrvWifiDisConnect(last), ORV_STATUS_SUCCESS);
#if defined(_WIN32)
    VirtualFree(pages, 0, MEM_RELEASE);
#else
    ::munmap(pages, 2 * page);
#endif
    for (size_t length : {39u, 99u, 100u, 1u << 20, 64u << 20}) {
        std::string text = std::string(kGuid) + std::string(length - 38, '0');
        EXPECT_EQ(OrvWifiDisConnect(text.c_str()), ORV_STATUS_ERROR) << length;
    }
    EXPECT_EQ(sim::Trace("WlanDisconnect").size(), 1u);
}

TEST_F(Connect, Disconnect) {
    Load(kScenario);
    EXPECT_EQ(OrvWifiDisConnect(kGuid), ORV_STATUS_SUCCESS);
    auto requests = sim::Trace("WlanDisconnect");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].result, 0);
    EXPECT_EQ(requests[0].Member("InterfaceGuid"), std::string("\"") + kGuid + "\"");
}

// A profile installed for a visible network can be connected to by its SSID. The simulated
// service connects as it accepts the request; the list then shows the network connected, and a
// disconnect undoes it.
TEST_F(Connect, InstallThenConnect) {
    Load(kScenario);
    ASSERT_EQ(OrvWifiSetProfile(kGuid, "Shop", nullptr, "shop-passphrase", 0), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvWifiConnect(kGuid, "Shop"), ORV_STATUS_SUCCESS);
    WifiNetworkInfo* list = nullptr;
    ASSERT_EQ(OrvWifiGetNetworkListInfo(kGuid, &list), ORV_STATUS_SUCCESS);
    EXPECT_EQ(list->isConnected, 1);
    OrvWifiDestroyNetworkInfoListObject(list);
    EXPECT_EQ(OrvWifiDisConnect(kGuid), ORV_STATUS_SUCCESS);
    ASSERT_EQ(OrvWifiGetNetworkListInfo(kGuid, &list), ORV_STATUS_SUCCESS);
    EXPECT_EQ(list->isConnected, 0);
    OrvWifiDestroyNetworkInfoListObject(list);
}

// The service's notifications of a connection and a disconnection, in Windows' order: a connected
// interface disconnects first (disconnecting, disconnected), then connection_start and
// connection_complete; a disconnect is notified too ("WLAN_NOTIFICATION_ACM enumeration").
std::mutex g_codesLock;
std::vector<DWORD> g_codes;
VOID WINAPI RecordCode(PWLAN_NOTIFICATION_DATA data, PVOID) {
    std::lock_guard lock(g_codesLock);
    g_codes.push_back(data->NotificationCode);
}

TEST_F(Connect, NotifiedAsWindowsNotifiesIt) {
    sim::LoadDefaultScenario();  // connected by "Home"
    DWORD version = 0;
    HANDLE h = nullptr;
    ASSERT_EQ(WlanOpenHandle(2, nullptr, &version, &h), 0u);
    ASSERT_EQ(WlanRegisterNotification(h, WLAN_NOTIFICATION_SOURCE_ACM, FALSE, RecordCode, nullptr, nullptr, nullptr), 0u);
    ASSERT_EQ(OrvWifiConnect(kGuid, "Home"), ORV_STATUS_SUCCESS);
    ASSERT_EQ(OrvWifiDisConnect(kGuid), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvWifiDisConnect(kGuid), ORV_STATUS_SUCCESS);  // disconnected already: nothing more
    sim::WaitForWlanNotifications();
    WlanCloseHandle(h, nullptr);
    std::lock_guard lock(g_codesLock);
    EXPECT_EQ(g_codes, (std::vector<DWORD>{wlan_notification_acm_disconnecting, wlan_notification_acm_disconnected,
                                           wlan_notification_acm_connection_start,
                                           wlan_notification_acm_connection_complete,
                                           wlan_notification_acm_disconnecting, wlan_notification_acm_disconnected}));
}

TEST_F(Connect, EveryFailingCallLeavesNothingHeld) {
    OrvStatus status = 0;
    auto check = [&](const std::string& call) {
        if (call != "GetACP") { EXPECT_EQ(status, ORV_STATUS_ERROR); }
    };
    int runs = SweepCallFailures(kScenario, [&] { status = OrvWifiConnect(kGuid, "Home"); },
                                 check);
    runs += SweepCallFailures(kScenario, [&] { status = OrvWifiDisConnect(kGuid); }, check);
    EXPECT_GE(runs, 8);
}

}  // namespace
}  // namespace orv::test
