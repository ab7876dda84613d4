// The hosted network: Create, Start and Stop against the simulated service's state machine, and
// its inspection as a record tree and as JSON.
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "orv_wireless.h"
#include "platform/win32.h"
#include "sim_test.h"

namespace orv::test {
namespace {

// Drives the hosted network exports against a simulated service and judges each call by the status
// it returns, the service calls left in the trace and the state the simulation ends in. A test
// loads a JSON scenario, may plant faults that make chosen service calls fail, and then runs the
// export; loading also starts a new trace, so loops can load once per case. The control tests
// cover creating, starting and stopping, including the order of the service calls. The inspection
// tests read the same network as a record tree and as JSON text, and expect the two forms to
// agree. Whatever an export hands out must be given back through its matching release function.
constexpr const char* kDevice = "{3C1D5E7A-9B2F-4A6C-8D0E-1F2A3B4C5D6E}";

// A hosted network of the given state with settings, security and a device; `extra` adds members
// to `wlan.hosted`.
std::string Hosted(int state, const std::string& extra = "", bool enabled = true) {
    // The text in `extra` lands inside the "hosted" object right after channelFrequency, so it has
    // to begin with a comma and hold complete members, such as `,"startUsing":"accepts"`. The
    // closing braces are added here.
    return R"({"wlan":{"hosted":{"state":)" + std::to_string(state) + R"(,"enabled":)" +
           (enabled ? "true" : "false") + R"(,"settings":{"ssid":"Shop","maxPeers":100},)"
           R"("security":{"auth":7,"cipher":4},"deviceGuid":")" + kDevice +
           R"(","bssid":"02-11-22-33-44-55","phyType":7,"channelFrequency":2437)" + extra + "}}}";
}

// The second address is written in lower case with colons, while the record and the JSON are
// expected to show it as AA-BB-CC-00-11-33, so the input form must not leak through. Its authState
// of 7 has no name and exercises the fallback text.
constexpr const char* kTwoPeers =
    R"(,"peers":[{"mac":"AA-BB-CC-00-11-22","authState":1},{"mac":"aa:bb:cc:00:11:33","authState":7}])";

// Returns the names of the traced calls in order, for comparing whole sequences. Function lookups
// are made once for the process, so keeping them would make the expected list depend on which
// export ran first.
std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    // Releases of service memory are dropped as well, so the lists show only the steps that act on
    // the service or its handle.
    for (const auto& e : sim::Trace())
        if (e.call != "WlanFreeMemory" && e.call != "GetModuleHandleW" && e.call != "GetProcAddress")
            calls.push_back(e.call);
    return calls;
}

// Gives exactly `size` bytes as upper-case hex, with zeros for the bytes that `bytes` does not
// have. Hex("Cafe", 32) is 43616665 followed by 56 zero digits, the way a zero-filled 32-byte
// field shows in the trace.
std::string Hex(const std::string& bytes, size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (size_t i = 0; i < size; ++i) {
        // The cast to unsigned keeps a byte of 0x80 or above from becoming a negative index into
        // `digits`.
        unsigned char c = i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Trace members that are texts come back with their quotation marks, while numbers come back bare,
// so an expected text has to be wrapped before it is compared.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The same machine with a process that is not elevated (WLAN_SECURABLE_OBJECT: the privileged
// hosted network functions are for Administrators by default).
std::string Unelevated(const std::string& scenario) {
    std::string s = scenario;
    s.insert(s.find("{\"wlan\":{") + 9, "\"elevated\":false,");
    return s;
}

// 64 hexadecimal digits: a 32-byte binary key.
constexpr const char* kHexKey = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";

// The two fixtures add nothing to SimTest. They only give the tests two suite names, so that
// either group can be run by a filter.
class HostedControl : public SimTest {};
class HostedInspection : public SimTest {};

// ---- Create

TEST_F(HostedControl, CreateRefusesBadArgumentsBeforeAnyCall) {
    Load(Hosted(1));
    // A 64-byte key that is not 64 hexadecimal digits can be neither a passphrase (8 to 63
    // characters) nor a binary key (WlanHostedNetworkSetSecondaryKey), and a hosted network's
    // SSID is 1 to 32 bytes: refused before anything is stopped or changed, on an active network.
    Load(Hosted(2));
    const std::string key65(65, 'k'), key64(64, 'k'), ssid33(33, 's');
    std::string notHex = kHexKey;
    notHex[63] = 'g';
    const struct {
        const char* ssid;
        const char* key;
    } cases[] = {
        {nullptr, "password"}, {"Shop", nullptr}, {"Shop", "1234567"},
        {"Shop", key65.c_str()}, {ssid33.c_str(), "password"}, {"", "password"},
        {"Shop", key64.c_str()}, {"Shop", notHex.c_str()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OrvHostedNetworkCreate(c.ssid, c.key), ORV_STATUS_INVALID_PARAMETER)
            << (c.ssid ? c.ssid : "(null)") << " / " << (c.key ? c.key : "(null)");
    }
    EXPECT_TRUE(sim::Trace().empty());
    EXPECT_EQ(sim::CurrentHostedNetwork().state, 2u);
    EXPECT_EQ(sim::CurrentHostedNetwork().ssid, "Shop");
}

TEST_F(HostedControl, CreateAllowsConfiguresAndSetsThePassphrase) {
    Load(Hosted(1, "", false));
    ASSERT_FALSE(sim::CurrentHostedNetwork().enabled);
    ASSERT_EQ(OrvHostedNetworkCreate("Cafe", "password"), ORV_STATUS_SUCCESS);
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "WlanOpenHandle", "WlanHostedNetworkQueryStatus",
                           "WlanHostedNetworkSetProperty", "WlanHostedNetworkSetProperty",
                           "WlanHostedNetworkSetSecondaryKey", "WlanCloseHandle"}));
    auto set = sim::Trace("WlanHostedNetworkSetProperty");
    EXPECT_EQ(set[0].Member("OpCode"), "3");
    EXPECT_EQ(set[0].Member("dwDataSize"), "4");
    EXPECT_EQ(set[0].Member("bEnabled"), "1");
    EXPECT_EQ(set[1].Member("OpCode"), "0");
    EXPECT_EQ(set[1].Member("dwDataSize"), "40");
    EXPECT_EQ(set[1].Member("uSSIDLength"), "4");
    EXPECT_EQ(set[1].Member("ucSSID"), Quoted(Hex("Cafe", 32)));
    EXPECT_EQ(set[1].Member("dwMaxNumberOfPeers"), "100");
    sim::HostedNetworkNow now = sim::CurrentHostedNetwork();
    EXPECT_TRUE(now.enabled);
    EXPECT_EQ(now.ssid, "Cafe");
    EXPECT_EQ(now.state, 1u);  // configured, not started
    EXPECT_EQ(now.key, std::string("password", 9));
    EXPECT_TRUE(now.keyIsPassPhrase);
    EXPECT_TRUE(now.keyPersistent);
}

