// Kernel and C runtime pieces of the simulated machine: the thread's last error, handles,
// modules and their exports, and the heap and formatting helpers.
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "sim/core/services.h"

namespace orv::win32 {

namespace {

using orv::sim::Call;

thread_local DWORD t_lastError = 0;

// Module handles of the simulated system DLLs.
HMODULE const kWlanApi = reinterpret_cast<HMODULE>(uintptr_t{0x7FF0'0000});

std::string Narrow(LPCWSTR w) {
    std::string s;
    for (; w && *w; ++w) s += *w < 0x80 ? static_cast<char>(*w) : '?';
    return s;
}

bool IsWlanApi(const std::string& name) {
    std::string lower;
    for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return lower == "wlanapi.dll" || lower == "wlanapi";
}

}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

namespace {

// Events: kernel objects of their own, outside the machine (a scenario's reload does not end
// them) and outside its lock (a wait must not hold it). The handle is the object's address.
struct Event {
    std::mutex mutex;
    std::condition_variable signalled;
    bool set = false;
    bool manualReset = false;
};

std::mutex& EventsLock() {
    static auto* lock = new std::mutex;  // outlives every thread
    return *lock;
}
std::set<Event*>& Events() {
    static auto* events = new std::set<Event*>;
    return *events;
}
Event* FindEvent(HANDLE h) {
    std::lock_guard lock(EventsLock());
    auto it = Events().find(static_cast<Event*>(h));
    return it == Events().end() ? nullptr : *it;
}
// Takes the event out of the set when `h` is one; false otherwise.
bool CloseEvent(HANDLE h) {
    Event* e = nullptr;
    {
        std::lock_guard lock(EventsLock());
        auto it = Events().find(static_cast<Event*>(h));
        if (it == Events().end()) return false;
        e = *it;
        Events().erase(it);
    }
    delete e;
    return true;
}

}  // namespace

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCWSTR lpName) {
    Call call("CreateEventW");
    call.Num("bManualReset", bManualReset).Num("bInitialState", bInitialState);
    if (auto f = call.Fault()) {
        SetLastError(static_cast<DWORD>(*f));
        call.Return(*f);
        return nullptr;
    }
    if (lpEventAttributes || lpName) {  // neither security nor names are simulated
        SetLastError(ERROR_NOT_SUPPORTED);
        call.Return(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto* e = new Event;
    e->manualReset = bManualReset != FALSE;
    e->set = bInitialState != FALSE;
    std::lock_guard lock(EventsLock());
    Events().insert(e);
    call.Return(0);
    return e;
}

// Not traced (a wait's place in the trace would depend on the scheduler), but counted and
// failable like every call.
BOOL SetEvent(HANDLE hEvent) {
    {
        Call call("SetEvent", false);
        if (auto f = call.Fault()) {
            SetLastError(static_cast<DWORD>(*f));
            return FALSE;
        }
    }
    Event* e = FindEvent(hEvent);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(e->mutex);
    e->set = true;
    e->signalled.notify_all();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    {
        Call call("WaitForSingleObject", false);
        if (auto f = call.Fault()) {
            SetLastError(static_cast<DWORD>(*f));
            return WAIT_FAILED;
        }
    }
    Event* e = FindEvent(hHandle);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    std::unique_lock lock(e->mutex);
    auto isSet = [&] { return e->set; };
    if (dwMilliseconds == INFINITE) e->signalled.wait(lock, isSet);
    else if (!e->signalled.wait_for(lock, std::chrono::milliseconds(dwMilliseconds), isSet))
        return WAIT_TIMEOUT;
    if (!e->manualReset) e->set = false;
    return WAIT_OBJECT_0;
}

// The handles of the machine that CloseHandle closes are Bluetooth radio handles and events. As
// for every BOOL function, the trace's result is 0 on success and the error set otherwise.
BOOL CloseHandle(HANDLE hObject) {
    Call call("CloseHandle");
    if (auto f = call.Fault()) {
        SetLastError(static_cast<DWORD>(*f));
        call.Return(*f);
        return FALSE;
    }
    if (!CloseEvent(hObject) && !orv::sim::CloseBluetoothRadio(call.machine(), hObject)) {
        SetLastError(ERROR_INVALID_HANDLE);
        call.Return(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    call.Return(0);
    return TRUE;
}

// The simulated system has one module that callers look up: the WLAN service's.
static HMODULE FindModule(const char* function, const char* parameter, LPCWSTR moduleName) {
    Call call(function);
    std::string name = Narrow(moduleName);
    call.Str(parameter, name);
    DWORD error = ERROR_SUCCESS;
    if (auto f = call.Fault()) error = static_cast<DWORD>(*f);
    else if (!IsWlanApi(name)) error = ERROR_FILE_NOT_FOUND;
    if (error == ERROR_SUCCESS) return kWlanApi;
    SetLastError(error);
    call.Return(error);
    return nullptr;
}

HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
    return FindModule("LoadLibraryW", "lpLibFileName", lpLibFileName);
}

HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
    return FindModule("GetModuleHandleW", "lpModuleName", lpModuleName);
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    Call call("GetProcAddress");
    call.Str("lpProcName", lpProcName ? lpProcName : "");
    FARPROC proc = nullptr;
    if (auto f = call.Fault()) {
        SetLastError(static_cast<DWORD>(*f));
        call.Return(*f);
        return nullptr;
    }
    if (hModule == kWlanApi && lpProcName) proc = orv::sim::FindWlanExport(call.machine(), lpProcName);
    if (!proc) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        call.Return(ERROR_PROC_NOT_FOUND);
    }
    return proc;
}

void* malloc(size_t size) {
    Call call("malloc", false);
    void* block = call.Fault() ? nullptr : std::malloc(size);
    call.NoteBlock(block);
    return block;
}

void* calloc(size_t count, size_t size) {
    Call call("calloc", false);
    if (call.Fault()) return nullptr;
    return std::calloc(count, size);
}

void free(void* block) { std::free(block); }

char* _strdup(const char* text) {
    if (!text) return nullptr;
    Call call("_strdup", false);
    if (call.Fault()) return nullptr;
    size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

// As the C runtime's: a text that does not fit is not written (the buffer gets an empty text)
// and the result is -1.
int sprintf_s(char* buffer, size_t sizeOfBuffer, const char* format, ...) {
    if (!buffer || sizeOfBuffer == 0 || !format) return -1;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeOfBuffer, format, args);
    va_end(args);
    if (n < 0 || static_cast<size_t>(n) >= sizeOfBuffer) {
        buffer[0] = 0;
        return -1;
    }
    return n;
}

// The C runtime's swprintf for the conversions the library uses: %hs (each byte becomes one code
// unit), %d, %u, %x and %%. A text that does not fit gives -1.
int swprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...) {
    if (!buffer || count == 0 || !format) return -1;
    std::u16string out;
    va_list args;
    va_start(args, format);
    for (const WCHAR* p = format; *p; ++p) {
        if (*p != u'%') {
            out += *p;
            continue;
        }
        ++p;
        if (*p == u'%') {
            out += u'%';
        } else if (p[0] == u'h' && p[1] == u's') {
            ++p;
            const char* s = va_arg(args, const char*);
            for (; s && *s; ++s) out += static_cast<char16_t>(static_cast<unsigned char>(*s));
        } else if (*p == u'd' || *p == u'u' || *p == u'x') {
            char num[24];
            if (*p == u'd') std::snprintf(num, sizeof num, "%d", va_arg(args, int));
            else std::snprintf(num, sizeof num, *p == u'u' ? "%u" : "%x", va_arg(args, unsigned));
            for (char* c = num; *c; ++c) out += static_cast<char16_t>(*c);
        } else {
            va_end(args);
            buffer[0] = 0;
            return -1;
        }
    }
    va_end(args);
    if (out.size() >= count) {
        buffer[0] = 0;
        return -1;
    }
    std::memcpy(buffer, out.c_str(), (out.size() + 1) * sizeof(WCHAR));
    return static_cast<int>(out.size());
}

}  // namespace orv::win32
