/* What a Debug (/MDd) program of Visual Studio does with the Bluetooth tree (docs/windows.md):
 * its own free() is the debug UCRT's (ucrtbased.dll), not the one whose malloc the DLL used, so
 * it frees every block of the tree with the free() of ucrtbase.dll, which the DLL has loaded into
 * the process. Built for the MSVC target without a C runtime (no MSVC runtime library is
 * installed here, and Wine has no ucrtbased.dll), run against the simulated machine's Bluetooth
 * stack. Prints the tree's size and what it freed. */
#include <stddef.h>

#include "orv_wireless.h"

typedef void* HANDLE;
__declspec(dllimport) HANDLE __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(HANDLE file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);
__declspec(dllimport) HANDLE __stdcall GetModuleHandleW(const wchar_t* name);
__declspec(dllimport) void* __stdcall GetProcAddress(HANDLE module, const char* name);

typedef void(__cdecl* FreeFunction)(void*);

static void Print(const char* text) {
    unsigned long length = 0, written = 0;
    while (text[length]) ++length;
    WriteFile(GetStdHandle((unsigned long)-11), text, length, &written, 0);
}

static void PrintNumber(unsigned n) {
    char digits[12];
    int i = 11;
    digits[i] = 0;
    do digits[--i] = (char)('0' + n % 10); while (n /= 10);
    Print(digits + i);
}

void Start(void) {
    FreeFunction ucrtFree = (FreeFunction)GetProcAddress(GetModuleHandleW(L"ucrtbase.dll"), "free");
    if (!ucrtFree) {
        Print("ucrtbase.dll's free is not in the process\n");
        ExitProcess(1);
    }
    BTRadioInfo* radio = 0;
    if (OrvGetBTInfo(&radio) != ORV_STATUS_SUCCESS) {
        Print("OrvGetBTInfo failed\n");
        ExitProcess(1);
    }
    unsigned radios = 0, devices = 0;
    while (radio) {
        BTRadioInfo* nextRadio = radio->next;
        BTDeviceInfo* device = radio->devices;
        while (device) {
            BTDeviceInfo* nextDevice = device->next;
            ucrtFree(device->name);
            ucrtFree(device->address);
            ucrtFree(device->classOfDevice);
            ucrtFree(device->lastSeen);
            ucrtFree(device->lastUsed);
            ucrtFree(device);
            device = nextDevice;
            ++devices;
        }
        ucrtFree(radio->name);
        ucrtFree(radio->address);
        ucrtFree(radio);
        radio = nextRadio;
        ++radios;
    }
    Print("freed ");
    PrintNumber(radios);
    Print(" radios and ");
    PrintNumber(devices);
    Print(" devices with ucrtbase.dll's free\n");
    ExitProcess(0);
}
