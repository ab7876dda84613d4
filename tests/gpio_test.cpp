// Vorsk against the simulated GPIO controller: the controller and pin exports, value-change
// notifications, and a stress run of callbacks against concurrent callers.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "alloc_hook.h"
#include "platform/win32.h"
#include "sim_test.h"
#include "vorsk.h"

namespace orv::test {
namespace {

constexpr int64_t kFail = static_cast<int64_t>(0x80004005u);  // E_FAIL

// Eight pins; 3 cannot be opened, 5 takes only Input and Output, 6 starts High.
constexpr const char* kBoard = R"({"gpio": {"controller": true, "pinCount": 8, "apartment": "none",
  "pins": [ {"number": 3, "opens": false}, {"number": 5, "driveModes": [0, 1]},
            {"number": 6, "level": 1, "driveMode": 1} ]}})";

class Gpio : public ::testing::Test {
protected:
    void SetUp() override {
        sim::KeepTrace(true);
        Load(kBoard);
    }
    // The library holds the controller and one reference per opened pin, nothing more.
    void TearDown() override {
        sim::WaitForGpioEvents();
        int64_t open = 0;
        for (int32_t pin = 0; pin < 8; ++pin) open += sim::GetGpioPinStatus(pin).open;
        int32_t count = 0;
        bool controller = VorskGetPinCount(&count) != ORV_STATUS_NOT_INITIALIZED;
        EXPECT_EQ(sim::HeldResources().runtimeReferences, open + (controller ? 1 : 0));
    }
};

struct Change {
    int32_t pin, edge, level;
    void* context;
    bool operator==(const Change&) const = default;
};

// Records the changes its callback receives.
struct Recorder {
    std::mutex mutex;
    std::vector<Change> changes;
    static void ORV_CALL Callback(int32_t pin, int32_t edge, int32_t level, void* context) {
        Recorder& r = *static_cast<Recorder*>(context ? context : Unnamed());
        std::lock_guard lock(r.mutex);
        r.changes.push_back({pin, edge, level, context});
    }
    static Recorder* Unnamed() {  // where the callback with a null context records
        static Recorder r;
        return &r;
    }
    std::vector<Change> Take() {
        sim::WaitForGpioEvents();
        std::lock_guard lock(mutex);
        return std::exchange(changes, {});
    }
};

// ---- Controller and pins

TEST_F(Gpio, PinCountOnlyOnceAControllerWasFetched) {
    int32_t count = 99;
    EXPECT_EQ(VorskGetPinCount(&count), ORV_STATUS_NOT_INITIALIZED);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(sim::CallCount("RoInitialize"), 0u);  // no fetch is attempted
    int32_t level = -1;
    ASSERT_EQ(VorskGetLevel(6, &level), ORV_STATUS_SUCCESS);  // without VorskInitialize
    EXPECT_EQ(level, 1);
    EXPECT_EQ(VorskGetPinCount(&count), ORV_STATUS_SUCCESS);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(VorskGetPinCount(nullptr), ORV_STATUS_INVALID_PARAMETER);
}

TEST_F(Gpio, InitializeFetchesTheControllerAndOpensNoPin) {
    ASSERT_EQ(VorskInitialize(), ORV_STATUS_SUCCESS);
    int32_t count = 0;
    EXPECT_EQ(VorskGetPinCount(&count), ORV_STATUS_SUCCESS);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(sim::CallCount("GpioController.OpenPin"), 0u);
    EXPECT_EQ(VorskInitialize(), ORV_STATUS_SUCCESS);
    EXPECT_EQ(sim::CallCount("GpioController.GetDefault"), 1u);  // kept
    EXPECT_EQ(sim::CallCount("RoInitialize"), 1u);
}

TEST_F(Gpio, PinCountReadFailureIsAnError) {
    ASSERT_EQ(VorskInitialize(), ORV_STATUS_SUCCESS);
    sim::AddFault("GpioController.PinCount", kFail, 1, 1);
    int32_t count = 99;
    EXPECT_EQ(VorskGetPinCount(&count), ORV_STATUS_ERROR);
    EXPECT_EQ(count, 0);
}

TEST_F(Gpio, WithoutAControllerInitializeIsUnsupportedAndPinsFail) {
    for (const char* scenario : {R"({"gpio": {"controller": false, "pinCount": 8}})", "{}"}) {
        SCOPED_TRACE(scenario);
        Load(scenario);
        EXPECT_EQ(VorskInitialize(), ORV_STATUS_UNSUPPORTED);
        int32_t value = 7;
        EXPECT_EQ(VorskGetLevel(0, &value), ORV_STATUS_ERROR);
        EXPECT_EQ(VorskSetLevel(0, 1), ORV_STATUS_ERROR);
        EXPECT_EQ(VorskGetDirection(0, &value), ORV_STATUS_ERROR);
        EXPECT_EQ(VorskSetDirection(0, 1), ORV_STATUS_ERROR);
        EXPECT_EQ(VorskRegValueChangedCallback(0, Recorder::Callback, nullptr), ORV_STATUS_ERROR);
        EXPECT_EQ(VorskUnRegValueChangedCallback(0), ORV_STATUS_ERROR);
        EXPECT_EQ(value, 7);
        EXPECT_EQ(VorskGetPinCount(&value), ORV_STATUS_NOT_INITIALIZED);
        EXPECT_EQ(sim::HeldResources().runtimeReferences, 0);
    }
}

