/* Vorsk: numbered access to the pins of the machine's default GPIO controller.
 *
 * A pin is opened the first time any export names its number and stays open for the life of
 * the library; a pin that could not be opened stays failed (its operations give ERROR). The
 * controller's pins are numbered 0 to its pin count - 1: any other number gives ERROR without an
 * open (and without a trace in the library: no number outside the pins is remembered). Pin
 * operations do not need VorskInitialize: the first one initializes the Windows Runtime on the
 * calling thread (in the apartment kind the thread already has, single-threaded when it has
 * none) and fetches the controller itself. Unloading the library removes every callback and
 * closes every pin. On Windows, FreeLibrary runs that under the loader lock, so it does not wait
 * for a callback still running on another thread (which may be waiting for that lock): no
 * callback starts once unloading has begun, the pins are closed all the same, and if a callback
 * is still running, the library's module stays for the rest of the process so that it returns
 * into code that is there (the exports it calls then fail).
 * Nor does it wait for a change raised before and not delivered yet, whose thread may not even
 * have started: the pins are closed, and while the runtime still holds one of the library's
 * handlers, the module stays for the rest of the process (the late delivery calls nothing).
 * Loaded again in that process, a library so kept starts afresh and works as on a first load,
 * but it is not unloaded any more: FreeLibrary then leaves that load's pins open and its
 * callbacks registered (still called) until the process ends, so unregister them before
 * unloading it; a later load gets the library in that state.
 * Elsewhere unloading waits until the runtime has released every handler.
 *
 * Statuses (orv_status.h): SUCCESS; INVALID_PARAMETER for a null out-argument or callback and a
 * drive mode above 7; ERROR when a pin cannot be opened or the runtime refuses the operation;
 * UNSUPPORTED and NOT_INITIALIZED where said below. No export lets an exception escape (an
 * allocation failure gives ERROR, or UNSUPPORTED from VorskInitialize). Nothing is handed to the
 * caller to release.
 *
 * Threads. Every export may be called from any thread, concurrently with any other. The
 * library's state (the controller, the pin table, the runtime-initialized flag) is guarded by
 * one lock, which serialises the exports and is never held while a caller's callback runs, so
 * callbacks may call any export. Callbacks may run at the same time on different threads of
 * the runtime; see VorskUnRegValueChangedCallback for when a context may be freed. */
#ifndef VORSK_H
#define VORSK_H

#include "orv_status.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Called on a thread of the Windows Runtime for every level change of a registered pin.
 * edge: 0 falling, 1 rising. level: the pin's level read when the callback is made (0 Low,
 * 1 High); under fast toggling it need not match the edge. context: the value given at
 * registration. */
typedef void (ORV_CALL *VorskValueChangedCallback)(int32_t pinNumber, int32_t edge, int32_t level,
                                                   void* context);

/* SUCCESS when a default controller is available, else UNSUPPORTED. Opens no pin. */
ORV_EXPORT OrvStatus ORV_CALL VorskInitialize(void);
/* Clears the runtime-initialized flag only; pins, handlers and the controller stay. SUCCESS.
 * The next call that needs the controller initializes the Windows Runtime again on its own
 * thread. On a thread the library has initialized before, that extra initialization is
 * balanced at once, so the library holds at most one initialization per thread; it keeps those
 * for its own life (the controller and pins may live in them) and never uninitializes a thread. */
ORV_EXPORT OrvStatus ORV_CALL VorskUnInitialize(void);
/* count null: INVALID_PARAMETER. Stores 0 first; NOT_INITIALIZED when no controller has been
 * fetched yet; ERROR when the count cannot be read. */
ORV_EXPORT OrvStatus ORV_CALL VorskGetPinCount(int32_t* count);
/* level null: INVALID_PARAMETER. ERROR when the pin cannot be opened or read. An input pin
 * (directions 0, 2, 3) reads the level driven onto it from outside, an output pin the value last
 * written to it. */
ORV_EXPORT OrvStatus ORV_CALL VorskGetLevel(int32_t pinNumber, int32_t* level);
/* Writes Low for 0 and High for any other value: an output pin drives it at once (a change raises
 * its value-change callback); on an input pin the runtime only latches the value, which the pin
 * drives once its direction makes it an output. ERROR when the pin cannot be opened or
 * written. */
ORV_EXPORT OrvStatus ORV_CALL VorskSetLevel(int32_t pinNumber, int32_t level);
/* direction: the drive mode: 0 Input, 1 Output, 2 InputPullUp, 3 InputPullDown,
 * 4 OutputOpenDrain, 5 OutputOpenDrainPullUp, 6 OutputOpenSource, 7 OutputOpenSourcePullDown.
 * direction null: INVALID_PARAMETER. ERROR when the pin cannot be opened or read. */
ORV_EXPORT OrvStatus ORV_CALL VorskGetDirection(int32_t pinNumber, int32_t* direction);
/* direction above 7: INVALID_PARAMETER (the pin has been opened by then). ERROR when the pin
 * cannot be opened or the runtime refuses the mode. */
ORV_EXPORT OrvStatus ORV_CALL VorskSetDirection(int32_t pinNumber, uint32_t direction);
/* The pin's debounce timeout (GpioPin.DebounceTimeout): level changes that last less than it are
 * not reported. Set in milliseconds; read back in whole milliseconds, rounded down. The same pin
 * checks as the other pin exports: ERROR when the pin cannot be opened or the runtime refuses;
 * a null milliseconds is INVALID_PARAMETER for the read. */
ORV_EXPORT OrvStatus ORV_CALL VorskSetDebounceTimeout(int32_t pinNumber, uint32_t milliseconds);
ORV_EXPORT OrvStatus ORV_CALL VorskGetDebounceTimeout(int32_t pinNumber, uint32_t* milliseconds);
/* callback null: INVALID_PARAMETER. ERROR when the pin already has a callback, cannot be opened,
 * or the runtime refuses the handler. */
ORV_EXPORT OrvStatus ORV_CALL VorskRegValueChangedCallback(int32_t pinNumber,
                                                           VorskValueChangedCallback callback,
                                                           void* context);
/* ERROR for a pin number never named or one without a callback. On SUCCESS no callback of that
 * registration will be made again. Called from outside any Vorsk callback, it also waits until
 * none is running any more, so its context may be freed once it returns. Called from inside a
 * Vorsk callback (of any pin), it does not wait: callbacks run on several runtime threads at
 * once, and two callbacks that unregister each other would otherwise wait for each other for
 * ever. A callback of that registration may then still be running on another thread, so its
 * context must stay valid until that callback has returned: free it from outside any callback,
 * or count its users yourself. */
ORV_EXPORT OrvStatus ORV_CALL VorskUnRegValueChangedCallback(int32_t pinNumber);

#ifdef __cplusplus
}
#endif

#endif
