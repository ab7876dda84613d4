// Value-change notifications: the handler registered with a pin's ValueChanged event, and
// registering and unregistering a caller's callback.
#include <atomic>
#include <condition_variable>
#include <new>
#include <thread>

#include "gpio.h"

namespace orv {

using namespace ABI::Windows::Devices::Gpio;

namespace {

// The threads inside a Vorsk callback now, once per callback they are inside.
void EnterCallback(GpioState& s) {
    // On Windows a thread the C++ runtime did not start gets its identity at its first use, an
    // allocation: without one it could not be found again.
    const std::thread::id self = std::this_thread::get_id();
    if (self == std::thread::id()) throw std::bad_alloc();
    std::lock_guard lock(s.callbackMutex);
    s.callbackThreads.insert(self);
}
void LeaveCallback(GpioState& s) {
    std::lock_guard lock(s.callbackMutex);
    s.callbackThreads.erase(s.callbackThreads.find(std::this_thread::get_id()));
}
bool InsideCallback(GpioState& s) {
    std::lock_guard lock(s.callbackMutex);
    return s.callbackThreads.count(std::this_thread::get_id()) != 0;
}

}  // namespace

// A caller's callback and context, shared by its handler and its pin record. Cancelling it
// stops further calls and, outside any callback, waits for the ones in progress. It belongs to
// the state it was registered in: a handler the runtime still holds after an unload that kept
// the module may run after the library was loaded again, and must not touch the new state.
class Registration {
public:
    Registration(GpioState& state, VorskValueChangedCallback callback, void* context)
        : state_(state), callback_(callback), context_(context) {}

    // Calls the callback unless the registration was cancelled. Throws, without calling it,
    // when memory runs short (the first lock of a mutex allocates it on Windows).
    void Deliver(int32_t pinNumber, int32_t edge, int32_t level) {
        {
            std::lock_guard lock(mutex_);
            if (cancelled_) return;
            ++running_;
        }
        struct Done {
            Registration& r;
            bool entered = false;
            ~Done() {
                if (entered) LeaveCallback(r.state_);
                std::lock_guard lock(r.mutex_);
                --r.running_;
                r.idle_.notify_all();
            }
        } done{*this};
        EnterCallback(state_);
        done.entered = true;
        callback_(pinNumber, edge, level, context_);
    }

    // From now on the callback is not called. Outside any Vorsk callback, returns once no call
    // of it is running. Inside one it returns at once: waiting there could wait for ever, for a
    // callback that is itself waiting for the caller's (two pins' callbacks unregistering each
    // other), or for the caller's own.
    void Cancel() {
        const bool inside = InsideCallback(state_);
        std::unique_lock lock(mutex_);
        cancelled_ = true;
        if (inside) return;
        idle_.wait(lock, [&] { return running_ == 0; });
    }

    // From now on the callback is not called; returns whether a call of it is still running.
    bool CancelWithoutWaiting() {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        return running_ > 0;
    }

private:
    GpioState& state_;
    const VorskValueChangedCallback callback_;
    void* const context_;
    std::mutex mutex_;
    std::condition_variable idle_;
    bool cancelled_ = false;
    int running_ = 0;  // calls of the callback in progress
};

namespace {

// The handler objects alive now. Once the library has removed its handlers, one still alive is
// held by the runtime, which may yet invoke it (a change raised before the removal can arrive
// after it) and will release it later: the library's code must stay loaded until then.
// Elsewhere than on Windows, where unloading waits for the count to reach 0, the last handler
// going sets it to -1 first, wakes unloading, and only then stores 0, its last step: a thread
// woken by a system call may well run before its waker goes on, so the wake-up must not come
// after the count reached 0. Unloading that sees -1 yields until the 0 is stored.
std::atomic<long> g_liveHandlers{0};

// The typed event handler of GpioPin.ValueChanged. Reference-counted and agile: the runtime
// may invoke it on any of its threads. Created with one reference.
class ValueChangedHandler final : public IGpioPinValueChangedHandler, public IAgileObject {
public:
    explicit ValueChangedHandler(std::shared_ptr<Registration> registration)
        : registration_(std::move(registration)) {
        HandlerMade();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IGpioPinValueChangedHandler)
            *out = static_cast<IGpioPinValueChangedHandler*>(this);
        else if (riid == IID_IAgileObject)
            *out = static_cast<IAgileObject*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    // The last release counts the handler gone as its very last step: from then on the library
    // may be unloaded, with only this function's return still to run in its code.
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --refs_;
        if (left != 0) return left;
        delete this;
        HandlerGone();
        return 0;
    }

