// Reliability sweeps over the exports: each export, on scenarios that reach its paths, is run
// with every platform call it makes failing in turn and with every allocation it makes failing in
// turn, transiently and persistently. Whatever fails, the export must not crash, must return a
// status it is allowed to return, must hand over null or a complete result, and must leave
// nothing held (and, under LeakSanitizer, nothing leaked).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "alloc_hook.h"
#include "orv_wireless.h"
#include "sim/scenario/scenario.h"
#include "sim_test.h"
#include "vorsk.h"

namespace orv::test {
namespace {

struct ExportCase {
    std::string name;
    std::string scenario;
    std::vector<OrvStatus> allowed;
    // Calls the export; `out` receives its result (left null by exports without one).
    std::function<OrvStatus(void** out)> call;
    // Checks that a result is complete and releases it; null for exports without a result.
    std::function<void(void* result)> release;
};

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

void ReleaseJson(void* result) {
    auto* text = static_cast<char*>(result);
    rapidjson::Document doc;
    doc.Parse(text);
    EXPECT_FALSE(doc.HasParseError()) << text;
    OrvFreeWirelessJsonBuffer(text);
}

template <typename T>
std::function<OrvStatus(void**)> Out(OrvStatus (*exported)(T**)) {
    return [exported](void** out) { return exported(reinterpret_cast<T**>(out)); };
}

template <typename T>
std::function<void(void*)> Destroy(OrvStatus (*destroy)(T*)) {
    return [destroy](void* result) { EXPECT_EQ(destroy(static_cast<T*>(result)), ORV_STATUS_SUCCESS); };
}

// The Bluetooth tree is released by the caller: every text, then the record.
void FreeBluetoothTreeResult(void* result) { FreeBluetoothTree(static_cast<BTRadioInfo*>(result)); }

const OrvStatus kFound[] = {ORV_STATUS_SUCCESS, ORV_STATUS_NOT_FOUND};

void ORV_CALL CountEvent(const char* json, void*) { EXPECT_NE(json, nullptr); }

std::vector<ExportCase> Cases() {
    const std::string machine(sim::DefaultScenarioText());
    const std::string hostedActive = ScenarioFile("hosted-active.json");
    std::vector<OrvStatus> found(std::begin(kFound), std::end(kFound));
    const std::vector<OrvStatus> successOrError{ORV_STATUS_SUCCESS, ORV_STATUS_ERROR};
    const std::vector<OrvStatus> success{ORV_STATUS_SUCCESS};
    auto action = [](OrvStatus (*exported)()) { return [exported](void**) { return exported(); }; };
    auto create = [](void**) { return OrvHostedNetworkCreate("Shop", "correct horse"); };
    const char* wifi = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
    // Stored profiles, a scan that completes at once and a connection that fails.
    std::string stored = ScenarioFile("station-stored.json");
    stored.replace(stored.find("\"manual\": true"), 14, "\"durationMs\": 0");
    const std::vector<OrvStatus> guidAction{ORV_STATUS_SUCCESS, ORV_STATUS_ERROR, ORV_STATUS_INVALID_PARAMETER};
    const std::vector<OrvStatus> deletion{ORV_STATUS_SUCCESS, ORV_STATUS_NOT_FOUND, ORV_STATUS_ERROR,
                                          ORV_STATUS_INVALID_PARAMETER};
    const std::vector<OrvStatus> profileList{ORV_STATUS_SUCCESS, ORV_STATUS_NOT_FOUND,
                                             ORV_STATUS_INVALID_PARAMETER};
    const std::string accessPoints = ScenarioFile("station-access-points.json");
    // Registered, told of a failed connection (whose reason text the delivery asks for), and
    // unregistered: nothing stays held.
    auto events = [wifi](void**) {
        OrvStatus s = OrvWifiRegisterEventCallback(CountEvent, nullptr);
        if (s != ORV_STATUS_SUCCESS) return s;
        OrvWifiConnect(wifi, "Wrong key");
        sim::WaitForWlanNotifications();
        return OrvWifiUnregisterEventCallback(CountEvent, nullptr);
    };
    return {
        {"OrvWifiRegisterEventCallback_UnregisterEventCallback", ScenarioFile("station-events.json"),
         successOrError, events, nullptr},
        {"OrvWifiGetBssListJSONInfo", accessPoints, found,
         [wifi](void** out) { return OrvWifiGetBssListJSONInfo(wifi, nullptr, reinterpret_cast<char**>(out)); },
         ReleaseJson},
        {"OrvWifiGetBssListJSONInfo_ssid", accessPoints, found,
         [wifi](void** out) { return OrvWifiGetBssListJSONInfo(wifi, "Home", reinterpret_cast<char**>(out)); },
         ReleaseJson},
        {"OrvWifiGetRadioStateJSONInfo", accessPoints, profileList,
         [wifi](void** out) { return OrvWifiGetRadioStateJSONInfo(wifi, reinterpret_cast<char**>(out)); },
         ReleaseJson},
        {"OrvWifiSetRadioState", accessPoints, guidAction,
         [wifi](void**) { return OrvWifiSetRadioState(wifi, 1); }, nullptr},
        {"OrvWifiScan", stored, guidAction, [wifi](void**) { return OrvWifiScan(wifi, 60000); }, nullptr},
        {"OrvWifiConnectAndWait", stored, guidAction,
         [wifi](void**) { return OrvWifiConnectAndWait(wifi, "Home", 60000); }, nullptr},
        {"OrvWifiConnectAndWait_fails", stored, guidAction,
         [wifi](void**) { return OrvWifiConnectAndWait(wifi, "Wrong key", 60000); }, nullptr},
        {"OrvWifiGetProfileListJSONInfo", stored, profileList,
         [wifi](void** out) { return OrvWifiGetProfileListJSONInfo(wifi, reinterpret_cast<char**>(out)); },
         ReleaseJson},
        {"OrvWifiDeleteProfile", stored, deletion,
         [wifi](void**) { return OrvWifiDeleteProfile(wifi, "Office"); }, nullptr},
        {"OrvGetLastErrorJSONInfo", stored, found,
         [wifi](void** out) {
             OrvWifiDeleteProfile(wifi, "No such profile");
             return OrvGetLastErrorJSONInfo(reinterpret_cast<char**>(out));
         },
         ReleaseJson},
        {"OrvGetWifiInterfaceInfo", machine, found, Out(&OrvGetWifiInterfaceInfo),
         Destroy(&OrvWifiDestroyInterfaceInfoObject)},
        {"OrvGetWifiInterfaceJasonInfo", machine, found, Out(&OrvGetWifiInterfaceJasonInfo), ReleaseJson},
        {"OrvWifiGetNetworkListInfo", machine, found,
         [wifi](void** out) { return OrvWifiGetNetworkListInfo(wifi, reinterpret_cast<WifiNetworkInfo**>(out)); },
         Destroy(&OrvWifiDestroyNetworkInfoListObject)},
        {"OrvWifiGetNetworkListJSONInfo", machine, found,
         [wifi](void** out) { return OrvWifiGetNetworkListJSONInfo(wifi, reinterpret_cast<char**>(out)); },
         ReleaseJson},
        {"OrvWifiSetProfile_personal", machine, successOrError,
         [wifi](void**) { return OrvWifiSetProfile(wifi, "Home", nullptr, "correct horse", 1); }, nullptr},
        {"OrvWifiSetProfile_enterprise", machine, successOrError,
         [wifi](void**) { return OrvWifiSetProfile(wifi, "Office", "alice", "correct horse", 0); }, nullptr},
        {"OrvWifiSetProfile_wep", machine, successOrError,
         [wifi](void**) { return OrvWifiSetProfile(wifi, "OldRouter", nullptr, "0123456789", 0); }, nullptr},
        {"OrvWifiConnect", machine, successOrError,
         [wifi](void**) { return OrvWifiConnect(wifi, "Home"); }, nullptr},
        {"OrvWifiDisConnect", machine, successOrError,
         [wifi](void**) { return OrvWifiDisConnect(wifi); }, nullptr},
        {"OrvWifiGetConnInfo_all", machine, found,
         [](void** out) { return OrvWifiGetConnInfo("", reinterpret_cast<ConnInfo**>(out)); },
         Destroy(&OrvWifiDestroyInfoObject)},
        {"OrvWifiGetConnInfo_wifi", machine, found,
         [wifi](void** out) { return OrvWifiGetConnInfo(wifi, reinterpret_cast<ConnInfo**>(out)); },
         Destroy(&OrvWifiDestroyInfoObject)},
        {"OrvWifiGetConnJSONInfo", machine, found,
         [wifi](void** out) { return OrvWifiGetConnJSONInfo(wifi, reinterpret_cast<char**>(out)); },
         ReleaseJson},
        {"OrvWifiGetAllConnJSONInfo", machine, found, Out(&OrvWifiGetAllConnJSONInfo), ReleaseJson},
        {"OrvHostedNetworkCreate", machine, successOrError, create, nullptr},
        {"OrvHostedNetworkCreate_active", hostedActive, successOrError, create, nullptr},
        // A start that is made lasts until Stop (WlanHostedNetworkStartUsing ties it to the
        // session the library keeps): Stop gives it back, with no failure injected.
        {"OrvHostedNetworkStart", machine, successOrError,
         [](void**) {
             OrvStatus status = OrvHostedNetworkStart();
             sim::ClearFaults();
             OrvHostedNetworkStop();
             return status;
         },
         nullptr},
        {"OrvHostedNetworkStop_active", hostedActive, successOrError, action(&OrvHostedNetworkStop), nullptr},
        {"OrvHostedNetworkShareNet", machine, success, action(&OrvHostedNetworkShareNet), nullptr},
        {"OrvHostedNetworkGetInfo", machine, found, Out(&OrvHostedNetworkGetInfo),
         Destroy(&OrvHostedNetworkDestroyInfoObject)},
        {"OrvHostedNetworkGetInfo_active", hostedActive, found, Out(&OrvHostedNetworkGetInfo),
         Destroy(&OrvHostedNetworkDestroyInfoObject)},
        {"OrvHostedNetworkGetJSONInfo_active", hostedActive, found, Out(&OrvHostedNetworkGetJSONInfo),
         ReleaseJson},
        {"OrvGetBTInfo", machine, found, Out(&OrvGetBTInfo), FreeBluetoothTreeResult},
        {"OrvGetBTJSONInfo", machine, found, Out(&OrvGetBTJSONInfo), ReleaseJson},
    };
}

struct Outcome {
    OrvStatus status = 0;
    bool hasResult = false;
};

Outcome RunCase(const ExportCase& c, bool countAllocations = false, uint64_t failFrom = 0,
            uint64_t failCount = 0, uint64_t* allocations = nullptr) {
    void* result = nullptr;
    if (countAllocations) alloc::Arm(failFrom, failCount);
    OrvStatus status = c.call(&result);
    uint64_t made = countAllocations ? alloc::Disarm() : 0;
    if (allocations) *allocations = made;
    EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), status), c.allowed.end())
        << c.name << " returned 0x" << std::hex << status;
    if (c.release) {
        EXPECT_EQ(status == ORV_STATUS_SUCCESS, result != nullptr) << c.name;
        if (result) c.release(result);
    }
    return {status, result != nullptr};
}