// A passphrase is handed over with its terminating zero counted; 64 hexadecimal digits are the
// 32-byte binary key they spell (WlanHostedNetworkSetSecondaryKey: a passphrase is 8 to 63
// characters, a binary key 32 bytes).
TEST_F(HostedControl, CreateKeyForms) {
    std::string binary;
    for (size_t i = 0; i < 64; i += 2) binary += static_cast<char>(std::stoi(std::string(kHexKey + i, 2), nullptr, 16));
    const struct {
        std::string key;
        std::string handedOver;
        const char* passphrase;
    } cases[] = {
        {"abcdefgh", std::string("abcdefgh", 9), "1"},
        {std::string(63, 'p'), std::string(63, 'p') + '\0', "1"},
        {kHexKey, binary, "0"},
    };
    for (const auto& c : cases) {
        Load(Hosted(1));
        EXPECT_EQ(OrvHostedNetworkCreate("Shop", c.key.c_str()), ORV_STATUS_SUCCESS) << c.key;
        auto sets = sim::Trace("WlanHostedNetworkSetSecondaryKey");
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(sets[0].Member("dwKeyLength"), std::to_string(c.handedOver.size()));
        EXPECT_EQ(sets[0].Member("pucKeyData"), Quoted(Hex(c.handedOver, c.handedOver.size())));
        EXPECT_EQ(sets[0].Member("bIsPassPhrase"), c.passphrase);
        EXPECT_EQ(sets[0].Member("bPersistent"), "1");
        EXPECT_EQ(sim::CurrentHostedNetwork().key, c.handedOver);
        ExpectNothingHeld();
    }
}

// The key Create sets is persistent: it stays with the service when the network stops. A key
// set for one session only is removed at the next stop (WlanHostedNetworkSetSecondaryKey).
TEST_F(HostedControl, CreatedKeyOutlivesAStop) {
    Load(Hosted(1));
    ASSERT_EQ(OrvHostedNetworkCreate("Cafe", "password"), ORV_STATUS_SUCCESS);
    ASSERT_EQ(OrvHostedNetworkStart(), ORV_STATUS_SUCCESS);
    ASSERT_EQ(sim::CurrentHostedNetwork().state, 2u);
    ASSERT_EQ(OrvHostedNetworkStop(), ORV_STATUS_SUCCESS);
    EXPECT_EQ(sim::CurrentHostedNetwork().state, 1u);
    EXPECT_EQ(sim::CurrentHostedNetwork().key, std::string("password", 9));
}

TEST_F(HostedControl, CreateSsidLengths) {
    const std::string ssid32 = "0123456789abcdefghijklmnopqrstuv";
    Load(Hosted(1));
    ASSERT_EQ(OrvHostedNetworkCreate(ssid32.c_str(), "password"), ORV_STATUS_SUCCESS);
    auto set = sim::Trace("WlanHostedNetworkSetProperty");
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[1].Member("uSSIDLength"), "32");
    EXPECT_EQ(set[1].Member("ucSSID"), Quoted(Hex(ssid32, 32)));
    EXPECT_EQ(sim::CurrentHostedNetwork().ssid, ssid32);
}

TEST_F(HostedControl, CreateOnAnActiveNetworkStopsItFirst) {
    Load(Hosted(2));
    ASSERT_EQ(OrvHostedNetworkCreate("Cafe", "password"), ORV_STATUS_SUCCESS);
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "WlanOpenHandle", "WlanHostedNetworkQueryStatus",
                           "WlanHostedNetworkQueryStatus", "WlanHostedNetworkForceStop",
                           "WlanHostedNetworkSetProperty", "WlanHostedNetworkSetProperty",
                           "WlanHostedNetworkSetSecondaryKey", "WlanCloseHandle"}));
    EXPECT_EQ(sim::CurrentHostedNetwork().state, 1u);  // not running afterwards
    EXPECT_EQ(sim::CurrentHostedNetwork().ssid, "Cafe");

    // A refused stop does not stop the creation, and the network stops all the same: the
    // service moves an active network to idle to persist new settings
    // (WlanHostedNetworkSetProperty).
    Load(Hosted(2));
    sim::AddFault("WlanHostedNetworkForceStop", 5);
    EXPECT_EQ(OrvHostedNetworkCreate("Cafe", "password"), ORV_STATUS_SUCCESS);
    EXPECT_EQ(sim::CurrentHostedNetwork().state, 1u);
}

