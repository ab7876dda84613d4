// The DLLs on the real platform (Wine in CI): dll_test GROUP runs one group of checks, prints
// a line per check and ends with status 1 when any failed.
//
// To add a check, add a CHECK line to its group; to add a group, a function and a row in
// kGroups, and a test in tests/windows/CMakeLists.txt.
#include "platform/win32.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "orv_wireless.h"
#include "tests/text_cases.h"
#include "vorsk.h"
#include "wireless/frame/convert.h"

namespace {

int failures = 0;

#define CHECK(condition, ...)                                                                 \
    do {                                                                                      \
        bool ok_ = (condition);                                                               \
        std::printf("%s %s", ok_ ? "ok  " : "FAIL", #condition);                              \
        if (!ok_) std::printf(" -- " __VA_ARGS__);                                            \
        std::printf("\n");                                                                    \
        if (!ok_) ++failures;                                                                 \
    } while (0)

const char* const kWirelessExports[] = {
#include "Orv_wireless.exports.inc"
};
const char* const kVorskExports[] = {
#include "Vorsk.exports.inc"
};

// Both DLLs load, and every export resolves by its exact name.
void Exports() {
    struct Dll {
        const wchar_t* name;
        const char* const* exports;
        size_t count;
    };
    const Dll dlls[] = {{L"Orv_wireless.dll", kWirelessExports, std::size(kWirelessExports)},
                        {L"Vorsk.dll", kVorskExports, std::size(kVorskExports)}};
    size_t resolved = 0;
    for (const Dll& dll : dlls) {
        HMODULE module = LoadLibraryW(dll.name);
        CHECK(module != nullptr, "%ls: error %lu", dll.name, GetLastError());
        if (!module) continue;
        for (size_t i = 0; i < dll.count; ++i) {
            if (GetProcAddress(module, dll.exports[i])) ++resolved;
            else std::printf("FAIL %ls has no export %s\n", dll.name, dll.exports[i]), ++failures;
        }
    }
    CHECK(std::size(kWirelessExports) == 35 && std::size(kVorskExports) == 17);
    CHECK(resolved == 35 + 17, "%zu resolved", resolved);
}

// Wine's WLAN service has no interface.
void Wifi() {
    WifiInterfaceInfo* list = reinterpret_cast<WifiInterfaceInfo*>(1);
    CHECK(OrvGetWifiInterfaceInfo(&list) == ORV_STATUS_NOT_FOUND && list == nullptr);
    char* json = reinterpret_cast<char*>(1);
    CHECK(OrvGetWifiInterfaceJasonInfo(&json) == ORV_STATUS_NOT_FOUND && json == nullptr);

    // The last error names the export that failed, with a message the system's text gives.
    json = nullptr;
    CHECK(OrvGetLastErrorJSONInfo(&json) == ORV_STATUS_SUCCESS && json);
    CHECK(json && std::strstr(json, "\"export\": \"OrvGetWifiInterfaceJasonInfo\""), "%s", json ? json : "(null)");
    OrvFreeWirelessJsonBuffer(json);
    // A scan of an interface Wine does not have fails (refused, or no outcome within the time),
    // and its registration is removed.
    const char* guid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
    CHECK(OrvWifiScan(guid, 200) == ORV_STATUS_ERROR);
    json = nullptr;
    CHECK(OrvGetLastErrorJSONInfo(&json) == ORV_STATUS_SUCCESS && json && std::strstr(json, "\"export\": \"OrvWifiScan\""),
          "%s", json ? json : "(null)");
    std::printf("%s\n", json ? json : "(null)");
    OrvFreeWirelessJsonBuffer(json);
    // Checked before any WLAN call (Wine's profile functions are unimplemented stubs).
    CHECK(OrvWifiScan("not a GUID", 0) == ORV_STATUS_INVALID_PARAMETER);
    CHECK(OrvWifiConnectAndWait(guid, nullptr, 0) == ORV_STATUS_INVALID_PARAMETER);
    json = reinterpret_cast<char*>(1);
    CHECK(OrvWifiGetProfileListJSONInfo(nullptr, &json) == ORV_STATUS_INVALID_PARAMETER && json == nullptr);
    CHECK(OrvWifiDeleteProfile(guid, "") == ORV_STATUS_INVALID_PARAMETER);
    json = nullptr;
    CHECK(OrvGetLastErrorJSONInfo(&json) == ORV_STATUS_SUCCESS && json && std::strstr(json, "\"call\": \"\""));
    OrvFreeWirelessJsonBuffer(json);
}

// The adapters as Wine's IP Helper reports them (this machine's own): the records of every
// adapter agree with each adapter's JSON document; no adapter is a WLAN interface. Prints an
// "address" line per unicast address, which the test compares with the host's (ip -j addr).
void Connections() {
    char* json = nullptr;
    CHECK(OrvWifiGetAllConnJSONInfo(&json) == ORV_STATUS_SUCCESS);
    CHECK(json && std::strcmp(json, "[]") == 0, "%s", json ? json : "(null)");
    OrvFreeWirelessJsonBuffer(json);

    ConnInfo* list = nullptr;
    CHECK(OrvWifiGetConnInfo("", &list) == ORV_STATUS_SUCCESS && list != nullptr);
    for (const ConnInfo* a = list; a; a = a->next) {
        CHECK(a->uuid != nullptr);
        if (!a->uuid) continue;
        json = nullptr;
        CHECK(OrvWifiGetConnJSONInfo(a->uuid, &json) == ORV_STATUS_SUCCESS && json);
        std::string index = "\"Index\": " + std::to_string(a->index);
        CHECK(json && std::strstr(json, index.c_str()), "%s: %s", a->uuid, json ? json : "(null)");
        CHECK(a->wifi == nullptr);
        OrvFreeWirelessJsonBuffer(json);
        // For the comparison with the host's own view (compare_adapters.cmake).
        std::printf("adapter %s default %d\n", a->friendlyName ? a->friendlyName : "", a->isDefault);
        for (const ConnAddress* u = a->unicastAddresses; u; u = u->next)
            if (u->text) std::printf("address %s\n", u->text);
    }
    OrvWifiDestroyInfoObject(list);
}

// Wine lacks most hosted network functions: a failed call, never a crash.
void Hosted() {
    CHECK(OrvHostedNetworkCreate("OrvTest", "correct horse") == ORV_STATUS_ERROR);
    CHECK(OrvHostedNetworkStop() == ORV_STATUS_SUCCESS);
}

void ORV_CALL ValueChanged(int32_t, int32_t, int32_t, void*) {}

// No GPIO controller is registered.
void Gpio() {
    int32_t count = -1, value = -1;
    CHECK(VorskGetPinCount(&count) == ORV_STATUS_NOT_INITIALIZED && count == 0);
    CHECK(VorskInitialize() == ORV_STATUS_UNSUPPORTED);
    CHECK(VorskGetLevel(0, &value) == ORV_STATUS_ERROR);
    CHECK(VorskSetLevel(0, 1) == ORV_STATUS_ERROR);
    CHECK(VorskGetDirection(0, &value) == ORV_STATUS_ERROR);
    CHECK(VorskSetDirection(0, 0) == ORV_STATUS_ERROR);
    uint32_t ms = 7;
    CHECK(VorskSetDebounceTimeout(0, 10) == ORV_STATUS_ERROR);
    CHECK(VorskGetDebounceTimeout(0, &ms) == ORV_STATUS_ERROR && ms == 7);
    CHECK(VorskGetDebounceTimeout(0, nullptr) == ORV_STATUS_INVALID_PARAMETER);
    CHECK(VorskRegValueChangedCallback(0, ValueChanged, nullptr) == ORV_STATUS_ERROR);
    CHECK(VorskUnRegValueChangedCallback(0) == ORV_STATUS_ERROR);
    CHECK(VorskUnInitialize() == ORV_STATUS_SUCCESS);
}

// The address that the loader bound to `module`'s import of `function`, or null.
void* BoundImport(HMODULE module, const char* function) {
    auto base = reinterpret_cast<const BYTE*>(module);
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return nullptr;
    for (auto d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         d->Name; ++d) {
        auto names = reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + d->OriginalFirstThunk);
        auto bound = reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++bound) {
            if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal)) continue;
            auto byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                return reinterpret_cast<void*>(bound->u1.Function);
        }
    }
    return nullptr;
}

