// The command-line tool as a user meets it: secrets read from a pipe or a terminal (the terminal
// restored however the prompt ends), names from the radio never driving the terminal, lost
// output and bad arguments reported by the exit status.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "sim_test.h"

namespace orv::test {
namespace {

constexpr const char* kGuid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";

std::string TempPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/orv-tool-" + std::to_string(::getpid()) + "-" + name;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct ToolRun {
    int status = -1;  // exit status, or -1 when ended by a signal
    std::string out, err;
};

// Runs `orv ARGUMENTS` through the shell with `environment`, standard input from `input`.
ToolRun Tool(const std::string& arguments, const std::string& input = "/dev/null",
         const std::string& environment = "") {
    std::string out = TempPath("out"), err = TempPath("err");
    std::string command = environment + " " + ORV_TOOL + " " + arguments + " <" + input + " >" + out +
                          " 2>" + err;
    int status = std::system(command.c_str());
    ToolRun r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadAll(out);
    r.err = ReadAll(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

// The key that the hosted network was given in a run with the trace at `trace`, or "(none)".
std::string HostedKey(const std::string& trace) {
    std::istringstream lines(ReadAll(trace));
    std::string key = "(none)";
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\"call\":\"WlanHostedNetworkSetSecondaryKey\"") == std::string::npos) continue;
        size_t at = line.find("\"pucKeyData\":\"");
        if (at == std::string::npos) continue;
        std::string hex = line.substr(at + 14, line.find('"', at + 14) - at - 14);
        key.clear();
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            key += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        while (!key.empty() && key.back() == '\0') key.pop_back();
    }
    return key;
}

// `hosted start`: the WLAN service ends a start with the session that made it
// (WlanHostedNetworkStartUsing), so orv holds it while it runs and stops the network when it
// ends: after --seconds, or on SIGTERM. A network running already is left to whoever started it.
TEST(Tool, HostedStartLastsWhileOrvRuns) {
    ToolRun r = Tool("hosted start --seconds 0");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "hosted network started; it runs while orv does\nhosted network stopped\n");
    r = Tool("hosted start --json --seconds 0");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"stopped\": true"), std::string::npos) << r.out;
    const std::string active = std::string(ORV_TEST_SCENARIOS) + "/hosted-active.json";
    r = Tool("hosted start", "/dev/null", "ORV_SIM_SCENARIO=" + active);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Tool("hosted start --seconds x").status, 2);
    // A forced start outlives orv (WlanHostedNetworkForceStart): orv ends at once, unless it was
    // told how long the network is to run.
    const std::string forced = "ORV_SIM_SCENARIO=" + std::string(ORV_TEST_SCENARIOS) + "/hosted-forced.json";
    r = Tool("hosted start", "/dev/null", forced);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "hosted network started; it runs until stopped (orv hosted stop)\n");
    r = Tool("hosted start --seconds 0", "/dev/null", forced);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "hosted network started; it runs while orv does\nhosted network stopped\n");

    const std::string trace = TempPath("hosted-trace.jsonl");
    std::remove(trace.c_str());
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], 1);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 2);
        ::close(out[0]);
        ::setenv("ORV_SIM_TRACE", trace.c_str(), 1);
        ::execl(ORV_TOOL, ORV_TOOL, "hosted", "start", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    const std::string started = "hosted network started; it runs while orv does\n";
    std::string text;
    auto readSome = [&] {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kHangGuard).count())) != 1) return false;
        char buffer[256];
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) return false;
        text.append(buffer, static_cast<size_t>(n));
        return true;
    };
    while (text.size() < started.size() && readSome()) {
    }
    EXPECT_EQ(text, started);
    ::kill(pid, SIGTERM);
    while (readSome()) {
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(text, started + "hosted network stopped\n");
    std::string calls = ReadAll(trace);
    EXPECT_NE(calls.find("\"call\":\"WlanHostedNetworkForceStop\""), std::string::npos);
    EXPECT_NE(calls.find("\"wlanSessions\":0"), std::string::npos) << calls;
    std::remove(trace.c_str());
}

// A piped secret: one line, the line break and a carriage return before it not part of it; a NUL
// byte in it is refused, never cut at, and nothing is called.
TEST(Tool, PipedSecrets) {
    const std::string input = TempPath("input"), trace = TempPath("trace.jsonl");
    const std::pair<std::string, std::string> accepted[] = {
        {"passphrase-1\n", "passphrase-1"},
        {"passphrase-2\r\nnext line", "passphrase-2"},
        {"passphrase-3", "passphrase-3"},
    };
    for (const auto& [text, key] : accepted) {
        WriteFile(input, text);
        std::remove(trace.c_str());
        ToolRun r = Tool("hosted create Spot", input, "ORV_SIM_TRACE=" + trace);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(HostedKey(trace), key);
    }
    for (const std::string& what : {std::string("hosted create Spot"), std::string("profile ") + kGuid + " FastLane"}) {
        WriteFile(input, std::string("12345678\0" "90abcdef\n", 18));
        std::remove(trace.c_str());
        ToolRun r = Tool(what, input, "ORV_SIM_TRACE=" + trace);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(" contains a NUL byte; nothing was changed\n"), std::string::npos) << r.err;
        std::string calls = ReadAll(trace);
        EXPECT_EQ(calls.find("SecondaryKey"), std::string::npos);
        EXPECT_EQ(calls.find("WlanSetProfile"), std::string::npos);
    }
    std::remove(input.c_str());
    std::remove(trace.c_str());
}

// The secret is read past the C library's buffers, byte by byte up to its line break: what
// follows it on standard input is left unread, so no buffer of the tool ever held more than the
// line, and none holds a copy of it.
TEST(Tool, SecretIsReadUnbuffered) {
    const std::string input = TempPath("input");
    WriteFile(input, "secret-passphrase\n" + std::string(10000, 'x'));
    int fd = ::open(input.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(fd, 0);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(ORV_TOOL, ORV_TOOL, "hosted", "create", "Spot", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 18);  // the shared offset: the line and its break
    ::close(fd);
    std::remove(input.c_str());
}

// A value out of range is a usage error (2), as a malformed one is.
TEST(Tool, GpioModeOutOfRangeIsAUsageError) {
    for (const char* mode : {"8", "-1", "4294967296", "Sideways", ""}) {
        ToolRun r = Tool(std::string("gpio mode 1 '") + mode + "'");
        EXPECT_EQ(r.status, 2) << mode;
        EXPECT_EQ(r.err.rfind("usage: orv gpio ", 0), 0u) << r.err;
    }
    EXPECT_EQ(Tool("gpio mode 1 7").status, Tool("gpio mode 1 OutputOpenSourcePullDown").status);
}

// Output that cannot be written fails the tool, with a message; the text and JSON forms alike.
TEST(Tool, LostOutputIsAFailure) {
    for (const char* arguments : {"interfaces", "interfaces --json", "bluetooth", "", "--help"}) {
        std::string err = TempPath("err");
        std::string command = std::string(ORV_TOOL) + " " + arguments + " >/dev/full 2>" + err;
        int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << arguments;
        EXPECT_EQ(ReadAll(err), "orv: the output could not be written: No space left on device\n") << arguments;
        std::remove(err.c_str());
    }
}

// The commands `orv --help` lists, in its order.
std::vector<std::string> Commands() {
    std::istringstream lines(Tool("--help").out);
    std::vector<std::string> names;
    bool inList = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "commands:") inList = true;
        else if (line.empty()) inList = false;
        else if (inList && line.rfind("  ", 0) == 0 && line[2] != ' ' && line[2] != '-')
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    return names;
}

// A scenario of two Wi-Fi interfaces, the first one's scans never ending, its networks named in
// characters of one, two and no columns; no Bluetooth radio, no GPIO controller.
const char* const kTwoInterfaces = R"({
  "wlan": { "interfaces": [
    { "guid": "{6B29FC40-CA47-1067-B31D-00DD010662DA}", "description": "First", "scan": { "manual": true },
      "networks": [ { "ssid": "\u6771\u4eac\u30bf\u30ef\u30fc", "signalQuality": 80 },
                    { "ssid": "Cafe\u0301", "signalQuality": 70 }, { "ssid": "plain", "signalQuality": 60 } ] },
    { "guid": "{3C1D5E7A-9B2F-4A6C-8D0E-1F2A3B4C5D6E}", "description": "Second" } ],
    "hosted": { "state": 1, "enabled": true } } })";