// The one diagnostic: a refused allow names the file and line of the call and its result. The
// later failures are silent.
TEST_F(HostedControl, CreateAllowFailureWritesTheDiagnostic) {
    Load(Hosted(1));
    sim::AddFault("WlanHostedNetworkSetProperty", 5, 1, 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(OrvHostedNetworkCreate("Cafe", "password"), ORV_STATUS_ERROR);
    std::string out = testing::internal::GetCapturedStdout();
    // "[FILE:LINE] Set the bearer network mode to allow fail =5\n\n"
    const std::string tail = "] Set the bearer network mode to allow fail =5\n\n";
    ASSERT_TRUE(out.size() > tail.size() && out[0] == '[' &&
                out.compare(out.size() - tail.size(), tail.size(), tail) == 0)
        << out;
    std::string location = out.substr(1, out.size() - tail.size() - 1);
    size_t colon = location.rfind(':');
    ASSERT_NE(colon, std::string::npos) << out;
    std::string file = location.substr(0, colon), number = location.substr(colon + 1);
    // The path in the repository, not the build machine's (the build maps its folder away).
    ASSERT_EQ(file, "wireless/hosted/accesspoint.cpp");
    ASSERT_FALSE(number.empty());
    ASSERT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << number;
    std::optional<std::string> source = ReadFile(std::string(ORV_TEST_SCENARIOS) + "/../../" + file);
    ASSERT_TRUE(source) << file;
    std::string line;
    size_t start = 0;
    for (int n = std::stoi(number); n > 0 && start <= source->size(); --n) {
        size_t end = std::min(source->find('\n', start), source->size());
        line = source->substr(start, end - start);
        start = end + 1;
    }
    EXPECT_NE(line.find("SetProperty("), std::string::npos) << line;
    EXPECT_TRUE(sim::Trace("WlanHostedNetworkSetSecondaryKey").empty());

    for (const char* call : {"WlanHostedNetworkSetProperty", "WlanHostedNetworkSetSecondaryKey"}) {
        Load(Hosted(1));
        sim::AddFault(call, 5, std::strcmp(call, "WlanHostedNetworkSetProperty") == 0 ? 2 : 1, 1);
        testing::internal::CaptureStdout();
        EXPECT_EQ(OrvHostedNetworkCreate("Cafe", "password"), ORV_STATUS_ERROR) << call;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << call;
    }
}

TEST_F(HostedControl, EveryFailingCallOfCreateStartStopLeavesNothingHeld) {
    OrvStatus status = 0;
    int runs = SweepCallFailures(Hosted(2), [&] { status = OrvHostedNetworkCreate("Cafe", "password"); },
                                 [&](const std::string& call) {
                                     if (call == "WlanOpenHandle" ||
                                         call == "WlanHostedNetworkSetProperty" ||
                                         call == "WlanHostedNetworkSetSecondaryKey")
                                         EXPECT_EQ(status, ORV_STATUS_ERROR);
                                     else
                                         EXPECT_EQ(status, ORV_STATUS_SUCCESS);
                                 });
    EXPECT_GE(runs, 12);
    // A start the library holds is given back by Stop.
    for (const char* answer : {R"(,"startUsing":"accepts")", R"(,"startUsing":"activates")"}) {
        runs = SweepCallFailures(Hosted(1, answer), [&] { status = OrvHostedNetworkStart(); },
                                 [&](const std::string& call) {
                                     if (call == "WlanOpenHandle" || call == "WlanHostedNetworkStartUsing" ||
                                         call == "WlanHostedNetworkForceStart") {
                                         EXPECT_EQ(status, ORV_STATUS_ERROR);
                                     }
                                     sim::ClearFaults();
                                     EXPECT_EQ(OrvHostedNetworkStop(), ORV_STATUS_SUCCESS);
                                 });
        EXPECT_GE(runs, 6);
    }
    // Stop fails only when the network may still be running.
    SweepCallFailures(Hosted(2), [&] { status = OrvHostedNetworkStop(); },
                      [&](const std::string& call) {
                          bool stopped = sim::CurrentHostedNetwork().state != 2;
                          EXPECT_EQ(status, stopped ? ORV_STATUS_SUCCESS : ORV_STATUS_ERROR) << call;
                      });
}

// ---- Start and Stop

// Start: the calls in their order, and whether the library holds the session afterwards. A start
// by WlanHostedNetworkStartUsing lasts while the session that made it is open, so the library
// keeps it open; a forced start is tied to no session (WlanHostedNetworkForceStart), so the
// session is closed. The forced start needs an elevated process.
TEST_F(HostedControl, StartPaths) {
    const struct {
        int state;
        const char* answers;
        bool elevated;
        OrvStatus status;
        size_t startUsing, forceStart;
        uint32_t after;
        bool held;
        uint32_t kind;  // OrvHostedNetworkGetStartKind afterwards
    } cases[] = {
        {2, "", true, ORV_STATUS_SUCCESS, 0, 0, 2, false, ORV_HOSTED_START_NONE},
        {1, R"(,"startUsing":"activates")", true, ORV_STATUS_SUCCESS, 1, 0, 2, true, ORV_HOSTED_START_HELD},
        {1, R"(,"startUsing":"activates")", false, ORV_STATUS_SUCCESS, 1, 0, 2, true, ORV_HOSTED_START_HELD},
        {1, R"(,"startUsing":"accepts","forceStart":"activates")", true, ORV_STATUS_SUCCESS, 1, 1, 2, false,
         ORV_HOSTED_START_FORCED},
        {1, R"(,"startUsing":"accepts","forceStart":"activates")", false, ORV_STATUS_ERROR, 1, 1, 1, false,
         ORV_HOSTED_START_NONE},
        {1, R"(,"startUsing":"accepts","forceStart":"fails")", true, ORV_STATUS_ERROR, 1, 1, 1, false,
         ORV_HOSTED_START_NONE},
        {1, R"(,"startUsing":"fails")", true, ORV_STATUS_ERROR, 1, 0, 1, false, ORV_HOSTED_START_NONE},
        {0, "", true, ORV_STATUS_ERROR, 1, 0, 0, false, ORV_HOSTED_START_NONE},
    };
    // What a test before this one in the process left started is forgotten by a stop.
    Load(Hosted(1));
    ASSERT_EQ(OrvHostedNetworkStop(), ORV_STATUS_SUCCESS);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + c.answers + (c.elevated ? " elevated" : " not elevated"));
        Load(c.elevated ? Hosted(c.state, c.answers) : Unelevated(Hosted(c.state, c.answers)));
        EXPECT_EQ(OrvHostedNetworkStart(), c.status);
        EXPECT_EQ(sim::Trace("WlanHostedNetworkStartUsing").size(), c.startUsing);
        EXPECT_EQ(sim::Trace("WlanHostedNetworkForceStart").size(), c.forceStart);
        EXPECT_EQ(sim::CurrentHostedNetwork().state, c.after);
        EXPECT_EQ(sim::Trace("WlanOpenHandle").size(), 1u);
        EXPECT_EQ(sim::Trace("WlanCloseHandle").size(), c.held ? 0u : 1u);
        EXPECT_EQ(sim::HeldResources().wlanSessions, c.held ? 1 : 0);
        sim::ClearTrace();
        uint32_t kind = 99;
        EXPECT_EQ(OrvHostedNetworkGetStartKind(&kind), ORV_STATUS_SUCCESS);
        EXPECT_EQ(kind, c.kind);
        EXPECT_TRUE(sim::Trace().empty());  // the library's own knowledge: no service call
        EXPECT_EQ(OrvHostedNetworkStop(), ORV_STATUS_SUCCESS);
        ExpectNothingHeld();
        EXPECT_EQ(OrvHostedNetworkGetStartKind(&kind), ORV_STATUS_SUCCESS);
        EXPECT_EQ(kind, ORV_HOSTED_START_NONE);  // a stop that succeeded ends what it knew
    }
    // The state cannot be read after an accepted start: the start counts as made, and the
    // session that may carry it is kept.
    Load(Hosted(1, R"(,"startUsing":"accepts")"));
    sim::AddFault("WlanHostedNetworkQueryStatus", 5, 2, 1);
    EXPECT_EQ(OrvHostedNetworkStart(), ORV_STATUS_SUCCESS);
    EXPECT_TRUE(sim::Trace("WlanHostedNetworkForceStart").empty());
    EXPECT_EQ(sim::HeldResources().wlanSessions, 1);
    EXPECT_EQ(OrvHostedNetworkStop(), ORV_STATUS_SUCCESS);
}