TEST_F(Gpio, NullOutArgumentsAreRejectedBeforeAnyRuntimeCall) {
    EXPECT_EQ(VorskGetLevel(0, nullptr), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(VorskGetDirection(0, nullptr), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(VorskRegValueChangedCallback(0, nullptr, nullptr), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(sim::Trace().empty());
}

TEST_F(Gpio, AnyNonzeroLevelDrivesHigh) {
    ASSERT_EQ(VorskSetLevel(6, 0), ORV_STATUS_SUCCESS);  // pin 6 is an output
    ASSERT_EQ(VorskSetLevel(6, 5), ORV_STATUS_SUCCESS);
    auto writes = sim::Trace("GpioPin.Write");
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].Member("pinNumber"), "6");
    EXPECT_EQ(writes[1].Member("value"), "1");
    int32_t level = 0;
    ASSERT_EQ(VorskGetLevel(6, &level), ORV_STATUS_SUCCESS);
    EXPECT_EQ(level, 1);
    ASSERT_EQ(VorskSetLevel(6, 0), ORV_STATUS_SUCCESS);
    EXPECT_EQ(sim::GetGpioPinStatus(6).level, 0);
    EXPECT_EQ(sim::CallCount("GpioController.OpenPin"), 1u);  // opened once
}

// The runtime's pin model ("GpioPinDriveMode", "GpioPin.Write", "GpioPin.ValueChanged"): a write
// to an input only latches the output value, which the pin drives once it becomes an output; an
// input reads the level driven from outside, an output what was written; ValueChanged comes for
// external changes of inputs and for writes to outputs, never for a change of mode.
TEST_F(Gpio, WritesLatchOnInputsAndDriveOutputs) {
    Recorder r;
    ASSERT_EQ(VorskRegValueChangedCallback(0, Recorder::Callback, &r), ORV_STATUS_SUCCESS);
    auto level = [] {
        int32_t l = -1;
        EXPECT_EQ(VorskGetLevel(0, &l), ORV_STATUS_SUCCESS);
        return l;
    };
    ASSERT_EQ(VorskSetLevel(0, 1), ORV_STATUS_SUCCESS);  // an input: latched only
    EXPECT_EQ(level(), 0);
    sim::SetGpioPinLevel(0, 1);  // driven from outside: rising
    sim::WaitForGpioEvents();
    EXPECT_EQ(level(), 1);
    sim::SetGpioPinLevel(0, 0);  // falling
    sim::WaitForGpioEvents();
    ASSERT_EQ(VorskSetDirection(0, 1), ORV_STATUS_SUCCESS);  // an output drives the latched 1
    EXPECT_EQ(level(), 1);
    ASSERT_EQ(VorskSetLevel(0, 0), ORV_STATUS_SUCCESS);  // written: falling
    sim::WaitForGpioEvents();
    EXPECT_EQ(level(), 0);
    sim::SetGpioPinLevel(0, 1);  // an output keeps driving its own value
    sim::WaitForGpioEvents();
    EXPECT_EQ(level(), 0);
    ASSERT_EQ(VorskSetDirection(0, 2), ORV_STATUS_SUCCESS);  // InputPullUp: the outside's 1
    EXPECT_EQ(level(), 1);
    sim::WaitForGpioEvents();
    EXPECT_EQ(r.Take(), (std::vector<Change>{{0, 1, 1, &r}, {0, 0, 0, &r}, {0, 0, 0, &r}}));
    // A drive mode the pin does not support is E_INVALIDARG ("GpioPin.SetDriveMode"); a pin the
    // system reserves is HRESULT_FROM_WIN32(ERROR_NOT_FOUND) ("GpioController.OpenPin").
    EXPECT_EQ(VorskSetDirection(5, 2), ORV_STATUS_ERROR);
    EXPECT_EQ(sim::Trace("GpioPin.SetDriveMode").back().result, static_cast<int32_t>(0x80070057));
    int32_t l = 0;
    EXPECT_EQ(VorskGetLevel(3, &l), ORV_STATUS_ERROR);
    EXPECT_EQ(sim::Trace("GpioController.OpenPin").back().result, static_cast<int32_t>(0x80070490));
}

TEST_F(Gpio, DirectionAboveSevenIsRejectedAfterThePinWasOpened) {
    EXPECT_EQ(VorskSetDirection(2, 8), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(sim::GetGpioPinStatus(2).open);
    EXPECT_EQ(sim::CallCount("GpioPin.SetDriveMode"), 0u);
    ASSERT_EQ(VorskSetDirection(2, 7), ORV_STATUS_SUCCESS);
    int32_t direction = -1;
    ASSERT_EQ(VorskGetDirection(2, &direction), ORV_STATUS_SUCCESS);
    EXPECT_EQ(direction, 7);
    auto sets = sim::Trace("GpioPin.SetDriveMode");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].Member("value"), "7");
    // A mode the pin does not support is the runtime's failure.
    EXPECT_EQ(VorskSetDirection(5, 2), ORV_STATUS_ERROR);
    ASSERT_EQ(VorskGetDirection(5, &direction), ORV_STATUS_SUCCESS);
    EXPECT_EQ(direction, 0);
}

TEST_F(Gpio, APinWhoseOpenFailedStaysFailed) {
    int32_t level = 7;
    EXPECT_EQ(VorskGetLevel(3, &level), ORV_STATUS_ERROR);  // the scenario refuses it
    sim::AddFault("GpioController.OpenPin", kFail, 1, 1);  // pin 1: refused once only
    EXPECT_EQ(VorskGetLevel(1, &level), ORV_STATUS_ERROR);
    for (int32_t pin : {1, 3}) {
        EXPECT_EQ(VorskGetLevel(pin, &level), ORV_STATUS_ERROR);
        EXPECT_EQ(VorskSetLevel(pin, 1), ORV_STATUS_ERROR);
        EXPECT_EQ(VorskGetDirection(pin, &level), ORV_STATUS_ERROR);
        EXPECT_EQ(VorskSetDirection(pin, 1), ORV_STATUS_ERROR);
        EXPECT_EQ(VorskRegValueChangedCallback(pin, Recorder::Callback, nullptr), ORV_STATUS_ERROR);
        EXPECT_EQ(VorskUnRegValueChangedCallback(pin), ORV_STATUS_ERROR);
    }
    EXPECT_EQ(level, 7);
    EXPECT_EQ(sim::CallCount("GpioController.OpenPin"), 2u);  // never again
    // A pin number the controller lacks is the same.
    EXPECT_EQ(VorskGetLevel(8, &level), ORV_STATUS_ERROR);
    EXPECT_EQ(VorskGetLevel(-1, &level), ORV_STATUS_ERROR);
}

