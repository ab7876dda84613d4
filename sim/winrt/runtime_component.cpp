// The GPIO controller class as a Windows Runtime component: combase's RoGetActivationFactory
// loads the DLL registered for Windows.Devices.Gpio.GpioController (OrvGpioRuntime.dll, which
// forwards here) and asks it for the class's activation factory.
#include <atomic>
#include <cwchar>

#include "sim/winrt/runtime.h"

// The SDK declares it; mingw-w64 defines it only in its Store-application libraries.
extern "C" const IID IID_IInspectable = {0xAF86E2E0, 0xB12D, 0x4C6A,
                                         {0x9C, 0x5A, 0xD7, 0xAA, 0x65, 0x10, 0x1E, 0x90}};

namespace {

using ABI::Windows::Devices::Gpio::IID_IGpioControllerStatics;

// {00000035-0000-0000-C000-000000000046}
constexpr IID kIidActivationFactory = {0x00000035, 0x0000, 0x0000,
                                       {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The class's factory: IActivationFactory (the class has no default constructor) in front of the
// machine's GpioController statics, which it hands out for IGpioControllerStatics. The statics
// are a runtime object of the machine and counted as such; the factory itself is not.
class Factory final : public IActivationFactory {
public:
    explicit Factory(IInspectable* statics) : statics_(statics) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (riid == IID_IGpioControllerStatics) return statics_->QueryInterface(riid, out);
        if (riid != IID_IUnknown && riid != IID_IInspectable && riid != kIidActivationFactory &&
            riid != IID_IAgileObject)
            return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IActivationFactory*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --refs_;
        if (left == 0) {
            statics_->Release();
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetIids(ULONG* count, IID** iids) override {
        if (count) *count = 0;
        if (iids) *iids = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* name) override {
        if (name) *name = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* level) override {
        if (!level) return E_POINTER;
        *level = BaseTrust;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable** instance) override {
        if (instance) *instance = nullptr;
        return E_NOTIMPL;
    }

private:
    IInspectable* statics_;  // one reference
    std::atomic<ULONG> refs_{1};
};

}  // namespace

extern "C" HRESULT WINAPI DllGetActivationFactory(HSTRING activatableClassId,
                                                  IActivationFactory** factory) {
    if (!factory) return E_POINTER;
    *factory = nullptr;
    UINT32 length = 0;
    const wchar_t* name = WindowsGetStringRawBuffer(activatableClassId, &length);
    const wchar_t kClass[] = ORV_GPIO_CONTROLLER_CLASS;
    if (length != std::wcslen(kClass) || std::wmemcmp(name, kClass, length) != 0)
        return CLASS_E_CLASSNOTAVAILABLE;
    *factory = new Factory(orv::sim::NewGpioControllerStatics());
    return S_OK;
}

// The machine lives as long as the process: the component is never unloaded.
extern "C" HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }
