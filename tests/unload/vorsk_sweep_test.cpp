// Reliability sweeps over Vorsk's exports: every runtime call a scenario makes, and every C++
// allocation inside an export, failing in turn (transiently and persistently), each run with a
// freshly loaded library. Whatever fails, the exports return a status they are allowed to return,
// and once the library is unloaded no runtime reference is left held. (On Windows the DLL carries
// its own operator new, which the test program's does not replace: there its C++ allocations and
// its C++ runtime's come through its malloc and calloc imports, which the machine counts and fails
// as "malloc", and every one it makes while loaded fails in turn, on whichever thread.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "sim/core/control.h"
#include "sim_test.h"
#include "unload/library.h"
#include "vorsk.h"

namespace orv::test {
namespace {

constexpr const char* kBoard =
    R"({"gpio": {"controller": true, "pinCount": 8, "pins": [{"number": 4, "driveModes": [0, 1]}]}})";

struct Library : LoadedLibrary {
    Library() : LoadedLibrary(ORV_VORSK_LIBRARY) {}
};

// One export call, its C++ allocations counted (or failed) when the sweep asks.
bool g_countAllocations = false;
uint64_t g_failFrom = 0, g_failCount = 0, g_allocations = 0;

template <typename F>
OrvStatus Call(F&& f) {
#if defined(_WIN32)
    return f();
#else
    if (g_countAllocations) alloc::Arm(g_failFrom, g_failCount);
    OrvStatus status = f();
    if (g_countAllocations) g_allocations += alloc::Disarm();
    return status;
#endif
}

void ORV_CALL Changed(int32_t, int32_t, int32_t, void* context) { ++*static_cast<int*>(context); }

void ExpectOneOf(OrvStatus status, std::initializer_list<OrvStatus> allowed, const char* what) {
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), status), allowed.end())
        << what << " returned 0x" << std::hex << status;
}

struct VorskCase {
    std::string name;
    std::function<void(Library&)> run;
    // On Windows, the runtime's thread that delivers a change allocates in the library (mutexes
    // at their first lock, the thread's identity, its record of being in a callback): with
    // nothing left to allocate from then on, that thread's first exception ends the process (the
    // C++ runtime's limit), so its allocations fail one at a time only.
    bool deliversChanges = false;
};

std::vector<VorskCase> Cases() {
    static constexpr OrvStatus S = ORV_STATUS_SUCCESS, E = ORV_STATUS_ERROR;
    return {
        {"VorskInitialize_UnInitialize", [](Library& v) {
             ExpectOneOf(Call(v.Get<decltype(VorskInitialize)>("VorskInitialize")), {S, ORV_STATUS_UNSUPPORTED}, "VorskInitialize");
             ExpectOneOf(Call(v.Get<decltype(VorskUnInitialize)>("VorskUnInitialize")), {S}, "VorskUnInitialize");
         }},
        {"VorskGetPinCount", [](Library& v) {
             Call(v.Get<decltype(VorskInitialize)>("VorskInitialize"));
             int32_t count = -1;
             OrvStatus s = Call([&] { return v.Get<decltype(VorskGetPinCount)>("VorskGetPinCount")(&count); });
             ExpectOneOf(s, {S, E, ORV_STATUS_NOT_INITIALIZED}, "VorskGetPinCount");
             EXPECT_EQ(count, s == S ? 8 : 0);
         }},
        {"VorskGetLevel_SetLevel", [](Library& v) {
             int32_t level = -1;
             ExpectOneOf(Call([&] { return v.Get<decltype(VorskSetLevel)>("VorskSetLevel")(4, 1); }), {S, E}, "VorskSetLevel");
             OrvStatus s = Call([&] { return v.Get<decltype(VorskGetLevel)>("VorskGetLevel")(4, &level); });
             ExpectOneOf(s, {S, E}, "VorskGetLevel");
             if (s == S) {
                 EXPECT_TRUE(level == 0 || level == 1);
             }
         }},
        {"VorskGetDirection_SetDirection", [](Library& v) {
             int32_t mode = -1;
             ExpectOneOf(Call([&] { return v.Get<decltype(VorskSetDirection)>("VorskSetDirection")(4, 1); }), {S, E}, "VorskSetDirection");
             OrvStatus s = Call([&] { return v.Get<decltype(VorskGetDirection)>("VorskGetDirection")(4, &mode); });
             ExpectOneOf(s, {S, E}, "VorskGetDirection");
             if (s == S) {
                 EXPECT_TRUE(mode == 0 || mode == 1);
             }
         }},
        {"VorskSetDebounceTimeout_Get", [](Library& v) {
             uint32_t ms = 7;
             OrvStatus set = Call([&] { return v.Get<decltype(VorskSetDebounceTimeout)>("VorskSetDebounceTimeout")(4, 30); });
             ExpectOneOf(set, {S, E}, "VorskSetDebounceTimeout");
             OrvStatus s = Call([&] { return v.Get<decltype(VorskGetDebounceTimeout)>("VorskGetDebounceTimeout")(4, &ms); });
             ExpectOneOf(s, {S, E}, "VorskGetDebounceTimeout");
             if (s == S) {
                 EXPECT_TRUE(ms == 0 || (set == S && ms == 30));
             } else {
                 EXPECT_EQ(ms, 7u);
             }
         }},
        {"VorskRegValueChangedCallback_UnReg", [](Library& v) {
             int calls = 0;
             OrvStatus reg = Call([&] {
                 return v.Get<decltype(VorskRegValueChangedCallback)>("VorskRegValueChangedCallback")(4, Changed, &calls);
             });
             ExpectOneOf(reg, {S, E}, "VorskRegValueChangedCallback");
             sim::SetGpioPinLevel(4, 1);
             sim::WaitForGpioEvents();
             OrvStatus unreg = Call([&] {
                 return v.Get<decltype(VorskUnRegValueChangedCallback)>("VorskUnRegValueChangedCallback")(4);
             });
             ExpectOneOf(unreg, {S, E}, "VorskUnRegValueChangedCallback");
             if (reg != S) {
                 EXPECT_EQ(unreg, E);
             }
             EXPECT_LE(calls, 1);
             sim::SetGpioPinLevel(4, 0);
             sim::WaitForGpioEvents();
             if (unreg == S) {
                 EXPECT_LE(calls, 1);  // nothing after unregistering
             }
         }, true},
    };
}

