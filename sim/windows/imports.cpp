// What the libraries ask of the system's own functions, seen by the machine on Windows. On Linux
// the machine implements text, heap, module, handle and runtime functions itself; on Windows
// they are the system's. So that the same tests hold on both, the machine patches the import
// address tables of Orv_wireless.dll and Vorsk.dll (when they load, and for those already loaded
// when it does): each listed import is traced and can be made to fail as on Linux, and is then
// passed to the system's function (without the machine's lock where that function may take the
// loader's). The code pages of the scenario stand for the system's ANSI and OEM code pages; a
// handle of the machine's Bluetooth radios is closed by the machine; the texts of the codes the
// machine answers with are its own.
#include <cstring>
#include <iterator>
#include <span>
#include <cwchar>
#include <string>

#include "platform/pe_imports.h"
#include "sim/core/control_api.h"
#include "sim/core/services.h"

namespace orv::sim {
namespace {

std::string Narrow(const wchar_t* w) {
    std::string s;
    for (; w && *w; ++w) s += *w < 0x80 ? static_cast<char>(*w) : '?';
    return s;
}

// Fails a BOOL, handle or pointer function in its own form: the error is set and traced.
template <typename T>
T Failed(Call& call, DWORD error, T value) {
    SetLastError(error);
    call.Return(error);
    return value;
}

UINT ScenarioCodePage(UINT codePage) {
    std::lock_guard lock(Lock());
    const TextSettings& t = TheMachine().scenario.text;
    if (codePage == CP_ACP) return t.ansiCodePage;
    if (codePage == CP_OEMCP) return t.oemCodePage;
    return codePage;
}

// ---- Kernel: handles and modules

BOOL WINAPI HookCloseHandle(HANDLE h) {
    if (!IsMachineHandle(h)) return CloseHandle(h);  // the system's
    Call call("CloseHandle");
    if (auto f = call.Fault()) return Failed(call, static_cast<DWORD>(*f), FALSE);
    if (!CloseBluetoothRadio(call.machine(), h)) return Failed(call, ERROR_INVALID_HANDLE, FALSE);
    call.Return(0);
    return TRUE;
}

HMODULE WINAPI HookLoadLibraryW(LPCWSTR name) {
    Call call("LoadLibraryW");
    call.Str("lpLibFileName", Narrow(name));
    if (auto f = call.Fault()) return Failed<HMODULE>(call, static_cast<DWORD>(*f), nullptr);
    HMODULE m = call.Unlocked([&] { return LoadLibraryW(name); });
    if (!m) return Failed<HMODULE>(call, GetLastError(), nullptr);
    call.Return(0);
    return m;
}

HMODULE WINAPI HookGetModuleHandleW(LPCWSTR name) {
    Call call("GetModuleHandleW");
    call.Str("lpModuleName", Narrow(name));
    if (auto f = call.Fault()) return Failed<HMODULE>(call, static_cast<DWORD>(*f), nullptr);
    HMODULE m = call.Unlocked([&] { return GetModuleHandleW(name); });
    if (!m) return Failed<HMODULE>(call, GetLastError(), nullptr);
    call.Return(0);
    return m;
}

// The hosted network functions are missing from the WLAN service when the scenario says so.
FARPROC WINAPI HookGetProcAddress(HMODULE module, LPCSTR name) {
    Call call("GetProcAddress");
    bool byName = reinterpret_cast<uintptr_t>(name) > 0xFFFF;
    call.Str("lpProcName", byName ? name : "");
    if (auto f = call.Fault()) return Failed<FARPROC>(call, static_cast<DWORD>(*f), nullptr);
    if (byName && std::strncmp(name, "WlanHostedNetwork", 17) == 0 &&
        module == call.Unlocked([] { return GetModuleHandleW(L"wlanapi.dll"); }) &&
        !FindHostedExport(call.machine(), name))
        return Failed<FARPROC>(call, ERROR_PROC_NOT_FOUND, nullptr);
    FARPROC proc = call.Unlocked([&] { return GetProcAddress(module, name); });
    if (!proc) return Failed<FARPROC>(call, GetLastError(), nullptr);
    call.Return(0);
    return proc;
}

// ---- Winsock

PCSTR WSAAPI HookInetNtop(INT family, const VOID* address, PSTR buffer, size_t size) {
    Call call("inet_ntop");
    call.Num("Family", family);
    if (auto f = call.Fault()) return Failed<PCSTR>(call, static_cast<DWORD>(*f), nullptr);
    PCSTR text = inet_ntop(family, address, buffer, size);
    if (!text) return Failed<PCSTR>(call, static_cast<DWORD>(WSAGetLastError()), nullptr);
    call.Str("pStringBuf", text);
    call.Return(0);
    return text;
}

// ---- The C runtime's heap: counted and failed as on Linux, never traced.

void* __cdecl HookMalloc(size_t size) {
    Call call("malloc", false);
    void* block = call.Fault() ? nullptr : std::malloc(size);
    call.NoteBlock(block);
    return block;
}

// The libraries' records are a malloc whose block is then zero-filled, which the compiler makes
// one calloc call: calloc is counted and failed as the malloc of their source.
void* __cdecl HookCalloc(size_t count, size_t size) {
    Call call("malloc", false);
    void* block = call.Fault() ? nullptr : std::calloc(count, size);
    call.NoteBlock(block);
    return block;
}

char* __cdecl HookStrdup(const char* text) {
    if (!text) return nullptr;
    {
        Call call("_strdup", false);
        if (call.Fault()) return nullptr;
    }
    return _strdup(text);
}

// ---- Text and identifiers

int WINAPI HookWideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH wide, int cchWide,
                                   LPSTR multi, int cbMulti, LPCCH defaultChar,
                                   LPBOOL usedDefault) {
    Call call("WideCharToMultiByte");
    call.Num("CodePage", codePage).Num("dwFlags", flags).Num("cchWideChar", cchWide)
        .Num("cbMultiByte", cbMulti);
    if (auto f = call.Fault()) return Failed(call, static_cast<DWORD>(*f), 0);
    int n = WideCharToMultiByte(ScenarioCodePage(codePage), flags, wide, cchWide, multi, cbMulti,
                                defaultChar, usedDefault);
    return call.Return(n);
}

int WINAPI HookMultiByteToWideChar(UINT codePage, DWORD flags, LPCCH multi, int cbMulti,
                                   LPWSTR wide, int cchWide) {
    Call call("MultiByteToWideChar");
    call.Num("CodePage", codePage).Num("dwFlags", flags).Num("cbMultiByte", cbMulti)
        .Num("cchWideChar", cchWide);
    if (auto f = call.Fault()) return Failed(call, static_cast<DWORD>(*f), 0);
    int n = MultiByteToWideChar(ScenarioCodePage(codePage), flags, multi, cbMulti, wide, cchWide);
    return call.Return(n);
}

UINT WINAPI HookGetACP() {
    Call call("GetACP");
    return call.Return(call.machine().scenario.text.ansiCodePage);
}

UINT WINAPI HookGetOEMCP() {
    Call call("GetOEMCP");
    return call.Return(call.machine().scenario.text.oemCodePage);
}

// The scenario's fileApisAnsi is applied to the process when it is loaded (machine.cpp).
BOOL WINAPI HookAreFileApisANSI() {
    Call call("AreFileApisANSI");
    return call.Return(AreFileApisANSI());
}

int WINAPI HookStringFromGUID2(REFGUID guid, LPOLESTR text, int cchMax) {
    Call call("StringFromGUID2");
    call.Num("cchMax", cchMax);
    if (call.Fault()) return call.Return(0);
    return call.Return(StringFromGUID2(guid, text, cchMax));
}

HRESULT WINAPI HookIIDFromString(LPCOLESTR text, LPIID iid) {
    Call call("IIDFromString");
    if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
    if (text) call.Str("lpsz", Narrow(text));
    return call.Return(IIDFromString(text, iid));
}

// ---- Messages

// The texts of the codes the machine answers with are Windows' own, as the machine gives them on
// Linux (Wine's differ), with the cause when the scenario could not be read; every other code
// and form is the system's. Traced and failed as on Linux.
DWORD WINAPI HookFormatMessageW(DWORD flags, LPCVOID source, DWORD id, DWORD language,
                                LPWSTR buffer, DWORD size, va_list* arguments) {
    Call call("FormatMessageW");
    call.Num("dwFlags", flags).Num("dwMessageId", id);
    if (auto f = call.Fault()) return Failed(call, static_cast<DWORD>(*f), DWORD{0});
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) && !(flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) && buffer) {
        int n = WriteSystemErrorText(call.machine(), id, buffer, size);
        if (n == -1) return Failed(call, ERROR_INSUFFICIENT_BUFFER, DWORD{0});
        if (n >= 0) {
            call.Return(ERROR_SUCCESS);
            return static_cast<DWORD>(n);
        }
    }
    DWORD n = FormatMessageW(flags, source, id, language, buffer, size, arguments);
    if (!n) return Failed(call, GetLastError(), DWORD{0});
    call.Return(ERROR_SUCCESS);
    return n;
}

