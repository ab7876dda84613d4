// The simulated Windows Runtime's base: apartments and RoInitialize, activation factories,
// strings, and the reference counting of the objects it hands out.
#include "sim/winrt/runtime.h"

#include <cstring>
#include <string>

namespace orv::sim {

// Counts references to runtime objects and, off Windows, supplies the apartment, string and
// activation calls. Objects and owned strings are also counted in the machine's references and
// remember the generation they were made on, so one that outlives its machine leaves the next
// machine's count alone. A thread's apartment comes from its own RoInitialize calls on the loaded
// machine or, without those, from the scenario. RoGetActivationFactory needs one of the two before
// it hands out a factory.
RuntimeObject::RuntimeObject() {
    std::lock_guard lock(Lock());
    Machine& m = TheMachine();
    generation_ = m.generation;
    ++m.runtime.references;
}

// The object's own count always moves, the machine's total only while the object belongs to the
// loaded machine.
ULONG RuntimeObject::AddReference() {
    std::lock_guard lock(Lock());
    Machine& m = TheMachine();
    if (Current(m)) ++m.runtime.references;
    return ++refs_;
}

ULONG RuntimeObject::DropReference() {
    ULONG left;
    {
        std::lock_guard lock(Lock());
        Machine& m = TheMachine();
        if (Current(m)) --m.runtime.references;
        left = --refs_;
    }
    // The lock is free again here, as Final may take it and release other objects. The count fell
    // under the lock, so only one caller sees 0.
    if (left == 0) {
        Final();
        delete this;
    }
    return left;
}

// Apartments, strings and activation are the machine's own on Linux. On Windows they are the
// system's (combase), which activates the GPIO controller class from OrvGpioRuntime.dll
// (windows/runtime_component.cpp).
}  // namespace orv::sim

#if !defined(_WIN32)

namespace orv::sim {

namespace {

// What the calling thread asked of RoInitialize, on which machine.
struct ThreadRuntime {
    uint64_t generation = 0;
    int initCount = 0;
    RO_INIT_TYPE type = RO_INIT_MULTITHREADED;
};
thread_local ThreadRuntime t_runtime;

// A count left from an earlier machine does not make the thread initialized on this one.
bool Initialized(const Machine& m) {
    return t_runtime.generation == m.generation && t_runtime.initCount > 0;
}

Apartment ScenarioApartment(const Machine& m) {
    return m.scenario.gpio ? m.scenario.gpio->apartment : Apartment::None;
}

// A string of the machine: made by WindowsCreateString (owned) or a reference kept in the
// caller's HSTRING_HEADER. Fits in the header.
struct StringData {
    uint32_t kind;  // kOwned or kReference
    uint32_t length;
    const WCHAR* text;
    uint64_t generation;
};
// WindowsCreateStringReference builds this struct inside the caller's header. On a 64-bit target
// it takes 4 + 4 + 8 + 8 = 24 bytes.
static_assert(sizeof(StringData) <= sizeof(HSTRING_HEADER));
// Tags by which WindowsDeleteString tells a heap string from one in a caller's header, which it
// must not free.
constexpr uint32_t kOwned = 0x4F574E44, kReference = 0x52454621;

const StringData* Data(HSTRING s) { return reinterpret_cast<const StringData*>(s); }

// A null HSTRING is the empty string, here as in WindowsGetStringRawBuffer.
std::string Utf8Of(HSTRING s) {
    if (!s) return {};
    return Utf16ToUtf8(std::u16string_view(Data(s)->text, Data(s)->length));
}

}  // namespace

// The thread's own initialization is looked at before the scenario, and Fails counts as having no
// apartment.
bool ThreadHasApartment(Machine& m) {
    if (Initialized(m)) return true;
    Apartment a = ScenarioApartment(m);
    return a != Apartment::None && a != Apartment::Fails;
}

}  // namespace orv::sim