void RunFresh(const VorskCase& c) {
    {
        Library v;
        ASSERT_TRUE(v.loaded()) << LoadedLibrary::Error();
#if defined(_WIN32)
        // The allocations between the load and the unload, the ones the cases' calls cause.
        uint64_t before = sim::CallCount("malloc");
        if (g_countAllocations && g_failFrom) sim::AddFault("malloc", 0, g_failFrom, g_failCount);
        c.run(v);
        if (g_countAllocations) g_allocations += sim::CallCount("malloc") - before;
        sim::ClearFaults();
#else
        c.run(v);
#endif
    }
    sim::WaitForGpioEvents();
    EXPECT_EQ(sim::HeldResources().runtimeReferences, 0) << "held after unloading";
}

void PrintTo(const VorskCase& c, std::ostream* os) { *os << c.name; }

class VorskSweep : public ::testing::TestWithParam<VorskCase> {};

TEST_P(VorskSweep, EveryFailingRuntimeCall) {
    const VorskCase& c = GetParam();
    int runs = SweepCallFailures(kBoard, [&] { RunFresh(c); }, [](const std::string&) {});
    EXPECT_GT(runs, 0);
    RecordProperty("injected", runs);
    std::printf("%s: %d failures injected\n", c.name.c_str(), runs);
}

TEST_P(VorskSweep, EveryFailingAllocation) {
    const VorskCase& c = GetParam();
    Load(kBoard);
    g_countAllocations = true;
    g_allocations = 0;
    RunFresh(c);
    uint64_t made = g_allocations;
    int runs = 0;
    for (uint64_t n = 1; n <= made; ++n)
        for (uint64_t count : {uint64_t{1}, UINT64_MAX}) {
#if defined(_WIN32)
            if (c.deliversChanges && count != 1) continue;
#endif
            Load(kBoard);
            g_failFrom = n;
            g_failCount = count;
#if defined(_WIN32)
            SCOPED_TRACE("malloc #" + std::to_string(n) + (count == 1 ? " once" : " on"));
#else
            SCOPED_TRACE("operator new #" + std::to_string(n) + (count == 1 ? " once" : " on"));
#endif
            RunFresh(c);
            ++runs;
        }
    g_countAllocations = false;
    RecordProperty("injected", runs);
    std::printf("%s: %d failures injected\n", c.name.c_str(), runs);
}

INSTANTIATE_TEST_SUITE_P(Exports, VorskSweep, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<VorskCase>& info) { return info.param.name; });

}  // namespace
}  // namespace orv::test
