// The simulated GPIO controller of the Windows Runtime: the GpioController statics, the
// controller, its pins with their levels and drive modes, and ValueChanged, raised on the
// runtime's threads, as the Windows thread pool delivers them: the changes of one pin in order,
// those of different pins at the same time. A scenario may have each change delivered on a
// thread created for it instead, which holds the handlers from the moment the change is raised.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "sim/core/state_file.h"
#include "sim/winrt/gpio_internal.h"
#include "sim/winrt/runtime.h"

namespace orv::sim {

namespace {

using namespace ABI::Windows::Devices::Gpio;
using ABI::Windows::Foundation::IClosable;
using ABI::Windows::Foundation::IID_IClosable;
using ABI::Windows::Foundation::TimeSpan;

const HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
const HRESULT kSharingViolation = HRESULT_FROM_WIN32(32);  // ERROR_SHARING_VIOLATION

// Signalled whenever the event queue or a delivery changes. Waited on with Lock().
std::condition_variable_any& Changed() {
    static auto* cv = new std::condition_variable_any;  // outlives every thread
    return *cv;
}

thread_local bool t_onRuntimeThread = false;
constexpr int kRuntimeThreads = 4;

// The number of the last event raised, on any machine. Lock() held.
uint64_t& LastRaisedEvent() {
    static uint64_t number = 0;
    return number;
}

// The pin's state, or null when the controller lacks it. Call with Lock() held.
Pin* FindPin(Machine& m, int32_t number) {
    if (!m.scenario.gpio || !m.scenario.gpio->controller) return nullptr;
    if (auto it = m.gpio.pins.find(number); it != m.gpio.pins.end()) return &it->second;
    for (const Pin& p : m.scenario.gpio->pins)
        if (p.number == number) return &(m.gpio.pins[number] = p);
    if (number < 0 || number >= m.scenario.gpio->pinCount) return nullptr;
    Pin fresh;
    fresh.number = number;
    return &(m.gpio.pins[number] = fresh);
}

void RuntimeThread();

// A handler that a delivery holds: its registration's token, the handler and the pin object it
// was added to, with one reference to each.
using HeldHandler = GpioHeldHandler;
void NewThreadDelivery(int32_t pinNumber, uint64_t number, uint64_t generation);

// Threads of the runtime that have started; the first change raised waits for all of them, so
// that none is still being created when the process ends. Never destroyed, as Changed(): their
// destructors would run at the process's end and take winpthreads' locks (sim/core/machine.h,
// at Lock()).
struct RuntimeThreadStarts {
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
};
RuntimeThreadStarts& Starts() {
    static auto* starts = new RuntimeThreadStarts;  // outlives every thread
    return *starts;
}

void StartRuntimeThreads() {
    for (int i = 0; i < kRuntimeThreads; ++i) std::thread(RuntimeThread).detach();
    RuntimeThreadStarts& s = Starts();
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&] { return s.started == kRuntimeThreads; });
}

// The output drive modes (GpioPinDriveMode: Output and the open drain and open source modes);
// Input, InputPullUp and InputPullDown are inputs.
bool IsOutput(int32_t driveMode) { return driveMode == 1 || driveMode >= 4; }

// Raises a change on a thread created for it, which holds the handlers registered now from this
// moment: removing one before the thread runs does not stop it (an event raised before a
// removal may arrive after it). A thread that cannot be created delivers nothing and the change
// gives back what it took. Lock() held.
void RaiseOnNewThread(Machine& m, const GpioEvent& e) {
    GpioOwnDelivery d;
    d.number = e.number;
    d.edge = e.edge;
    for (int64_t token : e.tokens) {
        const GpioRegistration& r = m.gpio.registrations[token];
        d.held.push_back({token, r.handler, r.pin});
    }
    for (const HeldHandler& h : d.held) {
        h.handler->AddRef();
        h.pin->AddRef();
    }
    auto& own = m.gpio.ownThreadEvents[e.pinNumber];
    own.queued.push_back(std::move(d));
    bool started = false;
    {
        Call call("GpioPin.ValueChanged.thread", false);  // the thread pool's CreateThread
        if (!call.Fault()) {
            try {
                std::thread(NewThreadDelivery, e.pinNumber, e.number, m.generation).detach();
                started = true;
            } catch (const std::system_error&) {
            }
        }
    }
    if (started) return;
    std::vector<HeldHandler> held = std::move(own.queued.back().held);
    own.queued.pop_back();
    for (const HeldHandler& h : held) {
        h.handler->Release();
        h.pin->Release();
    }
    Changed().notify_all();
}

