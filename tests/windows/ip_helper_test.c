// What the IP Helper answers to functions the simulated machine does not simulate, asked through
// Wine's own DLLs that import them and directly, and the names of the adapters of
// GetAdaptersAddresses, which it does simulate. compare_ip_helper.cmake runs it with and without
// the stand-ins and compares the two reports.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <lm.h>
#include <psapi.h>
#include <stdio.h>
#include <stdlib.h>

static void* Allocate(ULONG size) {
    void* p = malloc(size ? size : 1);
    if (!p) {
        printf("out of memory\n");
        exit(2);
    }
    return p;
}

static const char* Ipv4(DWORD address, char* text) {
    struct in_addr a;
    a.s_addr = address;
    return inet_ntop(AF_INET, &a, text, INET_ADDRSTRLEN) ? text : "?";
}

int main(void) {
    char a[INET_ADDRSTRLEN], m[INET_ADDRSTRLEN];

    // Wine's ws2_32 answers the interface list from GetAdaptersInfo, which it imports.
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
        printf("WSAStartup failed\n");
        return 1;
    }
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    INTERFACE_INFO list[64];
    DWORD bytes = 0;
    int rc = WSAIoctl(s, SIO_GET_INTERFACE_LIST, NULL, 0, list, sizeof list, &bytes, NULL, NULL);
    printf("SIO_GET_INTERFACE_LIST %d\n", rc == 0 ? 0 : WSAGetLastError());
    for (DWORD i = 0; rc == 0 && i < bytes / sizeof list[0]; ++i)
        printf("  interface %s/%s flags %lu\n",
               Ipv4(list[i].iiAddress.AddressIn.sin_addr.s_addr, a),
               Ipv4(list[i].iiNetmask.AddressIn.sin_addr.s_addr, m), list[i].iiFlags);
    closesocket(s);
    WSACleanup();

    // Wine's netapi32 lists its transports from GetIpAddrTable and GetIfEntry, which it imports.
    BYTE* transports = NULL;
    DWORD read = 0, total = 0;
    NET_API_STATUS status = NetWkstaTransportEnum(NULL, 0, &transports, MAX_PREFERRED_LENGTH,
                                                  &read, &total, NULL);
    printf("NetWkstaTransportEnum %lu\n", status);
    for (DWORD i = 0; status == NERR_Success && i < read; ++i) {
        const WKSTA_TRANSPORT_INFO_0* t = (const WKSTA_TRANSPORT_INFO_0*)transports + i;
        printf("  transport %ls %ls\n", t->wkti0_transport_name, t->wkti0_transport_address);
    }
    if (transports) NetApiBufferFree(transports);

    // Which iphlpapi.dll answered them: with the stand-in, the system's copy is loaded beside it
    // (by the stand-in, at the first call of a function it does not simulate).
    HMODULE modules[512];
    DWORD needed = 0, loaded = 0;
    K32EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &needed);
    for (DWORD i = 0; i < needed / sizeof modules[0] && i < 512; ++i) {
        wchar_t name[MAX_PATH];
        if (K32GetModuleBaseNameW(GetCurrentProcess(), modules[i], name, MAX_PATH) &&
            lstrcmpiW(name, L"iphlpapi.dll") == 0)
            ++loaded;
    }
    printf("iphlpapi.dll modules %lu\n", loaded);

    DWORD count = 0;
    DWORD r = GetNumberOfInterfaces(&count);
    printf("GetNumberOfInterfaces %lu count %lu\n", r, count);

    ULONG size = 0;
    GetIfTable(NULL, &size, TRUE);
    MIB_IFTABLE* ifs = Allocate(size);
    r = GetIfTable(ifs, &size, TRUE);
    printf("GetIfTable %lu\n", r);
    for (DWORD i = 0; r == NO_ERROR && i < ifs->dwNumEntries; ++i) {
        const MIB_IFROW* row = &ifs->table[i];
        printf("  if %lu type %lu mtu %lu oper %lu descr %.*s\n", row->dwIndex, row->dwType,
               row->dwMtu, (DWORD)row->dwOperStatus, (int)row->dwDescrLen, row->bDescr);
        MIB_IFROW entry = {.dwIndex = row->dwIndex};
        DWORD e = GetIfEntry(&entry);
        printf("  GetIfEntry %lu %lu descr %.*s\n", row->dwIndex, e, (int)entry.dwDescrLen,
               entry.bDescr);
    }
    free(ifs);

    size = 0;
    GetIpAddrTable(NULL, &size, TRUE);
    MIB_IPADDRTABLE* ips = Allocate(size);
    r = GetIpAddrTable(ips, &size, TRUE);
    printf("GetIpAddrTable %lu\n", r);
    for (DWORD i = 0; r == NO_ERROR && i < ips->dwNumEntries; ++i)
        printf("  ip if %lu %s/%s\n", ips->table[i].dwIndex, Ipv4(ips->table[i].dwAddr, a),
               Ipv4(ips->table[i].dwMask, m));
    free(ips);

    size = 0;
    GetAdaptersInfo(NULL, &size);
    IP_ADAPTER_INFO* info = Allocate(size);
    r = GetAdaptersInfo(info, &size);
    printf("GetAdaptersInfo %lu\n", r);
    for (IP_ADAPTER_INFO* p = r == NO_ERROR ? info : NULL; p; p = p->Next)
        printf("  adapter if %lu %s %s %s/%s\n", p->Index, p->AdapterName, p->Description,
               p->IpAddressList.IpAddress.String, p->IpAddressList.IpMask.String);
    free(info);

    // Six arguments, the last two on the stack: an unknown table class is refused.
    size = 0;
    r = GetExtendedTcpTable(NULL, &size, TRUE, AF_INET, TCP_TABLE_BASIC_ALL, 0);
    DWORD wrongClass = GetExtendedTcpTable(NULL, &size, TRUE, AF_INET, (TCP_TABLE_CLASS)99, 0);
    printf("GetExtendedTcpTable %lu class 99 %lu\n", r, wrongClass);

    // Simulated with the stand-ins: the scenario's adapters.
    size = 0;
    GetAdaptersAddresses(AF_UNSPEC, 0, NULL, NULL, &size);
    IP_ADAPTER_ADDRESSES* addresses = Allocate(size);
    r = GetAdaptersAddresses(AF_UNSPEC, 0, NULL, addresses, &size);
    printf("GetAdaptersAddresses %lu\n", r);
    for (IP_ADAPTER_ADDRESSES* p = r == NO_ERROR ? addresses : NULL; p; p = p->Next)
        printf("  addresses %ls\n", p->FriendlyName);
    free(addresses);
    return 0;
}
