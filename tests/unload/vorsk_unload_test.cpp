// Vorsk loaded and unloaded at run time (this program does not link it): unloading leaves no
// runtime reference held, and process exit calls nothing into the runtime.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/sim/control.h"
#include "vorsk.h"

namespace {

const char* g_argv0 = "";

constexpr const char* kBoard = R"({"gpio": {"controller": true, "pinCount": 8}})";

struct Vorsk {
    void* library = dlopen(ORV_VORSK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    template <typename F>
    F* Get(const char* name) {
        return reinterpret_cast<F*>(dlsym(library, name));
    }
    void Close() {
        ASSERT_EQ(dlclose(library), 0);
        library = nullptr;
    }
};

void ORV_CALL Ignore(int32_t, int32_t, int32_t, void*) {}

// Opens pins 0 to 2, registers on 0 and 1, drives 2 and raises changes.
void UsePins(Vorsk& v) {
    ASSERT_NE(v.library, nullptr) << dlerror();
    auto reg = v.Get<decltype(VorskRegValueChangedCallback)>("VorskRegValueChangedCallback");
    auto set = v.Get<decltype(VorskSetLevel)>("VorskSetLevel");
    ASSERT_EQ(reg(0, Ignore, nullptr), ORV_STATUS_SUCCESS);
    ASSERT_EQ(reg(1, Ignore, nullptr), ORV_STATUS_SUCCESS);
    ASSERT_EQ(set(2, 1), ORV_STATUS_SUCCESS);
    ASSERT_EQ(set(0, 1), ORV_STATUS_SUCCESS);
    orv::sim::SetGpioPinLevel(1, 1);
    orv::sim::WaitForGpioEvents();
}

TEST(VorskUnload, UnloadingRemovesHandlersClosesPinsAndReleasesEverything) {
    orv::sim::KeepTrace(true);
    ASSERT_TRUE(orv::sim::LoadScenario(kBoard));
    for (int round = 0; round < 2; ++round) {  // the pins can be opened again afterwards
        SCOPED_TRACE(round);
        Vorsk v;
        UsePins(v);
        EXPECT_GT(orv::sim::HeldResources().runtimeReferences, 0);
        orv::sim::ClearTrace();
        v.Close();
        EXPECT_EQ(orv::sim::HeldResources().runtimeReferences, 0);
        for (int32_t pin = 0; pin < 3; ++pin) {
            EXPECT_FALSE(orv::sim::GetGpioPinStatus(pin).open);
            EXPECT_EQ(orv::sim::GetGpioPinStatus(pin).registrations, 0);
        }
        // Handlers go first, then the pins are closed.
        std::string calls;
        for (const auto& e : orv::sim::Trace()) calls += e.call + " ";
        EXPECT_EQ(calls, "GpioPin.ValueChanged.remove GpioPin.ValueChanged.remove GpioPin.Close "
                         "GpioPin.Close GpioPin.Close ");
    }
}

TEST(VorskUnload, UnloadingAnUnusedLibraryCallsNothing) {
    orv::sim::KeepTrace(true);
    ASSERT_TRUE(orv::sim::LoadScenario(kBoard));
    Vorsk v;
    ASSERT_NE(v.library, nullptr);
    v.Close();
    EXPECT_TRUE(orv::sim::Trace().empty());
}

// Runs `command` with a trace file and returns the trace's lines.
std::string TraceOf(const std::string& command) {
    char path[] = "/tmp/vorsk_exit_XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    std::string line = "ORV_SIM_TRACE=" + std::string(path) + " " + command + " >/dev/null";
    EXPECT_EQ(std::system(line.c_str()), 0) << line;
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path);
    return text;
}

TEST(VorskUnload, ProcessExitCallsNothingIntoTheRuntime) {
    // Loaded at run time, and linked (the tool).
    for (const std::string& command :
         {std::string(g_argv0) + " --exit-child", std::string(ORV_TOOL) + " gpio set 4 1"}) {
        SCOPED_TRACE(command);
        std::string trace = TraceOf(command);
        EXPECT_NE(trace.find("\"GpioPin.Write\""), std::string::npos) << trace;
        EXPECT_EQ(trace.find("\"GpioPin.Close\""), std::string::npos) << trace;
        EXPECT_EQ(trace.find("\"GpioPin.ValueChanged.remove\""), std::string::npos) << trace;
        // The exit line is the last: nothing was called during the exit, nothing was released.
        size_t exitLine = trace.find("{\"call\":\"<exit>\"");
        ASSERT_NE(exitLine, std::string::npos) << trace;
        EXPECT_EQ(trace.find('\n', exitLine), trace.size() - 1) << trace;
        EXPECT_EQ(trace.find("\"runtimeReferences\":0", exitLine), std::string::npos) << trace;
    }
}

}  // namespace

int main(int argc, char** argv) {
    g_argv0 = argv[0];
    if (argc == 2 && std::string(argv[1]) == "--exit-child") {
        // Uses Vorsk (default scenario) and exits with it loaded.
        Vorsk v;
        if (!v.library) return 1;
        auto reg = v.Get<decltype(VorskRegValueChangedCallback)>("VorskRegValueChangedCallback");
        auto set = v.Get<decltype(VorskSetLevel)>("VorskSetLevel");
        if (reg(4, Ignore, nullptr) != ORV_STATUS_SUCCESS || set(4, 1) != ORV_STATUS_SUCCESS) return 1;
        orv::sim::WaitForGpioEvents();
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
