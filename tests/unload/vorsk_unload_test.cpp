// Vorsk loaded and unloaded at run time (this program does not link it): unloading leaves no
// runtime reference held, and process exit calls nothing into the runtime.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "sim/core/control.h"
#include "sim_test.h"
#include "unload/library.h"
#include "vorsk.h"

namespace {

const char* g_argv0 = "";

constexpr const char* kBoard = R"({"gpio": {"controller": true, "pinCount": 8}})";
// Each change delivered on a thread created for it, which holds the handlers from the moment the
// change is raised.
constexpr const char* kNewThreadBoard =
    R"({"gpio": {"controller": true, "pinCount": 8, "eventThreads": "new"}})";

struct Vorsk : orv::test::LoadedLibrary {
    Vorsk() : LoadedLibrary(ORV_VORSK_LIBRARY) {}
    void Close() { ASSERT_TRUE(Unload()); }
};

void ORV_CALL Ignore(int32_t, int32_t, int32_t, void*) {}

// Opens pins 0 to 2, registers on 0 and 1, drives 2 and raises changes.
void UsePins(Vorsk& v) {
    ASSERT_TRUE(v.loaded()) << orv::test::LoadedLibrary::Error();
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
    ASSERT_TRUE(v.loaded());
    v.Close();
    EXPECT_TRUE(orv::sim::Trace().empty());
}

// Runs `command` with a trace file and returns the trace's lines.
std::string TraceOf(std::string command) {
#if defined(_WIN32)
    char folder[MAX_PATH], path[MAX_PATH];
    EXPECT_NE(GetTempPathA(sizeof folder, folder), 0u);
    EXPECT_NE(GetTempFileNameA(folder, "vex", 0, path), 0u);
    _putenv_s("ORV_SIM_TRACE", path);
    for (char& c : command)  // the command interpreter takes a program's path with backslashes
        if (c == '/') c = '\\';
    std::string line = command + " >NUL";
#else
    char path[] = "/tmp/vorsk_exit_XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    setenv("ORV_SIM_TRACE", path, 1);
    std::string line = command + " >/dev/null";
#endif
    EXPECT_EQ(std::system(line.c_str()), 0) << line;
#if defined(_WIN32)
    _putenv_s("ORV_SIM_TRACE", "");
#else
    unsetenv("ORV_SIM_TRACE");
#endif
    std::string text = orv::test::ReadFile(path).value_or("");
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


void ORV_CALL Count(int32_t, int32_t, int32_t, void* context) { ++*static_cast<std::atomic<int>*>(context); }

#if defined(_WIN32)
// Whether the image that holds `address` is still mapped.
bool Mapped(void* address) {
    HMODULE module = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                  GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCWSTR>(address), &module) != FALSE;
}
#endif

// The library unloaded right after a change was raised, its delivery on a thread of its own
// racing the unloading: the callback runs before the unloading or never, the pins are closed
// and nothing is left held. Repeated while the library really goes (on Windows the delivery's
// thread, which needs the loader lock to start, usually keeps it pinned at the first round).
TEST(VorskUnload, UnloadingRacesADeliveryOnANewThread) {
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(orv::sim::LoadScenario(kNewThreadBoard));
        std::atomic<int> calls{0};
        Vorsk v;
        ASSERT_TRUE(v.loaded());
        auto reg = v.Get<decltype(VorskRegValueChangedCallback)>("VorskRegValueChangedCallback");
        ASSERT_EQ(reg(0, Count, &calls), ORV_STATUS_SUCCESS);
        ASSERT_TRUE(orv::sim::SetGpioPinLevel(0, 1));
        v.Close();
        const int before = calls.load();
        orv::sim::WaitForGpioEvents();
        EXPECT_LE(before, 1);
        EXPECT_EQ(calls.load(), before) << "called after the library was unloaded";
        EXPECT_FALSE(orv::sim::GetGpioPinStatus(0).open);
        EXPECT_EQ(orv::sim::GetGpioPinStatus(0).registrations, 0);
        EXPECT_EQ(orv::sim::HeldResources().runtimeReferences, 0);
#if defined(_WIN32)
        if (Mapped(reinterpret_cast<void*>(reg))) break;  // pinned: it stays for the process
#endif
    }
}

