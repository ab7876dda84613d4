// What the simulated Windows Runtime and its GPIO controller keep while the machine runs.
// Members of Machine, guarded by the machine's lock.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "platform/gpio_abi.h"
#include "sim/scenario/scenario.h"

namespace orv::sim {

// Every reference to a runtime object the machine handed out (each creation and AddRef adds
// one, each Release removes one) and every string WindowsCreateString made. Objects remember
// the generation of the machine they were made on (Machine::generation), so that a reloaded
// machine starts from zero.
struct RuntimeState {
    int64_t references = 0;
};

// The runtime's handler registered on a pin object (gpio.cpp), and a raised level change
// waiting for one of the runtime's threads: the registrations present when it was raised.
struct GpioRegistration {
    int32_t pinNumber = 0;
    ABI::Windows::Devices::Gpio::IGpioPin* pin = nullptr;  // the pin object it was added to
    ABI::Windows::Devices::Gpio::IGpioPinValueChangedHandler* handler = nullptr;  // one reference
};
struct GpioEvent {
    int32_t pinNumber = 0;
    int32_t edge = 0;
    std::vector<int64_t> tokens;
    uint64_t number = 0;  // in the order raised, from 1, never reused
};

// A change delivered on a thread created for it (eventThreads "new"): the handlers registered
// when it was raised, with one reference to each, held from that moment; and whether its thread
// has run (it left the change to the thread delivering the pin's earlier changes).
struct GpioHeldHandler {
    int64_t token = 0;
    ABI::Windows::Devices::Gpio::IGpioPinValueChangedHandler* handler = nullptr;
    ABI::Windows::Devices::Gpio::IGpioPin* pin = nullptr;
};
struct GpioOwnDelivery {
    uint64_t number = 0;
    int32_t edge = 0;
    std::vector<GpioHeldHandler> held;
    bool arrived = false;
};
// One pin's changes that have threads of their own, in the order raised, and the one being
// delivered (0: none).
struct GpioOwnDeliveries {
    std::deque<GpioOwnDelivery> queued;
    uint64_t delivering = 0;
};

struct GpioState {
    std::map<int32_t, Pin> pins;  // pins named so far, with their current level and mode
    std::set<int32_t> openPins;   // opened and not closed yet
    std::map<int64_t, GpioRegistration> registrations;  // by token
    int64_t nextToken = 0x100000000;
    std::deque<GpioEvent> events;  // raised, not delivered yet
    // What the runtime's threads are delivering: one event per thread, at most one per pin, so
    // that the changes of one pin arrive in order while those of different pins overlap.
    std::multiset<int32_t> deliveringPins;
    std::multiset<int64_t> deliveringTokens;  // the registrations whose handlers run now
    std::set<uint64_t> deliveringEvents;      // the numbers of the events
    std::map<int32_t, GpioOwnDeliveries> ownThreadEvents;  // eventThreads "new", by pin
};

}  // namespace orv::sim