// Every command answers `orv NAME --help` with its usage, its help and the exit statuses, exit
// status 0, whatever else is on the line.
TEST(Tool, EveryCommandHasItsHelp) {
    std::vector<std::string> commands = Commands();
    ASSERT_GE(commands.size(), 11u);
    for (const std::string& name : commands) {
        SCOPED_TRACE(name);
        for (const std::string& arguments : {name + " --help", name + " -h", name + " nosuch --json --help"}) {
            ToolRun r = Tool(arguments);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out.rfind("usage: orv " + name + " ", 0), 0u) << r.out;
            EXPECT_NE(r.out.find("\n  4  timed out: a wait ran out of time\n"), std::string::npos) << r.out;
            EXPECT_EQ(r.err, "");
        }
    }
    ToolRun help = Tool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("exit status:\n  0  success\n  1  the call failed or was refused, or the output could "
                            "not be written\n  2  usage: the command line is not one the command takes\n  3  not "
                            "found: "),
              std::string::npos) << help.out;
}

// The exit status tells success, failure, usage, not found and a timeout apart.
TEST(Tool, ExitStatuses) {
    const std::string scenario = TempPath("scenario.json"), input = TempPath("input");
    WriteFile(scenario, kTwoInterfaces);
    WriteFile(input, "short\n");
    const std::string two = "ORV_SIM_SCENARIO=" + scenario;
    const struct {
        std::string arguments, environment;
        int status;
    } cases[] = {
        {"interfaces", "", 0},
        {std::string("networks ") + kGuid, "", 0},
        {"nosuch", "", 2},
        {"networks", "", 2},
        {"gpio get", "", 2},
        {"connections {00000000-0000-0000-0000-000000000000}", "", 3},
        {std::string("profile delete ") + kGuid + " NoSuchProfile", "", 3},
        {"bluetooth", two, 3},
        {std::string("scan ") + kGuid + " --timeout 50", two, 4},
        {std::string("scan ") + kGuid + " --timeout 50 --json", two, 4},
        {"hosted create Spot", "", 1},  // a passphrase of 5 bytes is refused
        {"gpio count", two, 1},
        {std::string("connect ") + kGuid + " NoSuchProfile", "", 1},
        {std::string("bss ") + kGuid + " Nowhere", "", 3},
        {std::string("radio ") + kGuid + " up", "", 2},
        {"radio {00000000-0000-0000-0000-000000000000} off", "", 1},
        {"events nosuch", "", 2},
        {"events --seconds -1", "", 2},
    };
    for (const auto& c : cases) {
        ToolRun r = Tool(c.arguments, input, c.environment);
        EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.err;
        if (c.status != 0) {
            EXPECT_NE(r.err, "") << c.arguments;
            EXPECT_EQ(r.out, "") << c.arguments;
        }
    }
    std::remove(scenario.c_str());
    std::remove(input.c_str());
}

// With --json every command prints exactly one JSON document (a watch: one object per line) and
// nothing else; every command of `orv --help` has a form here.
TEST(Tool, EveryCommandPrintsJson) {
    const std::string input = TempPath("input"), guid = kGuid;
    WriteFile(input, "secret-passphrase\n");
    const std::string forms[] = {
        "", "interfaces", "networks " + guid, "scan " + guid, "profiles " + guid, "profile " + guid + " FastLane",
        "profile delete " + guid + " Home", "connect " + guid + " Home", "connect " + guid + " Home --wait 5000",
        "disconnect " + guid, "bss " + guid, "bss " + guid + " Home", "radio " + guid, "radio " + guid + " on",
        "connections", "connections " + guid, "connections --wifi", "bluetooth",
        "hosted create Spot", "hosted start --seconds 0", "hosted stop", "hosted info", "gpio count", "gpio get 4",
        "gpio set 4 1", "gpio mode 4", "gpio mode 4 Output", "gpio debounce 4", "gpio debounce 4 25",
        "doctor", "sim gpio 4 1", "sim check " + std::string(ORV_TEST_SCENARIOS) + "/station-stored.json",
    };
    std::set<std::string> covered;
    for (const std::string& form : forms) {
        SCOPED_TRACE(form);
        ToolRun r = Tool(form + " --json", input);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        rapidjson::Document doc;
        doc.Parse(r.out.c_str());
        EXPECT_FALSE(doc.HasParseError()) << r.out;  // one document: anything after it is an error
        EXPECT_TRUE(doc.IsObject() || doc.IsArray()) << r.out;
        covered.insert(form.substr(0, form.find(' ')));
    }
    // An event stream prints an object per event, and nothing happens on this machine by itself.
    ToolRun events = Tool("events " + guid + " --seconds 0 --json", input);
    EXPECT_EQ(events.status, 0) << events.err;
    EXPECT_EQ(events.out + events.err, "");
    covered.insert("events");
    for (const std::string& name : Commands()) EXPECT_TRUE(covered.count(name)) << name << " has no --json form here";

    // The documents the tool composes.
    rapidjson::Document overview;
    overview.Parse(Tool("--json").out.c_str());
    ASSERT_TRUE(overview.IsObject());
    for (const char* member : {"interfaces", "networks", "connections", "bluetooth", "hosted", "gpio"})
        EXPECT_TRUE(overview.HasMember(member)) << member;
    EXPECT_EQ(overview["gpio"]["pins"].GetInt(), 28);
    EXPECT_STREQ(overview["networks"][0]["guid"].GetString(), kGuid);
    EXPECT_STREQ(overview["networks"][0]["networks"][0]["ssid"].GetString(), "FastLane");
    // Without a UUID, every adapter's objects of the connection document, in the records' order.
    rapidjson::Document all;
    all.Parse(Tool("connections --json").out.c_str());
    ASSERT_TRUE(all.IsArray());
    std::string uuids;
    for (const auto& adapter : all.GetArray()) uuids += std::string(adapter["UUID"].GetString()) + " ";
    EXPECT_EQ(uuids, "{6B29FC40-CA47-1067-B31D-00DD010662DA} {1F2E3D4C-5B6A-4978-8695-A4B3C2D1E0F9} "
                     "{3C1D5E7A-9B2F-4A6C-8D0E-1F2A3B4C5D6E} {9E8D7C6B-5A49-4837-A625-14F3E2D1C0B0} ");
    EXPECT_EQ(Tool("gpio mode 4 Output --json").out, "{\n    \"pin\": 4,\n    \"mode\": 1,\n    \"name\": \"Output\"\n}\n");
    // A watch of nothing that changes: no line at all.
    ToolRun watch = Tool("gpio watch 4 --seconds 0 --json");
    EXPECT_EQ(watch.status, 0) << watch.err;
    EXPECT_EQ(watch.out, "");
    std::remove(input.c_str());
}

