// Uses both libraries through the installed headers: prints the first interface's GUID and
// the pin count of the built-in simulated machine.
#include <orv.hpp>

#include <cstdio>

int main() {
    for (const WifiInterfaceInfo& i : orv::GetInterfaces()) std::printf("%s\n", i.guid);
    orv::Gpio gpio;
    std::printf("%d pins\n", static_cast<int>(gpio.PinCount()));
    return 0;
}
