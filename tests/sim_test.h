// Test support: a fixture that runs the exports against a scenario of the simulated machine and
// checks afterwards that nothing is left held, and the fault sweep over the calls an export makes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "orv.hpp"
#include "orv_wireless.h"
#include "sim/core/control.h"

namespace orv::sim {
inline std::ostream& operator<<(std::ostream& os, const Held& h) {
    return os << "{wlanSessions " << h.wlanSessions << ", wlanMemory " << h.wlanMemory
              << ", bluetoothHandles " << h.bluetoothHandles << ", runtimeReferences "
              << h.runtimeReferences << "}";
}
}  // namespace orv::sim

namespace orv::test {

// Loads a scenario text; fails the test on a malformed one.
inline void Load(std::string_view json) {
    std::string error;
    ASSERT_TRUE(sim::LoadScenario(json, &error)) << error;
}

// The bytes of a file, or none when it cannot be read. (C stdio: the Windows build's file
// streams do not agree with the MinGW C++ library on mbstate_t.)
std::optional<std::string> ReadFile(const std::string& path);

// The text of a scenario file under tests/scenarios.
std::string ScenarioFile(const std::string& name);

// Bluetooth trees are freed with orv::FreeBluetoothTree (orv.hpp), exactly as orv_wireless.h
// tells the caller to.
using orv::FreeBluetoothTree;

inline void ExpectNothingHeld() { EXPECT_EQ(sim::HeldResources(), sim::Held{}); }

// Keeps the trace of platform calls in memory for the test (sim::Trace).
class SimTest : public ::testing::Test {
protected:
    void SetUp() override { sim::KeepTrace(true); }
    void TearDown() override { ExpectNothingHeld(); }
};

// How long a test waits for a condition before it fails: only a guard against a hang, many times
// any wait seen under the sanitizers on a loaded machine, and below the time a test process is
// given. No verdict depends on it.
constexpr std::chrono::seconds kHangGuard{60};

// Waits until `condition` holds, looking again every millisecond; false if it still does not
// hold after kHangGuard.
bool WaitUntil(const std::function<bool()>& condition);

// The failure a call is made to give in a sweep: an HRESULT for runtime calls, a Win32 error
// otherwise.
int64_t FailureFor(const std::string& call);

// Loads `scenario`, runs `run`, loads it again and runs `run` once more: the calls counted are
// then those of a run after the first, which makes once what the library keeps (on Windows, C++
// allocations among them).
template <typename F>
void RunOnceMore(std::string_view scenario, F&& run) {
    Load(scenario);
    run();
    Load(scenario);
    run();
}

// Calls that release what the caller holds; a sweep does not fail them, since nothing a caller
// does can make up for a release that fails.
bool IsReleaseCall(const std::string& call);

// Runs `run` on `scenario` once to record the platform calls it makes (the trace is kept for that
// run only), then once per call of that trace with that call failing: first that call alone (transient), then it and every later call
// of the same name (persistent). The scenario is reloaded before every run. After each failing run
// `check` is called with the failed call's name, and nothing may be left held. Returns the number
// of failing runs.
int SweepCallFailures(std::string_view scenario, const std::function<void()>& run,
                      const std::function<void(const std::string& call)>& check);

}  // namespace orv::test