// The tool's version and each library's, from the file the loader mapped (its soname version).
TEST(Tool, VersionNamesEachLibrary) {
    ToolRun r = Tool("--version");
    EXPECT_EQ(r.status, 0);
    std::istringstream lines(r.out);
    std::string tool, wireless, gpio;
    lines >> tool >> tool >> wireless >> wireless >> gpio >> gpio;
    EXPECT_EQ(r.out, "orv " + tool + "\nOrv_wireless " + tool + "\nVorsk " + tool + "\n");
}

// The doctor checks the network list of every interface, and a machine without a Bluetooth
// radio or a GPIO controller (as most PCs) is no failure: those are "not present".
TEST(Tool, DoctorReportsWhatIsAbsentAsNotPresent) {
    const std::string scenario = TempPath("scenario.json");
    WriteFile(scenario, R"({ "wlan": { "interfaces": [
        { "guid": "{6B29FC40-CA47-1067-B31D-00DD010662DA}", "description": "First" },
        { "guid": "{3C1D5E7A-9B2F-4A6C-8D0E-1F2A3B4C5D6E}", "description": "Second" } ],
        "hosted": { "state": 1, "enabled": true } } })");
    ToolRun r = Tool("doctor", "/dev/null", "ORV_SIM_SCENARIO=" + scenario);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out,
              "ok          WLAN service: reachable\n"
              "ok          Wi-Fi interfaces: 2 (First, Second)\n"
              "ok          network list of First {6B29FC40-CA47-1067-B31D-00DD010662DA}: readable, no network in range\n"
              "ok          network list of Second {3C1D5E7A-9B2F-4A6C-8D0E-1F2A3B4C5D6E}: readable, no network in range\n"
              "ok          hosted network: allowed, idle\n"
              "not present Bluetooth: no radio (or Bluetooth is turned off)\n"
              "not present GPIO controller: none (GPIO needs a board with a GPIO controller and its driver)\n");
    rapidjson::Document doc;
    doc.Parse(Tool("doctor --json", "/dev/null", "ORV_SIM_SCENARIO=" + scenario).out.c_str());
    ASSERT_TRUE(doc.IsObject());
    EXPECT_TRUE(doc["ok"].GetBool());
    EXPECT_EQ(doc["checks"].Size(), 7u);
    EXPECT_STREQ(doc["checks"][6]["outcome"].GetString(), "not present");
    // A failing check still fails it.
    ToolRun location = Tool("doctor", "/dev/null", std::string("ORV_SIM_SCENARIO=") + ORV_TEST_SCENARIOS + "/doctor-location-off.json");
    EXPECT_EQ(location.status, 1);
    EXPECT_NE(location.out.find("\nFAIL        network list of "), std::string::npos) << location.out;
    std::remove(scenario.c_str());
}

