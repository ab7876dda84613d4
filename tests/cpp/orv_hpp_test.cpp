// orv.hpp, built as C++17 with every warning an error: owners, chains, texts, errors and GPIO
// callbacks, on the simulated machine; nothing is left held (and, in the ASan build, nothing
// leaked).
#include "orv.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "sim_probe.h"

namespace {

// Identifies the wireless interface throughout these tests and must match the GUID inside
// kStationMachine character for character, since results are compared as plain text.
const std::string kWifi = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";

// A file that cannot be opened gives an empty string instead of an error here, so callers must
// check that the scenario loads.
std::string ReadScenario(const char* name) {
    std::ifstream file(std::string(ORV_TEST_SCENARIOS) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

static_assert(!std::is_copy_constructible_v<orv::Interfaces>);
static_assert(std::is_nothrow_move_constructible_v<orv::BluetoothTree>);
static_assert(!std::is_copy_constructible_v<orv::ValueChangedRegistration>);
static_assert(!std::is_copy_constructible_v<orv::WifiEventRegistration>);

TEST(OrvHpp, RecordChainsIterateAndRelease) {
    {
        // The owners live in an inner block so that their destructors have run before HeldTotal is
        // read after it.
        orv::Interfaces interfaces = orv::GetInterfaces();
        ASSERT_EQ(interfaces.size(), 1u);
        for (const WifiInterfaceInfo& i : interfaces) {
            EXPECT_EQ(i.guid, kWifi);
            std::vector<std::string> ssids;
            // The temporary chain lives until the loop ends, but no longer, so each SSID is
            // copied. A null SSID becomes "" because a std::string cannot be built from null.
            for (const WifiNetworkInfo& n : orv::GetNetworks(i.guid)) ssids.push_back(n.ssid ? n.ssid : "");
            ASSERT_FALSE(ssids.empty());
            EXPECT_EQ(ssids.front(), "FastLane");
        }
        orv::Connections all = orv::GetConnections();
        EXPECT_EQ(all.size(), 4u);
        // Passing a GUID narrows the result: four connections on the whole machine, one for this
        // interface.
        orv::Connections wifi = orv::GetConnections(kWifi);
        ASSERT_EQ(wifi.size(), 1u);
        std::vector<std::string> addresses;
        for (const ConnAddress& a : orv::Links<ConnAddress>(wifi->unicastAddresses)) addresses.push_back(a.text);
        EXPECT_EQ(addresses, (std::vector<std::string>{"fe80::3ea9:f4ff:fe12:3456", "192.168.1.23"}));

        orv::BluetoothTree tree = orv::GetBluetooth();
        ASSERT_EQ(tree.size(), 1u);
        std::vector<std::string> names;
        for (const BTRadioInfo& radio : tree)
            for (const BTDeviceInfo& device : orv::Links<BTDeviceInfo>(radio.devices)) names.push_back(device.name);
        // The order counts as well as the content. The last name holds the UTF-8 bytes C3 AB, that
        // is U+00EB, and must arrive unconverted.
        EXPECT_EQ(names, (std::vector<std::string>{"Headset", "Keyboard", "Phone of Zo\xc3\xab"}));

        orv::BluetoothTree moved = std::move(tree);  // one owner, one release
        EXPECT_TRUE(tree.empty());
        EXPECT_FALSE(moved.empty());
        // release() empties the temporary before its destructor runs, so the chain is freed once,
        // by adopted.
        orv::Interfaces adopted(orv::GetInterfaces().release());  // ownership passes back and forth
        EXPECT_EQ(adopted.size(), 1u);
    }
    // By now each owner has gone out of scope, and a chain that was not released would show up in
    // this count.
    EXPECT_EQ(probe::HeldTotal(), 0);
}

TEST(OrvHpp, HostedRecordWithPeersAndConnection) {
    ASSERT_TRUE(probe::LoadScenario(ReadScenario("hosted-active.json").c_str()));
    orv::HostedNetwork hosted = orv::GetHosted();
    // Fatal on purpose: going on with an empty record would dereference null on the next line.
    ASSERT_TRUE(hosted);
    EXPECT_STREQ(hosted->state, "active");
    std::vector<std::string> peers;
    for (const HostedNetworkPeer& peer : orv::Links<HostedNetworkPeer>(hosted->peerList)) peers.push_back(peer.macAddress);
    EXPECT_EQ(peers, (std::vector<std::string>{"AA-BB-CC-00-11-22", "AA-BB-CC-00-11-33"}));
    EXPECT_EQ(orv::Links<ConnInfo>(hosted->connInfo).size(), 1u);
    // Releases the record early, so the count below can be taken while hosted is still in scope.
    hosted.reset();
    EXPECT_EQ(probe::HeldTotal(), 0);
}

TEST(OrvHpp, TextsAreStrings) {
    std::string interfaces = orv::InterfacesJson();
    // rfind with position 0 can match only at the very start, so it returns 0 for a text with this
    // prefix and npos otherwise; C++17 strings have no starts_with.
    EXPECT_EQ(interfaces.rfind("[\n    {\n        \"index\": 0,", 0), 0u) << interfaces;
    EXPECT_NE(orv::NetworksJson(kWifi).find("\"ssid\": \"FastLane\""), std::string::npos);
    EXPECT_NE(orv::AllConnectionsJson().find("\"Freq_band\": \"900 GHz \""), std::string::npos);
    EXPECT_NE(orv::ConnectionsJson(kWifi).find("\"UUID\": \"" + kWifi + "\""), std::string::npos);
    EXPECT_NE(orv::HostedJson().find("\"state\": \"idle\""), std::string::npos);
    EXPECT_NE(orv::BluetoothJson().find("\"classofDevice\": \"0x240404\""), std::string::npos);
    EXPECT_EQ(probe::HeldTotal(), 0);
}

TEST(OrvHpp, NotFoundIsEmptyAndFailuresThrowTheirStatus) {
    struct Case {
        const char* name;
        void (*action)();
        OrvStatus status;
        const char* function;
    };
    const Case cases[] = {
        {"unknown profile", [] { orv::Connect(kWifi, "no such profile"); }, ORV_STATUS_ERROR, "OrvWifiConnect"},
        {"short key", [] { orv::HostedCreate("Shop", "1234567"); }, ORV_STATUS_INVALID_PARAMETER,
         "OrvHostedNetworkCreate"},
        {"weak password", [] { orv::SetProfile(kWifi, "FastLane", nullptr, "seven77", false); }, ORV_STATUS_ERROR,
         "OrvWifiSetProfile"},
    };
    for (const Case& c : cases) {
        try {
            c.action();
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const orv::Error& error) {
            EXPECT_EQ(error.status(), c.status) << c.name;
            EXPECT_STREQ(error.function(), c.function) << c.name;
            // The reason follows the status: "OrvWifiConnect: ERROR (...)", the last error's message.
            std::string message = error.lastError().substr(error.lastError().find("\"message\": \"") + 12);
            message = message.substr(0, message.find('"'));
            EXPECT_FALSE(message.empty()) << error.lastError();
            EXPECT_EQ(std::string(error.what()),
                      std::string(c.function) + ": " + orv::StatusName(c.status) + " (" + message + ")");
        }
    }
    ASSERT_TRUE(probe::LoadScenario("{}"));
    EXPECT_TRUE(orv::GetInterfaces().empty());
    EXPECT_TRUE(orv::GetBluetooth().empty());
    EXPECT_TRUE(orv::GetHosted().empty());
    EXPECT_EQ(orv::InterfacesJson(), "");
    EXPECT_EQ(probe::HeldTotal(), 0);
}

TEST(OrvHpp, ActionsSucceed) {
    orv::SetProfile(kWifi, "FastLane", nullptr, "passphrase-1", true);
    orv::Connect(kWifi, "FastLane");
    orv::Disconnect(kWifi);
    orv::HostedCreate("Shop", "12345678");
    EXPECT_EQ(orv::HostedStart(), orv::HostedStartKind::Held);
    orv::HostedStop();
    EXPECT_EQ(orv::GetHostedStartKind(), orv::HostedStartKind::None);
    EXPECT_EQ(probe::HeldTotal(), 0);
}

// Stands for the plain function pointer among the callables. Edge 0 is the falling one, as the
// lambda's {17, 0} below shows after the pin is driven low.
void CountFalling(int32_t, int32_t edge, int32_t) {
    static std::atomic<int> falling{0};
    if (edge == 0) ++falling;
}

// Holds a pointer, so a copy of the functor still writes to the test's own vector, which has to
// outlive the registration.
struct Recorder {
    std::vector<int32_t>* levels;
    void operator()(int32_t, int32_t, int32_t level) const { levels->push_back(level); }
};

TEST(OrvHpp, GpioCallbacksFromAnyCallableEndWithTheirOwner) {
    orv::Gpio gpio;
    EXPECT_EQ(gpio.PinCount(), 28);
    EXPECT_EQ(gpio.GetDriveMode(17), orv::DriveMode::Output);
    gpio.SetDriveMode(4, orv::DriveMode::Output);
    gpio.SetLevel(4, true);
    EXPECT_EQ(gpio.Level(4), 1);
    try {
        gpio.Level(27);  // cannot be opened
        ADD_FAILURE();
    } catch (const orv::Error& error) {
        EXPECT_EQ(error.status(), ORV_STATUS_ERROR);
    }

    std::vector<std::pair<int32_t, int32_t>> lambda;
    std::vector<int32_t> functor;
    {
        orv::ValueChangedRegistration a(17, [&lambda](int32_t pin, int32_t edge, int32_t) { lambda.push_back({pin, edge}); });
        orv::ValueChangedRegistration b(4, Recorder{&functor});
        orv::ValueChangedRegistration c(5, &CountFalling);
        EXPECT_THROW(orv::ValueChangedRegistration(17, &CountFalling), orv::Error);  // one per pin
        orv::ValueChangedRegistration moved = std::move(a);
        EXPECT_FALSE(a);
        EXPECT_EQ(probe::GpioRegistrations(17), 1);
        gpio.SetLevel(17, false);  // both outputs: a write raises ValueChanged
        gpio.SetLevel(4, false);
        probe::WaitForGpioEvents();
        EXPECT_EQ(lambda, (std::vector<std::pair<int32_t, int32_t>>{{17, 0}}));
        EXPECT_EQ(functor, std::vector<int32_t>{0});
    }
    for (int32_t pin : {4, 5, 17}) EXPECT_EQ(probe::GpioRegistrations(pin), 0) << pin;
    gpio.SetLevel(17, true);
    probe::WaitForGpioEvents();
    EXPECT_EQ(lambda.size(), 1u);

    // Ended from inside its own callable.
    orv::ValueChangedRegistration self;
    std::atomic<int> calls{0};
    self = orv::ValueChangedRegistration(17, [&](int32_t, int32_t, int32_t) {
        ++calls;
        self.reset();
    });
    gpio.SetLevel(17, false);
    probe::WaitForGpioEvents();
    gpio.SetLevel(17, true);
    probe::WaitForGpioEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(probe::GpioRegistrations(17), 0);
}

// Waits for a flag another callback sets; false after the hang guard.
bool WaitForFlag(const std::atomic<bool>& flag) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!flag && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return flag;
}

// Pin 4's callable is still running on one runtime thread while pin 5's callback, on another,
// ends pin 4's registration: the end does not wait (it is made inside a callback), and the
// running callable, which reads its own captured text after the end, must still be there.
TEST(OrvHpp, EndedFromAnotherPinsCallbackWhileItsCallableRuns) {
    std::atomic<bool> entered{false}, ended{false}, timedOut{false};
    std::atomic<std::size_t> read{0};
    orv::ValueChangedRegistration watched(4, [&, text = std::string(100, 'x')](int32_t, int32_t, int32_t) {
        entered = true;
        if (!WaitForFlag(ended)) timedOut = true;
        read = text.size();
    });
    orv::ValueChangedRegistration ender(5, [&](int32_t, int32_t, int32_t) {
        watched.reset();
        ended = true;
    });
    probe::SetPinLevel(4, 1);
    ASSERT_TRUE(WaitForFlag(entered));
    probe::SetPinLevel(5, 1);
    probe::WaitForGpioEvents();
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(read, 100u);
    EXPECT_FALSE(watched);
    EXPECT_EQ(probe::GpioRegistrations(4), 0);
    probe::SetPinLevel(4, 0);  // no call any more
    probe::WaitForGpioEvents();
    EXPECT_EQ(read, 100u);
}

// How long a scan or a connection is waited for: only a guard against a hang, far above any wait
// seen under the sanitizers on a loaded machine.
constexpr std::chrono::seconds kHangGuard{60};

// A raw string, so the backslashes reach the JSON reader and escape the quotes inside the profile
// XML. The interface lists one network until a scan brings the second, and "Wrong" is a profile
// for the same SSID as "Home" whose connection is set to fail.
const char* const kStationMachine = R"json({"wlan": {"interfaces": [{
  "guid": "{6B29FC40-CA47-1067-B31D-00DD010662DA}", "description": "Wi-Fi", "state": 1,
  "networks": [{"ssid": "Home", "numBssids": 1, "signalQuality": 80, "flags": 2, "profileName": "Home"}],
  "scan": {"networks": [{"ssid": "Home", "numBssids": 1, "signalQuality": 80, "flags": 2, "profileName": "Home"},
                        {"ssid": "Found", "numBssids": 1, "signalQuality": 60}]},
  "connectFailures": {"Wrong": "0x48014"},
  "profiles": {
    "Home": "<?xml version=\"1.0\"?><WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\"><name>Home</name><SSIDConfig><SSID><name>Home</name></SSID></SSIDConfig><connectionType>ESS</connectionType><connectionMode>auto</connectionMode><MSM><security><authEncryption><authentication>open</authentication><encryption>none</encryption><useOneX>false</useOneX></authEncryption></security></MSM></WLANProfile>",
    "Wrong": "<?xml version=\"1.0\"?><WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\"><name>Wrong</name><SSIDConfig><SSID><name>Home</name></SSID></SSIDConfig><connectionType>ESS</connectionType><connectionMode>manual</connectionMode><MSM><security><authEncryption><authentication>open</authentication><encryption>none</encryption><useOneX>false</useOneX></authEncryption></security></MSM></WLANProfile>"}
}]}, "gpio": {"controller": true, "pinCount": 8}})json";