// A change whose delivery thread cannot be created is not delivered and gives back the handler
// references taken for it: the next change arrives, unloading returns and nothing stays held.
TEST(VorskUnload, AChangeWhoseThreadCannotBeCreatedHoldsNothing) {
    ASSERT_TRUE(orv::sim::LoadScenario(kNewThreadBoard));
    orv::sim::AddFault("GpioPin.ValueChanged.thread", 8 /* ERROR_NOT_ENOUGH_MEMORY */, 1, 1);
    std::atomic<int> calls{0};
    Vorsk v;
    ASSERT_TRUE(v.loaded());
    auto reg = v.Get<decltype(VorskRegValueChangedCallback)>("VorskRegValueChangedCallback");
    ASSERT_EQ(reg(0, Count, &calls), ORV_STATUS_SUCCESS);
    ASSERT_TRUE(orv::sim::SetGpioPinLevel(0, 1));  // its thread cannot be created
    ASSERT_TRUE(orv::sim::SetGpioPinLevel(0, 0));
    orv::sim::WaitForGpioEvents();
    EXPECT_EQ(calls.load(), 1);
    v.Close();  // returns: the wrapper's time bound fails the test on a hang
    EXPECT_FALSE(orv::sim::GetGpioPinStatus(0).open);
    EXPECT_EQ(orv::sim::HeldResources().runtimeReferences, 0);
}

#if !defined(_WIN32)
// A callback that unregistered itself and still runs while the library is unloaded: unloading
// waits for it, and the library's state stays until it has returned (it leaves its callback
// record there on the way out); exports it calls meanwhile fail, the library being on its way.
struct SelfRemoving {
    decltype(&VorskUnRegValueChangedCallback) unreg = nullptr;
    decltype(&VorskGetLevel) getLevel = nullptr;
    std::atomic<int> phase{0};
    OrvStatus unregStatus = ORV_STATUS_ERROR, lateStatus = ORV_STATUS_SUCCESS;
};
void ORV_CALL RemovesItselfAndRunsOn(int32_t pin, int32_t, int32_t, void* context) {
    auto& c = *static_cast<SelfRemoving*>(context);
    c.unregStatus = c.unreg(pin);
    c.phase = 1;
    while (orv::sim::GetGpioPinStatus(pin).open) usleep(1000);  // unloading has closed the pins
    usleep(100 * 1000);  // lets unloading run on; the verdict does not depend on it
    int32_t level = -1;
    c.lateStatus = c.getLevel(1, &level);
    c.phase = 2;
}

TEST(VorskUnload, UnloadingWaitsForACallbackThatUnregisteredItself) {
    ASSERT_TRUE(orv::sim::LoadScenario(kBoard));
    SelfRemoving c;
    Vorsk v;
    ASSERT_TRUE(v.loaded());
    c.unreg = v.Get<decltype(VorskUnRegValueChangedCallback)>("VorskUnRegValueChangedCallback");
    c.getLevel = v.Get<decltype(VorskGetLevel)>("VorskGetLevel");
    auto reg = v.Get<decltype(VorskRegValueChangedCallback)>("VorskRegValueChangedCallback");
    ASSERT_EQ(reg(0, RemovesItselfAndRunsOn, &c), ORV_STATUS_SUCCESS);
    ASSERT_TRUE(orv::sim::SetGpioPinLevel(0, 1));
    while (c.phase.load() < 1) usleep(1000);
    v.Close();
    EXPECT_EQ(c.phase.load(), 2) << "unloading returned while the callback still ran";
    orv::sim::WaitForGpioEvents();
    EXPECT_EQ(c.unregStatus, ORV_STATUS_SUCCESS);
    EXPECT_EQ(c.lateStatus, ORV_STATUS_ERROR);
    EXPECT_FALSE(orv::sim::GetGpioPinStatus(0).open);
    EXPECT_EQ(orv::sim::GetGpioPinStatus(0).registrations, 0);
    EXPECT_EQ(orv::sim::HeldResources().runtimeReferences, 0);
}
#endif