// ---- COM and the Windows Runtime

HRESULT WINAPI HookCoGetApartmentType(APTTYPE* type, APTTYPEQUALIFIER* qualifier) {
    Call call("CoGetApartmentType");
    if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
    HRESULT hr = call.Unlocked([&] { return CoGetApartmentType(type, qualifier); });
    if (SUCCEEDED(hr) && type && qualifier) call.Num("AptType", *type).Num("AptQualifier", *qualifier);
    return call.Return(hr);
}

HRESULT WINAPI HookRoInitialize(RO_INIT_TYPE initType) {
    Call call("RoInitialize");
    call.Num("initType", initType);
    if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
    return call.Return(call.Unlocked([&] { return RoInitialize(initType); }));
}

void WINAPI HookRoUninitialize() {
    Call call("RoUninitialize");
    RoUninitialize();
}

HRESULT WINAPI HookRoGetActivationFactory(HSTRING classId, REFIID iid, void** factory) {
    Call call("RoGetActivationFactory");
    UINT32 length = 0;
    const wchar_t* name = WindowsGetStringRawBuffer(classId, &length);
    call.Str("activatableClassId", Utf16ToUtf8(Utf16Of(name, length))).Str("iid", GuidToText(iid));
    if (factory) *factory = nullptr;
    if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
    return call.Return(call.Unlocked([&] { return RoGetActivationFactory(classId, iid, factory); }));
}