// The DLLs' C heap is the one of ORV_CRT_DLL (ucrtbase.dll: the C runtime of programs built
// with current MSVC), so that a caller releases with its own free what the contract gives it
// to free.
void CRuntime() {
    HMODULE crt = LoadLibraryA(ORV_CRT_DLL);
    CHECK(crt != nullptr, "no %s", ORV_CRT_DLL);
    if (!crt) return;
    for (const char* dll : {"Orv_wireless.dll", "Vorsk.dll"}) {
        HMODULE module = LoadLibraryA(dll);
        for (const char* function : {"malloc", "calloc", "free"}) {
            void* used = BoundImport(module, function);
            void* expected = reinterpret_cast<void*>(GetProcAddress(crt, function));
            if (!used) continue;  // not imported by this DLL
            std::printf("%s %s: %s's %s\n", used == expected ? "ok  " : "FAIL", dll, ORV_CRT_DLL,
                        function);
            if (used != expected) ++failures;
        }
    }
    // A block of the DLL's C heap is one of the heap the caller's free releases into.
    auto callerFree =
        reinterpret_cast<void (*)(void*)>(reinterpret_cast<void*>(GetProcAddress(crt, "free")));
    auto dllStrdup = reinterpret_cast<char* (*)(const char*)>(
        BoundImport(GetModuleHandleA("Orv_wireless.dll"), "_strdup"));
    CHECK(dllStrdup != nullptr);
    if (dllStrdup && callerFree) {
        char* block = dllStrdup("a block of the library's heap");
        auto heapOf = reinterpret_cast<HANDLE (*)()>(
            reinterpret_cast<void*>(GetProcAddress(crt, "_get_heap_handle")));
        CHECK(block && heapOf && HeapValidate(heapOf(), 0, block), "not a block of that heap");
        callerFree(block);
    }
}

