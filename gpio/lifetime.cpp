// The library's lifetime: the state is made at load; unloading the library releases what it
// holds in the runtime, process exit leaves it alone (the runtime may be gone by then, and the
// process's end releases everything anyway).
#include "gpio.h"

#if !defined(_WIN32)
#include <cxxabi.h>
#endif

namespace orv {

namespace {

GpioState* g_state = nullptr;  // made at load; at process exit deliberately left

#if !defined(_WIN32)
// Tells process exit from unloading. glibc runs the __cxa_atexit handlers registered for this
// library (static destructors, and atexit, which registers for the calling module) both at exit()
// and at dlclose; a handler registered for no module (null handle) runs only at exit(), before
// every handler registered earlier. Its function must outlive the library, so it is the C++
// runtime's __cxa_guard_release on a guard word of our own, never freed: at exit it marks the
// word, which the destructor below reads.
__cxxabiv1::__guard* g_exitMark = nullptr;

bool WatchForExit() {
    g_exitMark = new __cxxabiv1::__guard(0);
    __cxxabiv1::__cxa_atexit(reinterpret_cast<void (*)(void*)>(&__cxxabiv1::__cxa_guard_release),
                             g_exitMark, nullptr);
    return true;
}

bool ProcessExiting() { return g_exitMark && *reinterpret_cast<volatile char*>(g_exitMark) != 0; }
#endif

struct Lifetime {
    Lifetime() { g_state = new GpioState; }
#if !defined(_WIN32)
    // Registered (at the end of construction) before WatchForExit's handler, so at exit() it
    // runs after that handler.
    ~Lifetime() {
        if (ProcessExiting()) return;
        ReleaseGpioState(*g_state);
        delete g_state;
        g_state = nullptr;
    }
#endif
};

Lifetime g_lifetime;
#if !defined(_WIN32)
const bool g_watching = WatchForExit();
#endif

}  // namespace

GpioState& State() { return *g_state; }

}  // namespace orv

#if defined(_WIN32)
// DLL_PROCESS_DETACH: lpReserved is null when the library is unloaded (FreeLibrary), non-null
// when the process is ending.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && !reserved) {
        orv::ReleaseGpioState(orv::State());
        delete &orv::State();
    }
    return TRUE;
}
#endif