// Sets a pin's level, records the change in the pin's change reader and raises ValueChanged for
// the handlers registered now. Lock() held.
void ChangeLevel(Machine& m, Pin& pin, int32_t level) {
    if (pin.level == level) return;
    pin.level = level;
    SavePin(pin, {"level"});
    GpioEvent e;
    e.pinNumber = pin.number;
    e.edge = level ? GpioPinEdge_RisingEdge : GpioPinEdge_FallingEdge;
    RecordGpioChange(m, pin.number, e.edge);
    for (const auto& [token, reg] : m.gpio.registrations)
        if (reg.pinNumber == pin.number) e.tokens.push_back(token);
    if (e.tokens.empty()) return;
    e.number = ++LastRaisedEvent();
    if (m.scenario.gpio->eventThreads == EventThreads::New) {
        RaiseOnNewThread(m, e);
        return;
    }
    m.gpio.events.push_back(std::move(e));
    static std::once_flag started;
    std::call_once(started, StartRuntimeThreads);
    Changed().notify_all();
}

// Removes the registrations for which `drop` holds and hands their handlers back, to be
// released without the lock. Lock() held.
template <typename Pred>
std::vector<IGpioPinValueChangedHandler*> TakeRegistrations(Machine& m, Pred drop) {
    std::vector<IGpioPinValueChangedHandler*> handlers;
    for (auto it = m.gpio.registrations.begin(); it != m.gpio.registrations.end();) {
        if (drop(it->first, it->second)) {
            handlers.push_back(it->second.handler);
            it = m.gpio.registrations.erase(it);
        } else {
            ++it;
        }
    }
    return handlers;
}

void ReleaseAll(const std::vector<IGpioPinValueChangedHandler*>& handlers) {
    for (auto* h : handlers) h->Release();
}

// Waits until no runtime thread is invoking the handler of `token` (not on one of those threads:
// a handler that removes another's does not wait for it). A change raised whose delivery has
// not reached the handler yet is not waited for: its thread may not even have started.
void WaitForDelivery(int64_t token) {
    if (t_onRuntimeThread) return;
    std::unique_lock lock(Lock());
    Changed().wait(lock, [&] { return TheMachine().gpio.deliveringTokens.count(token) == 0; });
}


class EventArgs final : public IGpioPinValueChangedEventArgs, public RuntimeObject {
public:
    explicit EventArgs(int32_t edge) : edge_(edge) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        return QueryFor(this, riid, out, IID_IInspectable, IID_IGpioPinValueChangedEventArgs);
    }
    ORV_INSPECTABLE_BASICS
    HRESULT STDMETHODCALLTYPE get_Edge(GpioPinEdge* value) override {
        Call call("GpioPinValueChangedEventArgs.Edge");
        if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
        if (!value) return call.Return(E_POINTER);
        *value = static_cast<GpioPinEdge>(edge_);
        call.Num("value", edge_);
        return call.Return(S_OK);
    }

private:
    int32_t edge_;
};