HRESULT WINAPI HookWindowsCreateStringReference(PCWSTR text, UINT32 length, HSTRING_HEADER* header,
                                                HSTRING* string) {
    Call call("WindowsCreateStringReference");
    if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
    return call.Return(WindowsCreateStringReference(text, length, header, string));
}

struct Hook {
    const char* name;
    void* function;
};
template <typename F>
void* Address(F* f) {
    return reinterpret_cast<void*>(f);
}
const Hook kHooks[] = {
    {"CloseHandle", Address(HookCloseHandle)},  // first: ObserveCloseHandle takes it alone
    {"LoadLibraryW", Address(HookLoadLibraryW)},
    {"GetModuleHandleW", Address(HookGetModuleHandleW)},
    {"GetProcAddress", Address(HookGetProcAddress)},
    {"inet_ntop", Address(HookInetNtop)},
    {"malloc", Address(HookMalloc)},
    {"calloc", Address(HookCalloc)},
    {"_strdup", Address(HookStrdup)},
    {"WideCharToMultiByte", Address(HookWideCharToMultiByte)},
    {"MultiByteToWideChar", Address(HookMultiByteToWideChar)},
    {"FormatMessageW", Address(HookFormatMessageW)},
    {"GetACP", Address(HookGetACP)},
    {"GetOEMCP", Address(HookGetOEMCP)},
    {"AreFileApisANSI", Address(HookAreFileApisANSI)},
    {"StringFromGUID2", Address(HookStringFromGUID2)},
    {"IIDFromString", Address(HookIIDFromString)},
    {"CoGetApartmentType", Address(HookCoGetApartmentType)},
    {"RoInitialize", Address(HookRoInitialize)},
    {"RoUninitialize", Address(HookRoUninitialize)},
    {"RoGetActivationFactory", Address(HookRoGetActivationFactory)},
    {"WindowsCreateStringReference", Address(HookWindowsCreateStringReference)},
};

