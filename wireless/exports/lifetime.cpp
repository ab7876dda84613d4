// Orv_wireless's lifetime. Loading it makes the adapter buffer (a static of
// wireless/connections/adapters.cpp) and, on Windows, readies the C++ runtime for a memory
// shortage; threads and the library give back the blocks of their failure records as they go.
// Unloading it unregisters every event callback (wireless/wifi/events.h).
#include "wireless/wifi/events.h"

#if defined(_WIN32)
#include "common/cxx_runtime.h"
#include "common/failure.h"
#include "platform/win32.h"
#include "wireless/hosted/accesspoint.h"

// DLL_PROCESS_ATTACH: the C++ runtime is made ready for a memory shortage, and a module that an
// earlier unload kept starts its events afresh. DLL_THREAD_DETACH: the ending thread's failure
// record goes. DLL_PROCESS_DETACH at an unload (lpReserved null; not the process's end): the
// calling thread's record and the slot go (common/failure.h), and it stops every event
// callback and closes the library's WLAN session. It runs under the loader lock, which a callback
// still running on the service's thread may be waiting for: then it waits for nothing, and pins
// the module, keeping the session and the events' state, so that the callback returns into code
// that is still there (the session's later notifications call nobody). The process's end (not an
// unload) releases nothing: the threads ended by ExitProcess may have left the heap inconsistent,
// and the system reclaims the memory (DllMain: "do not do cleanup if process termination
// scenario"); a hosted network start the library holds ends with the process.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
#if defined(__GLIBCXX__)
        orv::PrepareCxxRuntime(instance);  // common/cxx_runtime.h
#endif
        orv::RenewEvents();
    }
    if (reason == DLL_PROCESS_DETACH && !reserved && !orv::ReleaseEvents(false)) {
        HMODULE self = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(instance), &self);
    }
    if (reason == DLL_PROCESS_DETACH && reserved) orv::LeaveHostedStartToProcessEnd();
    if (reason == DLL_THREAD_DETACH || (reason == DLL_PROCESS_DETACH && !reserved))
        orv::ReleaseThreadFailure(reason == DLL_PROCESS_DETACH);
    return TRUE;
}
#else
namespace {

// Elsewhere unloading (and the process's end) waits for a callback still running, then closes
// the session, which ends the service's deliveries: no code of the library runs afterwards.
struct Lifetime {
    ~Lifetime() { orv::ReleaseEvents(true); }
} g_lifetime;

}  // namespace
#endif
