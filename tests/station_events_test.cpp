// Wi-Fi events: callbacks registered with OrvWifiRegisterEventCallback are told of the WLAN
// service's notifications, on the service's thread, through one session the library holds while
// any is registered. Windows:
// https://learn.microsoft.com/windows/win32/api/wlanapi/nf-wlanapi-wlanregisternotification
// (a registration per session; removing it, or closing the session, waits for a callback in
// progress and must not be done from the callback), .../ns-wlanapi-wlan_notification_data,
// .../ns-wlanapi-wlan_connection_notification_data.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "orv_sim.h"
#include "orv_wireless.h"
#include "sim_test.h"

namespace orv::test {
namespace {

constexpr const char* kGuid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";

// The events a callback received, each as its JSON text.
struct Received {
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<std::string> Take() {
        std::lock_guard lock(mutex);
        return std::move(events);
    }
};

void ORV_CALL Record(const char* json, void* context) {
    auto& r = *static_cast<Received*>(context);
    std::lock_guard lock(r.mutex);
    r.events.push_back(json);
}

// "event profile ssid reason signalQuality" of an event, the members it lacks left out.
std::string Summary(const std::string& json) {
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    if (!doc.IsObject()) return "malformed " + json;
    std::string s = doc["event"].GetString();
    if (doc.HasMember("profile")) s += std::string(" ") + doc["profile"].GetString() + "/" + doc["ssid"].GetString();
    if (doc.HasMember("reason")) s += " reason " + std::to_string(doc["reason"].GetUint());
    if (doc.HasMember("signalQuality")) s += " quality " + std::to_string(doc["signalQuality"].GetUint());
    return s;
}

std::vector<std::string> Summaries(const std::vector<std::string>& events) {
    std::vector<std::string> out;
    for (const std::string& e : events) out.push_back(Summary(e));
    return out;
}

class Events : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        Load(ScenarioFile("station-events.json"));
    }
};

TEST_F(Events, AScanAFailedAndASuccessfulConnectAndADisconnectArriveInOrder) {
    Received r;
    ASSERT_EQ(OrvWifiRegisterEventCallback(Record, &r), ORV_STATUS_SUCCESS);
    ASSERT_TRUE(sim::RequestWlanScan(kGuid));
    ASSERT_TRUE(sim::CompleteWlanScan(kGuid));  // a manual scan: it ends here
    ASSERT_TRUE(sim::RequestWlanConnect(kGuid, "Wrong key"));
    ASSERT_TRUE(sim::RequestWlanConnect(kGuid, "Home"));
    ASSERT_TRUE(sim::RequestWlanDisconnect(kGuid));
    sim::WaitForWlanNotifications();
    const std::vector<std::string> events = r.Take();
    EXPECT_EQ(Summaries(events), (std::vector<std::string>{
                                     "scan_complete",
                                     "connecting Wrong key/Shop",
                                     "connection_failed Wrong key/Shop reason 294932",
                                     "connecting Home/Home",
                                     "connected Home/Home",
                                     "disconnected Home/Home",
                                 }));
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0], "{\n"
                         "    \"interfaceGuid\": \"{6B29FC40-CA47-1067-B31D-00DD010662DA}\",\n"
                         "    \"event\": \"scan_complete\"\n"
                         "}");
    EXPECT_EQ(events[2], "{\n"
                         "    \"interfaceGuid\": \"{6B29FC40-CA47-1067-B31D-00DD010662DA}\",\n"
                         "    \"event\": \"connection_failed\",\n"
                         "    \"profile\": \"Wrong key\",\n"
                         "    \"ssid\": \"Shop\",\n"
                         "    \"reason\": 294932,\n"
                         "    \"message\": \"The network key may be incorrect: the four-way handshake failed.\"\n"
                         "}");
    // One session, registered once for the ACM and MSM notifications, closed by the last
    // unregistration.
    EXPECT_EQ(sim::HeldResources().wlanSessions, 1);
    EXPECT_EQ(OrvWifiUnregisterEventCallback(Record, &r), ORV_STATUS_SUCCESS);
    auto registrations = sim::Trace("WlanRegisterNotification");
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_EQ(registrations[0].Member("dwNotifSource"), "24");
    EXPECT_EQ(registrations[1].Member("dwNotifSource"), "0");
    EXPECT_EQ(sim::CallCount("WlanOpenHandle"), 1u);
    EXPECT_EQ(sim::CallCount("WlanCloseHandle"), 1u);
    // Nothing arrives after.
    ASSERT_TRUE(sim::RequestWlanScan(kGuid));
    ASSERT_TRUE(sim::CompleteWlanScan(kGuid));
    sim::WaitForWlanNotifications();
    EXPECT_TRUE(r.Take().empty());
}