TEST(OrvHpp, ScanProfilesConnectAndWaitLastErrorDebounce) {
    ASSERT_TRUE(probe::LoadScenario(kStationMachine));
    orv::Scan(kWifi, kHangGuard);
    EXPECT_EQ(orv::GetNetworks(kWifi).size(), 2u);
    std::string profiles = orv::ProfilesJson(kWifi);
    EXPECT_NE(profiles.find("\"name\": \"Wrong\""), std::string::npos) << profiles;
    orv::ConnectAndWait(kWifi, "Home", kHangGuard);
    EXPECT_EQ(orv::LastErrorJson(), "");
    try {
        orv::ConnectAndWait(kWifi, "Wrong", kHangGuard);
        ADD_FAILURE() << "connected";
    } catch (const orv::Error& error) {
        EXPECT_EQ(error.status(), ORV_STATUS_ERROR);
        EXPECT_NE(error.lastError().find("\"export\": \"OrvWifiConnectAndWait\""), std::string::npos)
            << error.lastError();
        EXPECT_EQ(error.lastError(), orv::LastErrorJson());
    }
    orv::DeleteProfile(kWifi, "Wrong");
    try {
        orv::DeleteProfile(kWifi, "Wrong");
        ADD_FAILURE() << "deleted twice";
    } catch (const orv::Error& error) {
        EXPECT_EQ(error.status(), ORV_STATUS_NOT_FOUND);
    }
    orv::Gpio gpio;
    gpio.SetDebounceTimeout(3, std::chrono::milliseconds(25));
    EXPECT_EQ(gpio.DebounceTimeout(3), std::chrono::milliseconds(25));
    orv::Scan(kWifi, orv::Infinite);  // the scan ends: no limit needed
    EXPECT_EQ(probe::HeldTotal(), 0);
}