// The C runtime's formatted output behaves as the logic needs.
void Conversions() {
    auto guid = orv::ParseInterfaceGuid("{6b29fc40-ca47-1067-b31d-00dd010662da}");
    CHECK(guid && guid->Data1 == 0x6B29FC40u && guid->Data4[7] == 0xDA);
    CHECK(!orv::ParseInterfaceGuid("{6B29FC40-CA47-1067-B31D-00DD010662D}"));
    // mingw-w64's swprintf truncates a text that does not fit and returns its full length
    // (the Microsoft C runtime's returns -1): either way such a text is no GUID.
    std::string longText = "{6B29FC40-CA47-1067-B31D-00DD010662DA}" + std::string(150, '0');
    CHECK(!orv::ParseInterfaceGuid(longText.c_str()));
    CHECK(!orv::ParseInterfaceGuid(longText.substr(0, 99).c_str()));
    // A huge argument is looked at no further than a GUID text can reach: 16 MB answer at once
    // (formatting them in full took minutes), and a text that runs up to an inaccessible page is
    // read no further than its first 100 bytes.
    std::string huge = "{6B29FC40-CA47-1067-B31D-00DD010662DA}" + std::string(16 << 20, 'A');
    ULONGLONG start = GetTickCount64();
    CHECK(!orv::ParseInterfaceGuid(huge.c_str()));
    CHECK(OrvWifiDisConnect(huge.c_str()) == ORV_STATUS_ERROR);
    CHECK(GetTickCount64() - start < 20000, "%llu ms", GetTickCount64() - start);
    auto* pages = static_cast<char*>(VirtualAlloc(nullptr, 0x2000, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    DWORD old = 0;
    CHECK(pages && VirtualProtect(pages + 0x1000, 0x1000, PAGE_NOACCESS, &old));
    if (pages) {
        std::memset(pages, 'A', 0x1000);
        CHECK(!orv::ParseInterfaceGuid(pages + 0x1000 - 100));
        VirtualFree(pages, 0, MEM_RELEASE);
    }
    // The simulator's strict conversion table holds on Windows too.
    for (const auto& c : orv::test::kStrictConversions) {
        WCHAR out[32] = {};
        SetLastError(0);
        int n = MultiByteToWideChar(c.codePage, MB_ERR_INVALID_CHARS, c.bytes, -1, out, 32);
        bool same = c.units ? n == static_cast<int>(std::char_traits<char16_t>::length(c.units)) + 1 &&
                                  std::memcmp(out, c.units, n * sizeof(WCHAR)) == 0
                            : n == 0 && GetLastError() == ERROR_NO_UNICODE_TRANSLATION;
        CHECK(same, "code page %u, %s: %d units, error %lu", c.codePage, c.bytes, n, GetLastError());
    }
    std::string text = orv::ToNarrow(orv::GuidText(*guid).c_str(), CP_UTF8);
    CHECK(text == "{6B29FC40-CA47-1067-B31D-00DD010662DA}", "%s", text.c_str());
    const uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    CHECK(orv::MacText(mac) == "00-1A-2B-3C-4D-5E");
    CHECK(orv::OtherValueName(0xFFFFFFFFu) == "Other (0xffffffff)");
    CHECK(orv::MacTextFromAddress(0x0000A1B2C3D4E5F6ull) == "A1-B2-C3-D4-E5-F6");
}

struct Group {
    const char* name;
    void (*run)();
};
const Group kGroups[] = {
    {"exports", Exports},   {"wifi", Wifi},       {"connections", Connections},
    {"hosted", Hosted},     {"gpio", Gpio},       {"crt", CRuntime},
    {"conversions", Conversions},
};

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    for (const Group& g : kGroups) {
        if (argc == 2 && std::strcmp(argv[1], g.name) == 0) {
            g.run();
            std::printf("%s: %d failed\n", g.name, failures);
            return failures ? 1 : 0;
        }
    }
    std::printf("usage: dll_test GROUP\n");
    return 2;
}
