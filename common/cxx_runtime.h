// The MinGW build's C++ runtime (libstdc++ with winpthread, linked into each DLL) made ready for
// a memory shortage when the DLL loads.
//
// When malloc has no memory for an exception object, the runtime takes it from its emergency
// pool. The pool's lock is a statically initialized winpthread mutex, which winpthread
// allocates with malloc the first time it is locked: with no memory left that fails, the
// runtime throws for the failed lock, which takes the pool again, and so on until the stack
// overflows. So the pool is used once at load, while memory is there: for one throw, the first
// malloc the runtime makes answers null. (Each thread's exception state is still allocated at
// its first exception: a thread whose first exception comes when nothing can be allocated ends
// the process, as the runtime's emulated thread-local storage aborts.)
#pragma once

#include <cstring>  // first: a standard header defines __GLIBCXX__, which the test below reads

#if defined(_WIN32) && defined(__GLIBCXX__)

#include "platform/pe_imports.h"

namespace orv {

namespace cxx_runtime_detail {

using Malloc = void*(__cdecl*)(size_t);
inline Malloc g_malloc = nullptr;  // the import's own target
inline bool g_failNext = false;

inline void* __cdecl MallocFailingOnce(size_t size) {
    if (g_failNext) {
        g_failNext = false;
        return nullptr;
    }
    return g_malloc(size);
}

// The import address slot of malloc in `module`, or null.
inline ULONG_PTR* MallocSlot(HMODULE module) {
    ULONG_PTR* found = nullptr;
    ForEachNamedImport(module, [&](const char* name, ULONG_PTR* slot) {
        if (std::strcmp(name, "malloc") != 0) return false;
        found = slot;
        return true;
    });
    return found;
}

}  // namespace cxx_runtime_detail

// Called by DllMain on DLL_PROCESS_ATTACH, after the runtime's own initialization (which made
// the pool) and before any export can run.
inline void PrepareCxxRuntime(HMODULE self) {
    using namespace cxx_runtime_detail;
    ULONG_PTR* slot = MallocSlot(self);
    DWORD old = 0;
    if (!slot || !VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old)) return;
    g_malloc = reinterpret_cast<Malloc>(*slot);
    *slot = reinterpret_cast<ULONG_PTR>(&MallocFailingOnce);
    g_failNext = true;
    try {
        throw 0;
    } catch (...) {
    }
    *slot = reinterpret_cast<ULONG_PTR>(g_malloc);
    VirtualProtect(slot, sizeof *slot, old, &old);
}

}  // namespace orv

#endif