class GpioPinObject final : public IGpioPin, public IClosable, public RuntimeObject {
public:
    explicit GpioPinObject(int32_t number) : number_(number) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (out && riid == IID_IClosable) {
            AddRef();
            *out = static_cast<IClosable*>(this);
            return S_OK;
        }
        return QueryFor(static_cast<IGpioPin*>(this), riid, out, IID_IInspectable, IID_IGpioPin);
    }
    ORV_INSPECTABLE_BASICS

    HRESULT STDMETHODCALLTYPE add_ValueChanged(IGpioPinValueChangedHandler* handler,
                                               EventRegistrationToken* token) override {
        Call call("GpioPin.ValueChanged.add");
        call.Num("pinNumber", number_);
        if (token) token->value = 0;
        if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
        if (!handler || !token) return call.Return(E_INVALIDARG);
        if (HRESULT hr = Usable(call.machine()); FAILED(hr)) return call.Return(hr);
        Machine& m = call.machine();
        int64_t value = m.gpio.nextToken++;
        handler->AddRef();
        m.gpio.registrations[value] = {number_, this, handler};
        token->value = value;
        call.Num("token", value);
        return call.Return(S_OK);
    }

    HRESULT STDMETHODCALLTYPE remove_ValueChanged(EventRegistrationToken token) override {
        std::vector<IGpioPinValueChangedHandler*> handlers;
        HRESULT hr;
        {
            Call call("GpioPin.ValueChanged.remove");
            call.Num("pinNumber", number_).Num("token", token.value);
            if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
            hr = Usable(call.machine());
            if (SUCCEEDED(hr))
                handlers = TakeRegistrations(call.machine(), [&](int64_t t, const GpioRegistration& r) {
                    return t == token.value && r.pin == this;
                });
            call.Return(hr);
        }
        ReleaseAll(handlers);
        // Once removed, the handler is not running on a runtime thread any more.
        WaitForDelivery(token.value);
        return hr;
    }

    HRESULT STDMETHODCALLTYPE get_DebounceTimeout(TimeSpan* value) override {
        Call call("GpioPin.DebounceTimeout.get");
        call.Num("pinNumber", number_);
        if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
        if (!value) return call.Return(E_POINTER);
        if (HRESULT hr = Usable(call.machine()); FAILED(hr)) return call.Return(hr);
        value->Duration = FindPin(call.machine(), number_)->debounceTimeout;
        call.Num("value", value->Duration);
        return call.Return(S_OK);
    }
    HRESULT STDMETHODCALLTYPE put_DebounceTimeout(TimeSpan value) override {
        Call call("GpioPin.DebounceTimeout.put");
        call.Num("pinNumber", number_).Num("value", value.Duration);
        if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
        if (HRESULT hr = Usable(call.machine()); FAILED(hr)) return call.Return(hr);
        if (value.Duration < 0) return call.Return(E_INVALIDARG);
        Pin& pin = *FindPin(call.machine(), number_);
        pin.debounceTimeout = value.Duration;
        SavePin(pin, {"debounceTimeout"});
        return call.Return(S_OK);
    }

    HRESULT STDMETHODCALLTYPE get_PinNumber(INT32* value) override {
        Call call("GpioPin.PinNumber");
        if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
        if (!value) return call.Return(E_POINTER);
        *value = number_;  // a closed pin still knows its number
        call.Num("value", number_);
        return call.Return(S_OK);
    }

    HRESULT STDMETHODCALLTYPE get_SharingMode(GpioSharingMode* value) override {
        if (!value) return E_POINTER;
        *value = GpioSharingMode_Exclusive;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE IsDriveModeSupported(GpioPinDriveMode mode, boolean* supported) override {
        Call call("GpioPin.IsDriveModeSupported");
        call.Num("pinNumber", number_).Num("value", mode);
        if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
        if (!supported) return call.Return(E_POINTER);
        if (HRESULT hr = Usable(call.machine()); FAILED(hr)) return call.Return(hr);
        *supported = Supports(*FindPin(call.machine(), number_), mode);
        return call.Return(S_OK);
    }

    HRESULT STDMETHODCALLTYPE GetDriveMode(GpioPinDriveMode* value) override {
        Call call("GpioPin.GetDriveMode");
        call.Num("pinNumber", number_);
        if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
        if (!value) return call.Return(E_POINTER);
        if (HRESULT hr = Usable(call.machine()); FAILED(hr)) return call.Return(hr);
        *value = static_cast<GpioPinDriveMode>(FindPin(call.machine(), number_)->driveMode);
        call.Num("value", *value);
        return call.Return(S_OK);
    }

    HRESULT STDMETHODCALLTYPE SetDriveMode(GpioPinDriveMode value) override {
        Call call("GpioPin.SetDriveMode");
        call.Num("pinNumber", number_).Num("value", value);
        if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
        if (HRESULT hr = Usable(call.machine()); FAILED(hr)) return call.Return(hr);
        Pin& pin = *FindPin(call.machine(), number_);
        // A mode the pin does not support is E_INVALIDARG ("GpioPin.SetDriveMode").
        if (!Supports(pin, value)) return call.Return(E_INVALIDARG);
        // An output drives its latched value, an input takes the level driven onto it; the change
        // of mode raises no ValueChanged (neither an external change nor a write).
        pin.driveMode = value;
        pin.level = IsOutput(value) ? pin.latched : pin.external;
        SavePin(pin, {"driveMode", "level"});
        return call.Return(S_OK);
    }

    HRESULT STDMETHODCALLTYPE Write(GpioPinValue value) override {
        Call call("GpioPin.Write");
        call.Num("pinNumber", number_).Num("value", value);
        if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
        if (HRESULT hr = Usable(call.machine()); FAILED(hr)) return call.Return(hr);
        if (value != GpioPinValue_Low && value != GpioPinValue_High) return call.Return(E_INVALIDARG);
        // An input keeps the level driven onto it: only the latched output value changes, which
        // the pin takes when it becomes an output.
        Pin& pin = *FindPin(call.machine(), number_);
        pin.latched = value;
        SavePin(pin, {"latched"});
        if (IsOutput(pin.driveMode)) ChangeLevel(call.machine(), pin, value);
        return call.Return(S_OK);
    }

    HRESULT STDMETHODCALLTYPE Read(GpioPinValue* value) override {
        Call call("GpioPin.Read");
        call.Num("pinNumber", number_);
        if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
        if (!value) return call.Return(E_POINTER);
        if (HRESULT hr = Usable(call.machine()); FAILED(hr)) return call.Return(hr);
        *value = static_cast<GpioPinValue>(FindPin(call.machine(), number_)->level);
        call.Num("value", *value);
        return call.Return(S_OK);
    }

    // IClosable
    HRESULT STDMETHODCALLTYPE Close() override {
        std::vector<IGpioPinValueChangedHandler*> handlers;
        {
            Call call("GpioPin.Close");
            call.Num("pinNumber", number_);
            if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
            handlers = CloseLocked(call.machine());
        }
        ReleaseAll(handlers);
        return S_OK;
    }

private:
    static bool Supports(const Pin& pin, int32_t mode) {
        for (int32_t m : pin.driveModes)
            if (m == mode) return true;
        return false;
    }

    HRESULT Usable(Machine& m) const { return closed_ || !Current(m) ? kRoClosed : S_OK; }

    // Closes the pin: it can be opened again, its handlers are dropped and its change reader is
    // closed. Lock() held.
    std::vector<IGpioPinValueChangedHandler*> CloseLocked(Machine& m) {
        if (closed_ || !Current(m)) return {};
        closed_ = true;
        m.gpio.openPins.erase(number_);
        CloseGpioChangeReader(m, number_);
        return TakeRegistrations(m, [&](int64_t, const GpioRegistration& r) { return r.pin == this; });
    }

    // Dropping the last reference closes the pin.
    void Final() override {
        std::vector<IGpioPinValueChangedHandler*> handlers;
        {
            std::lock_guard lock(Lock());
            handlers = CloseLocked(TheMachine());
        }
        ReleaseAll(handlers);
    }

    const int32_t number_;
    bool closed_ = false;  // guarded by Lock()

    friend std::optional<int32_t> orv::sim::OpenPinNumber(Machine& m, IGpioPin* pin);
};

