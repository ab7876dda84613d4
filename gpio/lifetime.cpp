// The library's lifetime: the state is made at load; unloading the library releases what it
// holds in the runtime, process exit leaves it alone (the runtime may be gone by then, and the
// process's end releases everything anyway).
#include <atomic>
#include <new>

#include "gpio.h"

#include "common/cxx_runtime.h"
#include "common/failure.h"

#if !defined(_WIN32)
#include <csignal>
#include <cxxabi.h>
#endif

namespace orv {

namespace {

// Made at load; at process exit deliberately left. On Windows it is replaced when the library is
// loaded again after an unload that kept its module (DllMain), while a callback of the old
// load may still be running and calling exports.
std::atomic<GpioState*> g_state{nullptr};

#if !defined(_WIN32)
// Tells process exit from unloading. glibc runs the __cxa_atexit handlers registered for this
// library (static destructors, and atexit, which registers for the calling module) both at
// exit() and at dlclose (__cxa_finalize with this library's handle); a handler registered for
// another module handle runs only at exit(), before every handler registered earlier. The handle
// used here is the mark's own address, which no module has (a null handle would do for glibc,
// but ThreadSanitizer's interceptor then drops the argument). The handler's function must
// outlive the library, so it is the C library's sigemptyset on a signal set of our own, filled
// here and never freed: at exit it is emptied, which the destructor below reads.
// It is registered at the first export call rather than at load: a library linked by the program
// is loaded before the program registers the loader's own exit handler (_dl_fini, which runs the
// libraries' finalizers), and a handler registered before that would run after them.
sigset_t* g_exitMark = nullptr;

// LeakSanitizer's hook, when the library runs under it: the mark is kept on purpose.
extern "C" void __lsan_ignore_object(const void*) __attribute__((weak));

bool WatchForExit() {
    g_exitMark = new sigset_t;  // outlives the library: never freed
    if (__lsan_ignore_object) __lsan_ignore_object(g_exitMark);
    sigfillset(g_exitMark);
    __cxxabiv1::__cxa_atexit(reinterpret_cast<void (*)(void*)>(reinterpret_cast<void (*)()>(&sigemptyset)), g_exitMark, g_exitMark);
    return true;
}

bool ProcessExiting() { return g_exitMark && !sigismember(g_exitMark, SIGTERM); }
#endif

struct Lifetime {
    Lifetime() { g_state = new GpioState; }
#if !defined(_WIN32)
    // Registered at load, before WatchForExit's handler, so at exit() it runs after that
    // handler (or inside _dl_fini, after it too). Unloading also waits for the runtime to
    // release the handlers it still holds (a change raised before their removal and delivered
    // after it, or a callback that unregistered itself and still runs): the library's code is
    // unmapped once this returns. The state goes only then: a callback still running leaves it
    // on its return and may call exports until then (they fail: the library is unloading).
    // What remains: the thread that released the last one still returns from its Release (a
    // few instructions, no system call) after the count reached 0.
    ~Lifetime() {
        if (ProcessExiting()) return;
        ReleaseGpioState(*g_state.load());
        WaitForHandlersToGo();
        delete g_state.exchange(nullptr);
    }
#endif
};

Lifetime g_lifetime;

}  // namespace

GpioState& State() {
#if !defined(_WIN32)
    static const bool watching = WatchForExit();
    (void)watching;
#endif
    return *g_state.load(std::memory_order_acquire);
}

}  // namespace orv

#if defined(_WIN32)
// DLL_PROCESS_DETACH: lpReserved is null when the library is unloaded (FreeLibrary), non-null
// when the process is ending, which releases nothing: the threads ended by ExitProcess may have
// left the heap inconsistent, and the system reclaims the memory (DllMain: "do not do cleanup if
// process termination scenario"). Unloading runs under the loader lock, which a callback running on
// the runtime's thread may be waiting for (a module lookup, a thread starting or ending): the
// library waits neither for such a callback nor for a delivery still to come. It stops every
// callback and closes every pin in any case (a later load opens them afresh), and pins its own
// module, keeping its state, when a callback is still running (it
// returns into code that is still there) or when the runtime still holds a handler (a change
// raised before the removal may be delivered after it, on a thread that may be waiting for the
// loader lock to start: the handler then runs, calls nothing, and is released in code that is
// still there). Loaded again, the pinned module is the same one and gets DLL_PROCESS_ATTACH
// again, without its static constructors: it starts there with a new state, and works as on a
// first load. The old state is never freed: the handlers the runtime still holds, and a callback
// still running, use their own registration's state, never the new one. A pinned module stays
// until the process ends, however often FreeLibrary is called: the loader does not detach it
// again, so that load's pins and callbacks stay, and later loads get the library as it is.
// What remains: a thread releasing the last handler the moment the count is read here still
// returns from its Release (a few instructions) after the count dropped.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_THREAD_DETACH) orv::ReleaseThreadFailure(false);
    if (reason == DLL_PROCESS_ATTACH) {
#if defined(__GLIBCXX__)
        orv::PrepareCxxRuntime(instance);  // common/cxx_runtime.h
#endif
        orv::GpioState& kept = orv::State();
        bool unloaded = false;
        {
            std::lock_guard lock(kept.mutex);
            unloaded = kept.unloading;
        }
        if (unloaded) {
            auto* fresh = new (std::nothrow) orv::GpioState;
            if (!fresh) return FALSE;
            orv::g_state.store(fresh, std::memory_order_release);
        }
    }
    if (reason == DLL_PROCESS_DETACH && !reserved) {
        if (orv::ReleaseGpioState(orv::State(), false) && !orv::HandlersAlive()) {
            delete &orv::State();
            orv::ReleaseThreadFailure(true);
        } else {
            // Kept with its threads' last errors: a callback still running may yet fail.
            HMODULE self = nullptr;
            GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                               reinterpret_cast<LPCWSTR>(instance), &self);
        }
    }
    return TRUE;
}
#endif