// A started network stays started after Start returns, for as long as the library holds the
// session, and Stop ends both. On Windows the start of WlanHostedNetworkStartUsing is undone
// when its session closes (WlanHostedNetworkStartUsing), which this machine models.
TEST_F(HostedControl, StartLastsUntilStop) {
    Load(Hosted(1));
    ASSERT_EQ(OrvHostedNetworkStart(), ORV_STATUS_SUCCESS);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"WlanOpenHandle", "WlanHostedNetworkQueryStatus",
                                                 "WlanHostedNetworkStartUsing",
                                                 "WlanHostedNetworkQueryStatus"}));
    EXPECT_EQ(sim::CurrentHostedNetwork().state, 2u);
    // Other calls open and close their own sessions; the network keeps running.
    HostedNetworkInfo* info = nullptr;
    ASSERT_EQ(OrvHostedNetworkGetInfo(&info), ORV_STATUS_SUCCESS);
    EXPECT_STREQ(info->state, "active");
    OrvHostedNetworkDestroyInfoObject(info);
    EXPECT_EQ(OrvHostedNetworkStart(), ORV_STATUS_SUCCESS);  // active already: nothing more
    EXPECT_EQ(sim::CurrentHostedNetwork().state, 2u);
    EXPECT_EQ(sim::HeldResources().wlanSessions, 1);

    sim::ClearTrace();
    EXPECT_EQ(OrvHostedNetworkStop(), ORV_STATUS_SUCCESS);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"WlanOpenHandle", "WlanHostedNetworkQueryStatus",
                                                 "WlanHostedNetworkForceStop", "WlanCloseHandle",
                                                 "WlanCloseHandle"}));
    EXPECT_EQ(sim::CurrentHostedNetwork().state, 1u);
    ExpectNothingHeld();

    // Stopped by someone else, then started again: the new start is held, the old session
    // given back.
    ASSERT_EQ(OrvHostedNetworkStart(), ORV_STATUS_SUCCESS);
    ASSERT_EQ(OrvHostedNetworkCreate("Cafe", "password"), ORV_STATUS_SUCCESS);  // stops it
    EXPECT_EQ(sim::CurrentHostedNetwork().state, 1u);
    ASSERT_EQ(OrvHostedNetworkStart(), ORV_STATUS_SUCCESS);
    EXPECT_EQ(sim::CurrentHostedNetwork().state, 2u);
    EXPECT_EQ(sim::HeldResources().wlanSessions, 1);
    EXPECT_EQ(OrvHostedNetworkStop(), ORV_STATUS_SUCCESS);
}