class Controller final : public IGpioController, public RuntimeObject {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        return QueryFor(this, riid, out, IID_IInspectable, IID_IGpioController);
    }
    ORV_INSPECTABLE_BASICS

    HRESULT STDMETHODCALLTYPE get_PinCount(INT32* value) override {
        Call call("GpioController.PinCount");
        if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
        if (!value) return call.Return(E_POINTER);
        if (!Current(call.machine()) || !call.machine().scenario.gpio) return call.Return(kRoClosed);
        *value = call.machine().scenario.gpio->pinCount;
        call.Num("value", *value);
        return call.Return(S_OK);
    }

    HRESULT STDMETHODCALLTYPE OpenPin(INT32 pinNumber, IGpioPin** pin) override {
        Call call("GpioController.OpenPin");
        call.Num("pinNumber", pinNumber);
        if (pin) *pin = nullptr;
        if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
        if (!pin) return call.Return(E_POINTER);
        Machine& m = call.machine();
        if (!Current(m)) return call.Return(kRoClosed);
        // A number outside 0..PinCount-1 is E_INVALIDARG, a pin reserved by the system (the
        // scenario's opens: false) HRESULT_FROM_WIN32(ERROR_NOT_FOUND) ("GpioController.OpenPin").
        Pin* state = FindPin(m, pinNumber);
        if (!state) return call.Return(E_INVALIDARG);
        if (!state->opens) return call.Return(kNotFound);  // reserved by the system
        if (m.gpio.openPins.count(pinNumber)) return call.Return(kSharingViolation);
        m.gpio.openPins.insert(pinNumber);
        *pin = new GpioPinObject(pinNumber);
        return call.Return(S_OK);
    }

    HRESULT STDMETHODCALLTYPE OpenPinWithSharingMode(INT32 pinNumber, GpioSharingMode mode,
                                                     IGpioPin** pin) override {
        if (mode != GpioSharingMode_Exclusive) {
            if (pin) *pin = nullptr;
            return E_NOTIMPL;
        }
        return OpenPin(pinNumber, pin);
    }

    HRESULT STDMETHODCALLTYPE TryOpenPin(INT32 pinNumber, GpioSharingMode mode, IGpioPin** pin,
                                         GpioOpenStatus* status, boolean* succeeded) override {
        if (!pin || !status || !succeeded) return E_POINTER;
        HRESULT hr = OpenPinWithSharingMode(pinNumber, mode, pin);
        *succeeded = SUCCEEDED(hr);
        *status = SUCCEEDED(hr)                ? GpioOpenStatus_PinOpened
                  : hr == kSharingViolation    ? GpioOpenStatus_SharingViolation
                  : hr == kNotFound            ? GpioOpenStatus_PinUnavailable
                                               : GpioOpenStatus_UnknownError;
        return S_OK;
    }
};

