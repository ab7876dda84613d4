// ORV_SIM_STATE: one machine across commands. Each `orv` command is a process of its own; with
// the variable, what one changes (pins, drive modes, debounce, stored profiles, the hosted
// network) the next one sees, a running watch sees another process's input changes, and two
// processes changing the file at once lose nothing.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "orv_wireless.h"
#include "sim_test.h"

namespace orv::test {
namespace {

constexpr const char* kGuid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";

std::string TempPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/orv-state-" + std::to_string(::getpid()) + "-" + name;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class State : public ::testing::Test {
protected:
    void SetUp() override {
        std::remove(state_.c_str());
        std::remove((state_ + ".lock").c_str());
    }
    void TearDown() override { SetUp(); }

    // `orv ARGUMENTS` with the state file (and `environment`); its standard output.
    std::string Orv(const std::string& arguments, int* status = nullptr, const std::string& environment = "") {
        const std::string out = TempPath("out");
        const std::string command = "ORV_SIM_STATE=" + state_ + " " + environment + " " + ORV_TOOL + " " +
                                    arguments + " >" + out + " 2>&1 </dev/null";
        int raw = std::system(command.c_str());
        if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::string text = ReadAll(out);
        std::remove(out.c_str());
        return text;
    }

    const std::string state_ = TempPath("machine.json");
};

TEST_F(State, OneCommandSeesWhatThePreviousOneDid) {
    Orv("gpio mode 4 Output");
    Orv("gpio set 4 1");
    EXPECT_EQ(Orv("gpio get 4"), "1\n");
    EXPECT_EQ(Orv("gpio mode 4"), "1 Output\n");
    Orv("gpio debounce 4 25");
    EXPECT_EQ(Orv("gpio debounce 4"), "25 ms\n");

    const std::string ssid = "FastLane";  // a network the built-in interface sees
    const std::string install = "sh -c 'printf \"correct horse\\n\" | " + std::string(ORV_TOOL) +
                                " profile " + kGuid + " " + ssid + "' >/dev/null";
    ASSERT_EQ(std::system(("ORV_SIM_STATE=" + state_ + " " + install).c_str()), 0);
    EXPECT_NE(Orv(std::string("profiles ") + kGuid).find("FastLane "), std::string::npos);
    Orv(std::string("profile delete ") + kGuid + " FastLane");
    EXPECT_EQ(Orv(std::string("profiles ") + kGuid).find("FastLane "), std::string::npos);

    // The connection state: a disconnect, then a connect, each seen by the next command.
    Orv(std::string("disconnect ") + kGuid);
    EXPECT_NE(Orv("interfaces").find("(interface disconnected)"), std::string::npos);
    int status = -1;
    Orv(std::string("connect ") + kGuid + " Home --wait 60000", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(Orv("interfaces").find("(interface connected)"), std::string::npos);

    // The file carries stored profiles with their keys: private to the user.
    struct stat st{};
    ASSERT_EQ(::stat(state_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Without the variable the machine is the process's own, as before.
    const std::string alone = TempPath("alone");
    std::system((std::string(ORV_TOOL) + " gpio get 4 >" + alone).c_str());
    EXPECT_EQ(ReadAll(alone), "0\n");
    std::remove(alone.c_str());
}

// A start by StartUsing lasts as long as the process that made it (WlanHostedNetworkStartUsing:
// the start is undone when the calling process ends): while orv hosted start holds one, another
// process sees the network active, and idle once the holder has ended, however it ended.
TEST_F(State, HostedNetworkActiveWhileItsHolderLives) {
    const std::string pidFile = TempPath("holder.pid");
    const std::string holder = "ORV_SIM_STATE=" + state_ + " " + ORV_TOOL +
                               " hosted start --seconds 300 >/dev/null 2>&1 & echo $! >" + pidFile;
    ASSERT_EQ(std::system(holder.c_str()), 0);
    const auto guard = std::chrono::steady_clock::now() + kHangGuard;
    bool active = false;
    while (!active && std::chrono::steady_clock::now() < guard) {
        active = Orv("hosted info").find("state active") != std::string::npos;
        if (!active) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(active);
    // Ended without a chance to stop it: the file still says active, but its holder is gone.
    std::string pid = ReadAll(pidFile);
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    ASSERT_EQ(std::system(("kill -KILL " + pid + " && while kill -0 " + pid + " 2>/dev/null; do sleep 0.01; done").c_str()), 0);
    EXPECT_NE(Orv("hosted info").find("state idle"), std::string::npos);
    EXPECT_NE(ReadAll(state_).find("\"state\":2"), std::string::npos);
    std::remove(pidFile.c_str());
}

// A forced start is tied to no session (WlanHostedNetworkForceStart): the network that
// orv hosted start forced stays active after orv has ended, until orv hosted stop.
TEST_F(State, ForcedStartOutlivesOrv) {
    const std::string forced = "ORV_SIM_SCENARIO=" + std::string(ORV_TEST_SCENARIOS) + "/hosted-forced.json";
    int status = -1;
    EXPECT_EQ(Orv("hosted start", &status, forced), "hosted network started; it runs until stopped (orv hosted stop)\n");
    EXPECT_EQ(status, 0);
    EXPECT_NE(Orv("hosted info", nullptr, forced).find("state active"), std::string::npos);
    Orv("hosted stop", &status, forced);
    EXPECT_EQ(status, 0);
    EXPECT_NE(Orv("hosted info", nullptr, forced).find("state idle"), std::string::npos);
}

// A running watch prints a change that orv sim gpio makes in another process.
TEST_F(State, WatchSeesAnotherProcessesChange) {
    const std::string watched = TempPath("watch");
    const std::string watch = "ORV_SIM_STATE=" + state_ + " " + ORV_TOOL + " gpio watch 6 --seconds 120 >" +
                              watched + " 2>&1 & echo $! >" + watched + ".pid";
    ASSERT_EQ(std::system(watch.c_str()), 0);
    // The watch registers at its own pace: toggle the pin until it reports a change, then check
    // that a further change reaches it too.
    const auto guard = std::chrono::steady_clock::now() + kHangGuard;
    int level = 0;
    while (ReadAll(watched).empty() && std::chrono::steady_clock::now() < guard) {
        level ^= 1;
        Orv("sim gpio 6 " + std::to_string(level));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(ReadAll(watched).empty());
    const std::string before = ReadAll(watched);
    level ^= 1;
    Orv("sim gpio 6 " + std::to_string(level));
    while (ReadAll(watched) == before && std::chrono::steady_clock::now() < guard)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string after = ReadAll(watched).substr(before.size());
    EXPECT_NE(after.find(level ? "rising" : "falling"), std::string::npos) << after;
    std::system(("kill $(cat " + watched + ".pid)").c_str());
    std::remove(watched.c_str());
    std::remove((watched + ".pid").c_str());
}

// Two processes change the file at once, each its own pins: every change is there afterwards.
TEST_F(State, TwoProcessesAtOnceLoseNothing) {
    const std::string scenario = TempPath("pins.json");
    std::ofstream(scenario) << R"({"gpio": {"pinCount": 40}})";
    const std::string env = "ORV_SIM_STATE=" + state_ + " ORV_SIM_SCENARIO=" + scenario + " ";
    auto loop = [&](int from, int to) {
        return "(for p in $(seq " + std::to_string(from) + " " + std::to_string(to) + "); do " + env + ORV_TOOL +
               " sim gpio $p 1 || exit 1; done)";
    };
    ASSERT_EQ(std::system((loop(0, 19) + " & " + loop(20, 39) + " & wait").c_str()), 0);
    std::string levels;
    for (int p = 0; p < 40; ++p) levels += Orv("gpio get " + std::to_string(p), nullptr, "ORV_SIM_SCENARIO=" + scenario);
    std::string all;
    for (int p = 0; p < 40; ++p) all += "1\n";
    EXPECT_EQ(levels, all);
    std::remove(scenario.c_str());
}

}  // namespace
}  // namespace orv::test