// The network table lines its columns up by the columns a terminal shows: a wide character
// takes two, a combining mark none.
TEST(Tool, NetworkTableAlignsByDisplayWidth) {
    const std::string scenario = TempPath("scenario.json");
    WriteFile(scenario, kTwoInterfaces);
    ToolRun r = Tool(std::string("networks ") + kGuid, "/dev/null", "ORV_SIM_SCENARIO=" + scenario);
    EXPECT_EQ(r.out,
              "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC" + std::string(22, ' ') +
                  "  80%  -60 dBm  802.11 Open / None\n"
              "Cafe\xCC\x81" + std::string(28, ' ') + "  70%  -65 dBm  802.11 Open / None\n"
              "plain" + std::string(27, ' ') + "  60%  -70 dBm  802.11 Open / None\n");
    std::remove(scenario.c_str());
}

// A secret without a line break (an endless input) is refused once the limit is passed: the
// tool reads 1026 bytes (the limit, a carriage return's room and the byte that passes it),
// calls nothing, and ends at once.
TEST(Tool, EndlessSecretIsRefusedAtTheLimit) {
    const std::string input = TempPath("input"), trace = TempPath("trace.jsonl");
    WriteFile(input, std::string(5000, 'x'));
    for (const std::string& source : {input, std::string("/dev/zero")}) {
        SCOPED_TRACE(source);
        int fd = ::open(source.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        std::remove(trace.c_str());
        std::string err = TempPath("err");
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(fd, 0);
            int null = ::open("/dev/null", O_WRONLY);
            int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(null, 1);
            ::dup2(errFd, 2);
            ::setenv("ORV_SIM_TRACE", trace.c_str(), 1);
            ::execl(ORV_TOOL, ORV_TOOL, "profile", kGuid, "FastLane", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The hang guard: far above any run, it only ends a tool that reads for ever.
        int status = 0;
        auto start = std::chrono::steady_clock::now();
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                ADD_FAILURE() << "the tool was still reading after 60 s";
                break;
            }
            ::usleep(1000);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_EQ(ReadAll(err), "orv: the password is longer than 1024 bytes; nothing was changed\n");
        if (source == input) {
            EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 1026);
        }
        EXPECT_EQ(ReadAll(trace).find("WlanSetProfile"), std::string::npos);
        ::close(fd);
        std::remove(err.c_str());
    }
    // At the limit exactly, with or without a carriage return before the break, it is taken.
    for (const std::string& line : {std::string(1024, 'k') + "\n", std::string(1024, 'k') + "\r\n"}) {
        WriteFile(input, line);
        ToolRun r = Tool("hosted create Spot", input);
        EXPECT_NE(r.err.find("INVALID_PARAMETER"), std::string::npos) << r.err;  // 1024 bytes: too long a key
        EXPECT_EQ(r.err.find("longer than 1024"), std::string::npos) << r.err;
    }
    std::remove(input.c_str());
    std::remove(trace.c_str());
}

// The manual page describes every command `orv --help` lists, and the exit statuses.
TEST(Tool, ManualPageNamesEveryCommand) {
    const std::string page = ReadAll(std::string(ORV_TEST_SCENARIOS) + "/../../docs/orv.1");
    ASSERT_NE(page, "");
    for (const std::string& name : Commands()) {
        bool found = false;
        for (const char* macro : {"\n.B ", "\n.BI ", "\n.BI \""})
            found = found || page.find(macro + name + " ") != std::string::npos ||
                    page.find(macro + name + "\n") != std::string::npos;
        EXPECT_TRUE(found) << "docs/orv.1 has no entry for " << name;
    }
    EXPECT_NE(page.find(".SH EXIT STATUS\n.TP\n.B 0\nsuccess\n.TP\n.B 1\n"), std::string::npos);
    EXPECT_NE(page.find(".B 4\ntimed out: a wait ran out of time\n"), std::string::npos);
}

