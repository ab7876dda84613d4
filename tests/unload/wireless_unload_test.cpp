// Orv_wireless loaded and unloaded at run time with event callbacks registered (this program
// does not link it): unloading unregisters them and closes the library's WLAN session, also
// while events are being delivered, and no callback is made afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "orv_wireless.h"
#include "sim/core/control.h"
#include "sim_test.h"
#include "unload/library.h"

namespace {

constexpr const char* kGuid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";

struct Wireless : orv::test::LoadedLibrary {
    Wireless() : LoadedLibrary(ORV_WIRELESS_LIBRARY) {}
};

void ORV_CALL CountEvent(const char*, void* context) { ++*static_cast<std::atomic<int>*>(context); }

#if defined(_WIN32)
// Whether the image that holds `address` is still mapped.
bool Mapped(void* address) {
    HMODULE module = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                  GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCWSTR>(address), &module) != FALSE;
}
#endif

TEST(WirelessUnload, UnloadingUnregistersAndClosesTheSession) {
    orv::test::Load(orv::test::ScenarioFile("station-events.json"));
    for (int round = 0; round < 2; ++round) {  // a new load registers afresh
        SCOPED_TRACE(round);
        std::atomic<int> calls{0};
        Wireless w;
        ASSERT_TRUE(w.loaded()) << orv::test::LoadedLibrary::Error();
        auto reg = w.Get<decltype(OrvWifiRegisterEventCallback)>("OrvWifiRegisterEventCallback");
        ASSERT_EQ(reg(CountEvent, &calls), ORV_STATUS_SUCCESS);
        ASSERT_TRUE(orv::sim::RequestWlanConnect(kGuid, "Home"));
        orv::sim::WaitForWlanNotifications();
        EXPECT_EQ(calls.load(), round == 0 ? 2 : 3);  // connecting, connected (after disconnected)
        EXPECT_EQ(orv::sim::HeldResources().wlanSessions, 1);
        ASSERT_TRUE(w.Unload());
        EXPECT_EQ(orv::sim::HeldResources().wlanSessions, 0);
        const int before = calls.load();
        ASSERT_TRUE(orv::sim::SetWlanSignalQuality(kGuid, 40));
        orv::sim::WaitForWlanNotifications();
        EXPECT_EQ(calls.load(), before) << "called after the library was unloaded";
    }
}

// Unloaded while the machine raises events as fast as it can: the delivery in progress, if any,
// ends before the unload (elsewhere than on Windows) or is left to return into a module that stays
// (Windows, where the unload runs under the loader lock and waits for nothing); either way no
// callback starts once it has returned. Repeated while the library really goes.
TEST(WirelessUnload, UnloadingWhileEventsAreDelivered) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        orv::test::Load(orv::test::ScenarioFile("station-events.json"));
        std::atomic<int> calls{0};
        Wireless w;
        ASSERT_TRUE(w.loaded());
        auto reg = w.Get<decltype(OrvWifiRegisterEventCallback)>("OrvWifiRegisterEventCallback");
        ASSERT_EQ(reg(CountEvent, &calls), ORV_STATUS_SUCCESS);
        std::atomic<bool> stop{false};
        std::thread world([&] {
            for (uint32_t q = 0; !stop; ++q) orv::sim::SetWlanSignalQuality(kGuid, q % 101);
        });
        ASSERT_TRUE(orv::test::WaitUntil([&] { return calls.load() > 0; }));
        ASSERT_TRUE(w.Unload());
        const int before = calls.load();
        stop = true;
        world.join();
        orv::sim::WaitForWlanNotifications();
#if defined(_WIN32)
        if (Mapped(reinterpret_cast<void*>(reg))) {
            // Pinned: the callback running at the unload may have counted after it; the module
            // keeps its session for the process.
            EXPECT_LE(calls.load() - before, 1);
            break;
        }
#endif
        EXPECT_EQ(calls.load(), before) << "called after the library was unloaded";
        EXPECT_EQ(orv::sim::HeldResources().wlanSessions, 0);
    }
}

}  // namespace