// The controller's pins are 0 to PinCount - 1 (GpioController.OpenPin, Microsoft Learn: "Pin
// numbers start at 0, and increase to the maximum pin number, which is one less than the value
// returned by GpioController.PinCount"): any other number fails without an open, and the
// library remembers none of them, however many are named.
TEST_F(Gpio, PinNumbersOutsideTheControllerFailAndLeaveNothingBehind) {
    int32_t level = 7;
    ASSERT_EQ(VorskGetLevel(0, &level), ORV_STATUS_SUCCESS);
    EXPECT_EQ(sim::CallCount("GpioController.PinCount"), 1u);  // read once, with the first pin
    level = 7;
    for (int32_t pin : {8, 9, -1, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(pin);
        EXPECT_EQ(VorskGetLevel(pin, &level), ORV_STATUS_ERROR);
        EXPECT_EQ(VorskSetLevel(pin, 1), ORV_STATUS_ERROR);
        EXPECT_EQ(VorskSetDirection(pin, 9), ORV_STATUS_INVALID_PARAMETER);
        EXPECT_EQ(VorskRegValueChangedCallback(pin, Recorder::Callback, nullptr), ORV_STATUS_ERROR);
        EXPECT_EQ(VorskUnRegValueChangedCallback(pin), ORV_STATUS_ERROR);
    }
    EXPECT_EQ(level, 7);
    EXPECT_EQ(sim::CallCount("GpioController.OpenPin"), 1u);
    EXPECT_EQ(sim::CallCount("GpioController.PinCount"), 1u);
#if !defined(_WIN32)  // the test program counts the library's allocations on Linux only
    alloc::Arm();
    for (int32_t pin = 1000; pin < 11000; ++pin) VorskGetLevel(pin, &level);
    const int64_t held = alloc::Balance();
    alloc::Disarm();
    EXPECT_EQ(held, 0) << "blocks kept for 10,000 numbers the controller lacks";
#endif
}

TEST_F(Gpio, RuntimeFailuresLeaveTheOutArgumentUntouched) {
    struct Case {
        const char* call;
        std::function<OrvStatus(int32_t*)> run;
    } cases[] = {
        {"GpioPin.Read", [](int32_t* out) { return VorskGetLevel(0, out); }},
        {"GpioPin.GetDriveMode", [](int32_t* out) { return VorskGetDirection(0, out); }},
        {"GpioPin.Write", [](int32_t*) { return VorskSetLevel(0, 1); }},
        {"GpioPin.SetDriveMode", [](int32_t*) { return VorskSetDirection(0, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        sim::AddFault(c.call, kFail, 1, 1);
        int32_t out = 42;
        EXPECT_EQ(c.run(&out), ORV_STATUS_ERROR);
        EXPECT_EQ(out, 42);
        EXPECT_EQ(c.run(&out), ORV_STATUS_SUCCESS);  // the pin stays usable
    }
    EXPECT_EQ(sim::GetGpioPinStatus(0).driveMode, 1);
}

TEST_F(Gpio, UnInitializeKeepsPinsAndInitializesAgainOnTheNextFetch) {
    int32_t level = -1;
    ASSERT_EQ(VorskGetLevel(6, &level), ORV_STATUS_SUCCESS);
    EXPECT_EQ(VorskUnInitialize(), ORV_STATUS_SUCCESS);
    level = -1;
    EXPECT_EQ(VorskGetLevel(6, &level), ORV_STATUS_SUCCESS);  // no VorskInitialize needed
    EXPECT_EQ(level, 1);
    int32_t count = 0;
    EXPECT_EQ(VorskGetPinCount(&count), ORV_STATUS_SUCCESS);  // the controller stays
    EXPECT_EQ(sim::CallCount("RoInitialize"), 1u);
    EXPECT_EQ(VorskInitialize(), ORV_STATUS_SUCCESS);  // a fetch initializes the runtime again
    EXPECT_EQ(sim::CallCount("RoInitialize"), 2u);
    EXPECT_EQ(sim::CallCount("GpioController.GetDefault"), 1u);
}

// Every fetch after VorskUnInitialize initializes the runtime again on its thread; on a thread the
// library initialized before, that is balanced at once, on the same thread. The first
// initialization of each thread is kept.
TEST_F(Gpio, RepeatedInitializationIsBalancedOnItsThread) {
    ASSERT_EQ(VorskInitialize(), ORV_STATUS_SUCCESS);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(VorskUnInitialize(), ORV_STATUS_SUCCESS);
        EXPECT_EQ(VorskInitialize(), ORV_STATUS_SUCCESS);
    }
    std::vector<int64_t> results;
    for (const auto& e : sim::Trace("RoInitialize")) results.push_back(e.result);
    EXPECT_EQ(results, (std::vector<int64_t>{0, 1, 1, 1}));
    EXPECT_EQ(sim::CallCount("RoUninitialize"), 3u);
    // Balanced after its own RoInitialize, on the same thread.
    std::vector<std::string> calls;
    for (const auto& e : sim::Trace())
        if (e.call == "RoInitialize" || e.call == "RoUninitialize") calls.push_back(e.call);
    EXPECT_EQ(calls, (std::vector<std::string>{"RoInitialize", "RoInitialize", "RoUninitialize",
                                               "RoInitialize", "RoUninitialize", "RoInitialize",
                                               "RoUninitialize"}));

    // Another thread is initialized once and keeps it; this one still holds its own.
    EXPECT_EQ(VorskUnInitialize(), ORV_STATUS_SUCCESS);
    OrvStatus other = ORV_STATUS_ERROR;
    std::thread([&] { other = VorskInitialize(); }).join();
    EXPECT_EQ(other, ORV_STATUS_SUCCESS);
    EXPECT_EQ(sim::Trace("RoInitialize").back().result, 0);
    EXPECT_EQ(sim::CallCount("RoUninitialize"), 3u);
    EXPECT_EQ(VorskUnInitialize(), ORV_STATUS_SUCCESS);
    EXPECT_EQ(VorskInitialize(), ORV_STATUS_SUCCESS);
    EXPECT_EQ(sim::Trace("RoInitialize").back().result, 1);
    EXPECT_EQ(sim::CallCount("RoUninitialize"), 4u);
}

struct ApartmentCase {
    const char* apartment;
    int64_t aptType;       // what CoGetApartmentType gives: an APTTYPE, or its failure
    const char* initType;  // of RoInitialize, or null when it is not called
    OrvStatus status;
};
class Apartments : public Gpio, public ::testing::WithParamInterface<ApartmentCase> {};

#if defined(_WIN32)
// On Windows a thread's apartment is its real one, whatever the scenario says: the thread is put
// in it for the test (a plain STA once another thread holds the main STA), and the library's
// CoGetApartmentType fails at every call by a fault of the machine, which sees those calls.
class RealApartment {
public:
    explicit RealApartment(const std::string& kind) {
        if (kind == "sta") {
            mainSta_ = std::thread([this] {
                CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
                std::unique_lock lock(mutex_);
                mainStaReady_ = true;
                changed_.notify_all();
                changed_.wait(lock, [this] { return done_; });
                lock.unlock();
                CoUninitialize();
            });
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return mainStaReady_; });
        }
        if (kind == "sta" || kind == "mainsta")
            initialized_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        if (kind == "mta") initialized_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        if (kind == "fails") sim::AddFault("CoGetApartmentType", kFail, 1, UINT64_MAX);
    }
    ~RealApartment() {
        if (initialized_) CoUninitialize();
        if (mainSta_.joinable()) {
            {
                std::lock_guard lock(mutex_);
                done_ = true;
            }
            changed_.notify_all();
            mainSta_.join();
        }
    }

private:
    std::thread mainSta_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool mainStaReady_ = false, done_ = false, initialized_ = false;
};
#endif

TEST_P(Apartments, InitializeTheRuntimeInTheKindOfTheThreadsApartment) {
    const ApartmentCase& c = GetParam();
    Load(std::string(R"({"gpio": {"pinCount": 2, "apartment": ")") + c.apartment + "\"}}");
#if defined(_WIN32)
    // A thread is in the neutral apartment only while it runs a method of a neutral object,
    // which Wine does not have.
    if (std::string(c.apartment) == "neutral") GTEST_SKIP() << "no neutral apartment here";
    RealApartment apartment(c.apartment);
#endif
    EXPECT_EQ(VorskInitialize(), c.status);
    // The library asked for the apartment the thread is in.
    auto types = sim::Trace("CoGetApartmentType");
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0].result, c.aptType < 0 ? c.aptType : 0);
    if (c.aptType >= 0) { EXPECT_EQ(types[0].Member("AptType"), std::to_string(c.aptType)); }
    auto inits = sim::Trace("RoInitialize");
    if (!c.initType) {
        EXPECT_TRUE(inits.empty());
        EXPECT_EQ(sim::CallCount("GpioController.GetDefault"), 0u);
        int32_t level = 0;
        EXPECT_EQ(VorskGetLevel(0, &level), ORV_STATUS_ERROR);
        return;
    }
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0].Member("initType"), c.initType);
    EXPECT_GE(inits[0].result, 0);  // S_OK, or S_FALSE on a thread that had an apartment
}