#if defined(_WIN32)
// The loader lock as ntdll exports it (a thread may hold it more than once).
using LockLoaderLock = LONG(NTAPI*)(ULONG flags, ULONG* state, ULONG_PTR* cookie);
using UnlockLoaderLock = LONG(NTAPI*)(ULONG flags, ULONG_PTR cookie);

// FreeLibrary while the thread created to deliver a change waits to start: the unloading thread
// holds the loader lock, which the new thread needs for its start-up (DLL_THREAD_ATTACH). The
// runtime still holds the handler, to be invoked once the thread runs: FreeLibrary does not wait
// for that delivery (it would wait for ever), closes the pins and keeps the library's code
// mapped; the late delivery calls nothing and releases the handler in that code. Loaded again,
// the library starts afresh in that module; the loader does not detach it any more.
TEST(VorskUnload, FreeLibraryWhileTheDeliveringThreadWaitsForTheLoaderLockToStart) {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto lockLoader = reinterpret_cast<LockLoaderLock>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "LdrLockLoaderLock")));
    auto unlockLoader = reinterpret_cast<UnlockLoaderLock>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "LdrUnlockLoaderLock")));
    ASSERT_TRUE(lockLoader && unlockLoader);
    ASSERT_TRUE(orv::sim::LoadScenario(kNewThreadBoard));
    std::atomic<int> calls{0};
    Vorsk v;
    ASSERT_TRUE(v.loaded());
    auto reg = v.Get<decltype(VorskRegValueChangedCallback)>("VorskRegValueChangedCallback");
    ASSERT_EQ(reg(0, Count, &calls), ORV_STATUS_SUCCESS);

    ULONG_PTR cookie = 0;
    ASSERT_EQ(lockLoader(0, nullptr, &cookie), 0);
    ASSERT_TRUE(orv::sim::SetGpioPinLevel(0, 1));  // its thread cannot start yet
    const bool freed = v.Unload();  // returns: the wrapper's time bound fails the test on a deadlock
    const bool pinned = Mapped(reinterpret_cast<void*>(reg));
    const orv::sim::GpioPinStatus pin = orv::sim::GetGpioPinStatus(0);
    unlockLoader(0, cookie);
    EXPECT_TRUE(freed);
    EXPECT_TRUE(pinned) << "the library's code went while the runtime held its handler";
    EXPECT_FALSE(pin.open);
    EXPECT_EQ(pin.registrations, 0);

    orv::sim::WaitForGpioEvents();  // the late delivery has run and released the handler
    EXPECT_EQ(orv::sim::CallCount("GpioPinValueChangedEventArgs.Edge"), 1u);  // it ran the handler
    EXPECT_EQ(calls.load(), 0);
    EXPECT_EQ(orv::sim::HeldResources().runtimeReferences, 0);

    // Loaded again: the same module, working as on a first load.
    Vorsk again;
    ASSERT_TRUE(again.loaded());
    auto regAgain = again.Get<decltype(VorskRegValueChangedCallback)>("VorskRegValueChangedCallback");
    EXPECT_EQ(regAgain, reg);
    std::atomic<int> callsAgain{0};
    ASSERT_EQ(regAgain(0, Count, &callsAgain), ORV_STATUS_SUCCESS);
    EXPECT_TRUE(orv::sim::GetGpioPinStatus(0).open);
    EXPECT_EQ(orv::sim::GetGpioPinStatus(0).registrations, 1);
    ASSERT_TRUE(orv::sim::SetGpioPinLevel(0, 0));
    orv::sim::WaitForGpioEvents();
    EXPECT_EQ(callsAgain.load(), 1);
    EXPECT_EQ(calls.load(), 0);

    // Pinned, the module stays for the process: FreeLibrary no longer reaches it, and this load's
    // pin and callback stay.
    EXPECT_TRUE(again.Unload());
    EXPECT_TRUE(Mapped(reinterpret_cast<void*>(reg)));
    EXPECT_EQ(orv::sim::GetGpioPinStatus(0).registrations, 1);
}