    // One change: edge, then level, then pin number; any failure skips the callback and goes
    // back to the runtime.
    HRESULT STDMETHODCALLTYPE Invoke(IGpioPin* sender, IGpioPinValueChangedEventArgs* args) override {
        if (!sender || !args) return E_POINTER;
        GpioPinEdge edge = GpioPinEdge_FallingEdge;
        if (HRESULT hr = args->get_Edge(&edge); FAILED(hr)) return hr;
        GpioPinValue level = GpioPinValue_Low;
        if (HRESULT hr = sender->Read(&level); FAILED(hr)) return hr;
        INT32 number = 0;
        if (HRESULT hr = sender->get_PinNumber(&number); FAILED(hr)) return hr;
        try {
            registration_->Deliver(number, edge, level);
        } catch (...) {  // no exception goes back into the runtime
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

private:
    static void HandlerMade() {
#if defined(_WIN32)
        g_liveHandlers.fetch_add(1, std::memory_order_relaxed);
#else
        long n = g_liveHandlers.load(std::memory_order_relaxed);
        for (;;) {
            if (n < 0) {  // the last one is going: a few instructions more
                std::this_thread::yield();
                n = g_liveHandlers.load(std::memory_order_relaxed);
            } else if (g_liveHandlers.compare_exchange_weak(n, n + 1, std::memory_order_relaxed)) {
                return;
            }
        }
#endif
    }
    static void HandlerGone() {
#if defined(_WIN32)
        g_liveHandlers.fetch_sub(1, std::memory_order_release);
#else
        long n = g_liveHandlers.load(std::memory_order_relaxed);
        while (!g_liveHandlers.compare_exchange_weak(n, n == 1 ? -1 : n - 1, std::memory_order_acq_rel)) {
        }
        if (n != 1) return;
        g_liveHandlers.notify_all();
        g_liveHandlers.store(0, std::memory_order_release);
#endif
    }

    std::atomic<ULONG> refs_{1};
    const std::shared_ptr<Registration> registration_;
};

}  // namespace

bool HandlersAlive() { return g_liveHandlers.load(std::memory_order_acquire) != 0; }

#if !defined(_WIN32)
void WaitForHandlersToGo() {
    for (long n; (n = g_liveHandlers.load(std::memory_order_acquire)) != 0;) {
        if (n > 0) g_liveHandlers.wait(n, std::memory_order_acquire);
        else std::this_thread::yield();
    }
}
#endif

OrvStatus RegisterValueChanged(int32_t pinNumber, VorskValueChangedCallback callback, void* context) {
    if (!callback) return ORV_STATUS_INVALID_PARAMETER;
    GpioState& s = State();
    std::lock_guard lock(s.mutex);
    PinRecord* record = FindPinRecord(s, pinNumber, true);
    if (!record || record->token != 0 || !record->pin) return ORV_STATUS_ERROR;
    auto registration = std::make_shared<Registration>(s, callback, context);
    // The library's own reference goes when `handler` does; the runtime keeps its own.
    auto handler = ComPtr<IGpioPinValueChangedHandler>::Attach(new ValueChangedHandler(registration));
    EventRegistrationToken token{};
    if (FAILED(record->pin->add_ValueChanged(handler.get(), &token))) return ORV_STATUS_ERROR;
    record->token = token.value;
    record->registration = std::move(registration);
    return ORV_STATUS_SUCCESS;
}

OrvStatus UnregisterValueChanged(int32_t pinNumber) {
    ComPtr<IGpioPin> pin;
    EventRegistrationToken token{};
    std::shared_ptr<Registration> registration;
    {
        GpioState& s = State();
        std::lock_guard lock(s.mutex);
        PinRecord* record = FindPinRecord(s, pinNumber, false);
        if (!record || record->token == 0 || !record->pin) return ORV_STATUS_ERROR;
        pin = record->pin;
        token.value = std::exchange(record->token, 0);
        registration = std::move(record->registration);
    }
    // Without the lock: a running callback may itself be calling an export.
    if (registration) registration->Cancel();
    pin->remove_ValueChanged(token);  // the handler is detached whatever the answer
    return ORV_STATUS_SUCCESS;
}

bool ReleaseGpioState(GpioState& s, bool waitForCallbacks) {
    std::map<int32_t, PinRecord> pins;
    ComPtr<IGpioController> controller;
    {
        std::lock_guard lock(s.mutex);
        s.unloading = true;
        pins = std::move(s.pins);
        s.pins.clear();
        controller = std::move(s.controller);
    }
    bool running = false;
    if (!waitForCallbacks)
        for (auto& [number, record] : pins)
            if (record.registration) running = record.registration->CancelWithoutWaiting() || running;
    if (!running) {
        for (auto& [number, record] : pins) {
            if (record.token == 0 || !record.pin) continue;
            if (record.registration) record.registration->Cancel();
            record.pin->remove_ValueChanged(EventRegistrationToken{record.token});
            record.token = 0;
        }
    }
    // A callback still running may be waiting for what the unloading thread holds (the loader
    // lock): removing a handler waits for its invocation to end, so the pins are only closed,
    // which drops their handlers without waiting (the handlers, cancelled, call nothing more).
    // Either way the pins are free for whoever opens them next, a later load of this library
    // included; only the state the callback uses is then kept.
    for (auto& [number, record] : pins)
        if (auto closable = record.pin.query<ABI::Windows::Foundation::IClosable>(
                ABI::Windows::Foundation::IID_IClosable))
            closable->Close();
    pins.clear();
    controller.reset();
    return !running;
}

}  // namespace orv
