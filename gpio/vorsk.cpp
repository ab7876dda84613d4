// The eleven exports of Vorsk. No exception leaves an export: one that escapes an operation
// (an allocation failure) becomes ORV_STATUS_ERROR.
#include "gpio.h"
#include "common/export_guard.h"

extern "C" {

// Holds the controller after the first success, so a repeated call only finds it again; no pin is
// opened here.
OrvStatus ORV_CALL VorskInitialize(void) {
    return orv::Guarded(ORV_STATUS_UNSUPPORTED, [] { return orv::InitializeGpio(); });
}

// Only clears the initialized flag: the controller, open pins and registered callbacks stay, and
// the next controller fetch initializes the runtime on its own thread.
OrvStatus ORV_CALL VorskUnInitialize(void) {
    return orv::Guarded(ORV_STATUS_SUCCESS, [] { return orv::UnInitializeGpio(); });
}

// Does not fetch the controller itself: until another export has, the count is 0 and the answer
// NOT_INITIALIZED.
OrvStatus ORV_CALL VorskGetPinCount(int32_t* count) {
    return orv::Guarded(ORV_STATUS_ERROR, [&] { return orv::GetPinCount(count); });
}

// The first use of a pin opens it and keeps its record even when opening failed, so later calls
// answer ERROR without a new attempt.
OrvStatus ORV_CALL VorskGetLevel(int32_t pinNumber, int32_t* level) {
    return orv::Guarded(ORV_STATUS_ERROR, [&] { return orv::GetPinLevel(pinNumber, level); });
}

// Any nonzero level writes High.
OrvStatus ORV_CALL VorskSetLevel(int32_t pinNumber, int32_t level) {
    return orv::Guarded(ORV_STATUS_ERROR, [&] { return orv::SetPinLevel(pinNumber, level); });
}

// Yields the drive mode's number, not just input or output.
OrvStatus ORV_CALL VorskGetDirection(int32_t pinNumber, int32_t* direction) {
    return orv::Guarded(ORV_STATUS_ERROR, [&] { return orv::GetPinDirection(pinNumber, direction); });
}

// Accepts 0 to 7; 8 answers INVALID_PARAMETER, though the pin has been opened by then.
OrvStatus ORV_CALL VorskSetDirection(int32_t pinNumber, uint32_t direction) {
    return orv::Guarded(ORV_STATUS_ERROR, [&] { return orv::SetPinDirection(pinNumber, direction); });
}

// Widened to 64 bits before scaling: 50 ms becomes 500000 ticks.
OrvStatus ORV_CALL VorskSetDebounceTimeout(int32_t pinNumber, uint32_t milliseconds) {
    return orv::Guarded(ORV_STATUS_ERROR, [&] { return orv::SetPinDebounceTimeout(pinNumber, milliseconds); });
}

// A stored 15000 ticks reads as 1 ms.
OrvStatus ORV_CALL VorskGetDebounceTimeout(int32_t pinNumber, uint32_t* milliseconds) {
    return orv::Guarded(ORV_STATUS_ERROR, [&] { return orv::GetPinDebounceTimeout(pinNumber, milliseconds); });
}

// A pin holds one callback: a second registration answers ERROR until the first is unregistered.
OrvStatus ORV_CALL VorskRegValueChangedCallback(int32_t pinNumber, VorskValueChangedCallback callback,
                                                void* context) {
    return orv::Guarded(ORV_STATUS_ERROR,
                        [&] { return orv::RegisterValueChanged(pinNumber, callback, context); });
}

// Called from inside a callback it does not wait, so the context must outlive any call still
// running.
OrvStatus ORV_CALL VorskUnRegValueChangedCallback(int32_t pinNumber) {
    return orv::Guarded(ORV_STATUS_ERROR, [&] { return orv::UnregisterValueChanged(pinNumber); });
}

}  // extern "C"