// Bash completion, from what the tool says of itself: the commands, the words a command's forms
// start with, its options, and GUIDs of interfaces and adapters.
TEST(Tool, BashCompletion) {
    const std::string script = std::string(ORV_TEST_SCENARIOS) + "/../../tools/orv.bash";
    auto complete = [&](const std::string& words) {
        const std::string out = TempPath("completion");
        std::string command = "bash -c 'source " + script + "; COMP_WORDS=(" + ORV_TOOL + " " + words +
                              "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _orv; printf \"%s \" \"${COMPREPLY[@]}\"' >" + out;
        int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << words;
        std::string result = ReadAll(out);
        std::remove(out.c_str());
        return result;
    };
    std::string commands;
    for (const std::string& name : Commands()) commands += name + " ";
    EXPECT_EQ(complete("\"\""), commands + "--help --version --json ");
    EXPECT_EQ(complete("gpio \"\""), "count get set mode debounce watch wait ");
    EXPECT_EQ(complete("hosted s"), "start stop ");
    EXPECT_EQ(complete("profile d"), "delete ");
    EXPECT_EQ(complete("connect G P --w"), "--wait ");
    EXPECT_EQ(complete("scan --"), "--json --timeout --help ");
    EXPECT_EQ(complete("networks {6B"), "{6B29FC40-CA47-1067-B31D-00DD010662DA} ");
}

// ---- In a terminal.

// The tool in a pseudo-terminal of its own, as a shell's foreground job: a session leader that
// stays behind (so that the job can be stopped, as a shell's can) reports the job's pid and what
// becomes of it on a pipe.
class Terminal {
public:
    Terminal(const std::vector<std::string>& arguments, const std::string& trace,
             const std::string& scenario = "") {
        int events[2];
        if (::pipe(events) != 0) return;
        pid_t leader = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (leader == 0) {
            ::close(events[0]);
            pid_t job = ::fork();
            if (job == 0) {
                ::setpgid(0, 0);
                ::signal(SIGTTOU, SIG_IGN);
                ::tcsetpgrp(0, ::getpid());
                ::signal(SIGTTOU, SIG_DFL);
                ::setenv("ORV_SIM_TRACE", trace.c_str(), 1);
                if (!scenario.empty()) ::setenv("ORV_SIM_SCENARIO", scenario.c_str(), 1);
                std::vector<char*> argv{const_cast<char*>(ORV_TOOL)};
                for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
                argv.push_back(nullptr);
                ::execv(ORV_TOOL, argv.data());
                ::_exit(127);
            }
            Report(events[1], "pid " + std::to_string(job));
            for (int status; ::waitpid(job, &status, WUNTRACED | WCONTINUED) == job;) {
                if (WIFSTOPPED(status)) Report(events[1], "stopped");
                else if (WIFCONTINUED(status)) Report(events[1], "continued");
                else if (WIFEXITED(status)) Report(events[1], "exit " + std::to_string(WEXITSTATUS(status)));
                else Report(events[1], "signal " + std::to_string(WTERMSIG(status)));
                if (!WIFSTOPPED(status) && !WIFCONTINUED(status)) break;
            }
            ::_exit(0);
        }
        ::close(events[1]);
        events_ = events[0];
        leader_ = leader;
        job_ = std::stoi(NextEvent().substr(4));
    }
    ~Terminal() {
        if (job_ > 0) ::kill(job_, SIGKILL);
        if (leader_ > 0) ::waitpid(leader_, nullptr, 0);
        if (master_ >= 0) ::close(master_);
        if (events_ >= 0) ::close(events_);
    }

    pid_t job() const { return job_; }
    // What the terminal has shown so far, after waiting until it shows `text`.
    const std::string& WaitFor(const std::string& text) {
        auto start = std::chrono::steady_clock::now();
        while (output_.find(text) == std::string::npos && Pump(start)) {}
        return output_;
    }
    // Waits until the job is blocked reading its terminal (system call 0, read, of descriptor 0).
    // A signal that comes before, while the prompt is being shown, is held back by
    // ThreadSanitizer until the job's next intercepted call, and the read would wait for ever.
    void WaitUntilReading() {
        const std::string path = "/proc/" + std::to_string(job_) + "/syscall";
        auto start = std::chrono::steady_clock::now();
        for (std::string call; std::chrono::steady_clock::now() - start < std::chrono::seconds(60);
             ::usleep(1000)) {
            call = ReadAll(path);
            if (call.empty() || call.rfind("0 0x0 ", 0) == 0) return;  // unreadable: nothing to wait for
        }
    }
    void Type(const std::string& keys) { (void)!::write(master_, keys.data(), keys.size()); }
    bool Echo() {
        termios t{};
        ::tcgetattr(master_, &t);
        return (t.c_lflag & ECHO) != 0;
    }
    // The next thing that became of the job ("stopped", "continued", "exit N", "signal N").
    std::string NextEvent() {
        std::string event;
        auto start = std::chrono::steady_clock::now();
        for (char c; std::chrono::steady_clock::now() - start < std::chrono::seconds(60);) {
            pollfd p[2] = {{events_, POLLIN, 0}, {master_, POLLIN, 0}};
            ::poll(p, 2, 100);
            if (p[1].revents & POLLIN) Drain();
            if (!(p[0].revents & (POLLIN | POLLHUP))) continue;
            if (::read(events_, &c, 1) != 1) break;
            if (c == '\n') return event;
            event += c;
        }
        return event.empty() ? "(no event)" : event;
    }

private:
    static void Report(int fd, const std::string& event) {
        std::string line = event + "\n";
        (void)!::write(fd, line.data(), line.size());
    }
    void Drain() {
        char buffer[4096];
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) output_.append(buffer, static_cast<size_t>(n));
    }
    bool Pump(std::chrono::steady_clock::time_point start) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) return false;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            if (!(p.revents & POLLIN)) return false;
            Drain();
        }
        return true;
    }

    int master_ = -1, events_ = -1;
    pid_t leader_ = -1, job_ = -1;
    std::string output_;
};

