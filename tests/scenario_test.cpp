// The simulated machine's scenario files: every member optional, unknown ones refused, errors
// naming the source, the line and the member; the trace file with its closing line.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <string>

#include "orv_wireless.h"
#include "platform/sim/scenario.h"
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
        {"{ \"bluetooth\": { \"radios\": [ { \"address\": \"00-1A-7D-DA-71\" } ] } }",
         "machine.json:1: bluetooth.radios[0].address: expected 6 bytes"},
        {"{ \"gpio\": { \"apartment\": \"free\" } }",
         "machine.json:1: gpio.apartment: expected none, sta, mta, neutral, mainsta or fails"},
        {"{ \"faults\": [ { \"result\": 5 } ] }", "machine.json:1: faults[0]: a fault needs the name of a call"},
        {"{ \"wlan\": { \"hosted\": { \"startUsing\": \"maybe\" } } }",
         "machine.json:1: wlan.hosted.startUsing: expected \"activates\", \"accepts\" or \"fails\""},
        {"{ \"wlan\": { \"service\": 2 } }", "machine.json:1: wlan.service: expected true, false, 1 or 0"},
        {"{ \"wlan\": { \"interfaces\": [ { \"state\": -1 } ] } }",
         "machine.json:1: wlan.interfaces[0].state: value -1 is out of range 0..4294967295"},
        {"{\n \"wlan\": {\n  \"service\": true,\n }\n}", "machine.json:4: expected a member name"},
        {"[1, 2", "machine.json:1: unterminated array"},
        {"{ \"gpio\": {}, \"gpio\": {} }", "machine.json:1: duplicate member name"},
        {"{ \"wlan\": { \"interfaces\": [ { \"profiles\": { \"A\": \"<x/>\" }, \"userProfiles\": [ \"B\" ] } ] } }",
         "machine.json:1: wlan.interfaces[0].userProfiles[0]: not the name of one of the interface's profiles"},
    };
    for (const auto& [json, message] : cases) EXPECT_EQ(ParseError(json), message);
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
    EXPECT_EQ(ReadAll(trace), "ORV_SIM_SCENARIO: " + scenario + ":2: wlan.interfaces: expected an array\n"
                              "orv: Wi-Fi interfaces: NOT_FOUND\n");
    std::remove(trace.c_str());
    std::remove(scenario.c_str());
}

}  // namespace
}  // namespace orv::test
