/* A program as a Visual Studio user builds it: the MSVC target, linked by Microsoft's rules
 * against Orv_wireless.lib and Vorsk.lib. No C runtime: the few Windows functions it needs are
 * declared here and come from an import library of kernel32 made for the test. */
#include "orv_wireless.h"
#include "vorsk.h"

typedef void* HANDLE;
__declspec(dllimport) HANDLE __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(HANDLE file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

static void Print(const char* text) {
    unsigned long length = 0, written = 0;
    while (text[length]) ++length;
    WriteFile(GetStdHandle((unsigned long)-11), text, length, &written, 0);
}

static void PrintStatus(const char* what, OrvStatus status) {
    char hex[12] = "0x";
    for (int i = 0; i < 8; ++i) hex[2 + i] = "0123456789ABCDEF"[(status >> (28 - 4 * i)) & 0xF];
    hex[10] = '\n';
    hex[11] = 0;
    Print(what);
    Print(" ");
    Print(hex);
}

void Start(void) {
    char* json = 0;
    /* Wine's WLAN service has no interface; argument checks answer before any work. */
    PrintStatus("OrvGetWifiInterfaceJasonInfo", OrvGetWifiInterfaceJasonInfo(&json));
    PrintStatus("OrvHostedNetworkCreate", OrvHostedNetworkCreate("Shop", "short"));
    PrintStatus("OrvFreeWirelessJsonBuffer", OrvFreeWirelessJsonBuffer(json));
    /* Wine has no GPIO controller. */
    PrintStatus("VorskGetPinCount", VorskGetPinCount(0));
    PrintStatus("VorskInitialize", VorskInitialize());
    ExitProcess(0);
}