INSTANTIATE_TEST_SUITE_P(Gpio, Apartments,
                         ::testing::Values(ApartmentCase{"none", CO_E_NOTINITIALIZED, "0", ORV_STATUS_SUCCESS},
                                           ApartmentCase{"sta", APTTYPE_STA, "0", ORV_STATUS_SUCCESS},
                                           ApartmentCase{"mainsta", APTTYPE_MAINSTA, "0", ORV_STATUS_SUCCESS},
                                           ApartmentCase{"mta", APTTYPE_MTA, "1", ORV_STATUS_SUCCESS},
                                           ApartmentCase{"neutral", APTTYPE_NA, "1", ORV_STATUS_SUCCESS},
                                           ApartmentCase{"fails", E_FAIL, nullptr, ORV_STATUS_UNSUPPORTED}),
                         [](const auto& info) { return std::string(info.param.apartment); });

TEST_F(Gpio, FailedRuntimeInitializationLeavesTheFlagClear) {
    sim::AddFault("RoInitialize", static_cast<int64_t>(0x80010106u), 1, 1);  // RPC_E_CHANGED_MODE
    EXPECT_EQ(VorskInitialize(), ORV_STATUS_UNSUPPORTED);
    int32_t count = 0;
    EXPECT_EQ(VorskGetPinCount(&count), ORV_STATUS_NOT_INITIALIZED);
    EXPECT_EQ(VorskInitialize(), ORV_STATUS_SUCCESS);  // asks again
    EXPECT_EQ(sim::CallCount("RoInitialize"), 2u);
}