class Statics final : public IGpioControllerStatics, public RuntimeObject {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        return QueryFor(this, riid, out, IID_IInspectable, IID_IGpioControllerStatics);
    }
    ORV_INSPECTABLE_BASICS

    HRESULT STDMETHODCALLTYPE GetDefault(IGpioController** controller) override {
        Call call("GpioController.GetDefault");
        if (controller) *controller = nullptr;
        if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
        if (!controller) return call.Return(E_POINTER);
        const auto& gpio = call.machine().scenario.gpio;
        bool present = gpio && gpio->controller;
        if (present) *controller = new Controller;
        call.Bool("controller", present);
        return call.Return(S_OK);
    }
};

// Takes a change off the queue for delivery: its pin and its number are being delivered from
// now on. Lock() held.
void StartDelivery(Machine& m, std::deque<GpioEvent>::iterator e) {
    m.gpio.deliveringPins.insert(e->pinNumber);
    m.gpio.deliveringEvents.insert(e->number);
    m.gpio.events.erase(e);
}

// Ends the delivery of a change (a machine loaded meanwhile starts with nothing in delivery).
// Lock() held.
void EndDelivery(Machine& m, uint64_t generation, int32_t pinNumber, uint64_t number) {
    if (m.generation == generation) {
        m.gpio.deliveringPins.erase(m.gpio.deliveringPins.find(pinNumber));
        m.gpio.deliveringEvents.erase(number);
    }
    Changed().notify_all();
}

