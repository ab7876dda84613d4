// The controller, the pin table and the pin operations.
#include "gpio.h"

namespace orv {

using namespace ABI::Windows::Devices::Gpio;

namespace {

// Initializes the runtime on the calling thread, in the apartment kind the thread already has
// (single-threaded when it has none). False when that fails. The library keeps one
// initialization on each thread it initialized, for its own life (the controller and the pins
// may live in that apartment), and balances any further one on that thread at once.
bool InitializeRuntime(GpioState& s) {
    APTTYPE type = APTTYPE_CURRENT;
    APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
    HRESULT hr = CoGetApartmentType(&type, &qualifier);
    RO_INIT_TYPE init;
    if (hr == CO_E_NOTINITIALIZED)
        init = RO_INIT_SINGLETHREADED;
    else if (FAILED(hr))
        return false;
    else
        init = type == APTTYPE_STA || type == APTTYPE_MAINSTA ? RO_INIT_SINGLETHREADED
                                                              : RO_INIT_MULTITHREADED;
    HRESULT result = RoInitialize(init);
    if (FAILED(result)) return false;
    // S_FALSE: the thread was initialized already. When that was the library's own earlier
    // call (a fetch after VorskUnInitialize), this one is balanced here, on its own thread.
    const std::thread::id self = std::this_thread::get_id();
    if (result == S_FALSE && s.runtimeThreads.count(self)) RoUninitialize();
    s.runtimeThreads.insert(self);
    return true;
}

// GpioController.GetDefault; empty when the machine has none or the call fails.
ComPtr<IGpioController> DefaultController() {
    static const WCHAR name[] = ORV_GPIO_CONTROLLER_CLASS;
    HSTRING_HEADER header;
    HSTRING className = nullptr;
    ComPtr<IGpioController> controller;
    if (FAILED(WindowsCreateStringReference(name, static_cast<UINT32>(sizeof(name) / sizeof(WCHAR) - 1),
                                            &header, &className)))
        return controller;
    ComPtr<IGpioControllerStatics> statics;
    if (FAILED(RoGetActivationFactory(className, IID_IGpioControllerStatics, statics.put_void())) ||
        !statics)
        return controller;
    if (FAILED(statics->GetDefault(controller.put()))) controller.reset();
    return controller;
}

}  // namespace

ComPtr<IGpioController> FetchController(GpioState& s) {
    if (s.unloading) return {};
    if (!s.runtimeInitialized) {
        if (!InitializeRuntime(s)) return {};
        s.runtimeInitialized = true;
    }
    if (!s.controller) s.controller = DefaultController();
    return s.controller;
}

PinRecord* FindPinRecord(GpioState& s, int32_t pinNumber, bool open) {
    if (auto it = s.pins.find(pinNumber); it != s.pins.end()) return &it->second;
    if (!open || s.unloading) return nullptr;
    // Only a pin the controller has gets a record (whose failed open then stays failed): the
    // table holds at most PinCount records, whatever numbers callers name. The controller's pins
    // are numbered 0 to PinCount - 1.
    ComPtr<IGpioController> controller = FetchController(s);
    if (!controller) return nullptr;
    if (s.pinCount < 0) {
        INT32 count = 0;
        if (FAILED(controller->get_PinCount(&count))) return nullptr;
        s.pinCount = count;
    }
    if (pinNumber < 0 || pinNumber >= s.pinCount) return nullptr;
    PinRecord record;
    if (FAILED(controller->OpenPin(pinNumber, record.pin.put()))) record.pin.reset();
    return &s.pins.emplace(pinNumber, std::move(record)).first->second;
}

OrvStatus InitializeGpio() {
    GpioState& s = State();
    std::lock_guard lock(s.mutex);
    return FetchController(s) ? ORV_STATUS_SUCCESS : ORV_STATUS_UNSUPPORTED;
}

OrvStatus UnInitializeGpio() {
    GpioState& s = State();
    std::lock_guard lock(s.mutex);
    s.runtimeInitialized = false;
    return ORV_STATUS_SUCCESS;
}

OrvStatus GetPinCount(int32_t* count) {
    if (!count) return ORV_STATUS_INVALID_PARAMETER;
    *count = 0;
    GpioState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.controller) return ORV_STATUS_NOT_INITIALIZED;
    INT32 value = 0;
    if (FAILED(s.controller->get_PinCount(&value))) return ORV_STATUS_ERROR;
    *count = value;
    return ORV_STATUS_SUCCESS;
}

