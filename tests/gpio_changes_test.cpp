// Vorsk's change readers and last error against the simulated GPIO controller. The reader is the
// runtime's GpioChangeReader as Microsoft Learn documents it (GpioChangeReader: a buffer of the
// capacity asked for; IsOverflowed: set when a change found it full, cleared when a record is
// taken; GetNextItem: ERROR_NO_MORE_ITEMS when empty; WaitForItemsAsync: completes once the
// buffer holds the records asked for, cancelled when the reader is closed).
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "sim_test.h"
#include "vorsk.h"

namespace orv::test {
namespace {

constexpr uint32_t kNoLimit = 0xFFFFFFFF;  // INFINITE

// Eight pins; 2 cannot be opened.
constexpr const char* kBoard =
    R"({"gpio": {"controller": true, "pinCount": 8, "pins": [{"number": 2, "opens": false}]}})";

// The thread's last error of Vorsk, as its text (empty: none).
std::string LastErrorText() {
    char* json = nullptr;
    if (VorskGetLastErrorJSONInfo(&json) != ORV_STATUS_SUCCESS) return "";
    std::string text = json;
    VorskFreeJsonBuffer(json);
    return text;
}
std::string LastErrorMessage() {
    rapidjson::Document doc;
    doc.Parse(LastErrorText().c_str());
    return doc.IsObject() && doc.HasMember("message") ? doc["message"].GetString() : "";
}

class GpioChanges : public ::testing::Test {
protected:
    void SetUp() override {
        sim::KeepTrace(true);
        Load(kBoard);
    }
    // Every reader stopped: the library holds the controller and its open pins only.
    void TearDown() override {
        sim::WaitForGpioEvents();
        int64_t open = 0;
        for (int32_t pin = 0; pin < 8; ++pin) open += sim::GetGpioPinStatus(pin).open;
        EXPECT_EQ(sim::HeldResources().runtimeReferences, open + 1);
    }
};

void ORV_CALL Count(int32_t, int32_t, int32_t, void* context) { ++*static_cast<std::atomic<int>*>(context); }

TEST_F(GpioChanges, FasterThanReadTheFirstRecordsStayInOrderAndTheOverflowIsReported) {
    ASSERT_EQ(VorskStartChangeReader(0, 100), ORV_STATUS_SUCCESS);
    for (int i = 1; i <= 1000; ++i) ASSERT_TRUE(sim::SetGpioPinLevel(0, i % 2));
    std::vector<VorskChangeRecord> records(1000);
    uint32_t count = 7;
    int32_t overflowed = 7;
    ASSERT_EQ(VorskReadChanges(0, records.data(), 1000, &count, &overflowed), ORV_STATUS_SUCCESS);
    EXPECT_EQ(count, 100u);
    EXPECT_EQ(overflowed, 1);
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(records[i].edge, i % 2 == 0 ? 1 : 0) << i;  // rising first: the pin starts Low
        if (i > 0) {
            EXPECT_GT(records[i].time100ns, records[i - 1].time100ns) << i;
        }
    }
    // Read: empty, and the overflow reported once.
    ASSERT_EQ(VorskReadChanges(0, records.data(), 1000, &count, &overflowed), ORV_STATUS_SUCCESS);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(overflowed, 0);
    // A read smaller than what is held takes the oldest; nothing is dropped meanwhile.
    for (int i = 1; i <= 3; ++i) sim::SetGpioPinLevel(0, i % 2);
    ASSERT_EQ(VorskReadChanges(0, records.data(), 2, &count, &overflowed), ORV_STATUS_SUCCESS);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(overflowed, 0);
    EXPECT_EQ(records[0].edge, 1);
    ASSERT_EQ(VorskReadChanges(0, records.data(), 2, &count, &overflowed), ORV_STATUS_SUCCESS);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(records[0].edge, 1);
    EXPECT_EQ(VorskStopChangeReader(0), ORV_STATUS_SUCCESS);
    // Both edges recorded, in the runtime's calls.
    auto polarity = sim::Trace("GpioChangeReader.Polarity.put");
    ASSERT_EQ(polarity.size(), 1u);
    EXPECT_EQ(polarity[0].Member("value"), "2");
}

TEST_F(GpioChanges, AWaitReturnsAsSoonAsAChangeArrivesAndNotBefore) {
    ASSERT_EQ(VorskStartChangeReader(3, 10), ORV_STATUS_SUCCESS);
    std::atomic<int> returned{0};
    std::atomic<OrvStatus> status{ORV_STATUS_NOT_INITIALIZED};
    std::thread waiter([&] {
        status = VorskWaitForChange(3, kNoLimit);
        returned = 1;
    });
    // Waiting: it has handed its completion to the runtime's action. Nothing can complete that
    // action but a change, so it has not returned.
    ASSERT_TRUE(WaitUntil([] { return sim::CallCount("IAsyncAction.Completed.put") == 1; }));
    EXPECT_EQ(returned.load(), 0);
    ASSERT_TRUE(sim::SetGpioPinLevel(3, 1));
    ASSERT_TRUE(WaitUntil([&] { return returned.load() == 1; }));
    waiter.join();
    EXPECT_EQ(status.load(), ORV_STATUS_SUCCESS);
    // Nothing was taken; a reader holding a record answers at once.
    EXPECT_EQ(VorskWaitForChange(3, 0), ORV_STATUS_SUCCESS);
    VorskChangeRecord r{};
    uint32_t count = 0;
    int32_t overflowed = 0;
    ASSERT_EQ(VorskReadChanges(3, &r, 1, &count, &overflowed), ORV_STATUS_SUCCESS);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(r.edge, 1);
    EXPECT_EQ(sim::CallCount("GpioChangeReader.WaitForItemsAsync"), 1u);

    // Empty: the time runs out, and the action is cancelled.
    EXPECT_EQ(VorskWaitForChange(3, 20), ORV_STATUS_ERROR);
    rapidjson::Document timedOut;
    timedOut.Parse(LastErrorText().c_str());
    ASSERT_TRUE(timedOut.IsObject());
    EXPECT_STREQ(timedOut["call"].GetString(), "GpioChangeReader.WaitForItemsAsync");
    EXPECT_EQ(timedOut["result"].GetUint(), 0x800705B4u);  // HRESULT_FROM_WIN32(ERROR_TIMEOUT)
    EXPECT_EQ(sim::CallCount("IAsyncInfo.Cancel"), 1u);

    // Stopped during a wait: the wait ends.
    std::thread stopped([&] { status = VorskWaitForChange(3, kNoLimit); });
    ASSERT_TRUE(WaitUntil([] { return sim::CallCount("IAsyncAction.Completed.put") == 3; }));
    EXPECT_EQ(VorskStopChangeReader(3), ORV_STATUS_SUCCESS);
    stopped.join();
    EXPECT_EQ(status.load(), ORV_STATUS_ERROR);
}

TEST_F(GpioChanges, ReaderAndCallbackOnOnePinBothSeeEveryChange) {
    std::atomic<int> calls{0};
    ASSERT_EQ(VorskRegValueChangedCallback(5, Count, &calls), ORV_STATUS_SUCCESS);
    ASSERT_EQ(VorskStartChangeReader(5, 8), ORV_STATUS_SUCCESS);
    sim::SetGpioPinLevel(5, 1);
    sim::SetGpioPinLevel(5, 0);
    sim::WaitForGpioEvents();
    VorskChangeRecord records[8];
    uint32_t count = 0;
    int32_t overflowed = 0;
    ASSERT_EQ(VorskReadChanges(5, records, 8, &count, &overflowed), ORV_STATUS_SUCCESS);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(calls.load(), 2);
    EXPECT_EQ(VorskStopChangeReader(5), ORV_STATUS_SUCCESS);
    EXPECT_EQ(VorskUnRegValueChangedCallback(5), ORV_STATUS_SUCCESS);
}

TEST_F(GpioChanges, ArgumentsPinsAndReadersAreChecked) {
    VorskChangeRecord r{};
    uint32_t count = 9;
    int32_t overflowed = 9;
    struct Case {
        OrvStatus status, expected;
        const char* message;
    } cases[] = {
        {VorskStartChangeReader(0, 0), ORV_STATUS_INVALID_PARAMETER, "the capacity 0 is outside 1..2147483647"},
        {VorskStartChangeReader(0, 0x80000000u), ORV_STATUS_INVALID_PARAMETER,
         "the capacity 2147483648 is outside 1..2147483647"},
        {VorskStartChangeReader(8, 10), ORV_STATUS_ERROR, "pin 8 is outside 0..7"},
        {VorskStartChangeReader(-1, 10), ORV_STATUS_ERROR, "pin -1 is outside 0..7"},
        {VorskReadChanges(1, &r, 1, &count, &overflowed), ORV_STATUS_ERROR, "no change reader runs on pin 1"},
        {VorskReadChanges(1, &r, 1, nullptr, &overflowed), ORV_STATUS_INVALID_PARAMETER, "a result argument is null"},
        {VorskReadChanges(1, &r, 1, &count, nullptr), ORV_STATUS_INVALID_PARAMETER, "a result argument is null"},
        {VorskReadChanges(1, nullptr, 1, &count, &overflowed), ORV_STATUS_INVALID_PARAMETER, "a result argument is null"},
        {VorskWaitForChange(1, 0), ORV_STATUS_ERROR, "no change reader runs on pin 1"},
        {VorskStopChangeReader(1), ORV_STATUS_ERROR, "no change reader runs on pin 1"},
        {VorskStartChangeReader(1, 10), ORV_STATUS_SUCCESS, ""},
        {VorskStartChangeReader(1, 10), ORV_STATUS_ERROR, "a change reader already runs on pin 1"},
        {VorskReadChanges(1, nullptr, 0, &count, &overflowed), ORV_STATUS_SUCCESS, ""},  // nothing asked
        {VorskStopChangeReader(1), ORV_STATUS_SUCCESS, ""},
        {VorskStopChangeReader(1), ORV_STATUS_ERROR, "no change reader runs on pin 1"},
        {VorskStartChangeReader(1, 10), ORV_STATUS_SUCCESS, ""},  // again after a stop
        {VorskStopChangeReader(1), ORV_STATUS_SUCCESS, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(c.status, c.expected);
    }
    // Each case's message, checked again in order with its own call (the last error is per call).
    EXPECT_EQ(VorskStartChangeReader(8, 10), ORV_STATUS_ERROR);
    EXPECT_EQ(LastErrorText(), "{\n"
                               "    \"export\": \"VorskStartChangeReader\",\n"
                               "    \"call\": \"\",\n"
                               "    \"result\": 0,\n"
                               "    \"message\": \"pin 8 is outside 0..7\"\n"
                               "}");
    EXPECT_EQ(VorskStartChangeReader(0, 0), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(LastErrorMessage(), "the capacity 0 is outside 1..2147483647");
    EXPECT_EQ(VorskReadChanges(1, &r, 1, &count, &overflowed), ORV_STATUS_ERROR);
    EXPECT_EQ(LastErrorMessage(), "no change reader runs on pin 1");
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(overflowed, 0);
    // A pin that could not be opened, and a reader the runtime refuses, give the runtime's reason.
    EXPECT_EQ(VorskStartChangeReader(2, 10), ORV_STATUS_ERROR);
    rapidjson::Document denied;
    denied.Parse(LastErrorText().c_str());
    ASSERT_TRUE(denied.IsObject());
    EXPECT_STREQ(denied["call"].GetString(), "GpioController.OpenPin");
    EXPECT_EQ(denied["result"].GetUint(), 0x80070490u);  // reserved by the system, with its text
    EXPECT_STRNE(denied["message"].GetString(), "");
    sim::AddFault("GpioChangeReader.Create", static_cast<int64_t>(0x80070020u), 1, 1);
    EXPECT_EQ(VorskStartChangeReader(4, 10), ORV_STATUS_ERROR);
    rapidjson::Document doc;
    doc.Parse(LastErrorText().c_str());
    ASSERT_TRUE(doc.IsObject());
    EXPECT_STREQ(doc["call"].GetString(), "GpioChangeReader.Create");
    EXPECT_EQ(doc["result"].GetUint(), 0x80070020u);
    EXPECT_EQ(VorskStartChangeReader(4, 10), ORV_STATUS_SUCCESS);
    EXPECT_EQ(VorskStopChangeReader(4), ORV_STATUS_SUCCESS);
}

TEST_F(GpioChanges, TheLastErrorIsTheThreadsOwnAndClearedBySuccess) {
    char* json = reinterpret_cast<char*>(1);
    EXPECT_EQ(VorskGetLastErrorJSONInfo(&json), ORV_STATUS_NOT_FOUND);  // none yet
    EXPECT_EQ(json, nullptr);
    EXPECT_EQ(VorskGetLastErrorJSONInfo(nullptr), ORV_STATUS_INVALID_PARAMETER);
    int32_t level = 0;
    EXPECT_EQ(VorskGetLevel(99, &level), ORV_STATUS_ERROR);
    EXPECT_EQ(LastErrorMessage(), "pin 99 is outside 0..7");
    EXPECT_EQ(VorskFreeJsonBuffer(nullptr), ORV_STATUS_SUCCESS);  // changes nothing
    EXPECT_EQ(LastErrorMessage(), "pin 99 is outside 0..7");
    std::thread other([] { EXPECT_EQ(LastErrorText(), ""); });  // another thread's: none
    other.join();
    // HRESULT_FROM_WIN32(ERROR_NOT_FOUND): the system's text of the Win32 error (Wine's too).
    sim::AddFault("GpioPin.Read", static_cast<int64_t>(0x80070490u), 1, 1);
    EXPECT_EQ(VorskGetLevel(0, &level), ORV_STATUS_ERROR);
    EXPECT_EQ(LastErrorText(), "{\n"
                               "    \"export\": \"VorskGetLevel\",\n"
                               "    \"call\": \"GpioPin.Read\",\n"
                               "    \"result\": 2147943568,\n"
                               "    \"message\": \"Element not found.\"\n"
                               "}");
    EXPECT_EQ(VorskGetLevel(0, &level), ORV_STATUS_SUCCESS);
    EXPECT_EQ(LastErrorText(), "");
    EXPECT_EQ(VorskUnRegValueChangedCallback(0), ORV_STATUS_ERROR);
    EXPECT_EQ(LastErrorMessage(), "pin 0 has no callback");
    EXPECT_EQ(VorskGetLevel(0, nullptr), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(LastErrorMessage(), "a result argument is null");
}

}  // namespace
}  // namespace orv::test
