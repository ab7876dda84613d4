// orv bluetooth
#include <cstdio>
#include <cstdlib>

#include "cli.h"
#include "orv_wireless.h"

namespace orv::cli {

namespace {

// Frees the tree as orv_wireless.h describes: every text, then the record.
void FreeTree(BTRadioInfo* radio) {
    while (radio) {
        BTRadioInfo* nextRadio = radio->next;
        for (BTDeviceInfo* device = radio->devices; device;) {
            BTDeviceInfo* nextDevice = device->next;
            std::free(device->name);
            std::free(device->address);
            std::free(device->classOfDevice);
            std::free(device->lastSeen);
            std::free(device->lastUsed);
            std::free(device);
            device = nextDevice;
        }
        std::free(radio->name);
        std::free(radio->address);
        std::free(radio);
        radio = nextRadio;
    }
}

const char* Flag(uint8_t value, const char* text) { return value ? text : ""; }

int Bluetooth(const Args& args) {
    for (const auto& a : args)
        if (a != "--json") return Usage("bluetooth");
    if (HasFlag(args, "--json")) {
        char* json = nullptr;
        OrvStatus status = OrvGetBTJSONInfo(&json);
        if (json) std::printf("%s\n", json);
        OrvFreeWirelessJsonBuffer(json);
        return Exit(status, "Bluetooth radios");
    }
    BTRadioInfo* tree = nullptr;
    OrvStatus status = OrvGetBTInfo(&tree);
    for (BTRadioInfo* r = tree; r; r = r->next) {
        std::printf("%s  %s\n", Show(r->address), Show(r->name));
        for (BTDeviceInfo* d = r->devices; d; d = d->next)
            std::printf("  %s  %s  class %s  seen %s  used %s %s%s%s\n", Show(d->address),
                        Show(d->name), Show(d->classOfDevice), Show(d->lastSeen),
                        Show(d->lastUsed), Flag(d->authenticated, " authenticated"),
                        Flag(d->remembered, " remembered"), Flag(d->connected, " connected"));
    }
    FreeTree(tree);
    return Exit(status, "Bluetooth radios");
}

void BluetoothOverview() {
    std::printf("Bluetooth\n");
    BTRadioInfo* tree = nullptr;
    if (OrvGetBTInfo(&tree) != ORV_STATUS_SUCCESS) std::printf("  none\n");
    for (BTRadioInfo* r = tree; r; r = r->next) {
        std::printf("  %s (%s)\n", Show(r->name), Show(r->address));
        if (!r->devices) std::printf("      no known device\n");
        for (BTDeviceInfo* d = r->devices; d; d = d->next)
            std::printf("      %s %s%s%s%s\n", Show(d->address), Show(d->name),
                        Flag(d->authenticated, ", paired"), Flag(d->connected, ", connected"),
                        Flag(d->remembered, ", remembered"));
    }
    FreeTree(tree);
    std::printf("\n");
}

// 45: before the hosted network (50). Equal places would leave the order to the linker's order of
// static initialization, which differs between the Linux and Windows builds.
const bool registered = Register({"bluetooth", "[--json]",
                                  "list the Bluetooth radios and the devices each knows", 45,
                                  Bluetooth, BluetoothOverview});

}  // namespace

}  // namespace orv::cli
