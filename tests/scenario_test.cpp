// The simulated machine's scenario files: every member optional, unknown ones refused, errors
// naming the source, the line and the member; the trace file with its closing line.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "orv_wireless.h"
#include "sim/scenario/scenario.h"
#include "sim_test.h"

namespace orv::test {
namespace {

std::string ParseError(std::string_view json) {
    sim::Scenario s;
    std::string error;
    EXPECT_FALSE(sim::ParseScenario(json, "machine.json", s, error)) << json;
    return error;
}

TEST(Scenario, ErrorsNameTheSourceLineAndMember) {
    const std::pair<const char*, const char*> cases[] = {
        {"{\n \"wlan\": { \"interfaces\": [ { \"guid\": \"{6B29FC40-CA47-1067-B31D-00DD010662DA}\",\n"
         "   \"stat\": 1 } ] } }",
         "machine.json:3: wlan.interfaces[0].stat: unknown member"},
        {"{ \"text\": { \"ansiCodePage\": 850 } }",
         "machine.json:1: text.ansiCodePage: supported code pages are 65001, 1252 and 437"},
        {"{\n\n \"ipHelper\": { \"adapters\": [ { \"unicast\": [ \"10.0.0.300/8\" ] } ] } }",
         "machine.json:3: ipHelper.adapters[0].unicast[0]: expected an IPv4 or IPv6 address, not \"10.0.0.300\""},
        {"{ \"wlan\": { \"interfaces\": [ { \"networks\": [ { \"ssid\": \"123456789012345678901234567890123\" } ] } ] } }",
         "machine.json:1: wlan.interfaces[0].networks[0].ssid: an SSID has at most 32 bytes"},
        {"{ \"wlan\": { \"interfaces\": [ { \"networks\": [ { \"bss\": [ { \"linkQuality\": 101 } ] } ] } ] } }",
         "machine.json:1: wlan.interfaces[0].networks[0].bss[0].linkQuality: value 101 is out of range 0..100"},
        {"{ \"wlan\": { \"interfaces\": [ { \"radio\": [ { \"hardware\": \"off\" } ] } ] } }",
         "machine.json:1: wlan.interfaces[0].radio[0].hardware: expected true, false, 1 or 0"},
        {"{ \"bluetooth\": { \"radios\": [ { \"address\": \"00-1A-7D-DA-71\" } ] } }",
         "machine.json:1: bluetooth.radios[0].address: expected 6 bytes"},
        {"{ \"gpio\": { \"apartment\": \"free\" } }",
         "machine.json:1: gpio.apartment: expected none, sta, mta, neutral, mainsta or fails"},
        {"{ \"gpio\": { \"eventThreads\": \"one\" } }",
         "machine.json:1: gpio.eventThreads: expected pool or new"},
        {"{ \"faults\": [ { \"result\": 5 } ] }", "machine.json:1: faults[0]: a fault needs the name of a call"},
        {"{ \"wlan\": { \"hosted\": { \"startUsing\": \"maybe\" } } }",
         "machine.json:1: wlan.hosted.startUsing: expected \"activates\", \"accepts\" or \"fails\""},
        {"{ \"wlan\": { \"service\": 2 } }", "machine.json:1: wlan.service: expected true, false, 1 or 0"},
        {"{ \"wlan\": { \"interfaces\": [ { \"state\": -1 } ] } }",
         "machine.json:1: wlan.interfaces[0].state: value -1 is out of range 0..4294967295"},
        {"{\n \"wlan\": {\n  \"service\": true,\n }\n}", "machine.json:4: wlan: expected a member name"},
        {"[1, 2", "machine.json:1: (document): unterminated array"},
        {"{ \"gpio\": {}, \"gpio\": {} }", "machine.json:1: gpio: duplicate member name"},
        // Syntax errors name the member they are in, as the other errors do.
        {"{ \"wlan\": { \"interfaces\": [ {}, { \"state\": 1, } ] } }",
         "machine.json:1: wlan.interfaces[1]: expected a member name"},
        {"{ \"wlan\": { \"interfaces\": [ { \"networks\": [ { \"auth\": tru } ] } ] } }",
         "machine.json:1: wlan.interfaces[0].networks[0].auth: unknown literal"},
        {"{ \"gpio\": { \"pins\": [ { \"number\": 1 }, { \"number\": 1 } ] } }",
         "machine.json:1: gpio.pins[1].number: pin listed twice"},
        // Leading zeros are refused as JSON refuses them.
        {"{ \"gpio\": { \"pinCount\": 028 } }", "machine.json:1: gpio.pinCount: malformed number (leading zero)"},
        {"{ \"gpio\": { \"pinCount\": -00 } }", "machine.json:1: gpio.pinCount: malformed number (leading zero)"},
        // A number out of range is quoted as written.
        {"{ \"gpio\": { \"pinCount\": 99999999999999999999999 } }",
         "machine.json:1: gpio.pinCount: value 99999999999999999999999 is out of range 0..2147483647"},
        {"{ \"gpio\": { \"pinCount\": -9223372036854775809 } }",
         "machine.json:1: gpio.pinCount: value -9223372036854775809 is out of range 0..2147483647"},
        {"{ \"wlan\": { \"interfaces\": [ { \"state\": \"0x1FFFFFFFF\" } ] } }",
         "machine.json:1: wlan.interfaces[0].state: value 0x1FFFFFFFF is out of range 0..4294967295"},
        {"{ \"wlan\": { \"interfaces\": [ { \"state\": \"0x10000000000000000\" } ] } }",
         "machine.json:1: wlan.interfaces[0].state: value 0x10000000000000000 is out of range 0..4294967295"},
        {"{ \"gpio\": { \"pinCount\": 1e3 } }",
         "machine.json:1: gpio.pinCount: expected an integer (decimal, or a string \"0x...\")"},
        // A byte-order mark is no error, and names never drive the terminal.
        {"\xEF\xBB\xBF{ \"\\u001b]52;c;AAAA\\u0007\\\\\": 1 }", "machine.json:1: \\x1B]52;c;AAAA\\x07\\x5C: unknown member"},
        {"{ \"wlan\": { \"interfaces\": [ { \"profiles\": { \"A\": \"<x/>\" }, \"userProfiles\": [ \"B\" ] } ] } }",
         "machine.json:1: wlan.interfaces[0].userProfiles[0]: not the name of one of the interface's profiles"},
    };
    for (const auto& [json, message] : cases) EXPECT_EQ(ParseError(json), message);
}

// The WLAN service keeps profile names of at most 255 UTF-16 units (WLAN_MAX_NAME_LENGTH with the
// terminator): a longer one would be cut in every list and notification, so it is refused.
TEST(Scenario, ProfileNamesFitTheService) {
    const std::string places[] = {
        R"({"wlan":{"interfaces":[{"networks":[{"ssid":"A","profileName":"NAME"}]}]}})",
        R"({"wlan":{"interfaces":[{"connection":{"profileName":"NAME"}}]}})",
        R"({"wlan":{"interfaces":[{"profiles":{"NAME":"<x/>"}}]}})",
    };
    const std::string longest = [] { std::string s; for (int i = 0; i < 255; ++i) s += "\xC3\xA9"; return s; }();
    for (std::string json : places) {
        SCOPED_TRACE(json);
        const size_t at = json.find("NAME");
        sim::Scenario s;
        std::string error;
        EXPECT_TRUE(sim::ParseScenario(std::string(json).replace(at, 4, longest), "machine.json", s, error)) << error;
        error = ParseError(json.replace(at, 4, longest + "n"));
        EXPECT_NE(error.find(": a profile name is at most 255 UTF-16 units"), std::string::npos) << error;
    }
}

// A message quotes at most the first 80 bytes of a name or a text, never a cut UTF-8 sequence.
TEST(Scenario, MessagesQuoteTheFirst80BytesOfANameOrText) {
    const std::string longKey(79, 'k');
    EXPECT_EQ(ParseError("{\"" + longKey + "\xC3\xA9" + std::string(1000, 'k') + "\": 1}"),
              "machine.json:1: " + longKey + "...: unknown member");
    EXPECT_EQ(ParseError("{\"" + std::string(80, 'k') + "\": 1}"),
              "machine.json:1: " + std::string(80, 'k') + ": unknown member");
    EXPECT_EQ(ParseError("{\"wlan\":{\"interfaces\":[{\"profiles\":{\"" + std::string(300, 'p') + "\": 1}}]}}"),
              "machine.json:1: wlan.interfaces[0].profiles." + std::string(80, 'p') + "...: expected the profile's XML text or an object of its members");
    EXPECT_EQ(ParseError("{\"ipHelper\":{\"adapters\":[{\"gateways\":[\"" + std::string(5000, '1') + "\"]}]}}"),
              "machine.json:1: ipHelper.adapters[0].gateways[0]: expected an IPv4 or IPv6 address, not \"" +
                  std::string(80, '1') + "...\"");
    EXPECT_EQ(ParseError("{\"gpio\":{\"pinCount\":" + std::string(500, '9') + "}}"),
              "machine.json:1: gpio.pinCount: value " + std::string(80, '9') + "... is out of range 0..2147483647");
    sim::Scenario s;
    std::string error;
    EXPECT_TRUE(sim::ParseScenario("\xEF\xBB\xBF{\"gpio\":{\"pinCount\":0}}", "bom.json", s, error)) << error;
}

// The processor time this thread has used: unlike the time on the clock, it does not grow while
// the thread waits for a processor on a busy machine.
std::chrono::nanoseconds ThreadTime() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Duplicate members are found in time linear in the object's size: objects of 10,000, 100,000
// and 200,000 members (up to 4 MB) are read, and a duplicate found at their end. A quadratic
// search took minutes of processor time for the largest; the linear one takes seconds under
// ThreadSanitizer.
TEST(Scenario, LargeObjectsAreReadInLinearTime) {
    const auto start = ThreadTime();
    for (int members : {10000, 100000, 200000}) {
        SCOPED_TRACE(members);
        std::string json = R"({"wlan":{"interfaces":[{"profiles":{)";
        for (int i = 0; i < members; ++i) json += "\"profile-" + std::to_string(i) + "\":\"<x/>\",";
        sim::Scenario s;
        std::string error;
        ASSERT_TRUE(sim::ParseScenario(json.substr(0, json.size() - 1) + "}}]}}", "large.json", s, error)) << error;
        EXPECT_EQ(s.wlan->interfaces[0].profiles.size(), static_cast<size_t>(members));
        EXPECT_EQ(ParseError(json + "\"profile-0\":\"<x/>\"}}]}}"),
                  "machine.json:1: wlan.interfaces[0].profiles.profile-0: duplicate member name");
    }
    const auto used = ThreadTime() - start;
    EXPECT_LT(used, std::chrono::seconds(60));
    std::printf("%.1f s of processor time\n", std::chrono::duration<double>(used).count());
}

TEST(Scenario, NumbersFlagsAndAddressForms) {
    sim::Scenario s;
    std::string error;
    ASSERT_TRUE(sim::ParseScenario(R"({
      "wlan": { "interfaces": [ { "guid": "{6b29fc40-ca47-1067-b31d-00dd010662da}",
                                  "networks": [ { "auth": "0x80000001", "flags": 3, "connectable": 0,
                                                  "ssidHex": "00 41", "ssidLength": 40 } ] } ] },
      "ipHelper": { "adapters": [ { "physicalAddress": "00:1a:2b:3c:4d:5e:6f:70",
                                    "unicast": [ "fe80::1/64", "::ffff:10.0.0.1/128" ] } ],
                    "routes": [ { "destination": "192.168.1.0" } ] },
      "bluetooth": { "radios": [ { "address": "00-1A-7D-DA-71-13", "devices": [
                     { "lastSeen": "2026-12-01 10:20:30", "lastUsed": null } ] } ] }
    })", "inline", s, error)) << error;
    const sim::Network& n = s.wlan->interfaces[0].networks[0];
    EXPECT_EQ(s.wlan->interfaces[0].guid.Data1, 0x6B29FC40u);
    EXPECT_EQ(n.auth, 0x80000001u);
    EXPECT_FALSE(n.connectable);
    EXPECT_EQ(n.ssid, (sim::Bytes{0x00, 0x41}));
    EXPECT_EQ(n.ssidLength, 40u);
    const sim::Adapter& a = s.ipHelper->adapters[0];
    EXPECT_EQ(a.physicalAddress.size(), 8u);
    EXPECT_EQ(a.unicast[0].family, 23);
    EXPECT_EQ(a.unicast[0].prefixLength, 64u);
    EXPECT_EQ(a.unicast[1].bytes[10], 0xFF);
    EXPECT_EQ(a.unicast[1].bytes[15], 1);
    EXPECT_EQ(s.ipHelper->routes[0].destination, 0x0001A8C0u);  // network byte order
    EXPECT_EQ(s.bluetooth->radios[0].address, 0x001A7DDA7113ull);
    EXPECT_EQ(s.bluetooth->radios[0].devices[0].lastSeen.second, 30);
    EXPECT_EQ(s.bluetooth->radios[0].devices[0].lastUsed.year, 0);
}

TEST(Scenario, BuiltInScenarioParses) {
    sim::Scenario s;
    std::string error;
    ASSERT_TRUE(sim::ParseScenario(sim::DefaultScenarioText(), "built-in", s, error)) << error;
    EXPECT_EQ(s.wlan->interfaces.size(), 1u);
    EXPECT_GE(s.wlan->interfaces[0].networks.size(), 12u);
    EXPECT_EQ(s.ipHelper->adapters.size(), 4u);
    EXPECT_EQ(s.bluetooth->radios.size(), 1u);
    EXPECT_TRUE(s.gpio->controller);
}

// A malformed scenario leaves a machine without any service, never a half-read one.
TEST(Scenario, MalformedScenarioLeavesNoService) {
    sim::KeepTrace(true);
    std::string error;
    EXPECT_FALSE(sim::LoadScenario(R"({"wlan":{"interfaces":[{"guid":"{6B29FC40-CA47-1067-B31D-00DD010662DA}"}]},"x":1})",
                                   &error, "broken.json"));
    EXPECT_EQ(error, "broken.json:1: x: unknown member");
    WifiInterfaceInfo* list = nullptr;
    EXPECT_EQ(OrvGetWifiInterfaceInfo(&list), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(sim::Trace("WlanOpenHandle").at(0).result, 1062);  // ERROR_SERVICE_NOT_ACTIVE
}

// The trace, and which malloc call gave a block, are kept in memory only while asked for (a
// long-running program's machine stays the same size); calls are counted either way.
TEST(Scenario, TraceKeptOnlyWhileAsked) {
    const char* const oneInterface =
        R"({"wlan":{"interfaces":[{"guid":"{6B29FC40-CA47-1067-B31D-00DD010662DA}"}]}})";
    Load(oneInterface);
    auto query = [] {
        char* json = nullptr;
        OrvGetWifiInterfaceJasonInfo(&json);
        OrvFreeWirelessJsonBuffer(json);
    };
    query();
    EXPECT_TRUE(sim::Trace().empty());
    EXPECT_EQ(sim::CallCount("WlanOpenHandle"), 1u);
    sim::KeepTrace(true);
    query();
    std::vector<sim::TraceEntry> kept = sim::Trace();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front().line, R"({"call":"WlanOpenHandle","result":0,"dwClientVersion":2})");
    Load(R"({})");  // the setting outlives a new scenario, the trace does not
    EXPECT_TRUE(sim::Trace().empty());
    query();
    EXPECT_EQ(sim::Trace("WlanOpenHandle").size(), 1u);
    sim::KeepTrace(false);
    EXPECT_TRUE(sim::Trace().empty());
    query();
    EXPECT_TRUE(sim::Trace().empty());
    EXPECT_EQ(sim::CallCount("WlanOpenHandle"), 2u);

    Load(oneInterface);
    WifiInterfaceInfo* list = nullptr;
    ASSERT_EQ(OrvGetWifiInterfaceInfo(&list), ORV_STATUS_SUCCESS);
    EXPECT_EQ(sim::MallocCallOf(list), 0u);
    OrvWifiDestroyInterfaceInfoObject(list);
    sim::KeepTrace(true);
    ASSERT_EQ(OrvGetWifiInterfaceInfo(&list), ORV_STATUS_SUCCESS);
    EXPECT_EQ(sim::MallocCallOf(list), sim::CallCount("malloc"));  // the list's one record
    sim::KeepTrace(false);
    EXPECT_EQ(sim::MallocCallOf(list), 0u);
    OrvWifiDestroyInterfaceInfoObject(list);
    ExpectNothingHeld();
}

TEST(Scenario, FaultsCountFromTheirFromthCallForCountCalls) {
    sim::KeepTrace(true);
    Load(R"({"wlan":{"interfaces":[{"guid":"{6B29FC40-CA47-1067-B31D-00DD010662DA}"}]},
             "faults":[{"call":"WlanEnumInterfaces","result":"0x5","from":2,"count":1}]})");
    WifiInterfaceInfo* list = nullptr;
    std::vector<OrvStatus> statuses;
    for (int i = 0; i < 3; ++i) {
        statuses.push_back(OrvGetWifiInterfaceInfo(&list));
        OrvWifiDestroyInterfaceInfoObject(list);
    }
    EXPECT_EQ(statuses, (std::vector<OrvStatus>{ORV_STATUS_SUCCESS, ORV_STATUS_NOT_FOUND, ORV_STATUS_SUCCESS}));
    EXPECT_EQ(sim::Trace("WlanEnumInterfaces").at(1).result, 5);
    EXPECT_EQ(sim::CallCount("WlanEnumInterfaces"), 3u);
    ExpectNothingHeld();
}

std::string TempPath(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/orv-" + std::to_string(::getpid()) + "-" + name;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The environment is read at the first platform call of a process, so these run the tool.
TEST(Scenario, EnvironmentScenarioAndTraceFile) {
    std::string scenario = TempPath("scenario.json"), trace = TempPath("trace.jsonl");
    std::ofstream(scenario) << R"({"wlan":{"interfaces":[{"guid":"{0A1B2C3D-0405-0607-0809-0A0B0C0D0E0F}"}]}})";
    std::string command = "ORV_SIM_SCENARIO=" + scenario + " ORV_SIM_TRACE=" + trace + " " +
                          ORV_TOOL + " interfaces --json >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string lines = ReadAll(trace);
    EXPECT_NE(lines.find(R"({"call":"WlanOpenHandle","result":0,"dwClientVersion":2})"), std::string::npos) << lines;
    EXPECT_NE(lines.find("{\"call\":\"<exit>\",\"open\":{\"wlanSessions\":0,\"wlanMemory\":0,"
                         "\"bluetoothHandles\":0,\"runtimeReferences\":0}}\n"),
              std::string::npos)
        << lines;
    std::remove(trace.c_str());

    std::ofstream(scenario) << "{\n  \"wlan\": { \"interfaces\": 3 }\n}";
    command = "ORV_SIM_SCENARIO=" + scenario + " " + ORV_TOOL + " interfaces 2>" + trace;
    EXPECT_NE(std::system(command.c_str()), 0);
    const std::string why = "ORV_SIM_SCENARIO: " + scenario + ":2: wlan.interfaces: expected an array";
    EXPECT_EQ(ReadAll(trace), why + "\norv: " + why + "\n");
    std::remove(trace.c_str());
    std::remove(scenario.c_str());
}

// Runs the tool with `environment` before it; returns its exit status and, in `err`, its
// standard error.
int RunTool(const std::string& environment, const std::string& arguments, std::string& err) {
    std::string errPath = TempPath("stderr.txt");
    std::string command = environment + " " + ORV_TOOL + " " + arguments + " >/dev/null 2>" + errPath;
    int status = std::system(command.c_str());
    err = ReadAll(errPath);
    std::remove(errPath.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same, with the standard output in `out`.
int RunTool(const std::string& environment, const std::string& arguments, std::string& out, std::string& err) {
    std::string outPath = TempPath("stdout.txt"), errPath = TempPath("stderr.txt");
    std::string command = environment + " " + ORV_TOOL + " " + arguments + " >" + outPath + " 2>" + errPath;
    int status = std::system(command.c_str());
    out = ReadAll(outPath);
    err = ReadAll(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ScenarioPath(const std::string& name) { return std::string(ORV_TEST_SCENARIOS) + "/" + name; }

// orv doctor: every check holds on the built-in machine; each doctor-*.json scenario makes the
// check it is named after fail, with what to do, and only that one (and those that depend on it),
// or, for what a machine may lack by its make, reports it as not present without failing.
TEST(Tool, DoctorNamesWhatIsWrongAndWhatToDo) {
    std::string out, err;
    ASSERT_EQ(RunTool("", "doctor", out, err), 0) << out << err;
    EXPECT_EQ(out.find("FAIL"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 6) << out;
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"doctor-no-wlan-service.json",
         {"FAIL        WLAN service: not reachable (WlanOpenHandle: The service has not been started.)",
          "FAIL        hosted network: cannot be read"}},
        {"doctor-no-wifi-interface.json", {"FAIL        Wi-Fi interfaces: none\n"}},
        {"doctor-location-off.json",
         {"FAIL        network list of Simulated 802.11ax Wi-Fi {6B29FC40-CA47-1067-B31D-00DD010662DA}: access "
          "denied (WlanGetAvailableNetworkList: Access is denied. Location access"}},
        {"doctor-no-hosted-functions.json",
         {"FAIL        hosted network: the WLAN service has no hosted network functions"}},
        {"doctor-hosted-not-allowed.json", {"FAIL        hosted network: not allowed"}},
        {"doctor-no-bluetooth.json", {}},
        {"doctor-no-gpio.json", {}},
    };
    for (const auto& [scenario, failures] : cases) {
        SCOPED_TRACE(scenario);
        EXPECT_EQ(RunTool("ORV_SIM_SCENARIO=" + ScenarioPath(scenario), "doctor", out, err), failures.empty() ? 0 : 1);
        size_t failed = 0;
        for (size_t at = 0; (at = out.find("FAIL  ", at)) != std::string::npos; at += 6) ++failed;
        EXPECT_EQ(failed, failures.size()) << out;
        for (const std::string& f : failures) EXPECT_NE(out.find(f), std::string::npos) << out;
        EXPECT_EQ(err, "");
    }
    EXPECT_EQ(RunTool("ORV_SIM_SCENARIO=" + ScenarioPath("doctor-no-bluetooth.json"), "doctor", out, err), 0);
    EXPECT_NE(out.find("\nnot present Bluetooth: no radio (or Bluetooth is turned off)\n"), std::string::npos) << out;
    EXPECT_EQ(RunTool("ORV_SIM_SCENARIO=" + ScenarioPath("doctor-no-gpio.json"), "doctor", out, err), 0);
    EXPECT_NE(out.find("\nnot present GPIO controller: none"), std::string::npos) << out;
}

// The new station commands, and a failing command's reason on standard error.
TEST(Tool, ScanConnectAndStoredProfiles) {
    const std::string env = "ORV_SIM_SCENARIO=" + ScenarioPath("station-stored.json");
    const std::string guid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
    std::string out, err;
    EXPECT_EQ(RunTool(env, "connect " + guid + " Home --wait", out, err), 0) << err;
    EXPECT_EQ(out, "connected\n");
    EXPECT_EQ(RunTool(env, "connect " + guid + " 'Wrong key' --wait 60000", out, err), 1);
    EXPECT_EQ(err, "orv: connect: ERROR\n"
                   "orv: WlanConnect: The network key may be incorrect: the four-way handshake failed.\n");
    // A manual scan that nobody completes: the wait ends at the time given (exit status 4).
    EXPECT_EQ(RunTool(env, "scan " + guid + " --timeout 10", out, err), 4);
    EXPECT_NE(err.find("orv: scan: ERROR\norv: This operation returned because the timeout period expired."),
              std::string::npos) << err;
    EXPECT_EQ(RunTool(env, "profiles " + guid, out, err), 0) << err;
    EXPECT_EQ(out, "Home                             ssid Home & Garden, WPA2PSK / AES, auto\n"
                   "Office                           ssid Office, WPA2 / AES, manual, per user\n"
                   "Wrong key                        ssid Shop, WPA2PSK / AES, manual\n");
    EXPECT_EQ(RunTool(env, "profiles " + guid + " --json", out, err), 0);
    EXPECT_EQ(out.rfind("[\n    {\n        \"name\": \"Home\",", 0), 0u) << out;
    EXPECT_EQ(RunTool(env, "profile delete " + guid + " Office", out, err), 0) << err;
    EXPECT_EQ(out, "profile Office deleted\n");
    EXPECT_EQ(RunTool(env, "profile delete " + guid + " Nothing", out, err), 3);
    EXPECT_EQ(err, "orv: profile delete: NOT_FOUND\norv: WlanDeleteProfile: Element not found.\n");
    EXPECT_EQ(RunTool(env, "scan", out, err), 2);
    EXPECT_EQ(RunTool(env, "connect " + guid + " Home --wait soon", out, err), 2);
    EXPECT_EQ(RunTool("", "gpio debounce 4", out, err), 0) << err;
    EXPECT_EQ(out, "0 ms\n");
    EXPECT_EQ(RunTool("", "gpio debounce 4 25", out, err), 0) << err;
    EXPECT_EQ(RunTool("", "gpio debounce 4 -1", out, err), 2);
    // A Vorsk command's failure with its reason, Vorsk's own last error.
    EXPECT_EQ(RunTool("ORV_SIM_SCENARIO=" + ScenarioPath("doctor-no-gpio.json"), "gpio debounce 4", out, err), 1);
    EXPECT_EQ(err, "orv: debounce timeout: ERROR\norv: the machine has no GPIO controller\n");
    EXPECT_EQ(RunTool("", "gpio get 99", out, err), 1);
    EXPECT_EQ(err, "orv: pin level: ERROR\norv: pin 99 is outside 0..27\n");
    EXPECT_EQ(RunTool("", "gpio wait 4 --timeout 20", out, err), 4);
    EXPECT_EQ(out, "");
    // Discovery: one inquiry unit (1.28 s on the built-in machine) finds the speaker in range.
    EXPECT_EQ(RunTool("", "bluetooth discover --seconds 0", out, err), 0) << err;
    EXPECT_NE(out.find("  00-1B-66-00-00-03  Speaker  class 0x240414  seen 2027/01/02 20:00:00  new\n"),
              std::string::npos) << out;
    EXPECT_EQ(RunTool("", "bluetooth discover --seconds x", out, err), 2);
}

// A scenario path that is not a readable file of sensible size says what it is; the machine then
// has no services, and every command stops with that cause (exit status 2) rather than reporting
// the missing service.
TEST(Scenario, ScenarioPathsThatAreNotScenarioFiles) {
    std::string dir = TempPath("dir");
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    const std::pair<std::string, std::string> cases[] = {
        {dir, "is a directory, not a scenario file"},
        {"/dev/zero", "longer than 64 MiB, the most a scenario file may hold"},
        {dir + "/missing.json", "cannot be read: No such file or directory"},
    };
    for (const auto& [path, what] : cases) {
        std::string err;
        EXPECT_EQ(RunTool("ORV_SIM_SCENARIO=" + path, "interfaces", err), 2);
        const std::string why = "ORV_SIM_SCENARIO: " + path + ": " + what;
        EXPECT_EQ(err, why + "\norv: " + why + "\n");
    }
    const std::string env = "ORV_SIM_SCENARIO=" + dir + "/missing.json";
    const std::string why = "ORV_SIM_SCENARIO: " + dir + "/missing.json: cannot be read: No such file or directory";
    for (const char* command : {"", "networks {6B29FC40-CA47-1067-B31D-00DD010662DA}", "connections",
                                "hosted info", "bluetooth", "gpio get 4", "sim gpio 4 1"}) {
        std::string err;
        EXPECT_EQ(RunTool(env, command, err), 2) << command;
        EXPECT_EQ(err, why + "\norv: " + why + "\n") << command;
    }
    std::string out, err;
    EXPECT_EQ(RunTool(env, "doctor", out, err), 2);
    EXPECT_EQ(out, "FAIL        simulated machine: its scenario could not be read (" + why +
                       ")\n            what to do: correct the scenario file that ORV_SIM_SCENARIO names (orv sim "
                       "check FILE shows what is wrong)\n");
    ::rmdir(dir.c_str());
}

// A scenario file may name a base scenario, relative to its own folder, that it changes as a JSON
// Merge Patch (RFC 7386): objects merged member by member, a null member removed, arrays and
// other values replaced. A base may have a base of its own.
TEST(Scenario, BaseScenarioIsMergedAsAMergePatch) {
    const std::string dir = TempPath("bases");
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir + "/sub").c_str(), 0700), 0);
    const std::pair<std::string, std::string> files[] = {
        {"sub/base.json",
         R"({"text":{"ansiCodePage":437,"oemCodePage":437},"bluetooth":{"radios":[]},)"
         R"("gpio":{"controller":true,"pinCount":28,"pins":[{"number":4},{"number":5}]}})"},
        {"sub/middle.json", R"({"base":"base.json","gpio":{"pinCount":40,"pins":[{"number":7}]}})"},
        {"top.json", R"({"base":"sub/middle.json","text":{"ansiCodePage":1252},"bluetooth":null,)"
                     R"("faults":[{"call":"WlanOpenHandle"}]})"},
    };
    for (const auto& [name, text] : files) std::ofstream(dir + "/" + name) << text;
    sim::Scenario s;
    std::string error;
    ASSERT_TRUE(sim::ParseScenarioFile(dir + "/top.json", s, error)) << error;
    EXPECT_EQ(s.text.ansiCodePage, 1252u);
    EXPECT_EQ(s.text.oemCodePage, 437u);
    EXPECT_FALSE(s.bluetooth);
    ASSERT_TRUE(s.gpio);
    EXPECT_TRUE(s.gpio->controller);
    EXPECT_EQ(s.gpio->pinCount, 40);
    ASSERT_EQ(s.gpio->pins.size(), 1u);
    EXPECT_EQ(s.gpio->pins[0].number, 7);
    ASSERT_EQ(s.faults.size(), 1u);
    EXPECT_EQ(s.faults[0].call, "WlanOpenHandle");
    for (const auto& [name, text] : files) std::remove((dir + "/" + name).c_str());
    ::rmdir((dir + "/sub").c_str());
    ::rmdir(dir.c_str());
}

// A base that cannot be used is an error that names the file where it is and the member; a
// cycle of bases, or a chain longer than 16, is refused. A scenario given as text has no folder
// to read a base from.
TEST(Scenario, MalformedBaseScenarios) {
    const std::string dir = TempPath("bad-bases");
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    std::vector<std::string> written;
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name) << text;
        written.push_back(dir + "/" + name);
    };
    write("broken.json", "{\n  \"gpio\": { \"pinCount\": 4, }\n}");
    write("wrong.json", "{\n  \"gpio\": { \"pinCount\": -1 }\n}");
    write("array.json", "[]");
    write("ok.json", R"({"gpio":{"pinCount":4}})");
    write("a.json", R"({"base":"b.json"})");
    write("b.json", "{\n  \"base\": \"a.json\"\n}");
    write("self.json", R"({"base":"./self.json"})");
    for (int i = 0; i <= 17; ++i) write("chain" + std::to_string(i) + ".json", "{\"base\":\"chain" + std::to_string(i + 1) + ".json\"}");
    const std::pair<std::string, std::string> cases[] = {
        {R"({"base":3})", "top.json:1: base: expected the path of a scenario file, relative to this one's folder"},
        {R"({"base":""})", "top.json:1: base: expected the path of a scenario file, relative to this one's folder"},
        {R"({"base":"missing.json"})",
         "top.json:1: base: " + dir + "/missing.json: cannot be read: No such file or directory"},
        {"{\n\"base\": \"broken.json\"}", "broken.json:2: gpio: expected a member name"},
        {R"({"base":"wrong.json"})", "wrong.json:2: gpio.pinCount: value -1 is out of range 0..2147483647"},
        {R"({"base":"array.json"})", "array.json:1: (document): a base scenario must be an object"},
        {R"({"base":"a.json"})", "b.json:2: base: \"a.json\" is this scenario or one of its bases"},
        {R"({"base":"top.json"})", "top.json:1: base: \"top.json\" is this scenario or one of its bases"},
        {R"({"base":"self.json"})", "self.json:1: base: \"./self.json\" is this scenario or one of its bases"},
        {R"({"base":"chain0.json"})", "chain15.json:1: base: more than 16 base scenarios in a row"},
        // What the scenario itself gets wrong is still its own.
        {"{\"base\":\"ok.json\",\n\"x\":1}", "top.json:2: x: unknown member"},
        {"{\"base\":\"ok.json\",\n\"gpio\":{\"pinCount\":-2}}", "top.json:2: gpio.pinCount: value -2 is out of range 0..2147483647"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        std::ofstream(dir + "/top.json") << text;
        sim::Scenario s;
        std::string error;
        EXPECT_FALSE(sim::ParseScenarioFile(dir + "/top.json", s, error));
        EXPECT_EQ(error, message[0] == '/' ? message : dir + "/" + message);
    }
    std::remove((dir + "/top.json").c_str());
    for (const std::string& path : written) std::remove(path.c_str());
    ::rmdir(dir.c_str());
    EXPECT_EQ(ParseError(R"({"base":"doctor-base.json"})"),
              "machine.json:1: base: a base scenario is read only for a scenario file");
}

// The trace carries secrets: a new trace file gets mode 0600 whatever the umask; an existing one
// is appended to only when it is a regular file of this user with mode 0600. Anything else is
// refused on standard error, with no trace written and the tool working as without one.
TEST(Scenario, TraceFileIsPrivate) {
    std::string trace = TempPath("trace.jsonl"), err;
    ASSERT_EQ(RunTool("umask 022; ORV_SIM_TRACE=" + trace, "interfaces", err), 0);
    EXPECT_EQ(err, "");
    struct stat st {};
    ASSERT_EQ(::stat(trace.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    size_t first = ReadAll(trace).size();
    EXPECT_GT(first, 0u);
    ASSERT_EQ(RunTool("ORV_SIM_TRACE=" + trace, "interfaces", err), 0);
    EXPECT_EQ(ReadAll(trace).size(), 2 * first);  // appended

    const std::string refused = " (the trace carries passphrases and keys: it is written only to a "
                                "regular file of this user with mode 0600); no trace is written\n";
    ASSERT_EQ(::chmod(trace.c_str(), 0644), 0);
    ASSERT_EQ(RunTool("ORV_SIM_TRACE=" + trace, "interfaces", err), 0);
    EXPECT_EQ(err, "ORV_SIM_TRACE: " + trace + ": has mode 0644, not 0600" + refused);
    EXPECT_EQ(ReadAll(trace).size(), 2 * first);

    ASSERT_EQ(::chmod(trace.c_str(), 0600), 0);
    std::string link = TempPath("trace-link.jsonl");
    ASSERT_EQ(::symlink(trace.c_str(), link.c_str()), 0);
    ASSERT_EQ(RunTool("ORV_SIM_TRACE=" + link, "interfaces", err), 0);
    EXPECT_EQ(err, "ORV_SIM_TRACE: " + link + ": is a symbolic link; no trace is written\n");
    EXPECT_EQ(ReadAll(trace).size(), 2 * first);

    std::string fifo = TempPath("trace.fifo");  // no reader: refused at once, never waited on
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(RunTool("ORV_SIM_TRACE=" + fifo, "interfaces", err), 0);
    EXPECT_EQ(err, "ORV_SIM_TRACE: " + fifo + ": is not a regular file; no trace is written\n");

    std::string missing = TempPath("no-such-folder") + "/trace.jsonl";
    ASSERT_EQ(RunTool("ORV_SIM_TRACE=" + missing, "interfaces", err), 0);
    EXPECT_EQ(err, "ORV_SIM_TRACE: " + missing +
                       ": cannot be opened for writing: No such file or directory; no trace is written\n");
    for (const std::string& path : {trace, link, fifo}) std::remove(path.c_str());
}

// The trace file is not handed on to programs the process starts: the running tool's descriptor
// of it has O_CLOEXEC and O_APPEND, and no O_NONBLOCK.
TEST(Scenario, TraceFileIsNotInherited) {
    std::string trace = TempPath("trace.jsonl");
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setenv("ORV_SIM_TRACE", trace.c_str(), 1);
        ::execl(ORV_TOOL, ORV_TOOL, "gpio", "watch", "3", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Wait for the file to be open: its first line is written.
    auto start = std::chrono::steady_clock::now();
    while (ReadAll(trace).empty() &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string flags;
    std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
    if (DIR* d = ::opendir(fdDir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            char target[4096] = {};
            ssize_t n = ::readlink((fdDir + "/" + e->d_name).c_str(), target, sizeof target - 1);
            if (n > 0 && std::string(target, static_cast<size_t>(n)) == trace) {
                std::string info = ReadAll("/proc/" + std::to_string(pid) + "/fdinfo/" + e->d_name);
                size_t at = info.find("flags:");
                if (at != std::string::npos) flags = info.substr(at + 6, info.find('\n', at) - at - 6);
            }
        }
        ::closedir(d);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    std::remove(trace.c_str());
    ASSERT_FALSE(flags.empty()) << "no descriptor of the trace file";
    unsigned long value = std::stoul(flags, nullptr, 8);
    EXPECT_TRUE(value & O_CLOEXEC) << flags;
    EXPECT_TRUE(value & O_APPEND) << flags;
    EXPECT_FALSE(value & O_NONBLOCK) << flags;
}

}  // namespace
}  // namespace orv::test