class Sweep : public ::testing::TestWithParam<ExportCase> {};

TEST_P(Sweep, EveryFailingPlatformCall) {
    const ExportCase& c = GetParam();
    int runs = SweepCallFailures(c.scenario, [&] { RunCase(c); }, [](const std::string&) {});
    RecordProperty("injected", runs);
    std::printf("%s: %d failures injected\n", c.name.c_str(), runs);
}

TEST_P(Sweep, EveryFailingAllocation) {
    const ExportCase& c = GetParam();
    int runs = 0;
    // C heap helpers of the records and texts handed to the caller. (On Windows the DLLs' C++
    // allocations and their C++ runtime's come through the same heap imports, all counted as
    // malloc: they fail here in turn too.)
    for (const char* kind : {"malloc", "_strdup"}) {
        Load(c.scenario);
        RunCase(c);
        uint64_t made = sim::CallCount(kind);
        for (uint64_t n = 1; n <= made; ++n)
            for (uint64_t count : {uint64_t{1}, UINT64_MAX}) {
                Load(c.scenario);
                sim::AddFault(kind, 0, n, count);
                SCOPED_TRACE(std::string(kind) + " #" + std::to_string(n) + (count == 1 ? " once" : " on"));
                RunCase(c);
                ExpectNothingHeld();
                ++runs;
            }
    }
#if !defined(_WIN32)
    // C++ allocations inside the library. (The DLLs carry their own operator new, which the
    // test program's does not replace.)
    Load(c.scenario);
    uint64_t made = 0;
    RunCase(c, true, 0, 0, &made);
    for (uint64_t n = 1; n <= made; ++n)
        for (uint64_t count : {uint64_t{1}, UINT64_MAX}) {
            Load(c.scenario);
            SCOPED_TRACE("operator new #" + std::to_string(n) + (count == 1 ? " once" : " on"));
            RunCase(c, true, n, count);
            ExpectNothingHeld();
            ++runs;
        }
#endif
    RecordProperty("injected", runs);
    std::printf("%s: %d failures injected\n", c.name.c_str(), runs);
}

INSTANTIATE_TEST_SUITE_P(Exports, Sweep, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ExportCase>& info) { return info.param.name; });

// Nothing can be allocated from a process's first failing allocation on: each library answers
// with a status. (On Windows the exception for it is the C++ runtime's first one to come from its
// emergency pool, whose lock the runtime would have to allocate then.)
TEST(Shortage, FromTheFirstAllocationOnEachLibraryAnswers) {
    Load(sim::DefaultScenarioText());
    sim::AddFault("malloc", 0, 1, UINT64_MAX);
    WifiInterfaceInfo* list = reinterpret_cast<WifiInterfaceInfo*>(1);
    EXPECT_EQ(OrvGetWifiInterfaceInfo(&list), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(list, nullptr);
    ExpectNothingHeld();
    // Vorsk makes no C heap record: on Windows its C++ allocations fail too, and it holds no
    // controller.
#if defined(_WIN32)
    EXPECT_EQ(VorskInitialize(), ORV_STATUS_UNSUPPORTED);
    EXPECT_EQ(sim::HeldResources().runtimeReferences, 0);
#else
    EXPECT_EQ(VorskInitialize(), ORV_STATUS_SUCCESS);
#endif
}

}  // namespace
}  // namespace orv::test