// FreeLibrary while a callback runs on the runtime's thread and then asks for a module, which
// needs the loader lock that FreeLibrary holds while the library's DllMain runs: FreeLibrary
// does not wait for the callback (that would deadlock), the callback returns into the library's
// code, which then stays loaded, and no callback of that load starts afterwards. Its pins are
// closed all the same: loaded again while that callback still runs, the library works as on a
// first load, with a state of its own (which the old callback's return leaves alone), on every
// pin, the one the first load registered on included.
std::atomic<int> g_phase{0};
std::atomic<int> g_calls{0};
void ORV_CALL AsksForAModule(int32_t, int32_t, int32_t, void*) {
    ++g_calls;
    g_phase = 1;
    while (g_phase.load() < 2) Sleep(1);
    Sleep(100);  // lets FreeLibrary reach DllMain; the verdict does not depend on it
    GetModuleHandleW(L"kernel32.dll");
    g_phase = 3;
    while (g_phase.load() < 4) Sleep(1);  // until the library has been loaded again
}

TEST(VorskUnload, FreeLibraryWhileACallbackWaitsForTheLoaderLock) {
    ASSERT_TRUE(orv::sim::LoadScenario(kBoard));
    Vorsk v;
    ASSERT_TRUE(v.loaded());
    auto reg = v.Get<decltype(VorskRegValueChangedCallback)>("VorskRegValueChangedCallback");
    ASSERT_EQ(reg(0, AsksForAModule, nullptr), ORV_STATUS_SUCCESS);
    orv::sim::SetGpioPinLevel(0, 1);
    while (g_phase.load() < 1) Sleep(1);
    g_phase = 2;
    v.Close();  // returns: the wrapper's time bound fails the test on a deadlock
    while (g_phase.load() < 3) Sleep(1);  // it runs on in the library's code, kept for it

    Vorsk again;
    ASSERT_TRUE(again.loaded());
    auto regAgain = again.Get<decltype(VorskRegValueChangedCallback)>("VorskRegValueChangedCallback");
    EXPECT_EQ(regAgain, reg);
    EXPECT_FALSE(orv::sim::GetGpioPinStatus(0).open);
    EXPECT_EQ(orv::sim::GetGpioPinStatus(0).registrations, 0);
    std::atomic<int> calls{0}, callsOnPin0{0};
    EXPECT_EQ(regAgain(1, Count, &calls), ORV_STATUS_SUCCESS);
    EXPECT_EQ(regAgain(0, Count, &callsOnPin0), ORV_STATUS_SUCCESS);
    int32_t level = -1;
    EXPECT_EQ(again.Get<decltype(VorskGetLevel)>("VorskGetLevel")(0, &level), ORV_STATUS_SUCCESS);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(orv::sim::GetGpioPinStatus(0).registrations, 1);
    g_phase = 4;
    orv::sim::WaitForGpioEvents();  // the old callback has returned
    orv::sim::SetGpioPinLevel(0, 0);
    orv::sim::SetGpioPinLevel(1, 1);
    orv::sim::WaitForGpioEvents();
    EXPECT_EQ(g_calls.load(), 1);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(callsOnPin0.load(), 1);
    // Called from outside any callback, unregistering waits for none of the old load's.
    auto unreg = again.Get<decltype(VorskUnRegValueChangedCallback)>("VorskUnRegValueChangedCallback");
    EXPECT_EQ(unreg(1), ORV_STATUS_SUCCESS);
    EXPECT_EQ(unreg(0), ORV_STATUS_SUCCESS);
}
#endif
}  // namespace

int main(int argc, char** argv) {
    g_argv0 = argv[0];
    if (argc == 2 && std::string(argv[1]) == "--exit-child") {
        // Uses Vorsk (default scenario) and exits with it loaded.
        Vorsk v;
        if (!v.loaded()) return 1;
        auto reg = v.Get<decltype(VorskRegValueChangedCallback)>("VorskRegValueChangedCallback");
        auto set = v.Get<decltype(VorskSetLevel)>("VorskSetLevel");
        if (reg(4, Ignore, nullptr) != ORV_STATUS_SUCCESS || set(4, 1) != ORV_STATUS_SUCCESS) return 1;
        orv::sim::WaitForGpioEvents();
        v.Keep();
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
