// Orv_wireless's lifetime on Windows. Loading it makes the adapter buffer (a static of
// wireless/connections/adapters.cpp) and readies the C++ runtime for a memory shortage; threads
// and the library give back the blocks of their failure records as they go.
#if defined(_WIN32)
#include "common/cxx_runtime.h"
#include "common/failure.h"
#include "platform/win32.h"
#include "wireless/hosted/accesspoint.h"

// DLL_PROCESS_ATTACH: the C++ runtime is made ready for a memory shortage. DLL_THREAD_DETACH:
// the ending thread's failure record goes. DLL_PROCESS_DETACH: the calling thread's record and
// the slot go (common/failure.h).
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
#if defined(__GLIBCXX__)
    if (reason == DLL_PROCESS_ATTACH) orv::PrepareCxxRuntime(instance);  // common/cxx_runtime.h
#else
    (void)instance;
#endif
    // The process exits (not an unload): a hosted network start the library holds ends with it.
    if (reason == DLL_PROCESS_DETACH && reserved) orv::LeaveHostedStartToProcessEnd();
    if (reason == DLL_THREAD_DETACH || reason == DLL_PROCESS_DETACH)
        orv::ReleaseThreadFailure(reason == DLL_PROCESS_DETACH);
    return TRUE;
}
#endif