OrvStatus GetPinLevel(int32_t pinNumber, int32_t* level) {
    if (!level) return ORV_STATUS_INVALID_PARAMETER;
    GpioState& s = State();
    std::lock_guard lock(s.mutex);
    PinRecord* record = FindPinRecord(s, pinNumber, true);
    if (!record || !record->pin) return ORV_STATUS_ERROR;
    GpioPinValue value = GpioPinValue_Low;
    if (FAILED(record->pin->Read(&value))) return ORV_STATUS_ERROR;
    *level = value;
    return ORV_STATUS_SUCCESS;
}

OrvStatus SetPinLevel(int32_t pinNumber, int32_t level) {
    GpioState& s = State();
    std::lock_guard lock(s.mutex);
    PinRecord* record = FindPinRecord(s, pinNumber, true);
    if (!record || !record->pin) return ORV_STATUS_ERROR;
    if (FAILED(record->pin->Write(level ? GpioPinValue_High : GpioPinValue_Low))) return ORV_STATUS_ERROR;
    return ORV_STATUS_SUCCESS;
}

OrvStatus GetPinDirection(int32_t pinNumber, int32_t* direction) {
    if (!direction) return ORV_STATUS_INVALID_PARAMETER;
    GpioState& s = State();
    std::lock_guard lock(s.mutex);
    PinRecord* record = FindPinRecord(s, pinNumber, true);
    if (!record || !record->pin) return ORV_STATUS_ERROR;
    GpioPinDriveMode mode = GpioPinDriveMode_Input;
    if (FAILED(record->pin->GetDriveMode(&mode))) return ORV_STATUS_ERROR;
    *direction = mode;
    return ORV_STATUS_SUCCESS;
}

OrvStatus SetPinDirection(int32_t pinNumber, uint32_t direction) {
    GpioState& s = State();
    std::lock_guard lock(s.mutex);
    PinRecord* record = FindPinRecord(s, pinNumber, true);  // opened even for a bad direction
    if (direction > 7) return ORV_STATUS_INVALID_PARAMETER;
    if (!record || !record->pin) return ORV_STATUS_ERROR;
    if (FAILED(record->pin->SetDriveMode(static_cast<GpioPinDriveMode>(direction))))
        return ORV_STATUS_ERROR;
    return ORV_STATUS_SUCCESS;
}

// DebounceTimeout is a TimeSpan in 100-ns units: 10000 per millisecond.
constexpr int64_t kTicksPerMillisecond = 10000;

OrvStatus SetPinDebounceTimeout(int32_t pinNumber, uint32_t milliseconds) {
    GpioState& s = State();
    std::lock_guard lock(s.mutex);
    PinRecord* record = FindPinRecord(s, pinNumber, true);
    if (!record || !record->pin) return ORV_STATUS_ERROR;
    ABI::Windows::Foundation::TimeSpan timeout{static_cast<int64_t>(milliseconds) * kTicksPerMillisecond};
    if (FAILED(record->pin->put_DebounceTimeout(timeout))) return ORV_STATUS_ERROR;
    return ORV_STATUS_SUCCESS;
}

OrvStatus GetPinDebounceTimeout(int32_t pinNumber, uint32_t* milliseconds) {
    if (!milliseconds) return ORV_STATUS_INVALID_PARAMETER;
    GpioState& s = State();
    std::lock_guard lock(s.mutex);
    PinRecord* record = FindPinRecord(s, pinNumber, true);
    if (!record || !record->pin) return ORV_STATUS_ERROR;
    ABI::Windows::Foundation::TimeSpan timeout{0};
    if (FAILED(record->pin->get_DebounceTimeout(&timeout)) || timeout.Duration < 0) return ORV_STATUS_ERROR;
    // Whole milliseconds, rounded down; a timeout beyond the range reads as the largest value.
    int64_t ms = timeout.Duration / kTicksPerMillisecond;
    *milliseconds = ms > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ms);
    return ORV_STATUS_SUCCESS;
}

}  // namespace orv
