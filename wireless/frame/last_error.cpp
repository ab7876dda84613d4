#include "last_error.h"

#include <cstring>
#include <new>
#include <string>

#include "common/cxx_runtime.h"
#include "platform/win32.h"
#include "wireless/frame/convert.h"
#include "wireless/frame/json.h"

namespace orv {

namespace {

struct Failure {
    const char* exportName = nullptr;  // null: no failure
    const char* call = nullptr;        // null: no platform call noted
    const char* check = nullptr;       // a failed check of the library's own
    uint32_t result = 0;
    uint32_t reason = 0;
    OrvStatus status = ORV_STATUS_SUCCESS;
};

// What the thread noted during the export running on it, and its last failure. Literals and
// numbers only.
struct ThreadErrors {
    Failure noted;
    Failure last;
};

#if defined(_WIN32)
// A slot of the system's thread-local storage per thread, with its block from the process heap:
// mingw-w64's thread_local would allocate with malloc at a thread's first use and abort the
// process when that fails. Blocks are released when their thread ends or the library goes
// (DllMain below).
const DWORD g_slot = TlsAlloc();

ThreadErrors* Errors(bool create) noexcept {
    if (g_slot == TLS_OUT_OF_INDEXES) return nullptr;
    auto* errors = static_cast<ThreadErrors*>(TlsGetValue(g_slot));
    if (errors || !create) return errors;
    void* block = HeapAlloc(GetProcessHeap(), 0, sizeof(ThreadErrors));
    if (!block) return nullptr;
    errors = new (block) ThreadErrors{};
    if (!TlsSetValue(g_slot, errors)) {
        HeapFree(GetProcessHeap(), 0, block);
        return nullptr;
    }
    return errors;
}
#else
ThreadErrors* Errors(bool) noexcept {
    static thread_local ThreadErrors errors;  // trivially destructible: nothing to release
    return &errors;
}
#endif

// The system's text of a Win32 error code, without its line break; empty when it has none.
std::string ErrorText(uint32_t code) {
    WCHAR buffer[512] = {};
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, buffer, static_cast<DWORD>(sizeof buffer / sizeof buffer[0]),
                             nullptr);
    if (n == 0) return {};
    buffer[sizeof buffer / sizeof buffer[0] - 1] = 0;
    std::string text = ToNarrow(buffer, CP_UTF8);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The WLAN service's text of a reason code; empty when it gives none.
std::string ReasonText(uint32_t reason) {
    WCHAR buffer[512] = {};
    if (WlanReasonCodeToString(reason, static_cast<DWORD>(sizeof buffer / sizeof buffer[0]), buffer,
                               nullptr) != ERROR_SUCCESS)
        return {};
    buffer[sizeof buffer / sizeof buffer[0] - 1] = 0;
    return ToNarrow(buffer, CP_UTF8);
}

std::string MessageOf(const Failure& f) {
    if (f.check) return f.check;
    std::string text;
    if (f.reason) text = ReasonText(f.reason);
    if (text.empty() && (f.call || f.result)) text = ErrorText(f.result);
    if (text.empty() && f.result) text = FormatShort<32>("Error %u.", f.result).c_str();
    // Nothing failed that has a text: the export found nothing to report.
    // Windows 11 answers a desktop application "access denied" when its location access is off.
    if (f.result == ERROR_ACCESS_DENIED && f.call && std::strncmp(f.call, "Wlan", 4) == 0)
        text += " Location access for desktop apps may be turned off (Settings > Privacy & security"
                " > Location > Let desktop apps access your location).";
    return text;
}

}  // namespace

void NoteFailure(const char* call, uint32_t result, uint32_t reason) noexcept {
    ThreadErrors* errors = Errors(true);
    if (!errors) return;
    errors->noted.call = call;
    errors->noted.check = nullptr;
    errors->noted.result = result;
    errors->noted.reason = reason;
}

void NoteCheck(const char* message) noexcept {
    ThreadErrors* errors = Errors(true);
    if (!errors) return;
    errors->noted.call = nullptr;
    errors->noted.check = message;
    errors->noted.result = 0;
    errors->noted.reason = 0;
}

void BeginExport() noexcept {
    if (ThreadErrors* errors = Errors(false)) errors->noted = Failure{};
}

void EndExport(const char* exportName, OrvStatus status) noexcept {
    ThreadErrors* errors = Errors(status != ORV_STATUS_SUCCESS);
    if (!errors) return;
    if (status == ORV_STATUS_SUCCESS) {
        errors->last = Failure{};
        return;
    }
    errors->last = errors->noted;
    errors->last.exportName = exportName;
    errors->last.status = status;
}

char* GetLastErrorJson() {
    const ThreadErrors* errors = Errors(false);
    if (!errors) return nullptr;
    const Failure f = errors->last;  // a copy: the platform calls below run with it
    if (!f.exportName) return nullptr;
    std::string message = MessageOf(f);
    JsonDocument doc;
    JsonWriter& w = doc.writer();
    w.StartObject();
    WriteKeyText(w, "export", f.exportName);
    WriteKeyText(w, "call", f.call ? f.call : "");
    w.Key("result");
    w.Uint(f.result);
    w.Key("reason");
    w.Uint(f.reason);
    WriteKeyText(w, "message", message);
    w.EndObject();
    return doc.Release();
}

}  // namespace orv

#if defined(_WIN32)
// DLL_PROCESS_ATTACH: the C++ runtime is made ready for a memory shortage. DLL_THREAD_DETACH:
// the ending thread's block goes. DLL_PROCESS_DETACH: the calling thread's block and the slot go
// (other threads' blocks go with the process, or stay when the library is unloaded while they
// run).
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
#if defined(__GLIBCXX__)
    if (reason == DLL_PROCESS_ATTACH) orv::PrepareCxxRuntime(instance);
#endif
    if (reason != DLL_THREAD_DETACH && reason != DLL_PROCESS_DETACH) return TRUE;
    if (orv::g_slot == TLS_OUT_OF_INDEXES) return TRUE;
    if (void* block = TlsGetValue(orv::g_slot)) {
        TlsSetValue(orv::g_slot, nullptr);
        HeapFree(GetProcessHeap(), 0, block);
    }
    if (reason == DLL_PROCESS_DETACH) TlsFree(orv::g_slot);
    return TRUE;
}
#endif
