/*
 * Passes calls straight to the simulator's control API, so a test that includes only the header
 * needs no C++20.
 */
#include "sim_probe.h"

#include "sim/core/control.h"

namespace probe {
bool LoadScenario(const char* json) { return orv::sim::LoadScenario(json); }
int64_t HeldTotal() {
    orv::sim::Held held = orv::sim::HeldResources();
    // A nonzero sum does not tell which of the three is held.
    return held.wlanSessions + held.wlanMemory + held.bluetoothHandles;
}
int GpioRegistrations(int32_t pin) { return orv::sim::GetGpioPinStatus(pin).registrations; }
void SetPinLevel(int32_t pin, int32_t level) { orv::sim::SetGpioPinLevel(pin, level); }
void WaitForGpioEvents() { orv::sim::WaitForGpioEvents(); }
void WaitForWlanNotifications() { orv::sim::WaitForWlanNotifications(); }
}  // namespace probe