// Points the imports of `module` named by the first `count` hooks at them.
void Patch(HMODULE module, const Hook* hooks = kHooks, size_t count = std::size(kHooks)) {
    ForEachNamedImport(module, [&](const char* name, ULONG_PTR* slot) {
        for (const Hook& h : std::span(hooks, count)) {
            if (std::strcmp(name, h.name) != 0) continue;
            DWORD old = 0;
            VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
            *slot = reinterpret_cast<ULONG_PTR>(h.function);
            VirtualProtect(slot, sizeof *slot, old, &old);
        }
        return false;
    });
}

const wchar_t* const kLibraries[] = {L"Orv_wireless.dll", L"Vorsk.dll"};

bool IsLibrary(const wchar_t* baseName, size_t length) {
    for (const wchar_t* lib : kLibraries)
        if (std::wcslen(lib) == length && _wcsnicmp(lib, baseName, length) == 0) return true;
    return false;
}

// ntdll's DLL load notifications (documented in winternl terms; declared here).
struct UnicodeString {
    USHORT Length;
    USHORT MaximumLength;
    PWSTR Buffer;
};
struct DllNotificationData {
    ULONG Flags;
    const UnicodeString* FullDllName;
    const UnicodeString* BaseDllName;
    PVOID DllBase;
    ULONG SizeOfImage;
};
constexpr ULONG kDllLoaded = 1;
using DllNotification = VOID(CALLBACK*)(ULONG reason, const DllNotificationData* data, PVOID context);
using RegisterDllNotification = LONG(NTAPI*)(ULONG flags, DllNotification function, PVOID context,
                                             PVOID* cookie);

VOID CALLBACK OnDllNotification(ULONG reason, const DllNotificationData* data, PVOID) {
    if (reason != kDllLoaded || !data || !data->BaseDllName) return;
    const UnicodeString& name = *data->BaseDllName;
    if (IsLibrary(name.Buffer, name.Length / sizeof(wchar_t)))
        Patch(static_cast<HMODULE>(data->DllBase));
}

}  // namespace

void ObserveCloseHandle(void* module) {
    if (module) Patch(static_cast<HMODULE>(module), kHooks, 1);
}

}  // namespace orv::sim

// OrvSim.dll's entry. DLL_THREAD_DETACH: the ending thread's failure text of the control API
// goes. DLL_PROCESS_DETACH: at an unload (lpReserved null) that text and its slot go; at the
// process's end the machine notes it, before its C runtime runs the exit handlers (machine.h,
// ProcessEnding), and releases nothing.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    using namespace orv::sim;
    if (reason == DLL_THREAD_DETACH) ReleaseControlError(false);
    if (reason == DLL_PROCESS_DETACH && reserved) NoteProcessEnd();
    if (reason == DLL_PROCESS_DETACH && !reserved) ReleaseControlError(true);
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    for (const wchar_t* lib : kLibraries)
        if (HMODULE m = GetModuleHandleW(lib)) Patch(m);
    auto reg = reinterpret_cast<RegisterDllNotification>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "LdrRegisterDllNotification")));
    PVOID cookie = nullptr;
    if (reg) reg(0, OnDllNotification, nullptr, &cookie);
    return TRUE;
}
