// Linux subset: the COM and Windows Runtime base that the GPIO logic uses (declared inside
// namespace orv::win32 by win32.h, after base.h). Implemented by the simulated machine.
#pragma once

// The runtime's one-byte boolean (0 false).
typedef unsigned char boolean;

// ---- Strings and events ----
struct HSTRING__;
typedef HSTRING__* HSTRING;

// Caller-owned storage of a string reference: pointer-aligned, 24 bytes on x64.
struct HSTRING_HEADER {
    union {
        PVOID Reserved1;
        char Reserved2[24];
    } Reserved;
};

struct EventRegistrationToken {
    INT64 value;
};

enum TrustLevel : int32_t {
    BaseTrust = 0,
    PartialTrust = 1,
    FullTrust = 2,
};

// ---- Apartments and runtime initialization ----
enum APTTYPE : int32_t {
    APTTYPE_CURRENT = -1,
    APTTYPE_STA = 0,
    APTTYPE_MTA = 1,
    APTTYPE_NA = 2,
    APTTYPE_MAINSTA = 3,
};

enum APTTYPEQUALIFIER : int32_t {
    APTTYPEQUALIFIER_NONE = 0,
    APTTYPEQUALIFIER_IMPLICIT_MTA = 1,
    APTTYPEQUALIFIER_NA_ON_MTA = 2,
    APTTYPEQUALIFIER_NA_ON_STA = 3,
    APTTYPEQUALIFIER_NA_ON_IMPLICIT_MTA = 4,
    APTTYPEQUALIFIER_NA_ON_MAINSTA = 5,
    APTTYPEQUALIFIER_APPLICATION_STA = 6,
};

enum RO_INIT_TYPE : int32_t {
    RO_INIT_SINGLETHREADED = 0,
    RO_INIT_MULTITHREADED = 1,
};

// ---- Interface IDs ----
// {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000,
                                     {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {AF86E2E0-B12D-4C6A-9C5A-D7AA65101E90}
inline constexpr IID IID_IInspectable = {0xAF86E2E0, 0xB12D, 0x4C6A,
                                         {0x9C, 0x5A, 0xD7, 0xAA, 0x65, 0x10, 0x1E, 0x90}};
// {94EA2B94-E9CC-49E0-C0FF-EE64CA8F5B90}
inline constexpr IID IID_IAgileObject = {0x94EA2B94, 0xE9CC, 0x49E0,
                                         {0xC0, 0xFF, 0xEE, 0x64, 0xCA, 0x8F, 0x5B, 0x90}};

// ---- Base interfaces: no data and no destructor, so the vtable is the COM one
// (QueryInterface 0, AddRef 1, Release 2; IInspectable adds 3 to 5).
struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};

struct IInspectable : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetIids(ULONG* iidCount, IID** iids) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* className) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* trustLevel) = 0;
};

// Marker of an object that may be called from any apartment without marshalling.
struct IAgileObject : IUnknown {};

// ---- Functions ----
HRESULT CoGetApartmentType(APTTYPE* pAptType, APTTYPEQUALIFIER* pAptQualifier);
HRESULT RoInitialize(RO_INIT_TYPE initType);
void RoUninitialize();
HRESULT RoGetActivationFactory(HSTRING activatableClassId, REFIID iid, void** factory);
HRESULT WindowsCreateString(PCWSTR sourceString, UINT32 length, HSTRING* string);
HRESULT WindowsCreateStringReference(PCWSTR sourceString, UINT32 length,
                                     HSTRING_HEADER* hstringHeader, HSTRING* string);
HRESULT WindowsDeleteString(HSTRING string);
PCWSTR WindowsGetStringRawBuffer(HSTRING string, UINT32* length);