// The simulated service itself, called as a program would: a StartUsing start lasts while a
// session that made it is open ("any Hosted Network state change caused by this function would
// be automatically undone if the calling application closes its calling handle",
// WlanHostedNetworkStartUsing); a forced start is tied to none (WlanHostedNetworkForceStart); a
// key set for one session is gone after the next stop (WlanHostedNetworkSetSecondaryKey).
TEST_F(HostedControl, TheServiceTiesAStartToItsSessions) {
    Load(Hosted(1));
    HMODULE wlan = GetModuleHandleW(ORV_WIDE("wlanapi.dll"));
    if (!wlan) wlan = LoadLibraryW(ORV_WIDE("wlanapi.dll"));
    ASSERT_NE(wlan, nullptr);
    auto find = [&](const char* name) { return reinterpret_cast<void (*)()>(GetProcAddress(wlan, name)); };
    auto startUsing = reinterpret_cast<PFN_WlanHostedNetworkStartUsing>(find("WlanHostedNetworkStartUsing"));
    auto forceStart = reinterpret_cast<PFN_WlanHostedNetworkForceStart>(find("WlanHostedNetworkForceStart"));
    auto forceStop = reinterpret_cast<PFN_WlanHostedNetworkForceStop>(find("WlanHostedNetworkForceStop"));
    auto setKey = reinterpret_cast<PFN_WlanHostedNetworkSetSecondaryKey>(find("WlanHostedNetworkSetSecondaryKey"));
    ASSERT_TRUE(startUsing && forceStart && forceStop && setKey);
    auto open = [] {
        DWORD version = 0;
        HANDLE h = nullptr;
        EXPECT_EQ(WlanOpenHandle(2, nullptr, &version, &h), 0u);
        return h;
    };
    UCHAR key[] = "one-time-key";
    HANDLE a = open(), b = open();
    ASSERT_EQ(setKey(a, sizeof key, key, TRUE, FALSE, nullptr, nullptr), 0u);
    ASSERT_EQ(startUsing(a, nullptr, nullptr), 0u);
    ASSERT_EQ(startUsing(b, nullptr, nullptr), 0u);
    WlanCloseHandle(a, nullptr);
    EXPECT_EQ(sim::CurrentHostedNetwork().state, 2u);  // b still holds it
    WlanCloseHandle(b, nullptr);
    EXPECT_EQ(sim::CurrentHostedNetwork().state, 1u);
    EXPECT_EQ(sim::CurrentHostedNetwork().key, "");  // used for that session only

    HANDLE c = open();
    ASSERT_EQ(setKey(c, sizeof key, key, TRUE, TRUE, nullptr, nullptr), 0u);
    ASSERT_EQ(startUsing(c, nullptr, nullptr), 0u);
    ASSERT_EQ(forceStart(c, nullptr, nullptr), 0u);
    WlanCloseHandle(c, nullptr);
    EXPECT_EQ(sim::CurrentHostedNetwork().state, 2u);  // forced: outlives every session
    HANDLE d = open();
    ASSERT_EQ(forceStop(d, nullptr, nullptr), 0u);
    WlanCloseHandle(d, nullptr);
    EXPECT_EQ(sim::CurrentHostedNetwork().state, 1u);
    EXPECT_EQ(sim::CurrentHostedNetwork().key, std::string(reinterpret_cast<char*>(key), sizeof key));

    // Without elevation the forced start is refused, with the reason saying so.
    sim::SetWlanElevated(false);
    HANDLE e = open();
    WLAN_HOSTED_NETWORK_REASON reason = wlan_hosted_network_reason_success;
    EXPECT_EQ(forceStart(e, &reason, nullptr), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(reason, wlan_hosted_network_reason_elevation_required);
    WlanCloseHandle(e, nullptr);
}

// A refused stop keeps the start held: the network is still running.
TEST_F(HostedControl, RefusedStopKeepsTheStart) {
    Load(Hosted(1));
    ASSERT_EQ(OrvHostedNetworkStart(), ORV_STATUS_SUCCESS);
    sim::AddFault("WlanHostedNetworkForceStop", 5, 1, 1);
    EXPECT_EQ(OrvHostedNetworkStop(), ORV_STATUS_ERROR);
    EXPECT_EQ(sim::CurrentHostedNetwork().state, 2u);
    EXPECT_EQ(sim::HeldResources().wlanSessions, 1);
    EXPECT_EQ(OrvHostedNetworkStop(), ORV_STATUS_SUCCESS);
    EXPECT_EQ(sim::CurrentHostedNetwork().state, 1u);
}

// Without elevation the administrator-only steps are refused with ERROR_ACCESS_DENIED
// (WlanHostedNetworkSetProperty for the enable flag, WlanHostedNetworkForceStart), and the last
// error says what is missing.
TEST_F(HostedControl, UnelevatedProcess) {
    Load(ScenarioFile("hosted-unelevated.json"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(OrvHostedNetworkCreate("Cafe", "password"), ORV_STATUS_ERROR);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("allow fail =5\n\n"), std::string::npos);
    EXPECT_EQ(sim::Trace("WlanHostedNetworkSetProperty").at(0).result, 5);
    std::string e = orv::LastErrorJson();
    EXPECT_NE(e.find("WlanHostedNetworkSetProperty"), std::string::npos) << e;
    EXPECT_NE(e.find("elevated"), std::string::npos) << e;
    EXPECT_EQ(e.find("Location"), std::string::npos) << e;

    // Any user may start it for as long as the session lasts (WlanHostedNetworkStartUsing).
    ASSERT_EQ(OrvHostedNetworkStart(), ORV_STATUS_SUCCESS);
    EXPECT_EQ(sim::CurrentHostedNetwork().state, 2u);
    EXPECT_EQ(OrvHostedNetworkStop(), ORV_STATUS_SUCCESS);
    EXPECT_EQ(sim::CurrentHostedNetwork().state, 1u);

    // A start accepted but not made active would need the forced start.
    Load(Unelevated(Hosted(1, R"(,"startUsing":"accepts")")));
    EXPECT_EQ(OrvHostedNetworkStart(), ORV_STATUS_ERROR);
    EXPECT_EQ(sim::Trace("WlanHostedNetworkForceStart").at(0).result, 5);
    e = orv::LastErrorJson();
    EXPECT_NE(e.find("WlanHostedNetworkForceStart"), std::string::npos) << e;
    EXPECT_NE(e.find("elevated"), std::string::npos) << e;
    EXPECT_EQ(sim::CurrentHostedNetwork().state, 1u);
}

TEST_F(HostedControl, StopActsOnlyOnAnActiveNetwork) {
    for (int state : {0, 1}) {
        Load(Hosted(state));
        EXPECT_EQ(OrvHostedNetworkStop(), ORV_STATUS_SUCCESS);
        // For an unavailable or idle network the query alone settles the matter: no stop is sent,
        // and the result is success because nothing was running.
        EXPECT_EQ(Calls(), (std::vector<std::string>{"WlanOpenHandle", "WlanHostedNetworkQueryStatus",
                                                     "WlanCloseHandle"}))
            << state;
        EXPECT_EQ(sim::CurrentHostedNetwork().state, static_cast<uint32_t>(state));
    }
    Load(Hosted(2));
    EXPECT_EQ(OrvHostedNetworkStop(), ORV_STATUS_SUCCESS);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"WlanOpenHandle", "WlanHostedNetworkQueryStatus",
                                                 "WlanHostedNetworkForceStop", "WlanCloseHandle"}));
    EXPECT_EQ(sim::CurrentHostedNetwork().state, 1u);
}

// A network that may still be running is not reported as stopped.
TEST_F(HostedControl, StopReportsWhatItCouldNotStop) {
    // A null `fault` means that the scenario alone causes the outcome. In the last row the fault
    // is planted but not reached, since an idle network gets no stop call, and so the status stays
    // success.
    const struct {
        const char* what;
        std::string scenario;
        const char* fault;
        int64_t result;
        OrvStatus status;
    } cases[] = {
        {"unreachable service", R"({"wlan":{"service":false,"hosted":{"state":2}}})", nullptr, 0, ORV_STATUS_ERROR},
        {"refused stop", Hosted(2), "WlanHostedNetworkForceStop", 5, ORV_STATUS_ERROR},
        {"unreadable state", Hosted(2), "WlanHostedNetworkQueryStatus", 5, ORV_STATUS_ERROR},
        {"refused stop of an idle network", Hosted(1), "WlanHostedNetworkForceStop", 5, ORV_STATUS_SUCCESS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.scenario);
        if (c.fault) sim::AddFault(c.fault, c.result);
        EXPECT_EQ(OrvHostedNetworkStop(), c.status);
        ExpectNothingHeld();
    }
    // This reads the simulation as the last row left it, so the idle network has to stay the last
    // case in the table.
    EXPECT_EQ(sim::CurrentHostedNetwork().state, 1u);
    Load(Hosted(2));
    // The refused stop is repeated outside the table to show that the reported failure is true:
    // the network is still active.
    sim::AddFault("WlanHostedNetworkForceStop", 5);
    EXPECT_EQ(OrvHostedNetworkStop(), ORV_STATUS_ERROR);
    EXPECT_EQ(sim::CurrentHostedNetwork().state, 2u);
}

TEST_F(HostedControl, UnreachableServiceFailsCreateAndStart) {
    Load(R"({"wlan":{"service":false,"hosted":{"state":1,"enabled":true}}})");
    EXPECT_EQ(OrvHostedNetworkCreate("Shop", "password"), ORV_STATUS_ERROR);
    EXPECT_EQ(OrvHostedNetworkStart(), ORV_STATUS_ERROR);
    // Unlike creating and starting, this export reports success even while the service cannot be
    // reached.
    EXPECT_EQ(OrvHostedNetworkShareNet(), ORV_STATUS_SUCCESS);
}

// ---- Functions missing from the service