TEST_F(Events, EveryKindOfChange) {
    // One interface whose scan changes its network list, one whose scan fails.
    const char* failing = "{00000000-0000-0000-0000-0000000000B2}";
    Load(R"({"wlan":{"interfaces":[)"
         R"({"guid":")" + std::string(kGuid) + R"(","connection":{"profileName":"Home","ssid":"Home"},)"
         R"("scan":{"manual":true,"networks":[{"ssid":"New"}]}},)"
         R"({"guid":")" + std::string(failing) + R"(","scan":{"manual":true,"failReason":"0x10001"}}]}})");
    Received r;
    ASSERT_EQ(OrvWifiRegisterEventCallback(Record, &r), ORV_STATUS_SUCCESS);
    ASSERT_TRUE(sim::RequestWlanScan(kGuid));
    ASSERT_TRUE(sim::CompleteWlanScan(kGuid));
    ASSERT_TRUE(sim::RequestWlanScan(failing));
    ASSERT_TRUE(sim::CompleteWlanScan(failing));
    ASSERT_TRUE(sim::SetWlanSignalQuality(kGuid, 55));
    const char* other = "{00000000-0000-0000-0000-0000000000A1}";
    ASSERT_TRUE(sim::AddWlanInterface(other, "USB Wi-Fi"));
    ASSERT_TRUE(sim::RemoveWlanInterface(other));
    ASSERT_TRUE(sim::SetWlanHardwareRadio(kGuid, 0, false));  // not an event of ours
    sim::WaitForWlanNotifications();
    std::vector<std::string> events = r.Take();
    EXPECT_EQ(Summaries(events), (std::vector<std::string>{
                                     "scan_complete",
                                     "network_list_changed",
                                     "scan_failed reason 65537",
                                     "signal_quality quality 55",
                                     "interface_added",
                                     "interface_removed",
                                 }));
    ASSERT_EQ(events.size(), 6u);
    EXPECT_NE(events[2].find("\"interfaceGuid\": \"{00000000-0000-0000-0000-0000000000B2}\""), std::string::npos);
    EXPECT_NE(events[4].find("\"interfaceGuid\": \"{00000000-0000-0000-0000-0000000000A1}\""), std::string::npos);
    EXPECT_EQ(OrvWifiUnregisterEventCallback(Record, &r), ORV_STATUS_SUCCESS);
}

