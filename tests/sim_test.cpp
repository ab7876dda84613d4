/*
 * Reads scenario texts for the tests, waits on conditions, and drives the fault sweep. The sweep
 * uses the trace of one unfaulted run as its plan: a recorded call that is not a release is failed
 * by name and occurrence, with a value chosen from its name. Scenario, trace and faults are state
 * of the simulator, and a sweep leaves trace keeping off.
 */
#include "sim_test.h"

#include <cstdlib>
#include <cstdio>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

namespace orv::test {

std::optional<std::string> ReadFile(const std::string& path) {
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return std::nullopt;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
    std::fclose(in);
    return text;
}

std::string ScenarioFile(const std::string& name) {
    std::optional<std::string> text = ReadFile(std::string(ORV_TEST_SCENARIOS) + "/" + name);
    // EXPECT_ rather than ASSERT_, which returns without a value and so cannot stand in a function
    // that has a result.
    EXPECT_TRUE(text) << "missing scenario " << name;
    return text.value_or("");
}

bool IsReleaseCall(const std::string& call) {
    static const char* const releases[] = {"WlanCloseHandle", "WlanFreeMemory", "CloseHandle",
                                           "BluetoothFindRadioClose", "BluetoothFindDeviceClose",
                                           "WindowsDeleteString"};
    for (const char* r : releases)
        if (call == r) return true;
    // The size test keeps the unsigned subtraction from wrapping on names shorter than ".Release".
    return call.size() > 8 && call.compare(call.size() - 8, 8, ".Release") == 0;
}

bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (!condition()) {
        // Checked only after the condition has failed, so a condition that already holds returns
        // without sleeping.
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int64_t FailureFor(const std::string& call) {
    bool runtime = call.find('.') != std::string::npos || call == "IIDFromString" ||
                   call.rfind("Ro", 0) == 0 || call.rfind("Co", 0) == 0 ||
                   call.rfind("Windows", 0) == 0;
    // Cast from unsigned, so the HRESULT stays positive (2147500037) instead of being
    // sign-extended.
    return runtime ? static_cast<int64_t>(0x80004005u) : 5;  // E_FAIL, ERROR_ACCESS_DENIED
}

int SweepCallFailures(std::string_view scenario, const std::function<void()>& run,
                      const std::function<void(const std::string& call)>& check) {
    Load(scenario);
    sim::KeepTrace(true);
    run();
    std::vector<sim::TraceEntry> trace = sim::Trace();
    sim::KeepTrace(false);
    std::map<std::string, uint64_t> seen;
    int runs = 0;
    for (const sim::TraceEntry& e : trace) {
        // Counted per name from 1: a trace A, B, A gives A #1, B #1, A #2.
        uint64_t occurrence = ++seen[e.call];
        if (IsReleaseCall(e.call)) continue;
        for (uint64_t count : {uint64_t{1}, UINT64_MAX}) {
            Load(scenario);
            sim::AddFault(e.call, FailureFor(e.call), occurrence, count);
            // Stays in scope for the rest of the loop body, so failures in `check` also name the
            // fault.
            SCOPED_TRACE(e.call + " #" + std::to_string(occurrence) +
                         (count == 1 ? " failing once" : " failing from then on"));
            run();
            check(e.call);
            ExpectNothingHeld();
            ++runs;
        }
    }
    return runs;
}

}  // namespace orv::test