const char* const kPrompt = "Passphrase (8 to 64 bytes): ";

// At the prompt the echo is off, and it is on again however the prompt ends: Enter, Ctrl-C,
// SIGTERM, a stop (Ctrl-Z: on while stopped, off again when continued). Ending it calls nothing.
TEST(Tool, TerminalIsRestoredOnEveryWayOutOfThePrompt) {
    const std::string trace = TempPath("trace.jsonl");
    {
        std::remove(trace.c_str());
        Terminal t({"hosted", "create", "Spot"}, trace);
        t.WaitFor(kPrompt);
        EXPECT_FALSE(t.Echo());
        t.Type("hidden-passphrase\r");
        EXPECT_EQ(t.NextEvent(), "exit 0");
        EXPECT_TRUE(t.Echo());
        EXPECT_EQ(t.WaitFor("configured").find("hidden-passphrase"), std::string::npos);
        EXPECT_EQ(HostedKey(trace), "hidden-passphrase");
    }
    for (const char* ending : {"Ctrl-C", "SIGTERM"}) {
        SCOPED_TRACE(ending);
        std::remove(trace.c_str());
        Terminal t({"hosted", "create", "Spot"}, trace);
        t.WaitFor(kPrompt);
        ASSERT_FALSE(t.Echo());
        t.WaitUntilReading();
        t.Type("half-typ");
        if (std::string(ending) == "Ctrl-C") t.Type("\x03");
        else ::kill(t.job(), SIGTERM);
        EXPECT_EQ(t.NextEvent(), std::string("signal ") + std::to_string(std::string(ending) == "Ctrl-C" ? SIGINT : SIGTERM));
        EXPECT_TRUE(t.Echo());
        EXPECT_EQ(HostedKey(trace), "(none)");
    }
    {
        std::remove(trace.c_str());
        Terminal t({"hosted", "create", "Spot"}, trace);
        t.WaitFor(kPrompt);
        t.WaitUntilReading();
        t.Type("first-");
        t.Type("\x1A");  // Ctrl-Z: the terminal also discards the line typed so far
        EXPECT_EQ(t.NextEvent(), "stopped");
        EXPECT_TRUE(t.Echo());
        ::kill(t.job(), SIGCONT);
        EXPECT_EQ(t.NextEvent(), "continued");
        // The job hides the echo again before it reads on; wait for that, then type.
        auto start = std::chrono::steady_clock::now();
        while (t.Echo() && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
            ::usleep(10000);
        EXPECT_FALSE(t.Echo());
        t.Type("second-part\r");
        EXPECT_EQ(t.NextEvent(), "exit 0");
        EXPECT_TRUE(t.Echo());
        EXPECT_EQ(HostedKey(trace), "second-part");
    }
    std::remove(trace.c_str());
}

// At a terminal a wait says what it waits for, for how long at most and how to stop it (off a
// terminal it says nothing: EveryCommandPrintsJson and ExitStatuses see an empty stderr).
TEST(Tool, WaitsSayWhatTheyWaitFor) {
    const std::string trace = TempPath("trace.jsonl");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"scan", kGuid}, "orv: waiting up to 10 s for the scan to end (Ctrl-C stops)\r\n"},
        {{"scan", kGuid, "--timeout", "2500"}, "orv: waiting up to 2500 ms for the scan to end (Ctrl-C stops)\r\n"},
        {{"connect", kGuid, "Home", "--wait"}, "orv: waiting up to 30 s for the connection's outcome (Ctrl-C stops)\r\n"},
        {{"events", "--seconds", "0"}, "orv: printing Wi-Fi events as they come, for 0 s (Ctrl-C stops)\r\n"},
        {{"gpio", "watch", "4", "--seconds", "0"},
         "orv: watching pin 4 for level changes, each printed as it comes, for 0 s (Ctrl-C stops)\r\n"},
    };
    for (const auto& [arguments, notice] : cases) {
        SCOPED_TRACE(notice);
        Terminal t(arguments, trace);
        EXPECT_EQ(t.NextEvent(), "exit 0");
        EXPECT_NE(t.WaitFor(notice).find(notice), std::string::npos) << t.WaitFor(notice);
    }
    std::remove(trace.c_str());
}

