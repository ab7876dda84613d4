// The functions of a system DLL that the simulated machine does not simulate stay the system's
// own, for the system's DLLs and programs that call them while the stand-in is loaded. The
// stand-in exports each as a stub (generated from its <module>_system.txt list) that jumps to the
// function of the same name in the system's DLL (ORV_SYSTEM_DLL), loaded by its path in the
// system folder at the first call of one of them. A forwarder ("iphlpapi.GetIfTable") cannot
// name it: the loader would find this module under that name. Under Wine the system's copy is
// the builtin, which the loader maps only if the DLL's override allows it (iphlpapi=n,b).
#include <windows.h>

// The system DLL's file name, as a wide and a narrow literal, and the Wine override that lets
// its builtin load beside the stand-in.
#define ORV_WIDEN2(x) L##x
#define ORV_WIDEN(x) ORV_WIDEN2(x)
#define ORV_SYSTEM_DLL ORV_WIDEN(ORV_SYSTEM_DLL_NARROW)

#include <atomic>
#include <cstring>
#include <cwchar>
#include <iterator>

extern "C" {
extern const char* const orv_system_names[];
extern std::atomic<void*> orv_system_slots[];
extern IMAGE_DOS_HEADER __ImageBase;
void* OrvResolveSystemFunction(unsigned index);
}

namespace {

std::atomic<HMODULE> systemModule{nullptr};

HMODULE SystemModule() {
    if (HMODULE m = systemModule.load(std::memory_order_acquire)) return m;
    constexpr wchar_t kFile[] = L"\\" ORV_SYSTEM_DLL;
    wchar_t path[MAX_PATH];
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length + std::size(kFile) > MAX_PATH) return nullptr;
    std::wcscpy(path + length, kFile);
    HMODULE m = LoadLibraryExW(path, nullptr, 0);
    if (!m) return nullptr;
    if (m == reinterpret_cast<HMODULE>(&__ImageBase)) {  // the stand-in put in the system folder
        FreeLibrary(m);
        return nullptr;
    }
    // Kept for the process's lifetime; a thread that lost the race drops its reference.
    HMODULE expected = nullptr;
    if (!systemModule.compare_exchange_strong(expected, m, std::memory_order_acq_rel)) {
        FreeLibrary(m);
        return expected;
    }
    return m;
}

[[noreturn]] void Unavailable(const char* name) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    for (const char* part : {ORV_SYSTEM_DLL_NARROW " (stand-in): ", name,
                             ": the system's " ORV_SYSTEM_DLL_NARROW " cannot be loaded by its path "
                             "(under Wine: WINEDLLOVERRIDES " ORV_SYSTEM_OVERRIDE ") or lacks it\r\n"}) {
        DWORD written = 0;
        WriteFile(err, part, static_cast<DWORD>(std::strlen(part)), &written, nullptr);
    }
    RaiseException(static_cast<DWORD>(STATUS_ENTRYPOINT_NOT_FOUND), EXCEPTION_NONCONTINUABLE, 0,
                   nullptr);
    for (;;) TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_ENTRYPOINT_NOT_FOUND));
}

}  // namespace

// Called by the stubs the first time one of them runs: the system's function, also kept in its
// slot for the calls after.
void* OrvResolveSystemFunction(unsigned index) {
    const char* name = orv_system_names[index];
    HMODULE m = SystemModule();
    void* f = m ? reinterpret_cast<void*>(GetProcAddress(m, name)) : nullptr;
    if (!f) Unavailable(name);
    orv_system_slots[index].store(f, std::memory_order_release);
    return f;
}

// A stub puts its index in eax and comes here, with the caller's arguments untouched: a filled
// slot is jumped to at once; otherwise the argument registers are kept across the resolution,
// and the stack (the caller's further arguments, its return address) is as the caller left it
// when the system's function is jumped to.
asm(R"(
    .text
    .p2align 4
    .globl orv_system_jump
orv_system_jump:
    leaq orv_system_slots(%rip), %r10
    movq (%r10,%rax,8), %r11
    testq %r11, %r11
    jz orv_system_resolve
    jmp *%r11

    .p2align 4
orv_system_resolve:
    .seh_proc orv_system_resolve
    subq $0x88, %rsp
    .seh_stackalloc 0x88
    .seh_endprologue
    movaps %xmm0, 0x20(%rsp)
    movaps %xmm1, 0x30(%rsp)
    movaps %xmm2, 0x40(%rsp)
    movaps %xmm3, 0x50(%rsp)
    movq %rcx, 0x60(%rsp)
    movq %rdx, 0x68(%rsp)
    movq %r8, 0x70(%rsp)
    movq %r9, 0x78(%rsp)
    movl %eax, %ecx
    call OrvResolveSystemFunction
    movq %rax, %r11
    movaps 0x20(%rsp), %xmm0
    movaps 0x30(%rsp), %xmm1
    movaps 0x40(%rsp), %xmm2
    movaps 0x50(%rsp), %xmm3
    movq 0x60(%rsp), %rcx
    movq 0x68(%rsp), %rdx
    movq 0x70(%rsp), %r8
    movq 0x78(%rsp), %r9
    addq $0x88, %rsp
    jmp *%r11
    .seh_endproc
)");
