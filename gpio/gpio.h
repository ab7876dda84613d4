// Vorsk's operations: the controller and the pin table (pins.cpp), value-change notifications
// (notify.cpp) and the library's lifetime (lifetime.cpp). Each export of vorsk.cpp calls one.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "com_ptr.h"
#include "vorsk.h"
#include "platform/gpio_abi.h"

namespace orv {

namespace gpio_abi = ABI::Windows::Devices::Gpio;

class Registration;  // notify.cpp

// One pin number the exports have named.
struct PinRecord {
    ComPtr<gpio_abi::IGpioPin> pin;  // empty: no controller, or the open failed
    int64_t token = 0;               // the value-change handler's registration; 0: none
    // The callback registered under `token`, shared with its handler (not the handler itself).
    std::shared_ptr<Registration> registration;
};

// The library's process-wide state. `mutex` guards the rest and is never held while a
// caller's callback runs.
struct GpioState {
    std::mutex mutex;
    bool runtimeInitialized = false;
    // The threads holding a runtime initialization the library made (thread ids rather than
    // thread-local storage, which a library loaded at run time allocates per thread).
    std::set<std::thread::id> runtimeThreads;
    bool unloading = false;  // the library is going: no pin is opened any more
    ComPtr<gpio_abi::IGpioController> controller;
    int32_t pinCount = -1;  // the controller's PinCount, read when the first pin is opened
    std::map<int32_t, PinRecord> pins;  // only pins the controller has
    // The threads inside a caller's callback now, once per callback, guarded by callbackMutex.
    std::mutex callbackMutex;
    std::multiset<std::thread::id> callbackThreads;
};

// The state of the loaded library.
GpioState& State();

// With State().mutex held: the controller, fetched (and the runtime initialized on the calling
// thread) if need be; empty when there is none.
ComPtr<gpio_abi::IGpioController> FetchController(GpioState& s);
// With State().mutex held: the record of `pinNumber`, created and its pin opened on first use
// when `open`; null when there is none: no controller, a number outside 0..PinCount-1, the
// count unreadable, or, while unloading, instead of a new one.
PinRecord* FindPinRecord(GpioState& s, int32_t pinNumber, bool open);

OrvStatus InitializeGpio();
OrvStatus UnInitializeGpio();
OrvStatus GetPinCount(int32_t* count);
OrvStatus GetPinLevel(int32_t pinNumber, int32_t* level);
OrvStatus SetPinLevel(int32_t pinNumber, int32_t level);
OrvStatus GetPinDirection(int32_t pinNumber, int32_t* direction);
OrvStatus SetPinDirection(int32_t pinNumber, uint32_t direction);
OrvStatus SetPinDebounceTimeout(int32_t pinNumber, uint32_t milliseconds);
OrvStatus GetPinDebounceTimeout(int32_t pinNumber, uint32_t* milliseconds);
OrvStatus RegisterValueChanged(int32_t pinNumber, VorskValueChangedCallback callback, void* context);
OrvStatus UnregisterValueChanged(int32_t pinNumber);

// Unloading (not process exit): removes every handler, closes every open pin, then releases
// the pins and the controller; returns true. Called once, when the library is unloaded. Without
// `waitForCallbacks` (unloading under the loader lock), when a callback is still running on
// another thread it stops the callbacks and closes the pins without removing their handlers
// (which would wait for that callback), and returns false: the library's code and state must
// then stay.
bool ReleaseGpioState(GpioState& s, bool waitForCallbacks = true);

// Whether a value-change handler object is alive. After ReleaseGpioState, one is alive only
// when the runtime still holds it: it may yet be invoked (it then calls nothing) and released,
// so the library's code must stay loaded.
bool HandlersAlive();
#if !defined(_WIN32)
// Returns once no handler object is alive (the runtime has released every one).
void WaitForHandlersToGo();
#endif

}  // namespace orv