// Names from the radio (SSIDs, profile, device, adapter and interface names, descriptions) reach
// the terminal with their control characters escaped, in every text output; the JSON output is
// the library's document, unchanged.
TEST(Tool, NamesCannotDriveTheTerminal) {
    const std::string scenario = TempPath("scenario.json"), trace = TempPath("trace.jsonl");
    // ESC [2J clears the screen; OSC 52 writes the clipboard; U+009B is a one-character CSI.
    const std::string bad = R"(\u001b[2J\u001b]52;c;SGVsbG8=\u0007\u009b31m)";
    WriteFile(scenario, R"({
      "wlan": { "interfaces": [ { "guid": "{6B29FC40-CA47-1067-B31D-00DD010662DA}", "description": "if)" + bad + R"(",
                  "networks": [ { "ssid": "net)" + bad + R"(", "profileName": "prof)" + bad + R"(", "flags": 3 } ],
                  "connection": { "state": 1, "profileName": "prof)" + bad + R"(", "ssid": "net)" + bad + R"(" } } ],
                "hosted": { "state": 2, "enabled": true, "settings": { "ssid": "ap)" + bad + R"(" },
                            "deviceGuid": "{3C1D5E7A-9B2F-4A6C-8D0E-1F2A3B4C5D6E}" } },
      "ipHelper": { "adapters": [ { "adapterName": "{6B29FC40-CA47-1067-B31D-00DD010662DA}", "ifIndex": 7, "ifType": 71, "operStatus": 1,
                                    "friendlyName": "adapter)" + bad + R"(", "description": "desc)" + bad + R"(" },
                                  { "adapterName": "{3C1D5E7A-9B2F-4A6C-8D0E-1F2A3B4C5D6E}", "ifIndex": 9, "ifType": 71,
                                    "friendlyName": "hosted)" + bad + R"(" } ] },
      "bluetooth": { "radios": [ { "name": "radio)" + bad + R"(", "address": "00-1A-7D-DA-71-13",
                                   "devices": [ { "name": "device)" + bad + R"(", "address": "00-1A-7D-DA-71-14" } ] } ] }
    })");
    const std::string environment = "ORV_SIM_SCENARIO=" + scenario;
    const std::vector<std::string> commands = {
        "", "interfaces", std::string("networks ") + kGuid, "connections", "bluetooth", "hosted info",
    };
    // (The interface list is in the file-API code page, 1252, which has no U+009B: "?" there.)
    const std::string escaped = "\\x1B[2J\\x1B]52;c;SGVsbG8=\\x07";
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        ToolRun r = Tool(command, "/dev/null", environment);
        EXPECT_EQ(r.err, "");
        for (char c : r.out) ASSERT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << r.out;
        EXPECT_EQ(r.out.find("\xC2\x9B"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(escaped), std::string::npos) << r.out;
    }
    // In a terminal too: nothing of the names arrives raw.
    Terminal t({"bluetooth"}, trace, scenario);
    EXPECT_EQ(t.NextEvent(), "exit 0");
    EXPECT_EQ(t.WaitFor("device").find('\x1B'), std::string::npos);
    // JSON is left as the library writes it (its escapes are JSON's own).
    ToolRun json = Tool("bluetooth --json", "/dev/null", environment);
    const std::string document = R"("name": "device\u001B[2J\u001B]52;c;SGVsbG8=\u0007)" "\xC2\x9B" "31m\"";
    EXPECT_NE(json.out.find(document), std::string::npos) << json.out;
    std::remove(scenario.c_str());
    std::remove(trace.c_str());
}

}  // namespace
}  // namespace orv::test