// Invokes a held handler without the machine's lock, counted meanwhile as the one of `h.token`
// being invoked (what removing it waits for), then drops the references. Lock() held on entry
// and on return.
void InvokeHeld(std::unique_lock<std::recursive_mutex>& lock, Machine& m, uint64_t generation,
                const HeldHandler& h, IGpioPinValueChangedEventArgs* args) {
    m.gpio.deliveringTokens.insert(h.token);
    lock.unlock();
    h.handler->Invoke(h.pin, args);
    h.handler->Release();
    h.pin->Release();
    lock.lock();
    if (m.generation == generation) m.gpio.deliveringTokens.erase(m.gpio.deliveringTokens.find(h.token));
    Changed().notify_all();
}

// One of the runtime's threads: takes the first raised change of a pin that no other thread is
// delivering and delivers it to the handlers registered when it was raised and still
// registered, one at a time, without the machine's lock.
void RuntimeThread() {
    t_onRuntimeThread = true;
    {
        RuntimeThreadStarts& s = Starts();
        std::lock_guard lock(s.mutex);
        ++s.started;
        s.changed.notify_all();
    }
    std::unique_lock lock(Lock());
    for (;;) {
        std::deque<GpioEvent>::iterator next;
        Changed().wait(lock, [&] {
            Machine& m = TheMachine();
            next = std::find_if(m.gpio.events.begin(), m.gpio.events.end(), [&](const GpioEvent& e) {
                return m.gpio.deliveringPins.count(e.pinNumber) == 0;
            });
            return next != m.gpio.events.end();
        });
        Machine& m = TheMachine();
        GpioEvent e = std::move(*next);
        StartDelivery(m, next);
        const uint64_t generation = m.generation;
        lock.unlock();
        auto* args = new EventArgs(e.edge);
        lock.lock();
        for (int64_t token : e.tokens) {
            if (m.generation != generation) break;
            auto it = m.gpio.registrations.find(token);
            if (it == m.gpio.registrations.end()) continue;
            HeldHandler h{token, it->second.handler, it->second.pin};
            h.handler->AddRef();
            h.pin->AddRef();
            InvokeHeld(lock, m, generation, h, args);
        }
        lock.unlock();
        args->Release();
        lock.lock();
        EndDelivery(m, generation, e.pinNumber, e.number);
    }
}

// The thread created for change `number` of a pin (eventThreads "new"). When the change is the
// first of its pin still queued and no thread delivers that pin, it invokes the handlers held for
// it one at a time, whether they are still registered or not, and goes on with the pin's later
// changes whose threads have already run; otherwise it leaves its change to the thread that
// delivers the earlier ones, and ends. Each change is taken once, so delivery stays linear
// however many are queued. A machine loaded meanwhile gets nothing (DropGpioDeliveries gave its
// references back).
void NewThreadDelivery(int32_t pinNumber, uint64_t number, uint64_t generation) {
    t_onRuntimeThread = true;
    std::unique_lock lock(Lock());
    Machine& m = TheMachine();
    if (m.generation != generation) return;
    auto pin = m.gpio.ownThreadEvents.find(pinNumber);
    if (pin == m.gpio.ownThreadEvents.end()) return;
    GpioOwnDeliveries& own = pin->second;
    auto mine = std::lower_bound(own.queued.begin(), own.queued.end(), number,
                                 [](const GpioOwnDelivery& d, uint64_t n) { return d.number < n; });
    if (mine == own.queued.end() || mine->number != number) return;  // dropped with its machine
    mine->arrived = true;
    if (mine != own.queued.begin() || own.delivering != 0) return;  // delivered after the earlier ones
    while (m.generation == generation && !own.queued.empty() && own.queued.front().arrived) {
        GpioOwnDelivery d = std::move(own.queued.front());
        own.queued.pop_front();
        own.delivering = d.number;
        lock.unlock();
        auto* args = new EventArgs(d.edge);
        lock.lock();
        size_t invoked = 0;
        for (; invoked < d.held.size() && m.generation == generation; ++invoked)
            InvokeHeld(lock, m, generation, d.held[invoked], args);
        lock.unlock();
        args->Release();
        for (; invoked < d.held.size(); ++invoked) {
            d.held[invoked].handler->Release();
            d.held[invoked].pin->Release();
        }
        lock.lock();
        if (m.generation == generation) own.delivering = 0;
        Changed().notify_all();
    }
}

}  // namespace

