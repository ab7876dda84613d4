// The exports of Vorsk (the name list is exports.txt beside this file). Each runs its operation
// inside Reported, which makes a failure the thread's last error and clears it on success, and
// lets no exception leave: one that escapes an operation (an allocation failure) becomes
// ORV_STATUS_ERROR (UNSUPPORTED for VorskInitialize).
#include <cstdlib>

#include "gpio.h"
#include "common/export_guard.h"
#include "common/failure.h"

namespace {

// An export's body, guarded and reported under the export's name.
template <typename F>
OrvStatus Run(const char* exportName, OrvStatus onException, F&& body) {
    // Guarded sits inside Reported, so an exception has already become onException when Reported
    // sees the result and records it like any other failure.
    return orv::Reported(exportName, [&] {
        return orv::Guarded(onException, [&] {
            try {
                return body();
            } catch (const std::bad_alloc&) {
                // Noted while the exception is still in flight; the rethrow then leaves the choice
                // of status to Guarded. Other exception types pass by without this note.
                orv::NoteCheck("memory ran short");
                throw;
            }
        });
    });
}

}  // namespace

extern "C" {

OrvStatus ORV_CALL VorskInitialize(void) {
    // __func__ is taken here, outside the lambda, where it still names the export; inside it would
    // name the lambda's call operator.
    return Run(__func__, ORV_STATUS_UNSUPPORTED, [] { return orv::InitializeGpio(); });
}

OrvStatus ORV_CALL VorskUnInitialize(void) {
    // An escaping exception yields SUCCESS here, the one status the operation itself returns.
    return Run(__func__, ORV_STATUS_SUCCESS, [] { return orv::UnInitializeGpio(); });
}

OrvStatus ORV_CALL VorskGetPinCount(int32_t* count) {
    // Unlike the pin operations, this does not fetch the controller: before a successful fetch it
    // sets *count to 0 and answers NOT_INITIALIZED.
    return Run(__func__, ORV_STATUS_ERROR, [&] { return orv::GetPinCount(count); });
}

OrvStatus ORV_CALL VorskGetLevel(int32_t pinNumber, int32_t* level) {
    return Run(__func__, ORV_STATUS_ERROR, [&] { return orv::GetPinLevel(pinNumber, level); });
}

OrvStatus ORV_CALL VorskSetLevel(int32_t pinNumber, int32_t level) {
    // Any nonzero level drives the pin high, so 1, 5 and -1 act alike.
    return Run(__func__, ORV_STATUS_ERROR, [&] { return orv::SetPinLevel(pinNumber, level); });
}

OrvStatus ORV_CALL VorskGetDirection(int32_t pinNumber, int32_t* direction) {
    return Run(__func__, ORV_STATUS_ERROR, [&] { return orv::GetPinDirection(pinNumber, direction); });
}

OrvStatus ORV_CALL VorskSetDirection(int32_t pinNumber, uint32_t direction) {
    return Run(__func__, ORV_STATUS_ERROR, [&] { return orv::SetPinDirection(pinNumber, direction); });
}

OrvStatus ORV_CALL VorskSetDebounceTimeout(int32_t pinNumber, uint32_t milliseconds) {
    // The milliseconds are widened to 64 bits before scaling, so even 4294967295 does not
    // overflow.
    return Run(__func__, ORV_STATUS_ERROR, [&] { return orv::SetPinDebounceTimeout(pinNumber, milliseconds); });
}

OrvStatus ORV_CALL VorskGetDebounceTimeout(int32_t pinNumber, uint32_t* milliseconds) {
    return Run(__func__, ORV_STATUS_ERROR, [&] { return orv::GetPinDebounceTimeout(pinNumber, milliseconds); });
}

OrvStatus ORV_CALL VorskRegValueChangedCallback(int32_t pinNumber, VorskValueChangedCallback callback,
                                                void* context) {
    // A pin takes one callback at a time: registering again before unregistering gives ERROR.
    return Run(__func__, ORV_STATUS_ERROR,
               [&] { return orv::RegisterValueChanged(pinNumber, callback, context); });
}

OrvStatus ORV_CALL VorskUnRegValueChangedCallback(int32_t pinNumber) {
    return Run(__func__, ORV_STATUS_ERROR, [&] { return orv::UnregisterValueChanged(pinNumber); });
}

OrvStatus ORV_CALL VorskStartChangeReader(int32_t pinNumber, uint32_t capacity) {
    return Run(__func__, ORV_STATUS_ERROR, [&] { return orv::StartChangeReader(pinNumber, capacity); });
}

OrvStatus ORV_CALL VorskReadChanges(int32_t pinNumber, VorskChangeRecord* records, uint32_t capacity,
                                    uint32_t* count, int32_t* overflowed) {
    return Run(__func__, ORV_STATUS_ERROR,
               [&] { return orv::ReadChanges(pinNumber, records, capacity, count, overflowed); });
}

OrvStatus ORV_CALL VorskWaitForChange(int32_t pinNumber, uint32_t timeoutMs) {
    // ChangeReader::Wait in orv.hpp tells a timeout or a stop from other failures by searching the
    // last-error text, so changing that wording makes it throw instead of returning false.
    return Run(__func__, ORV_STATUS_ERROR, [&] { return orv::WaitForChange(pinNumber, timeoutMs); });
}

OrvStatus ORV_CALL VorskStopChangeReader(int32_t pinNumber) {
    return Run(__func__, ORV_STATUS_ERROR, [&] { return orv::StopChangeReader(pinNumber); });
}

OrvStatus ORV_CALL VorskGetLastErrorJSONInfo(char** json) {
    // Does not go through Run, whose success would clear the very error being read.
    return orv::ProduceInto(json, [] { return orv::GetLastErrorJson(); });
}

OrvStatus ORV_CALL VorskFreeJsonBuffer(char* json) {
    // Null is accepted, which GpioLastErrorText in orv.hpp relies on when no text was produced.
    std::free(json);
    return ORV_STATUS_SUCCESS;
}

}  // extern "C"