// What the exports would misread is refused before any call: a duration wrapped to 32 bits
// would be another wait, a text cut at its NUL another name.
TEST(OrvHpp, AccessPointsRadioAndEventsFromAnyCallable) {
    ASSERT_TRUE(probe::LoadScenario(ReadScenario("station-access-points.json").c_str()));
    const std::string home = orv::BssJson(kWifi, "Home");
    EXPECT_NE(home.find("\"band\": \"6 GHz\""), std::string::npos) << home;
    EXPECT_EQ(orv::BssJson(kWifi, "Nowhere"), "");
    EXPECT_NE(orv::BssJson(kWifi).find("\"channel\": 14"), std::string::npos);
    EXPECT_NE(orv::RadioStateJson(kWifi).find("\"software\": \"off\""), std::string::npos);
    orv::SetRadioState(kWifi, true);
    EXPECT_EQ(orv::RadioStateJson(kWifi).find("\"off\""), std::string::npos);
    EXPECT_THROW(orv::BssJson(kWifi, std::string("Ho\0me", 5)), std::invalid_argument);

    ASSERT_TRUE(probe::LoadScenario(ReadScenario("station-events.json").c_str()));
    std::vector<std::string> events;
    {
        // A callable with state of its own, kept by its registration.
        auto owned = std::make_shared<std::vector<std::string>*>(&events);
        orv::WifiEventRegistration watch([owned](const char* json) { (*owned)->push_back(json); });
        orv::WifiEventRegistration moved = std::move(watch);
        EXPECT_FALSE(watch);
        EXPECT_TRUE(moved);
        orv::Connect(kWifi, "Home");
        probe::WaitForWlanNotifications();
    }  // unregistered: nothing more arrives
    orv::Disconnect(kWifi);
    probe::WaitForWlanNotifications();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NE(events[0].find("\"event\": \"connecting\""), std::string::npos);
    EXPECT_NE(events[1].find("\"event\": \"connected\""), std::string::npos);
    EXPECT_EQ(probe::HeldTotal(), 0);
}