IInspectable* NewGpioControllerStatics() { return new Statics; }

void NotifyGpioWaiters() { Changed().notify_all(); }

std::optional<int32_t> OpenPinNumber(Machine& m, IGpioPin* pin) {
    auto* object = dynamic_cast<GpioPinObject*>(pin);
    if (!object || object->closed_ || !object->Current(m)) return std::nullopt;
    return object->number_;
}

void DropGpioDeliveries(Machine& m) {
    std::vector<int32_t> readers;
    for (const auto& [pin, buffer] : m.gpio.changeReaders) readers.push_back(pin);
    for (int32_t pin : readers) CloseGpioChangeReader(m, pin);
    auto own = std::move(m.gpio.ownThreadEvents);
    m.gpio.ownThreadEvents.clear();
    for (auto& [pin, deliveries] : own)
        for (GpioOwnDelivery& d : deliveries.queued)
            for (const HeldHandler& h : d.held) {
                h.handler->Release();
                h.pin->Release();
            }
    Changed().notify_all();
}

void ChangeGpioLevel(Machine& m, int32_t pinNumber, int32_t level) {
    if (Pin* pin = FindPin(m, pinNumber)) ChangeLevel(m, *pin, level ? 1 : 0);
}

bool SetGpioPinLevel(int32_t pinNumber, int32_t level) {
    std::lock_guard lock(Lock());
    Machine& m = TheMachine();
    Pin* pin = FindPin(m, pinNumber);
    if (!pin) return false;
    // Driven from outside: an input takes the level, an output keeps driving its own.
    pin->external = level ? 1 : 0;
    SavePin(*pin, {"external"});
    if (!IsOutput(pin->driveMode)) ChangeLevel(m, *pin, pin->external);
    return true;
}

GpioPinStatus GetGpioPinStatus(int32_t pinNumber) {
    std::lock_guard lock(Lock());
    Machine& m = TheMachine();
    GpioPinStatus s;
    Pin* pin = FindPin(m, pinNumber);
    if (!pin) return s;
    s.exists = true;
    s.level = pin->level;
    s.driveMode = pin->driveMode;
    s.debounceTimeout = pin->debounceTimeout;
    s.open = m.gpio.openPins.count(pinNumber) != 0;
    for (const auto& [token, reg] : m.gpio.registrations) s.registrations += reg.pinNumber == pinNumber;
    return s;
}

void WaitForGpioEvents() {
    if (t_onRuntimeThread) return;
    std::unique_lock lock(Lock());
    // Only the events raised so far: changes that others go on raising meanwhile do not keep
    // the caller waiting.
    const uint64_t last = LastRaisedEvent();
    Changed().wait(lock, [&] {
        const Machine& m = TheMachine();
        // Both queues are in the order raised.
        if (!m.gpio.events.empty() && m.gpio.events.front().number <= last) return false;
        if (!m.gpio.deliveringEvents.empty() && *m.gpio.deliveringEvents.begin() <= last) return false;
        if (m.gpio.pendingCompletions > 0) return false;
        for (const auto& [pin, own] : m.gpio.ownThreadEvents)
            if ((!own.queued.empty() && own.queued.front().number <= last) ||
                (own.delivering != 0 && own.delivering <= last))
                return false;
        return true;
    });
}

}  // namespace orv::sim
