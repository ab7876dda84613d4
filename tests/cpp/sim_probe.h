// The simulated machine for the C++17 header test, whose control API needs C++20.
#pragma once
#include <cstdint>

namespace probe {
bool LoadScenario(const char* json);
int64_t HeldTotal();  // WLAN sessions and memory, Bluetooth handles
int GpioRegistrations(int32_t pin);
void SetPinLevel(int32_t pin, int32_t level);  // as the outside world would
void WaitForGpioEvents();
void WaitForWlanNotifications();
}  // namespace probe