TEST(OrvHpp, DurationsOutOfRangeAndTextsWithNulAreRefused) {
    ASSERT_TRUE(probe::LoadScenario(kStationMachine));
    using std::chrono::milliseconds;
    orv::Gpio gpio;
    const std::pair<const char*, void (*)()> refused[] = {
        {"negative scan", [] { orv::Scan(kWifi, milliseconds(-1)); }},
        {"1200 h scan", [] { orv::Scan(kWifi, std::chrono::hours(1200)); }},
        {"2^32 ms wait", [] { orv::ConnectAndWait(kWifi, "Home", milliseconds(0x100000000LL)); }},
        {"negative debounce", [] { orv::Gpio().SetDebounceTimeout(3, milliseconds(-5)); }},
        {"2^32+7 debounce", [] { orv::Gpio().SetDebounceTimeout(3, milliseconds(0x100000007LL)); }},
        {"NUL in a profile name", [] { orv::DeleteProfile(kWifi, std::string("Home\0 -- not this one", 22)); }},
        {"NUL in a GUID", [] { orv::Connect(kWifi + std::string(1, '\0'), "Home"); }},
        {"NUL in a key", [] { orv::HostedCreate("Shop", std::string("12345678\0secret", 15)); }},
    };
    gpio.SetDebounceTimeout(3, milliseconds(25));
    for (const auto& [name, action] : refused) EXPECT_THROW(action(), std::invalid_argument) << name;
    EXPECT_EQ(gpio.DebounceTimeout(3), milliseconds(25));
    EXPECT_NE(orv::ProfilesJson(kWifi).find("\"name\": \"Home\""), std::string::npos);
    EXPECT_EQ(orv::Infinite.count(), 0xFFFFFFFFLL);
    EXPECT_EQ(probe::HeldTotal(), 0);
}

