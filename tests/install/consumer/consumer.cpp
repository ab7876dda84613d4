// Uses both libraries through the installed headers: prints the first interface's GUID and
// the pin count of the built-in simulated machine, loaded through its control API.
#include <orv.hpp>
#if defined(ORV_CONSUMER_SIM)
#include <orv_sim.h>
#endif

#include <cstdio>

int main() {
#if defined(ORV_CONSUMER_SIM)
    if (OrvSimLoadDefaultScenario() != ORV_STATUS_SUCCESS) return 1;
#endif
    for (const WifiInterfaceInfo& i : orv::GetInterfaces()) std::printf("%s\n", i.guid);
    orv::Gpio gpio;
    std::printf("%d pins\n", static_cast<int>(gpio.PinCount()));
    return 0;
}