TEST_F(Gpio, RoInitializeAnswersChangedModeOnAThreadOfTheOtherKind) {
    EXPECT_EQ(RoInitialize(RO_INIT_MULTITHREADED), S_OK);
    EXPECT_EQ(RoInitialize(RO_INIT_MULTITHREADED), S_FALSE);
    EXPECT_EQ(RoInitialize(RO_INIT_SINGLETHREADED), RPC_E_CHANGED_MODE);
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    ASSERT_EQ(CoGetApartmentType(&type, &qualifier), S_OK);
    EXPECT_EQ(type, APTTYPE_MTA);
    // The library follows the thread's apartment.
    EXPECT_EQ(VorskInitialize(), ORV_STATUS_SUCCESS);
    EXPECT_EQ(sim::Trace("RoInitialize").back().Member("initType"), "1");
}

TEST_F(Gpio, ANoneControllerIsAskedForAgain) {
    sim::AddFault("GpioController.GetDefault", kFail, 1, 1);
    EXPECT_EQ(VorskInitialize(), ORV_STATUS_UNSUPPORTED);
    EXPECT_EQ(VorskInitialize(), ORV_STATUS_SUCCESS);
    EXPECT_EQ(sim::CallCount("GpioController.GetDefault"), 2u);
}

// ---- Notifications

// The debounce timeout in milliseconds, held by the runtime in 100-ns units.
TEST_F(Gpio, DebounceTimeout) {
    uint32_t ms = 7;
    EXPECT_EQ(VorskGetDebounceTimeout(4, &ms), ORV_STATUS_SUCCESS);
    EXPECT_EQ(ms, 0u);
    EXPECT_EQ(VorskSetDebounceTimeout(4, 25), ORV_STATUS_SUCCESS);
    EXPECT_EQ(sim::GetGpioPinStatus(4).debounceTimeout, 250000);
    EXPECT_EQ(sim::Trace("GpioPin.DebounceTimeout.put").at(0).Member("value"), "250000");
    EXPECT_EQ(VorskGetDebounceTimeout(4, &ms), ORV_STATUS_SUCCESS);
    EXPECT_EQ(ms, 25u);
    // The largest value fits the runtime's 64-bit span and reads back unchanged.
    EXPECT_EQ(VorskSetDebounceTimeout(4, UINT32_MAX), ORV_STATUS_SUCCESS);
    EXPECT_EQ(VorskGetDebounceTimeout(4, &ms), ORV_STATUS_SUCCESS);
    EXPECT_EQ(ms, UINT32_MAX);

    // The same pin checks as the other pin exports; a failed read leaves the value untouched.
    EXPECT_EQ(VorskGetDebounceTimeout(4, nullptr), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(VorskSetDebounceTimeout(3, 10), ORV_STATUS_ERROR);  // cannot be opened
    EXPECT_EQ(VorskGetDebounceTimeout(99, &ms), ORV_STATUS_ERROR);  // no such pin
    sim::AddFault("GpioPin.DebounceTimeout.get", kFail, 1, 1);
    sim::AddFault("GpioPin.DebounceTimeout.put", kFail, 1, 1);
    ms = 7;
    EXPECT_EQ(VorskGetDebounceTimeout(4, &ms), ORV_STATUS_ERROR);
    EXPECT_EQ(ms, 7u);
    EXPECT_EQ(VorskSetDebounceTimeout(4, 1), ORV_STATUS_ERROR);
    EXPECT_EQ(sim::GetGpioPinStatus(4).debounceTimeout, int64_t{UINT32_MAX} * 10000);
}

// A span the runtime holds that is not whole milliseconds reads rounded down.
TEST_F(Gpio, DebounceTimeoutSetElsewhereReadsInWholeMilliseconds) {
    Load(R"({"gpio": {"controller": true, "pinCount": 8, "pins": [{"number": 2, "debounceTimeout": 19999}]}})");
    uint32_t ms = 7;
    EXPECT_EQ(VorskGetDebounceTimeout(2, &ms), ORV_STATUS_SUCCESS);
    EXPECT_EQ(ms, 1u);
}

TEST_F(Gpio, RisingAndFallingEdgesWithTheContextPassedBack) {
    Recorder r;
    ASSERT_EQ(VorskRegValueChangedCallback(0, Recorder::Callback, &r), ORV_STATUS_SUCCESS);
    ASSERT_TRUE(sim::SetGpioPinLevel(0, 1));
    sim::WaitForGpioEvents();
    ASSERT_TRUE(sim::SetGpioPinLevel(0, 0));
    ASSERT_TRUE(sim::SetGpioPinLevel(0, 0));  // no change, no event
    EXPECT_EQ(r.Take(), (std::vector<Change>{{0, 1, 1, &r}, {0, 0, 0, &r}}));
    auto adds = sim::Trace("GpioPin.ValueChanged.add");
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_NE(adds[0].Member("token"), "0");
}

TEST_F(Gpio, ANullContextIsPassedBackAsNull) {
    ASSERT_EQ(VorskRegValueChangedCallback(6, Recorder::Callback, nullptr), ORV_STATUS_SUCCESS);
    ASSERT_EQ(VorskSetLevel(6, 0), ORV_STATUS_SUCCESS);  // a write to an output
    sim::WaitForGpioEvents();
    EXPECT_EQ(Recorder::Unnamed()->Take(), (std::vector<Change>{{6, 0, 0, nullptr}}));
}

// Blocks the runtime thread inside a callback until released.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool entered = false, open = false, left = false;
    static void ORV_CALL Callback(int32_t, int32_t, int32_t, void* context) {
        Gate& g = *static_cast<Gate*>(context);
        std::unique_lock lock(g.mutex);
        g.entered = true;
        g.cv.notify_all();
        g.cv.wait(lock, [&] { return g.open; });
        g.left = true;
    }
    bool Left() {
        std::lock_guard lock(mutex);
        return left;
    }
    void WaitEntered() {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return entered; });
    }
    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
};

