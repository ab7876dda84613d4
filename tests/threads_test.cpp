// Both libraries from many threads at once: 16 threads call the query and action exports in
// random order while value-change callbacks run on the runtime's thread. Nothing races (the
// ThreadSanitizer build runs this too), nothing deadlocks, and every document equals the one a
// lone call produces.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "orv_wireless.h"
#include "sim/scenario/scenario.h"
#include "sim_test.h"
#include "vorsk.h"

namespace orv::test {
namespace {

constexpr const char* kWifi = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
// A second interface, disconnected, whose one profile never connects: connecting and
// disconnecting it changes no document.
constexpr const char* kSpare = "{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}";

// The built-in machine, with a hosted network that does not start and the spare interface, so
// that the actions below leave every document as it was.
std::string Machine() {
    std::string text(sim::DefaultScenarioText());
    std::string from = "\"startUsing\": \"activates\"";
    text.replace(text.find(from), from.size(), "\"startUsing\": \"fails\"");
    std::string interfaces = "\"interfaces\": [";
    text.insert(text.find(interfaces) + interfaces.size(),
                std::string(R"({"guid":")") + kSpare + R"(","description":"Spare","state":4,)"
                R"("profiles":{"Spare":"<WLANProfile><name>Spare</name></WLANProfile>"},)"
                R"("connectFailures":{"Spare":"0x48014"}},)");
    return text;
}

std::string Take(char* json) {
    std::string text = json ? json : "(null)";
    OrvFreeWirelessJsonBuffer(json);
    return text;
}

struct Document {
    const char* name;
    std::function<std::string()> read;
};

std::vector<Document> Documents() {
    return {
        {"interfaces", [] { char* j = nullptr; OrvGetWifiInterfaceJasonInfo(&j); return Take(j); }},
        {"networks", [] { char* j = nullptr; OrvWifiGetNetworkListJSONInfo(kWifi, &j); return Take(j); }},
        {"connection", [] { char* j = nullptr; OrvWifiGetConnJSONInfo(kWifi, &j); return Take(j); }},
        {"all connections", [] { char* j = nullptr; OrvWifiGetAllConnJSONInfo(&j); return Take(j); }},
        {"hosted network", [] { char* j = nullptr; OrvHostedNetworkGetJSONInfo(&j); return Take(j); }},
        {"bluetooth", [] { char* j = nullptr; OrvGetBTJSONInfo(&j); return Take(j); }},
        {"access points", [] { char* j = nullptr; OrvWifiGetBssListJSONInfo(kWifi, nullptr, &j); return Take(j); }},
        {"radio", [] { char* j = nullptr; OrvWifiGetRadioStateJSONInfo(kWifi, &j); return Take(j); }},
    };
}

void ORV_CALL CountEvent(const char*, void* context) {
    char* j = nullptr;
    OrvWifiGetRadioStateJSONInfo(kWifi, &j);
    OrvFreeWirelessJsonBuffer(j);
    ++*static_cast<std::atomic<int>*>(context);
}

// Everything else: records, actions and pins; each returns whether its outcome was as expected.
std::vector<std::function<bool()>> Actions() {
    return {
        [] { WifiInterfaceInfo* l = nullptr; OrvStatus s = OrvGetWifiInterfaceInfo(&l); OrvWifiDestroyInterfaceInfoObject(l); return s == ORV_STATUS_SUCCESS; },
        [] { WifiNetworkInfo* l = nullptr; OrvStatus s = OrvWifiGetNetworkListInfo(kWifi, &l); OrvWifiDestroyNetworkInfoListObject(l); return s == ORV_STATUS_SUCCESS; },
        [] { ConnInfo* l = nullptr; OrvStatus s = OrvWifiGetConnInfo("", &l); OrvWifiDestroyInfoObject(l); return s == ORV_STATUS_SUCCESS; },
        [] { HostedNetworkInfo* i = nullptr; OrvStatus s = OrvHostedNetworkGetInfo(&i); OrvHostedNetworkDestroyInfoObject(i); return s == ORV_STATUS_SUCCESS; },
        [] { BTRadioInfo* r = nullptr; OrvStatus s = OrvGetBTInfo(&r); FreeBluetoothTree(r); return s == ORV_STATUS_SUCCESS; },
        // A network without a stored profile: installing one deletes nothing, so concurrent
        // installs cannot find their old profile already deleted by another.
        [] { return OrvWifiSetProfile(kWifi, "FastLane", nullptr, "correct horse", 1) == ORV_STATUS_SUCCESS; },
        [] { return OrvWifiConnect(kSpare, "Spare") == ORV_STATUS_SUCCESS; },
        [] { return OrvWifiDisConnect(kSpare) == ORV_STATUS_SUCCESS; },
        [] { return OrvHostedNetworkCreate("OrvHotspot", "correct horse") == ORV_STATUS_SUCCESS; },
        [] { return OrvHostedNetworkStart() == ORV_STATUS_ERROR; },
        [] { return OrvHostedNetworkStop() == ORV_STATUS_SUCCESS; },
        [] { return OrvHostedNetworkShareNet() == ORV_STATUS_SUCCESS; },
        [] { int32_t n = 0; return VorskGetPinCount(&n) == ORV_STATUS_SUCCESS && n == 28; },
        [] { int32_t v = 0; return VorskGetLevel(4, &v) == ORV_STATUS_SUCCESS; },
        [] { static std::atomic<int> i{0}; return VorskSetLevel(5, i++ & 1) == ORV_STATUS_SUCCESS; },
        [] { int32_t v = 0; return VorskGetDirection(17, &v) == ORV_STATUS_SUCCESS && v == 1; },
        [] { return VorskSetDirection(6, 2) == ORV_STATUS_SUCCESS; },
        [] { return VorskInitialize() == ORV_STATUS_SUCCESS; },
        [] {
            uint32_t ms = 0;
            return VorskSetDebounceTimeout(7, 5) == ORV_STATUS_SUCCESS &&
                   VorskGetDebounceTimeout(7, &ms) == ORV_STATUS_SUCCESS && ms == 5;
        },
        [] { return OrvWifiSetRadioState(kWifi, 1) == ORV_STATUS_SUCCESS; },  // on already
        // A pair of this thread's own, told of the connections the others make meanwhile; its
        // callback calls back into the library from the service's thread.
        [] {
            static thread_local std::atomic<int> events{0};
            return OrvWifiRegisterEventCallback(CountEvent, &events) == ORV_STATUS_SUCCESS &&
                   OrvWifiUnregisterEventCallback(CountEvent, &events) == ORV_STATUS_SUCCESS;
        },
        [] { return OrvWifiScan(kWifi, 60000) == ORV_STATUS_SUCCESS; },
        [] { return OrvWifiConnectAndWait(kSpare, "Spare", 60000) == ORV_STATUS_ERROR; },
        [] { char* j = nullptr; OrvStatus s = OrvWifiGetProfileListJSONInfo(kWifi, &j); OrvFreeWirelessJsonBuffer(j); return s == ORV_STATUS_SUCCESS; },
        // Never stored, so never deleted: the outcome and the last error are this thread's own.
        [] {
            if (OrvWifiDeleteProfile(kWifi, "Never stored") != ORV_STATUS_NOT_FOUND) return false;
            char* j = nullptr;
            OrvGetLastErrorJSONInfo(&j);
            bool own = j && std::strstr(j, "\"export\": \"OrvWifiDeleteProfile\"");
            OrvFreeWirelessJsonBuffer(j);
            return own;
        },
    };
}

std::atomic<int> g_callbacks{0};
void ORV_CALL Changed(int32_t pin, int32_t, int32_t, void*) {
    int32_t level = 0;
    VorskGetLevel(pin, &level);  // back into Vorsk from the runtime's thread
    ++g_callbacks;
}

TEST(Threads, SixteenCallersAgainstBothLibraries) {
    Load(Machine());
    ASSERT_EQ(VorskInitialize(), ORV_STATUS_SUCCESS);
    ASSERT_EQ(VorskRegValueChangedCallback(4, Changed, nullptr), ORV_STATUS_SUCCESS);
    ASSERT_EQ(VorskRegValueChangedCallback(5, Changed, nullptr), ORV_STATUS_SUCCESS);

    const std::vector<Document> documents = Documents();
    const std::vector<std::function<bool()>> actions = Actions();
    std::vector<std::string> expected;
    for (const Document& d : documents) expected.push_back(d.read());

    // A fixed number of calls per thread, not a time: the run is the same however fast the
    // machine is.
    constexpr int kCallsPerThread = 200;
    std::atomic<int> callers{16}, calls{0}, wrongDocuments{0}, wrongOutcomes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 random(t);
            std::uniform_int_distribution<size_t> pick(0, documents.size() + actions.size() - 1);
            for (int n = 0; n < kCallsPerThread; ++n) {
                size_t k = pick(random);
                if (k < documents.size()) {
                    if (documents[k].read() != expected[k]) ++wrongDocuments;
                } else if (!actions[k - documents.size()]()) {
                    ++wrongOutcomes;
                    std::printf("action %zu: unexpected outcome\n", k - documents.size());
                }
                ++calls;
            }
            --callers;
        });
    // The outside world toggles pin 4, which nothing else changes: once per 16 calls made, so
    // that its changes come throughout the run, and at least once.
    int changes = 0;
    std::thread world([&] {
        for (int i = 0; changes == 0 || callers > 0; ++i) {
            while (callers > 0 && calls < 16 * i) std::this_thread::yield();
            if (sim::GetGpioPinStatus(4).level != (i & 1)) ++changes;
            sim::SetGpioPinLevel(4, i & 1);
        }
    });
    for (auto& t : threads) t.join();
    world.join();
    sim::WaitForGpioEvents();  // every change is delivered before the callbacks go
    EXPECT_GE(g_callbacks, changes);  // and pin 5's, made by the callers
    EXPECT_EQ(VorskUnRegValueChangedCallback(4), ORV_STATUS_SUCCESS);
    EXPECT_EQ(VorskUnRegValueChangedCallback(5), ORV_STATUS_SUCCESS);

    EXPECT_EQ(wrongDocuments, 0);
    EXPECT_EQ(wrongOutcomes, 0);
    for (size_t k = 0; k < documents.size(); ++k)
        EXPECT_EQ(documents[k].read(), expected[k]) << documents[k].name;
    sim::Held held = sim::HeldResources();
    EXPECT_EQ(held.wlanSessions, 0);
    EXPECT_EQ(held.wlanMemory, 0);
    EXPECT_EQ(held.bluetoothHandles, 0);
    std::printf("%d calls from 16 threads, %d changes of pin 4, %d callbacks\n", calls.load(),
                changes, g_callbacks.load());
}

}  // namespace
}  // namespace orv::test