TEST_F(HostedControl, MissingFunctionsFailTheHostedExportsOnly) {
    // The hosted network is active and enabled and the service has an interface, so the missing
    // functions are the only cause for the failures, and the Wi-Fi export at the end has something
    // to read.
    Load(R"({"wlan":{"interfaces":[{"guid":"{6B29FC40-CA47-1067-B31D-00DD010662DA}","state":1}],
             "hosted":{"functions":false,"state":2,"enabled":true}}})");
    EXPECT_EQ(OrvHostedNetworkCreate("Shop", "password"), ORV_STATUS_ERROR);
    EXPECT_EQ(OrvHostedNetworkStart(), ORV_STATUS_ERROR);
    EXPECT_EQ(OrvHostedNetworkStop(), ORV_STATUS_SUCCESS);
    // The pointer starts as a non-null dummy, to prove that a failing export stores null itself
    // and does not leave the caller's value in place.
    HostedNetworkInfo* info = reinterpret_cast<HostedNetworkInfo*>(1);
    EXPECT_EQ(OrvHostedNetworkGetInfo(&info), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(info, nullptr);
    char* json = reinterpret_cast<char*>(1);
    EXPECT_EQ(OrvHostedNetworkGetJSONInfo(&json), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(json, nullptr);
    // The lookup comes before the service is opened, so its failure leaves no handle to close.
    EXPECT_TRUE(sim::Trace("WlanOpenHandle").empty());
    EXPECT_EQ(sim::CurrentHostedNetwork().state, 2u);
    // Looked up once for the process, by name in wlanapi.dll.
    auto lookups = sim::Trace("GetProcAddress");
    EXPECT_GE(lookups.size(), 1u);
    // The bounds allow the lookup to give up at the first missing function as well as to ask for
    // all seven.
    EXPECT_LE(lookups.size(), 7u);
    EXPECT_EQ(lookups[0].Member("lpProcName"), "\"WlanHostedNetworkQueryStatus\"");
    // GetModuleHandleW finds only a module that is already loaded, so wlanapi.dll has to be in the
    // process by then.
    EXPECT_EQ(sim::Trace("GetModuleHandleW").at(0).Member("lpModuleName"), "\"wlanapi.dll\"");
    // Everything else works.
    WifiInterfaceInfo* interfaces = nullptr;
    EXPECT_EQ(OrvGetWifiInterfaceInfo(&interfaces), ORV_STATUS_SUCCESS);
    OrvWifiDestroyInterfaceInfoObject(interfaces);
}

TEST_F(HostedControl, FunctionsAreLookedUpOnceForTheProcess) {
    Load(Hosted(1));
    EXPECT_EQ(OrvHostedNetworkStop(), ORV_STATUS_SUCCESS);
    EXPECT_EQ(sim::Trace("GetProcAddress").size(), 7u);
    // Only the trace is cleared and the scenario stays loaded, so a lookup seen from here on would
    // be a repeated one.
    sim::ClearTrace();
    EXPECT_EQ(OrvHostedNetworkStart(), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvHostedNetworkStop(), ORV_STATUS_SUCCESS);
    EXPECT_TRUE(sim::Trace("GetProcAddress").empty());
    EXPECT_TRUE(sim::Trace("GetModuleHandleW").empty());
}

// ---- Inspection

HostedNetworkInfo* GetInfo() {
    // EXPECT is used because gtest's ASSERT macros cannot return from a function with a result.
    // Callers therefore test the pointer for null themselves, and they own the record and must
    // destroy it.
    HostedNetworkInfo* info = nullptr;
    EXPECT_EQ(OrvHostedNetworkGetInfo(&info), ORV_STATUS_SUCCESS);
    return info;
}

std::string GetJson() {
    char* json = nullptr;
    EXPECT_EQ(OrvHostedNetworkGetJSONInfo(&json), ORV_STATUS_SUCCESS);
    // The text is copied before the buffer is released, and null is replaced because a std::string
    // must not be built from it.
    std::string text = json ? json : "";
    OrvFreeWirelessJsonBuffer(json);
    return text;
}

// Unavailable: only the state; the empty device GUID names no adapter in either form, though
// the machine has adapters.
TEST_F(HostedInspection, UnavailableNetwork) {
    // The scenario holds an SSID, a BSSID, a channel and an adapter with the very device GUID, so
    // the empty results come from state 0 and not from missing data.
    const std::string scenario = R"({"wlan":{"hosted":{"state":0,"enabled":true,
        "settings":{"ssid":"Shop"},"deviceGuid":")" + std::string(kDevice) + R"(",
        "bssid":"02-11-22-33-44-55","channelFrequency":2437}},
      "ipHelper":{"adapters":[{"adapterName":")" + kDevice + R"(","ifIndex":15,"ifType":71}]}})";
    Load(scenario);
    HostedNetworkInfo* info = GetInfo();
    ASSERT_NE(info, nullptr);
    // The scenario says enabled, but that property is not queried in this state, as the empty
    // trace below shows, so the network counts as not allowed.
    EXPECT_EQ(info->isAllowed, 0);
    EXPECT_STREQ(info->state, "unavailable");
    for (char* text : {info->strGuid, info->ssid, info->bssid, info->key, info->phyType,
                       info->authAlgorithm, info->cipherAlgorithm})
        EXPECT_EQ(text, nullptr);
    EXPECT_EQ(info->channelFrequency, 0u);
    EXPECT_EQ(info->numPeers, 0);
    EXPECT_EQ(info->peerList, nullptr);
    EXPECT_EQ(info->connInfo, nullptr);
    // Without a device GUID there is nothing to match, so the adapters are not even listed.
    EXPECT_TRUE(sim::Trace("GetAdaptersAddresses").empty());
    EXPECT_TRUE(sim::Trace("WlanHostedNetworkQueryProperty").empty());
    EXPECT_EQ(OrvHostedNetworkDestroyInfoObject(info), ORV_STATUS_SUCCESS);

    // The comparison covers the whole text and so fixes member order and indentation. Texts that
    // are null in the record appear as empty strings, and there is no "peer_list" member.
    EXPECT_EQ(GetJson(),
              "[\n"
              "    {\n"
              "        \"is_allowed\": false,\n"
              "        \"state\": \"unavailable\",\n"
              "        \"strGuid\": \"\",\n"
              "        \"ssid\": \"\",\n"
              "        \"bssid\": \"\",\n"
              "        \"phy_type\": \"\",\n"
              "        \"channel_frequency\": 0,\n"
              "        \"num_peers\": 0,\n"
              "        \"auth_algorithm\": \"\",\n"
              "        \"cipher_algorithm\": \"\",\n"
              "        \"ConnInfo\": []\n"
              "    }\n"
              "]");
}

