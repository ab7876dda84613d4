// What the GPIO controller (gpio.cpp) and its change readers (gpio_change_reader.cpp) ask of each
// other. Lock() held for each.
#pragma once

#include <optional>

#include "sim/core/machine.h"

namespace orv::sim {

// The number of `pin` when it is a pin object of this machine and open.
std::optional<int32_t> OpenPinNumber(Machine& m, ABI::Windows::Devices::Gpio::IGpioPin* pin);

// A level change of a pin, recorded by its change reader when one records that edge.
void RecordGpioChange(Machine& m, int32_t pinNumber, int32_t edge);

// The pin is being closed: its change reader is closed with it (its waits cancelled).
void CloseGpioChangeReader(Machine& m, int32_t pinNumber);

// Wakes whoever waits for the runtime's deliveries (WaitForGpioEvents).
void NotifyGpioWaiters();

}  // namespace orv::sim
