// Linux subset: base types, errors, text and identifier functions, the C runtime helpers.
// Included by win32.h inside namespace orv::win32; implemented by the simulated machine.
#pragma once

// ---- Base types (64-bit Windows layouts: LONG and ULONG are 32-bit) ----
typedef uint8_t BYTE;
typedef uint8_t UCHAR;
// One byte, unlike the four-byte BOOL below, so the two cannot be exchanged in a structure or
// behind a pointer.
typedef uint8_t BOOLEAN;
typedef uint16_t WORD;
typedef uint16_t USHORT;
typedef uint32_t DWORD;
typedef uint32_t ULONG;
// int32_t rather than long, because long has 64 bits on 64-bit Linux and would shift the members
// of structures that hold a LONG.
typedef int32_t LONG;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int32_t BOOL;
typedef int32_t INT32;
typedef uint32_t UINT32;
typedef int64_t INT64;
typedef uint64_t UINT64;
typedef uint64_t ULONG64;
typedef uint64_t ULONGLONG;
typedef uint64_t ULONG_PTR;
typedef size_t SIZE_T;
typedef char CHAR;
// Keeps the 16-bit units of Windows text, where Linux wchar_t has 32 bits. Literals therefore need
// the u prefix, and the C library's wchar_t functions cannot take this text.
typedef char16_t WCHAR;
typedef WCHAR OLECHAR;
typedef void VOID;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef DWORD* PDWORD;
typedef ULONG* PULONG;
typedef BOOL* LPBOOL;
typedef BYTE* PBYTE;
typedef UCHAR* PUCHAR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef const CHAR* LPCCH;
typedef WCHAR* LPWSTR;
typedef WCHAR* PWSTR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* PCWSTR;
typedef const WCHAR* LPCWCH;
typedef WCHAR* LPWCH;
typedef WCHAR* PWCHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef int32_t HRESULT;
typedef struct HINSTANCE__* HMODULE;
// A placeholder signature: cast the pointer to the function's real type before calling it.
typedef long long (*FARPROC)();

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
#define WINAPI
#define STDMETHODCALLTYPE
// Gives the return type alone and no linkage, so a function declared with it needs its own extern
// "C" to be found by its plain name.
#define STDAPI HRESULT

// The members add up to 16 bytes (4 + 2 + 2 + 8) with no padding between them.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef GUID* LPGUID;
typedef IID* LPIID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;

// Equal only if all 16 bytes match; Data4 is looked at once the three integers agree. Because it
// lives in the namespace of GUID, argument-dependent lookup finds it from other namespaces too.
inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }

// A calendar date and time of day, as the system reports it.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    // Stands between month and day, so a positional initializer has to supply it before wDay.
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME* PSYSTEMTIME;
typedef SYSTEMTIME* LPSYSTEMTIME;

// ---- Win32 error codes ----
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD NO_ERROR = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_NO_DATA = 232;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_SERVICE_NOT_ACTIVE = 1062;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr DWORD ERROR_TIMEOUT = 1460;
constexpr DWORD ERROR_NOT_FOUND = 1168;
constexpr DWORD ERROR_BAD_PROFILE = 1206;
constexpr DWORD ERROR_REVISION_MISMATCH = 1306;
constexpr DWORD ERROR_BAD_CONFIGURATION = 1610;
constexpr DWORD ERROR_INVALID_STATE = 5023;

// ---- HRESULTs ----
constexpr HRESULT S_OK = 0;
// A success code that is not zero: SUCCEEDED accepts it, while a comparison with S_OK does not.
constexpr HRESULT S_FALSE = 1;
// The literal does not fit a signed 32-bit integer, so it is written unsigned and cast. The set
// top bit makes the result negative (here -2147467263), which is what FAILED tests.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
// Carries Win32 code 14, ERROR_OUTOFMEMORY. ERROR_NOT_ENOUGH_MEMORY (8) converts to 0x80070008
// instead, so a comparison with this constant does not catch it.
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT CO_E_IIDSTRING = static_cast<HRESULT>(0x800401F4u);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// Puts the low 16 bits of a Win32 code under 0x80070000: ERROR_NOT_FOUND, 1168 or 0x490, becomes
// 0x80070490. Zero stays 0, since otherwise success would turn into a failure. Pass only Win32
// codes; the upper half of any other value is dropped.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD e) {
    return e == 0 ? 0 : static_cast<HRESULT>((e & 0x0000FFFFu) | 0x80070000u);
}

DWORD GetLastError();
void SetLastError(DWORD error);

// The system's message text of an error code.
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
// System messages may contain inserts such as %1, so combine this with
// FORMAT_MESSAGE_IGNORE_INSERTS when no Arguments are given.
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                     LPWSTR lpBuffer, DWORD nSize, va_list* Arguments);

// ---- Text and identifiers ----
constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_PRECOMPOSED = 0x00000001;
// Makes malformed input fail with ERROR_NO_UNICODE_TRANSLATION; without it, bad sequences are
// converted without an error.
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;

// An output size of 0 asks for the needed number of bytes and writes nothing. A source length of
// -1 means terminated text, and the count then includes the terminator; with an explicit length no
// terminator is added. A result of 0 means failure.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                        LPBOOL lpUsedDefaultChar);
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);
UINT GetACP();
UINT GetOEMCP();
BOOL AreFileApisANSI();
void SetFileApisToOEM();
void SetFileApisToANSI();
// The braced text has 38 characters, so cchMax must be at least 39 to hold the terminator.
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid);

// ---- Handles and modules ----
BOOL CloseHandle(HANDLE hObject);

// ---- Events ----
struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
// Same bits as INFINITE, but this one is a result of a wait and INFINITE is a timeout argument.
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCWSTR lpName);
BOOL SetEvent(HANDLE hEvent);
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);

// ---- C runtime helpers. The heap functions are the simulated machine's, so that a test can
// count them and make them fail; what they return is released with the C library's free. ----
void* malloc(size_t size);
void* calloc(size_t count, size_t size);
void free(void* block);
// The copy is a heap block that the caller releases with free.
char* _strdup(const char* text);
int sprintf_s(char* buffer, size_t sizeOfBuffer, const char* format, ...);
// Takes char16_t text, which the C library's function of the same name does not.
int swprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...);