// A hosted network that was never given an SSID: its settings have none (the sanitizer build
// once caught a copy from a null pointer here), and the record and document say so.
TEST_F(HostedInspection, NetworkWithoutAnSsid) {
    Load(R"({"wlan":{"hosted":{"state":1}}})");
    HostedNetworkInfo* info = GetInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->state, "idle");
    EXPECT_EQ(info->ssid, nullptr);
    // The settings were in fact queried, so the null SSID reflects what they contain and not a
    // skipped step.
    EXPECT_FALSE(sim::Trace("WlanHostedNetworkQueryProperty").empty());
    EXPECT_EQ(OrvHostedNetworkDestroyInfoObject(info), ORV_STATUS_SUCCESS);
    EXPECT_NE(GetJson().find("\"ssid\": \"\",\n"), std::string::npos);
}

// Idle: no peer entries and "uknown" for the PHY type, while the count is the service's.
TEST_F(HostedInspection, IdleNetwork) {
    Load(Hosted(1, kTwoPeers));
    HostedNetworkInfo* info = GetInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->isAllowed, 1);
    EXPECT_STREQ(info->state, "idle");
    EXPECT_STREQ(info->strGuid, kDevice);
    EXPECT_STREQ(info->ssid, "Shop");
    EXPECT_STREQ(info->bssid, "02-11-22-33-44-55");
    EXPECT_EQ(info->key, nullptr);
    // The scenario does report phyType 7, which an active network shows as 802.11n; while the
    // network is idle the value is not used.
    EXPECT_STREQ(info->phyType, "uknown");
    EXPECT_EQ(info->channelFrequency, 2437u);
    EXPECT_EQ(info->numPeers, 2);
    // The count is 2 while the list is null, so code that walks the peers must follow the chain
    // and not count up to numPeers.
    EXPECT_EQ(info->peerList, nullptr);
    EXPECT_STREQ(info->authAlgorithm, "WPA2-Personal");
    EXPECT_STREQ(info->cipherAlgorithm, "AES");
    OrvHostedNetworkDestroyInfoObject(info);

    // The queries in order: state, connection settings, security settings, enable, status.
    std::vector<std::string> opcodes;
    for (const auto& e : sim::Trace("WlanHostedNetworkQueryProperty")) opcodes.push_back(e.Member("OpCode"));
    EXPECT_EQ(opcodes, (std::vector<std::string>{"0", "1", "3"}));
    // One query reads the state at the start, and the other reads the full status after the three
    // properties.
    EXPECT_EQ(sim::Trace("WlanHostedNetworkQueryStatus").size(), 2u);

    // "num_peers" is 2 but "peer_list" is left out. "ConnInfo" is empty because this scenario has
    // no adapters, although the device GUID is known.
    EXPECT_EQ(GetJson(),
              "[\n"
              "    {\n"
              "        \"is_allowed\": true,\n"
              "        \"state\": \"idle\",\n"
              "        \"strGuid\": \"{3C1D5E7A-9B2F-4A6C-8D0E-1F2A3B4C5D6E}\",\n"
              "        \"ssid\": \"Shop\",\n"
              "        \"bssid\": \"02-11-22-33-44-55\",\n"
              "        \"phy_type\": \"uknown\",\n"
              "        \"channel_frequency\": 2437,\n"
              "        \"num_peers\": 2,\n"
              "        \"auth_algorithm\": \"WPA2-Personal\",\n"
              "        \"cipher_algorithm\": \"AES\",\n"
              "        \"ConnInfo\": []\n"
              "    }\n"
              "]");
}

// Active with two peers in the service's order, the second with an authentication state of 7.
TEST_F(HostedInspection, ActiveNetworkWithPeers) {
    Load(Hosted(2, kTwoPeers));
    HostedNetworkInfo* info = GetInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->state, "active");
    EXPECT_STREQ(info->phyType, "802.11n");
    EXPECT_EQ(info->numPeers, 2);
    HostedNetworkPeer* peer = info->peerList;
    ASSERT_NE(peer, nullptr);
    EXPECT_STREQ(peer->macAddress, "AA-BB-CC-00-11-22");
    EXPECT_STREQ(peer->peerAuthState, "authenticated");
    peer = peer->next;
    ASSERT_NE(peer, nullptr);
    EXPECT_STREQ(peer->macAddress, "AA-BB-CC-00-11-33");
    // A value without a name is shown as its number in hex, so 7 becomes "Other (0x7)".
    EXPECT_STREQ(peer->peerAuthState, "Other (0x7)");
    EXPECT_EQ(peer->next, nullptr);
    OrvHostedNetworkDestroyInfoObject(info);

    // With peers to show, "peer_list" stands between "num_peers" and "auth_algorithm"; the other
    // members keep their order from the idle document.
    EXPECT_EQ(GetJson(),
              "[\n"
              "    {\n"
              "        \"is_allowed\": true,\n"
              "        \"state\": \"active\",\n"
              "        \"strGuid\": \"{3C1D5E7A-9B2F-4A6C-8D0E-1F2A3B4C5D6E}\",\n"
              "        \"ssid\": \"Shop\",\n"
              "        \"bssid\": \"02-11-22-33-44-55\",\n"
              "        \"phy_type\": \"802.11n\",\n"
              "        \"channel_frequency\": 2437,\n"
              "        \"num_peers\": 2,\n"
              "        \"peer_list\": [\n"
              "            {\n"
              "                \"mac_address\": \"AA-BB-CC-00-11-22\",\n"
              "                \"peer_auth_state\": \"authenticated\"\n"
              "            },\n"
              "            {\n"
              "                \"mac_address\": \"AA-BB-CC-00-11-33\",\n"
              "                \"peer_auth_state\": \"Other (0x7)\"\n"
              "            }\n"
              "        ],\n"
              "        \"auth_algorithm\": \"WPA2-Personal\",\n"
              "        \"cipher_algorithm\": \"AES\",\n"
              "        \"ConnInfo\": []\n"
              "    }\n"
              "]");
}

// The peer count decides how many entries are read: none for 0 or a negative count, as many as
// it says otherwise.
TEST_F(HostedInspection, PeerCountAsTheServiceReportsIt) {
    // Each pair is the reported count and the number of nodes expected. The count rules, not the
    // list: 3 gives three nodes although kTwoPeers names only two, and -1 gives none.
    const std::pair<int, int> cases[] = {{0, 0}, {-1, 0}, {1, 1}, {3, 3}};
    for (const auto& [numPeers, nodes] : cases) {
        Load(Hosted(2, std::string(kTwoPeers) + ",\"numPeers\":" + std::to_string(numPeers)));
        HostedNetworkInfo* info = GetInfo();
        ASSERT_NE(info, nullptr);
        // The reported number is passed on unchanged, so a negative count reaches the caller as it
        // is.
        EXPECT_EQ(info->numPeers, numPeers);
        int count = 0;
        for (HostedNetworkPeer* p = info->peerList; p; p = p->next) ++count;
        EXPECT_EQ(count, nodes) << numPeers;
        OrvHostedNetworkDestroyInfoObject(info);
    }
}