namespace orv::win32 {

using orv::sim::Apartment;
using orv::sim::Call;

HRESULT CoGetApartmentType(APTTYPE* pAptType, APTTYPEQUALIFIER* pAptQualifier) {
    Call call("CoGetApartmentType");
    if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
    if (!pAptType || !pAptQualifier) return call.Return(E_INVALIDARG);
    orv::sim::Machine& m = call.machine();
    *pAptType = APTTYPE_CURRENT;
    *pAptQualifier = APTTYPEQUALIFIER_NONE;
    if (orv::sim::Initialized(m)) {
        *pAptType = orv::sim::t_runtime.type == RO_INIT_SINGLETHREADED ? APTTYPE_STA : APTTYPE_MTA;
    } else {
        switch (orv::sim::ScenarioApartment(m)) {
        case Apartment::None: return call.Return(CO_E_NOTINITIALIZED);
        case Apartment::Fails: return call.Return(E_FAIL);
        case Apartment::Sta: *pAptType = APTTYPE_STA; break;
        case Apartment::Mta: *pAptType = APTTYPE_MTA; break;
        case Apartment::Neutral:
            *pAptType = APTTYPE_NA;
            *pAptQualifier = APTTYPEQUALIFIER_NA_ON_MTA;
            break;
        case Apartment::MainSta: *pAptType = APTTYPE_MAINSTA; break;
        }
    }
    call.Num("AptType", *pAptType).Num("AptQualifier", *pAptQualifier);
    return call.Return(S_OK);
}

HRESULT RoInitialize(RO_INIT_TYPE initType) {
    Call call("RoInitialize");
    call.Num("initType", initType);
    if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
    if (initType != RO_INIT_SINGLETHREADED && initType != RO_INIT_MULTITHREADED)
        return call.Return(E_INVALIDARG);
    orv::sim::Machine& m = call.machine();
    auto& t = orv::sim::t_runtime;
    // Without this reset, a count from an earlier machine would pass for a live apartment and
    // could refuse the new mode.
    if (t.generation != m.generation) t = {m.generation, 0, initType};
    // The apartment the thread is already in: its own RoInitialize, or the scenario's.
    std::optional<RO_INIT_TYPE> current;
    if (t.initCount > 0) {
        current = t.type;
    } else {
        switch (orv::sim::ScenarioApartment(m)) {
        case Apartment::Sta:
        case Apartment::MainSta: current = RO_INIT_SINGLETHREADED; break;
        case Apartment::Mta:
        case Apartment::Neutral: current = RO_INIT_MULTITHREADED; break;
        default: break;
        }
    }
    // In a scenario with Mta, asking for single-threaded is refused and not counted, while asking
    // for multithreaded returns S_FALSE and raises the count to 1.
    if (current && *current != initType) return call.Return(RPC_E_CHANGED_MODE);
    t.type = initType;
    ++t.initCount;
    return call.Return(current ? S_FALSE : S_OK);
}

void RoUninitialize() {
    Call call("RoUninitialize");
    auto& t = orv::sim::t_runtime;
    // Surplus calls are ignored, so the count never goes below zero. At zero the scenario's
    // apartment applies again.
    if (t.generation == call.machine().generation && t.initCount > 0) --t.initCount;
}

HRESULT RoGetActivationFactory(HSTRING activatableClassId, REFIID iid, void** factory) {
    Call call("RoGetActivationFactory");
    std::string name = orv::sim::Utf8Of(activatableClassId);
    call.Str("activatableClassId", name).Str("iid", orv::sim::GuidToText(iid));
    if (factory) *factory = nullptr;
    if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
    if (!factory) return call.Return(E_POINTER);
    if (!orv::sim::ThreadHasApartment(call.machine())) return call.Return(CO_E_NOTINITIALIZED);
    if (name != "Windows.Devices.Gpio.GpioController") return call.Return(REGDB_E_CLASSNOTREG);
    // The object comes with one reference; QueryInterface adds the caller's on success, and
    // Release drops the first.
    IInspectable* statics = orv::sim::NewGpioControllerStatics();
    HRESULT hr = statics->QueryInterface(iid, factory);
    statics->Release();
    return call.Return(hr);
}

HRESULT WindowsCreateString(PCWSTR sourceString, UINT32 length, HSTRING* string) {
    Call call("WindowsCreateString");
    if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
    if (!string || (!sourceString && length)) return call.Return(E_INVALIDARG);
    *string = nullptr;
    // An empty string is the null handle: nothing is allocated or counted, and deleting it does
    // nothing.
    if (length == 0) return call.Return(S_OK);
    auto* text = new WCHAR[length + 1];
    std::memcpy(text, sourceString, length * sizeof(WCHAR));
    text[length] = 0;
    auto* data = new orv::sim::StringData{orv::sim::kOwned, length, text,
                                          call.machine().generation};
    // Taken off again by WindowsDeleteString if the same machine is still loaded.
    ++call.machine().runtime.references;
    *string = reinterpret_cast<HSTRING>(data);
    return call.Return(S_OK);
}

HRESULT WindowsCreateStringReference(PCWSTR sourceString, UINT32 length,
                                     HSTRING_HEADER* hstringHeader, HSTRING* string) {
    Call call("WindowsCreateStringReference");
    if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
    if (!string || !hstringHeader || (!sourceString && length)) return call.Return(E_INVALIDARG);
    // The text is used in place, so it must already end in a zero at length:
    // WindowsGetStringRawBuffer returns this same pointer.
    if (sourceString && sourceString[length] != 0) return call.Return(E_INVALIDARG);
    *string = nullptr;
    if (length == 0) return call.Return(S_OK);
    // The handle points into the caller's header, so header and text must both outlive it. Its
    // generation is 0 because such strings are not counted.
    auto* data = new (static_cast<void*>(hstringHeader))
        orv::sim::StringData{orv::sim::kReference, length, sourceString, 0};
    *string = reinterpret_cast<HSTRING>(data);
    return call.Return(S_OK);
}

HRESULT WindowsDeleteString(HSTRING string) {
    Call call("WindowsDeleteString");
    if (!string) return call.Return(S_OK);
    auto* data = const_cast<orv::sim::StringData*>(orv::sim::Data(string));
    if (data->kind == orv::sim::kReference) return call.Return(S_OK);
    if (data->kind != orv::sim::kOwned) return call.Return(E_INVALIDARG);
    if (data->generation == call.machine().generation) --call.machine().runtime.references;
    data->kind = 0;
    delete[] data->text;
    delete data;
    return call.Return(S_OK);
}

// A null handle yields a static empty text, so callers need no null check for it.
PCWSTR WindowsGetStringRawBuffer(HSTRING string, UINT32* length) {
    static const WCHAR empty[1] = {0};
    if (!string) {
        if (length) *length = 0;
        return empty;
    }
    if (length) *length = orv::sim::Data(string)->length;
    return orv::sim::Data(string)->text;
}

}  // namespace orv::win32

#endif  // !_WIN32