// A pin's changes arrive in order: while its first callback waits, the pin falls and rises
// again, and the next two callbacks read the level it has when they are made.
struct HeldFirstCall {
    Gate gate;
    Recorder recorder;
    std::atomic<int> calls{0};
    static void ORV_CALL Callback(int32_t pin, int32_t edge, int32_t level, void* context) {
        HeldFirstCall& h = *static_cast<HeldFirstCall*>(context);
        Recorder::Callback(pin, edge, level, &h.recorder);
        if (h.calls++ == 0) Gate::Callback(pin, edge, level, &h.gate);
    }
};

TEST_F(Gpio, TheLevelIsReadWhenTheCallbackIsMade) {
    HeldFirstCall held;
    ASSERT_EQ(VorskRegValueChangedCallback(0, HeldFirstCall::Callback, &held), ORV_STATUS_SUCCESS);
    sim::SetGpioPinLevel(0, 1);
    held.gate.WaitEntered();
    sim::SetGpioPinLevel(0, 0);
    sim::SetGpioPinLevel(0, 1);
    held.gate.Open();
    Recorder* r = &held.recorder;
    EXPECT_EQ(r->Take(), (std::vector<Change>{{0, 1, 1, r}, {0, 0, 1, r}, {0, 1, 1, r}}));
}

// Each change on a thread created for it, which holds the handler from the moment the change
// is raised: a change raised before the callback is unregistered still reaches the handler after
// that (the runtime may deliver so), and calls nothing.
struct UnregistersAtFirstCall {
    Gate gate;
    Recorder recorder;
    std::atomic<int> calls{0};
    static void ORV_CALL Callback(int32_t pin, int32_t edge, int32_t level, void* context) {
        auto& u = *static_cast<UnregistersAtFirstCall*>(context);
        Recorder::Callback(pin, edge, level, &u.recorder);
        if (u.calls++ != 0) return;
        Gate::Callback(pin, edge, level, &u.gate);
        EXPECT_EQ(VorskUnRegValueChangedCallback(pin), ORV_STATUS_SUCCESS);
    }
};

TEST_F(Gpio, AChangeDeliveredAfterUnregisteringCallsNothing) {
    Load(R"({"gpio": {"controller": true, "pinCount": 8, "eventThreads": "new"}})");
    UnregistersAtFirstCall u;
    ASSERT_EQ(VorskRegValueChangedCallback(0, UnregistersAtFirstCall::Callback, &u), ORV_STATUS_SUCCESS);
    sim::SetGpioPinLevel(0, 1);
    u.gate.WaitEntered();
    sim::SetGpioPinLevel(0, 0);  // its thread waits for the first change's
    u.gate.Open();
    Recorder* r = &u.recorder;
    EXPECT_EQ(r->Take(), (std::vector<Change>{{0, 1, 1, r}}));
    EXPECT_EQ(sim::GetGpioPinStatus(0).registrations, 0);
    EXPECT_EQ(sim::CallCount("GpioPinValueChangedEventArgs.Edge"), 2u);  // the handler ran twice
}

// Each change on a thread of its own, raised far faster than delivered: every change arrives,
// in order, and the time taken grows with their number, not its square (4,000 changes took
// minutes when every waiting thread looked through the whole queue at every step; the test
// process's time limit is the guard).
TEST_F(Gpio, ThousandsOfChangesOnThreadsOfTheirOwnArriveInOrder) {
    Load(R"({"gpio": {"controller": true, "pinCount": 8, "eventThreads": "new"}})");
    Recorder r;
    ASSERT_EQ(VorskRegValueChangedCallback(0, Recorder::Callback, &r), ORV_STATUS_SUCCESS);
    constexpr int kChanges = 4000;
    for (int i = 1; i <= kChanges; ++i) ASSERT_TRUE(sim::SetGpioPinLevel(0, i % 2));
    std::vector<Change> changes = r.Take();
    ASSERT_EQ(changes.size(), size_t{kChanges});
    for (int i = 0; i < kChanges; ++i) ASSERT_EQ(changes[i].edge, (i + 1) % 2) << i;
}

TEST_F(Gpio, RegisteringTwiceKeepsTheFirstCallback) {
    Recorder first, second;
    ASSERT_EQ(VorskRegValueChangedCallback(0, Recorder::Callback, &first), ORV_STATUS_SUCCESS);
    EXPECT_EQ(VorskRegValueChangedCallback(0, Recorder::Callback, &second), ORV_STATUS_ERROR);
    EXPECT_EQ(sim::GetGpioPinStatus(0).registrations, 1);
    sim::SetGpioPinLevel(0, 1);
    EXPECT_EQ(first.Take().size(), 1u);
    EXPECT_TRUE(second.Take().empty());
}

TEST_F(Gpio, UnregisterTwiceAndThenRegisterAnotherCallback) {
    Recorder first, second;
    ASSERT_EQ(VorskRegValueChangedCallback(0, Recorder::Callback, &first), ORV_STATUS_SUCCESS);
    EXPECT_EQ(VorskUnRegValueChangedCallback(0), ORV_STATUS_SUCCESS);
    EXPECT_EQ(VorskUnRegValueChangedCallback(0), ORV_STATUS_ERROR);
    EXPECT_EQ(sim::GetGpioPinStatus(0).registrations, 0);
    EXPECT_TRUE(sim::GetGpioPinStatus(0).open);  // the pin stays open
    sim::SetGpioPinLevel(0, 1);
    ASSERT_EQ(VorskRegValueChangedCallback(0, Recorder::Callback, &second), ORV_STATUS_SUCCESS);
    sim::SetGpioPinLevel(0, 0);
    EXPECT_TRUE(first.Take().empty());
    EXPECT_EQ(second.Take(), (std::vector<Change>{{0, 0, 0, &second}}));
}