TEST_F(HostedInspection, StateNamesAndSsidField) {
    // The hex digits are lower case and not padded: 255 gives "0xff" and 5 gives "0x5".
    const std::pair<int, const char*> states[] = {{5, "Other (0x5)"}, {255, "Other (0xff)"}};
    for (const auto& [state, name] : states) {
        Load(Hosted(state));
        HostedNetworkInfo* info = GetInfo();
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->state, name);
        EXPECT_STREQ(info->phyType, "uknown");
        OrvHostedNetworkDestroyInfoObject(info);
    }
    // An SSID of 32 bytes is taken whole, and nothing behind the field.
    const std::string ssid32 = "0123456789abcdefghijklmnopqrstuv";
    Load(Hosted(1));
    // The name is stored through the create export and then read back. It fills all 32 bytes with
    // no terminating zero, so a copy that looked for a zero would run on into the next field.
    ASSERT_EQ(OrvHostedNetworkCreate(ssid32.c_str(), "password"), ORV_STATUS_SUCCESS);
    HostedNetworkInfo* info = GetInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->ssid, ssid32.c_str());
    OrvHostedNetworkDestroyInfoObject(info);
}

TEST_F(HostedInspection, EveryFailingCallLeavesNothingHeld) {
    for (bool asJson : {false, true}) {
        OrvStatus status = 0;
        bool result = false;
        // Each run releases what it received, so anything still held afterwards belongs to the
        // export. The release functions are called after a failure too and have to accept null.
        auto run = [&] {
            if (asJson) {
                char* json = nullptr;
                status = OrvHostedNetworkGetJSONInfo(&json);
                result = json != nullptr;
                OrvFreeWirelessJsonBuffer(json);
            } else {
                HostedNetworkInfo* info = nullptr;
                status = OrvHostedNetworkGetInfo(&info);
                result = info != nullptr;
                OrvHostedNetworkDestroyInfoObject(info);
            }
        };
        int runs = SweepCallFailures(Hosted(2, kTwoPeers), run, [&](const std::string& call) {
            // rfind with position 0 can match only at the start, which makes this a prefix test. A
            // failing service query must fail the whole inspection, while other failures may leave
            // it successful.
            if (call == "WlanOpenHandle" || call.rfind("WlanHostedNetwork", 0) == 0) {
                EXPECT_EQ(status, ORV_STATUS_NOT_FOUND);
            }
            // Status and pointer must agree: success comes with a result and failure comes with
            // null.
            EXPECT_EQ(status == ORV_STATUS_SUCCESS, result);
        });
        EXPECT_GE(runs, 10);
    }
}

TEST_F(HostedInspection, AllocationFailures) {
    const std::string scenario = Hosted(2, kTwoPeers);
    HostedNetworkInfo* info = nullptr;
    // The body first destroys the record of an earlier pass, so it can be run repeatedly and
    // leaves exactly one record to examine.
    RunOnceMore(scenario, [&] {
        OrvHostedNetworkDestroyInfoObject(info);
        ASSERT_EQ(OrvHostedNetworkGetInfo(&info), ORV_STATUS_SUCCESS);
    });
    ASSERT_TRUE(info && info->peerList && info->peerList->next);
    // These numbers say which malloc call produced each block, and they serve below as the
    // position of the call to fail. They must be taken while the record is alive, and they hold
    // only as long as a new run allocates in the same order.
    const uint64_t record = sim::MallocCallOf(info);
    const uint64_t secondPeer = sim::MallocCallOf(info->peerList->next);
    OrvHostedNetworkDestroyInfoObject(info);
    ASSERT_TRUE(record && secondPeer);
    // The record itself: NOT_FOUND with null stored.
    Load(scenario);
    sim::AddFault("malloc", 0, record, 1);
    info = reinterpret_cast<HostedNetworkInfo*>(1);
    EXPECT_EQ(OrvHostedNetworkGetInfo(&info), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(info, nullptr);
    // The second peer node: the peer chain is dropped, the record is still handed out.
    Load(scenario);
    sim::AddFault("malloc", 0, secondPeer, 1);
    ASSERT_EQ(OrvHostedNetworkGetInfo(&info), ORV_STATUS_SUCCESS);
    // Losing the second node drops the first one too, so the caller gets a complete chain or none.
    // numPeers still says 2.
    EXPECT_EQ(info->peerList, nullptr);
    EXPECT_EQ(info->numPeers, 2);
    EXPECT_STREQ(info->state, "active");
    OrvHostedNetworkDestroyInfoObject(info);
    // A text that cannot be copied stays null.
    sim::AddFault("_strdup", 0, 1, 1);
    ASSERT_EQ(OrvHostedNetworkGetInfo(&info), ORV_STATUS_SUCCESS);
    EXPECT_EQ(info->state, nullptr);
    EXPECT_STREQ(info->ssid, "Shop");
    OrvHostedNetworkDestroyInfoObject(info);
    // The JSON text for the caller.
    sim::AddFault("_strdup", 0, 1, 1);
    char* json = reinterpret_cast<char*>(1);
    EXPECT_EQ(OrvHostedNetworkGetJSONInfo(&json), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(json, nullptr);
}

TEST_F(HostedInspection, UnreachableServiceIsNotFound) {
    // A scenario without any "wlan" section must behave like a service that is switched off.
    for (const char* scenario : {R"({"wlan":{"service":false,"hosted":{"state":1}}})", "{}"}) {
        Load(scenario);
        HostedNetworkInfo* info = reinterpret_cast<HostedNetworkInfo*>(1);
        EXPECT_EQ(OrvHostedNetworkGetInfo(&info), ORV_STATUS_NOT_FOUND) << scenario;
        EXPECT_EQ(info, nullptr);
        char* json = reinterpret_cast<char*>(1);
        EXPECT_EQ(OrvHostedNetworkGetJSONInfo(&json), ORV_STATUS_NOT_FOUND) << scenario;
        EXPECT_EQ(json, nullptr);
    }
}

}  // namespace
}  // namespace orv::test