// The same changes through the plain C control API, which also notifies interfaces added and
// removed and the networks an interface sees changing.
TEST_F(Events, TheCControlApiRaisesEachChange) {
    Received r;
    ASSERT_EQ(OrvWifiRegisterEventCallback(Record, &r), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvSimStartScan(kGuid), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvSimCompleteScan(kGuid, nullptr), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvSimConnect(kGuid, "Home"), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvSimSetSignalQuality(kGuid, 61), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvSimDisconnect(kGuid), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvSimAddNetwork(kGuid, R"({"ssid": "Cafe"})"), ORV_STATUS_SUCCESS);
    const char* other = "{00000000-0000-0000-0000-0000000000A1}";
    EXPECT_EQ(OrvSimAddInterface(R"({"guid": "{00000000-0000-0000-0000-0000000000A1}"})"), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvSimRemoveInterface(other), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvSimSetHardwareRadio(kGuid, 0, 0), ORV_STATUS_SUCCESS);  // not an event of ours
    // Refusals.
    EXPECT_EQ(OrvSimConnect(kGuid, "No such profile"), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(OrvSimStartScan(other), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(OrvSimDisconnect("not a GUID"), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(OrvSimSetSignalQuality(kGuid, 101), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(OrvSimSetHardwareRadio(kGuid, 1, 1), ORV_STATUS_NOT_FOUND);
    OrvSimWaitForWlanNotifications();
    EXPECT_EQ(Summaries(r.Take()), (std::vector<std::string>{
                                       "scan_complete",
                                       "connecting Home/Home",
                                       "connected Home/Home",
                                       "signal_quality quality 61",
                                       "disconnected Home/Home",
                                       "network_list_changed",
                                       "interface_added",
                                       "interface_removed",
                                   }));
    EXPECT_EQ(OrvWifiUnregisterEventCallback(Record, &r), ORV_STATUS_SUCCESS);
}

TEST_F(Events, RegisteredOncePerCallbackAndContext) {
    Received a, b;
    EXPECT_EQ(OrvWifiRegisterEventCallback(nullptr, &a), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(OrvWifiUnregisterEventCallback(Record, &a), ORV_STATUS_NOT_FOUND);
    ASSERT_EQ(OrvWifiRegisterEventCallback(Record, &a), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvWifiRegisterEventCallback(Record, &a), ORV_STATUS_ERROR);
    ASSERT_EQ(OrvWifiRegisterEventCallback(Record, &b), ORV_STATUS_SUCCESS);  // another context
    ASSERT_TRUE(sim::RequestWlanScan(kGuid));
    ASSERT_TRUE(sim::CompleteWlanScan(kGuid));
    sim::WaitForWlanNotifications();
    EXPECT_EQ(a.Take().size(), 1u);
    EXPECT_EQ(b.Take().size(), 1u);
    EXPECT_EQ(sim::CallCount("WlanOpenHandle"), 1u);
    EXPECT_EQ(OrvWifiUnregisterEventCallback(Record, &a), ORV_STATUS_SUCCESS);
    EXPECT_EQ(sim::HeldResources().wlanSessions, 1);  // b is still registered
    EXPECT_EQ(OrvWifiUnregisterEventCallback(Record, &a), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(OrvWifiUnregisterEventCallback(Record, &b), ORV_STATUS_SUCCESS);
    EXPECT_EQ(sim::HeldResources().wlanSessions, 0);
}

TEST_F(Events, ASessionThatCannotBeRegisteredIsClosed) {
    Received r;
    for (const char* call : {"WlanOpenHandle", "WlanRegisterNotification"}) {
        SCOPED_TRACE(call);
        sim::AddFault(call, 5, 1, 1);
        EXPECT_EQ(OrvWifiRegisterEventCallback(Record, &r), ORV_STATUS_ERROR);
        ExpectNothingHeld();
        EXPECT_EQ(OrvWifiUnregisterEventCallback(Record, &r), ORV_STATUS_NOT_FOUND);
    }
    EXPECT_EQ(OrvWifiRegisterEventCallback(Record, &r), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvWifiUnregisterEventCallback(Record, &r), ORV_STATUS_SUCCESS);
}

// Callbacks that unregister a pair from inside a delivery: no wait, so no deadlock, and a pair
// unregistered is not called again, for that event either.
struct Unregistering {
    Received received;
    std::vector<std::pair<OrvWifiEventCallback, void*>> removes;  // done at the first event
    std::vector<OrvStatus> statuses;
    std::atomic<int> calls{0};
};
void ORV_CALL RecordAndUnregister(const char* json, void* context) {
    auto& u = *static_cast<Unregistering*>(context);
    Record(json, &u.received);
    if (u.calls++ == 0)
        for (auto [callback, pairContext] : u.removes)
            u.statuses.push_back(OrvWifiUnregisterEventCallback(callback, pairContext));
}

TEST_F(Events, ACallbackUnregistersItselfOrAnotherInsideADelivery) {
    // The last pair unregisters itself: the session, which a callback may not close, stays idle
    // until the next call from outside.
    Unregistering self;
    self.removes = {{RecordAndUnregister, &self}};
    ASSERT_EQ(OrvWifiRegisterEventCallback(RecordAndUnregister, &self), ORV_STATUS_SUCCESS);
    ASSERT_TRUE(sim::RequestWlanConnect(kGuid, "Home"));  // connecting, connected
    sim::WaitForWlanNotifications();
    EXPECT_EQ(self.statuses, std::vector<OrvStatus>{ORV_STATUS_SUCCESS});
    EXPECT_EQ(Summaries(self.received.Take()), std::vector<std::string>{"connecting Home/Home"});
    EXPECT_EQ(sim::HeldResources().wlanSessions, 1);
    EXPECT_EQ(OrvWifiUnregisterEventCallback(RecordAndUnregister, &self), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(sim::HeldResources().wlanSessions, 0);

    // x unregisters z, whose turn in that event is still to come; y unregisters x, called before it.
    Unregistering x, y, z;
    x.removes = {{RecordAndUnregister, &z}};
    y.removes = {{RecordAndUnregister, &x}};
    for (Unregistering* u : {&x, &y, &z})
        ASSERT_EQ(OrvWifiRegisterEventCallback(RecordAndUnregister, u), ORV_STATUS_SUCCESS);
    ASSERT_TRUE(sim::RequestWlanDisconnect(kGuid));
    ASSERT_TRUE(sim::RequestWlanConnect(kGuid, "Home"));
    sim::WaitForWlanNotifications();
    EXPECT_EQ(x.statuses, std::vector<OrvStatus>{ORV_STATUS_SUCCESS});
    EXPECT_EQ(y.statuses, std::vector<OrvStatus>{ORV_STATUS_SUCCESS});
    EXPECT_EQ(Summaries(x.received.Take()), std::vector<std::string>{"disconnected Home/Home"});
    EXPECT_EQ(Summaries(y.received.Take()),
              (std::vector<std::string>{"disconnected Home/Home", "connecting Home/Home", "connected Home/Home"}));
    EXPECT_TRUE(z.received.Take().empty());
    EXPECT_EQ(OrvWifiUnregisterEventCallback(RecordAndUnregister, &y), ORV_STATUS_SUCCESS);
}

// A callback in progress: unregistering it from another thread returns once it has returned.
struct Blocking {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, release = false, returned = false;
};
void ORV_CALL BlockUntilReleased(const char*, void* context) {
    auto& b = *static_cast<Blocking*>(context);
    std::unique_lock lock(b.mutex);
    if (b.entered) return;  // only the first call blocks
    b.entered = true;
    b.changed.notify_all();
    b.changed.wait(lock, [&] { return b.release; });
    b.returned = true;
}

TEST_F(Events, UnregisteringWaitsForTheCallInProgress) {
    Blocking b;
    ASSERT_EQ(OrvWifiRegisterEventCallback(BlockUntilReleased, &b), ORV_STATUS_SUCCESS);
    ASSERT_TRUE(sim::RequestWlanScan(kGuid));
    ASSERT_TRUE(sim::CompleteWlanScan(kGuid));
    {
        std::unique_lock lock(b.mutex);
        ASSERT_TRUE(b.changed.wait_for(lock, kHangGuard, [&] { return b.entered; }));
    }
    bool returnedFirst = false;
    OrvStatus status = ORV_STATUS_ERROR;
    std::thread t([&] {
        status = OrvWifiUnregisterEventCallback(BlockUntilReleased, &b);
        std::lock_guard lock(b.mutex);
        returnedFirst = b.returned;
    });
    // Once the pair is out of the list (it can be registered again), unregistering is waiting
    // for the call, which is still running.
    ASSERT_TRUE(WaitUntil([&] { return OrvWifiRegisterEventCallback(BlockUntilReleased, &b) == ORV_STATUS_SUCCESS; }));
    {
        std::lock_guard lock(b.mutex);
        EXPECT_FALSE(b.returned);
        b.release = true;
        b.changed.notify_all();
    }
    t.join();
    EXPECT_EQ(status, ORV_STATUS_SUCCESS);
    EXPECT_TRUE(returnedFirst) << "unregistering returned while the callback still ran";
    EXPECT_EQ(OrvWifiUnregisterEventCallback(BlockUntilReleased, &b), ORV_STATUS_SUCCESS);
}

}  // namespace
}  // namespace orv::test