TEST(OrvHpp, ErrorMessagesDecodeTheLastErrorsEscapes) {
    EXPECT_STREQ(orv::Error("OrvWifiScan", ORV_STATUS_ERROR,
                            "{\n    \"message\": \"Caf\\u00e9 \\\"x\\\"\\\\ \\ud83d\\ude00\\r\\n\"\n}")
                     .what(),
                 "OrvWifiScan: ERROR (Caf\xc3\xa9 \"x\"\\ \xf0\x9f\x98\x80)");
    EXPECT_STREQ(orv::Error("OrvWifiScan", ORV_STATUS_ERROR, "{\"message\": \"\"}").what(), "OrvWifiScan: ERROR");
    EXPECT_STREQ(orv::Error("VorskGetLevel", ORV_STATUS_ERROR).what(), "VorskGetLevel: ERROR");
}

}  // namespace

namespace {

TEST(OrvHpp, ChangeReaderDiscoveryAndVorsksReasons) {
    orv::Gpio gpio;
    {
        orv::ChangeReader reader(4, 2);  // pin 4: an input of the built-in machine
        EXPECT_FALSE(reader.Wait(std::chrono::milliseconds(0)));
        for (int level : {1, 0, 1}) probe::SetPinLevel(4, level);
        EXPECT_TRUE(reader.Wait(orv::Infinite));
        orv::ChangeReader::Changes changes = reader.Read();
        ASSERT_EQ(changes.records.size(), 2u);
        EXPECT_TRUE(changes.overflowed);
        EXPECT_EQ(changes.records[0].edge, 1);
        EXPECT_LT(changes.records[0].time100ns, changes.records[1].time100ns);
        orv::ChangeReader moved = std::move(reader);
        EXPECT_FALSE(reader);
        EXPECT_TRUE(moved);
        EXPECT_THROW(orv::ChangeReader(4, 2), orv::Error);  // one reader per pin
    }
    orv::ChangeReader again(4, 8);  // the moved one was stopped with its owner
    EXPECT_THROW(orv::ChangeReader(4, 0), std::invalid_argument);
    try {
        gpio.Level(99);
        ADD_FAILURE() << "no error";
    } catch (const orv::Error& e) {
        EXPECT_STREQ(e.what(), "VorskGetLevel: ERROR (pin 99 is outside 0..27)");
        EXPECT_NE(e.lastError().find("\"export\": \"VorskGetLevel\""), std::string::npos);
    }
    std::string discovered = orv::DiscoverBluetoothJson(std::chrono::seconds(1));
    EXPECT_NE(discovered.find("\"Speaker\""), std::string::npos);
    EXPECT_EQ(orv::BluetoothJson().find("\"Speaker\""), std::string::npos);
    EXPECT_THROW(orv::DiscoverBluetoothJson(std::chrono::seconds(-1)), std::invalid_argument);
}

}  // namespace
