#include "failure.h"

#include <new>

namespace orv {

namespace {

// What the thread noted during the export running on it, and its last failure.
struct ThreadFailures {
    Failure noted;
    Failure last;
};

#if defined(_WIN32)
// A slot of the system's thread-local storage per thread, with its block from the process heap:
// mingw-w64's thread_local would allocate with malloc at a thread's first use and abort the
// process when that fails. Blocks are released when their thread ends or the library goes
// (ReleaseThreadFailure, from the library's DllMain).
const DWORD g_slot = TlsAlloc();

ThreadFailures* Failures(bool create) noexcept {
    if (g_slot == TLS_OUT_OF_INDEXES) return nullptr;
    auto* failures = static_cast<ThreadFailures*>(TlsGetValue(g_slot));
    if (failures || !create) return failures;
    void* block = HeapAlloc(GetProcessHeap(), 0, sizeof(ThreadFailures));
    if (!block) return nullptr;
    failures = new (block) ThreadFailures{};
    if (!TlsSetValue(g_slot, failures)) {
        HeapFree(GetProcessHeap(), 0, block);
        return nullptr;
    }
    return failures;
}
#else
ThreadFailures* Failures(bool) noexcept {
    static thread_local ThreadFailures failures;  // trivially destructible: nothing to release
    return &failures;
}
#endif

}  // namespace

void NoteFailure(const char* call, uint32_t result, uint32_t reason) noexcept {
    ThreadFailures* failures = Failures(true);
    if (!failures) return;
    failures->noted.call = call;
    failures->noted.check = nullptr;
    failures->noted.result = result;
    failures->noted.reason = reason;
}

void NoteCheck(const char* message) noexcept {
    ThreadFailures* failures = Failures(true);
    if (!failures) return;
    failures->noted.call = nullptr;
    failures->noted.check = message;
    failures->noted.result = 0;
    failures->noted.reason = 0;
}

void BeginExport() noexcept {
    if (ThreadFailures* failures = Failures(false)) failures->noted = Failure{};
}

void EndExport(const char* exportName, OrvStatus status) noexcept {
    ThreadFailures* failures = Failures(status != ORV_STATUS_SUCCESS);
    if (!failures) return;
    if (status == ORV_STATUS_SUCCESS) {
        failures->last = Failure{};
        return;
    }
    failures->last = failures->noted;
    failures->last.exportName = exportName;
    failures->last.status = status;
}

Failure LastFailure() noexcept {
    const ThreadFailures* failures = Failures(false);
    return failures ? failures->last : Failure{};
}

#if defined(_WIN32)
void ReleaseThreadFailure(bool processDetach) noexcept {
    if (g_slot == TLS_OUT_OF_INDEXES) return;
    if (void* block = TlsGetValue(g_slot)) {
        TlsSetValue(g_slot, nullptr);
        HeapFree(GetProcessHeap(), 0, block);
    }
    if (processDetach) TlsFree(g_slot);
}
#endif

}  // namespace orv
