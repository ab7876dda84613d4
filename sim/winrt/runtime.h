// The simulated Windows Runtime's shared pieces (runtime.cpp, gpio.cpp): reference counting of
// the objects it hands out, and the per-thread runtime initialization.
#pragma once

#include <atomic>

#include "sim/core/machine.h"

namespace orv::sim {

// RO_E_CLOSED: a call on an object that was closed, or that belongs to a machine since replaced.
inline constexpr HRESULT kRoClosed = static_cast<HRESULT>(0x80000013u);

// The reference count of one runtime object, mirrored in the runtime state's references for the
// machine it was created on. Created with one reference.
class RuntimeObject {
public:
    RuntimeObject();
    RuntimeObject(const RuntimeObject&) = delete;
    RuntimeObject& operator=(const RuntimeObject&) = delete;
    virtual ~RuntimeObject() = default;

    ULONG AddReference();
    // Drops one reference; at the last one calls Final (without the machine's lock) and deletes
    // the object.
    ULONG DropReference();
    // The object belongs to the machine now loaded. Call with Lock() held.
    bool Current(const Machine& m) const { return m.generation == generation_; }

protected:
    virtual void Final() {}

private:
    uint64_t generation_;
    std::atomic<ULONG> refs_{1};
};

// IUnknown's counting and IInspectable's other methods for a RuntimeObject: no IIDs or class name
// to tell (E_NOTIMPL), base trust.
#define ORV_INSPECTABLE_BASICS                                                                 \
    ULONG STDMETHODCALLTYPE AddRef() override { return AddReference(); }                       \
    ULONG STDMETHODCALLTYPE Release() override { return DropReference(); }                     \
    HRESULT STDMETHODCALLTYPE GetIids(ULONG* count, IID** iids) override {                     \
        if (count) *count = 0;                                                                 \
        if (iids) *iids = nullptr;                                                             \
        return E_NOTIMPL;                                                                      \
    }                                                                                          \
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* name) override {                    \
        if (name) *name = nullptr;                                                             \
        return E_NOTIMPL;                                                                      \
    }                                                                                          \
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* level) override {                      \
        if (!level) return E_POINTER;                                                          \
        *level = BaseTrust;                                                                    \
        return S_OK;                                                                           \
    }

// QueryInterface for an object whose interfaces all derive from IUnknown through `primary`.
template <typename... Iids>
HRESULT QueryFor(IUnknown* primary, REFIID riid, void** out, const Iids&... iids) {
    if (!out) return E_POINTER;
    *out = nullptr;
    bool known = riid == IID_IUnknown || riid == IID_IAgileObject;
    ((known = known || riid == iids), ...);
    if (!known) return E_NOINTERFACE;
    primary->AddRef();
    *out = primary;
    return S_OK;
}

// Whether the calling thread may activate runtime classes (it called RoInitialize, or the
// scenario gives it an apartment).
bool ThreadHasApartment(Machine& m);

// The activation factory of Windows.Devices.Gpio.GpioController (gpio.cpp), with one reference.
IInspectable* NewGpioControllerStatics();
// The activation factory of Windows.Devices.Gpio.GpioChangeReader (gpio_change_reader.cpp), with
// one reference.
IInspectable* NewGpioChangeReaderFactory();

}  // namespace orv::sim
