// The GPIO controller's control exports (include/orv_sim.h): a pin driven from outside.
#include "sim/core/control_api.h"
#include "sim/core/machine.h"

using namespace orv::sim;
#if !defined(_WIN32)
using namespace orv::win32;  // the platform's types (GUID)
#endif

extern "C" {

// Lets code outside the simulator set a pin's level, read its state as JSON and wait for event
// deliveries, reporting bad arguments and unknown pins as a status through Refuse.
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimSetPinLevel(int32_t pinNumber, int32_t level) {
    return Guarded([&] {
        if (level != 0 && level != 1) return Refuse(ORV_STATUS_INVALID_PARAMETER, "a level is 0 or 1");
        if (!SetGpioPinLevel(pinNumber, level))
            return Refuse(ORV_STATUS_NOT_FOUND, "the controller has no pin " + std::to_string(pinNumber));
        return ORV_STATUS_SUCCESS;
    });
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimGetPinJSON(int32_t pinNumber, char** json) {
    // Checked before Guarded because *json is set to null next, so that a refused pin leaves no
    // stale pointer with the caller.
    if (!json) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no out-argument");
    *json = nullptr;
    return Guarded([&] {
        GpioPinStatus s = GetGpioPinStatus(pinNumber);
        if (!s.exists) return Refuse(ORV_STATUS_NOT_FOUND, "the controller has no pin " + std::to_string(pinNumber));
        *json = NewText("{\"pin\":" + std::to_string(pinNumber) + ",\"level\":" + std::to_string(s.level) +
                        ",\"driveMode\":" + std::to_string(s.driveMode) +
                        ",\"debounceTimeout\":" + std::to_string(s.debounceTimeout) +
                        ",\"open\":" + (s.open ? "true" : "false") +
                        ",\"registrations\":" + std::to_string(s.registrations) + "}");
        return ORV_STATUS_SUCCESS;
    });
}

// Completed handlers of change-reader waits run on threads of their own, so a caller that sets a
// level should wait here before checking what they did.
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimWaitForGpioEvents(void) {
    return Guarded([&] {
        WaitForGpioEvents();
        return ORV_STATUS_SUCCESS;
    });
}

}  // extern "C"