TEST_F(Gpio, UnregisteringAPinNeverNamedDoesNotOpenIt) {
    EXPECT_EQ(VorskUnRegValueChangedCallback(2), ORV_STATUS_ERROR);
    EXPECT_FALSE(sim::GetGpioPinStatus(2).open);
    EXPECT_EQ(sim::CallCount("GpioController.OpenPin"), 0u);
    EXPECT_EQ(sim::CallCount("RoInitialize"), 0u);
    int32_t level = 0;
    ASSERT_EQ(VorskGetLevel(2, &level), ORV_STATUS_SUCCESS);
    EXPECT_EQ(VorskUnRegValueChangedCallback(2), ORV_STATUS_ERROR);  // named, but no handler
}

TEST_F(Gpio, ARefusedHandlerLeavesThePinWithout) {
    sim::AddFault("GpioPin.ValueChanged.add", kFail, 1, 1);
    Recorder r;
    EXPECT_EQ(VorskRegValueChangedCallback(0, Recorder::Callback, &r), ORV_STATUS_ERROR);
    EXPECT_EQ(VorskUnRegValueChangedCallback(0), ORV_STATUS_ERROR);  // token stayed 0
    ASSERT_EQ(VorskRegValueChangedCallback(0, Recorder::Callback, &r), ORV_STATUS_SUCCESS);
    // The runtime's failure on removal is not examined.
    sim::AddFault("GpioPin.ValueChanged.remove", kFail, 1, 1);
    EXPECT_EQ(VorskUnRegValueChangedCallback(0), ORV_STATUS_SUCCESS);
    sim::SetGpioPinLevel(0, 1);
    EXPECT_TRUE(r.Take().empty());  // the callback is not called after unregistration
}

TEST_F(Gpio, AFailedReadOfTheChangeSkipsTheCallbackOnly) {
    for (const char* call : {"GpioPinValueChangedEventArgs.Edge", "GpioPin.Read", "GpioPin.PinNumber"}) {
        SCOPED_TRACE(call);
        Recorder r;
        ASSERT_EQ(VorskRegValueChangedCallback(0, Recorder::Callback, &r), ORV_STATUS_SUCCESS);
        sim::AddFault(call, kFail, 1, 1);
        sim::SetGpioPinLevel(0, 1);
        sim::WaitForGpioEvents();
        sim::SetGpioPinLevel(0, 0);
        EXPECT_EQ(r.Take(), (std::vector<Change>{{0, 0, 0, &r}}));  // the handler stays registered
        ASSERT_EQ(VorskUnRegValueChangedCallback(0), ORV_STATUS_SUCCESS);
    }
}

// A callback that calls the exports, and one that unregisters itself.
struct Reentrant {
    std::atomic<int> calls{0};
    std::atomic<OrvStatus> levelStatus{0}, unregStatus{0};
    static void ORV_CALL Callback(int32_t pin, int32_t, int32_t, void* context) {
        auto& r = *static_cast<Reentrant*>(context);
        int32_t level = 0;
        r.levelStatus = VorskGetLevel(pin, &level);
        VorskSetLevel(pin + 1, level);  // another pin, on the runtime thread
        r.unregStatus = VorskUnRegValueChangedCallback(pin);
        ++r.calls;
    }
};

TEST_F(Gpio, ACallbackMayCallExportsAndUnregisterItself) {
    Reentrant r;
    ASSERT_EQ(VorskSetDirection(1, 1), ORV_STATUS_SUCCESS);  // an output: the callback drives it
    ASSERT_EQ(VorskRegValueChangedCallback(0, Reentrant::Callback, &r), ORV_STATUS_SUCCESS);
    sim::SetGpioPinLevel(0, 1);
    sim::WaitForGpioEvents();
    sim::SetGpioPinLevel(0, 0);
    sim::WaitForGpioEvents();
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.levelStatus, ORV_STATUS_SUCCESS);
    EXPECT_EQ(r.unregStatus, ORV_STATUS_SUCCESS);
    EXPECT_EQ(sim::GetGpioPinStatus(1).level, 1);
    EXPECT_EQ(sim::GetGpioPinStatus(0).registrations, 0);
}

TEST_F(Gpio, UnregisterWaitsForARunningCallback) {
    Gate gate;
    ASSERT_EQ(VorskRegValueChangedCallback(0, Gate::Callback, &gate), ORV_STATUS_SUCCESS);
    sim::SetGpioPinLevel(0, 1);
    gate.WaitEntered();
    std::atomic<bool> calling{false};
    std::thread unreg([&] {
        calling = true;
        EXPECT_EQ(VorskUnRegValueChangedCallback(0), ORV_STATUS_SUCCESS);
        EXPECT_TRUE(gate.Left()) << "returned while the callback was running";
    });
    ASSERT_TRUE(WaitUntil([&] { return calling.load(); }));
    // Other exports go on meanwhile: the library's lock is not held.
    int32_t level = -1;
    EXPECT_EQ(VorskGetLevel(0, &level), ORV_STATUS_SUCCESS);
    // An unregistration that did not wait would return now; the pause only gives it the time
    // to. The verdict is the unregistering thread's own, and holds whenever that thread runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gate.Open();
    unreg.join();
}

// The callbacks of pins 1 and 2 unregister each other while both run, on two runtime threads.
struct Crossed {
    std::mutex mutex;
    std::condition_variable cv;
    int started = 0, returned = 0;
    OrvStatus status[3] = {0, ORV_STATUS_ERROR, ORV_STATUS_ERROR};
    std::chrono::steady_clock::time_point guard;  // a hang guard only, far beyond any run
    static void ORV_CALL Callback(int32_t pin, int32_t, int32_t, void* context) {
        auto& c = *static_cast<Crossed*>(context);
        {
            std::unique_lock lock(c.mutex);
            ++c.started;
            c.cv.notify_all();
            c.cv.wait_until(lock, c.guard, [&] { return c.started == 2; });
        }
        OrvStatus status = VorskUnRegValueChangedCallback(pin == 1 ? 2 : 1);
        std::lock_guard lock(c.mutex);
        c.status[pin] = status;
        ++c.returned;
        c.cv.notify_all();
    }
};

TEST_F(Gpio, CallbacksThatUnregisterEachOtherDoNotWaitForEachOther) {
    Crossed c;
    c.guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    ASSERT_EQ(VorskRegValueChangedCallback(1, Crossed::Callback, &c), ORV_STATUS_SUCCESS);
    ASSERT_EQ(VorskRegValueChangedCallback(2, Crossed::Callback, &c), ORV_STATUS_SUCCESS);
    sim::SetGpioPinLevel(1, 1);
    sim::SetGpioPinLevel(2, 1);
    {
        std::unique_lock lock(c.mutex);
        if (!c.cv.wait_until(lock, c.guard + std::chrono::seconds(30), [&] { return c.returned == 2; })) {
            // The callbacks wait for each other: nothing can end this process cleanly.
            std::fprintf(stderr, "%d of 2 callbacks started, %d returned: they wait for each other\n",
                         c.started, c.returned);
            std::fflush(nullptr);
            std::_Exit(1);
        }
    }
    EXPECT_EQ(c.status[1], ORV_STATUS_SUCCESS);
    EXPECT_EQ(c.status[2], ORV_STATUS_SUCCESS);
    sim::WaitForGpioEvents();
    EXPECT_EQ(sim::GetGpioPinStatus(1).registrations, 0);
    EXPECT_EQ(sim::GetGpioPinStatus(2).registrations, 0);
    // Both pins stay usable; a new registration goes on as before.
    Recorder r;
    ASSERT_EQ(VorskRegValueChangedCallback(1, Recorder::Callback, &r), ORV_STATUS_SUCCESS);
    sim::SetGpioPinLevel(1, 0);
    EXPECT_EQ(r.Take(), (std::vector<Change>{{1, 0, 0, &r}}));
    EXPECT_EQ(VorskUnRegValueChangedCallback(1), ORV_STATUS_SUCCESS);
}

// ---- Stress: callbacks on the runtime thread against readers, writers, registrars.

struct Watched {
    std::atomic<bool> unregistered{false};
    std::atomic<int> late{0};  // calls after the unregistration returned
    std::atomic<int> calls{0};
    static void ORV_CALL Callback(int32_t pin, int32_t, int32_t, void* context) {
        auto& w = *static_cast<Watched*>(context);
        if (w.unregistered) ++w.late;
        ++w.calls;
        int32_t value = 0;
        VorskGetLevel(pin, &value);  // back into Vorsk from the runtime thread
        VorskGetDirection(pin, &value);
    }
};

TEST_F(Gpio, StressCallbacksAgainstConcurrentCallers) {
    ASSERT_EQ(VorskInitialize(), ORV_STATUS_SUCCESS);
    // Pins 0 and 1 are outputs, whose writes raise ValueChanged; pin 2 stays an input, changed
    // from outside (the writes to it only latch).
    for (int32_t pin : {0, 1}) ASSERT_EQ(VorskSetDirection(pin, 1), ORV_STATUS_SUCCESS);
    // Registrations per pin; every kWaitEvery-th stays until a change has been delivered to it,
    // which the writers (and for pin 2 the outside) make certain: they go on until the last
    // registration is gone.
    constexpr int kRounds = 200, kWaitEvery = 20;
    std::atomic<int> registrars{3};
    std::atomic<int> late{0}, calls{0}, delivered{0};
    std::vector<std::thread> threads;
    for (int32_t pin = 0; pin < 3; ++pin) {
        threads.emplace_back([&, pin] {  // registers and unregisters, freeing each context
            for (int round = 0; round < kRounds; ++round) {
                auto* w = new Watched;
                EXPECT_EQ(VorskRegValueChangedCallback(pin, Watched::Callback, w), ORV_STATUS_SUCCESS);
                if (round % kWaitEvery == 0)
                    delivered += WaitUntil([&] { return w->calls > 0; });
                else
                    std::this_thread::yield();
                EXPECT_EQ(VorskUnRegValueChangedCallback(pin), ORV_STATUS_SUCCESS);
                w->unregistered = true;
                late += w->late;
                calls += w->calls;
                delete w;
            }
            --registrars;
        });
        threads.emplace_back([&, pin] {  // writes through Vorsk
            for (int32_t i = 0; registrars > 0; ++i) {
                VorskSetLevel(pin, i & 1);
                if (i % 32 == 31) sim::WaitForGpioEvents();  // keeps the backlog short
            }
        });
    }
    threads.emplace_back([&] {  // reads
        int32_t value = 0;
        while (registrars > 0) {
            for (int32_t pin = 0; pin < 4; ++pin) VorskGetLevel(pin, &value);
            VorskGetPinCount(&value);
        }
    });
    threads.emplace_back([&] {  // the outside world toggles pin 2
        for (int32_t i = 0; registrars > 0; ++i) {
            sim::SetGpioPinLevel(2, i & 1);
            if (i % 32 == 31) sim::WaitForGpioEvents();
        }
    });
    for (auto& t : threads) t.join();
    sim::WaitForGpioEvents();
    EXPECT_EQ(late, 0);
    EXPECT_EQ(delivered, 3 * kRounds / kWaitEvery);
    EXPECT_GE(calls, delivered);
    for (int32_t pin = 0; pin < 3; ++pin) EXPECT_EQ(sim::GetGpioPinStatus(pin).registrations, 0);
    std::printf("%d callbacks, %d of them awaited\n", calls.load(), delivered.load());
}

}  // namespace
}  // namespace orv::test
