// orv bluetooth
#include <cstdio>

#include "cli.h"
#include "orv_wireless.h"

namespace orv::cli {

namespace {

const char* Flag(uint8_t value, const char* text) { return value ? text : ""; }

int Bluetooth(const Args& args, bool json) {
    if (!args.empty()) return Usage("bluetooth");
    if (json) {
        char* text = nullptr;
        OrvStatus status = OrvGetBTJSONInfo(&text);
        return PrintDocument(status, text, "Bluetooth radios");
    }
    BTRadioInfo* tree = nullptr;
    OrvStatus status = OrvGetBTInfo(&tree);
    for (BTRadioInfo* r = tree; r; r = r->next) {
        std::printf("%s  %s\n", Printable(r->address).c_str(), Printable(r->name).c_str());
        for (BTDeviceInfo* d = r->devices; d; d = d->next)
            std::printf("  %s  %s  class %s  seen %s  used %s %s%s%s\n", Printable(d->address).c_str(),
                        Printable(d->name).c_str(), Printable(d->classOfDevice).c_str(), Printable(d->lastSeen).c_str(),
                        Printable(d->lastUsed).c_str(), Flag(d->authenticated, " authenticated"),
                        Flag(d->remembered, " remembered"), Flag(d->connected, " connected"));
    }
    FreeBluetoothTree(tree);
    return Exit(status, "Bluetooth radios");
}

void BluetoothOverview(Json* json) {
    if (json) {
        char* text = nullptr;
        OrvGetBTJSONInfo(&text);
        json->SetDocument("bluetooth", text);
        OrvFreeWirelessJsonBuffer(text);
        return;
    }
    std::printf("Bluetooth\n");
    BTRadioInfo* tree = nullptr;
    if (OrvGetBTInfo(&tree) != ORV_STATUS_SUCCESS) std::printf("  none\n");
    for (BTRadioInfo* r = tree; r; r = r->next) {
        std::printf("  %s (%s)\n", Printable(r->name).c_str(), Printable(r->address).c_str());
        if (!r->devices) std::printf("      no known device\n");
        for (BTDeviceInfo* d = r->devices; d; d = d->next)
            std::printf("      %s %s%s%s%s\n", Printable(d->address).c_str(), Printable(d->name).c_str(),
                        Flag(d->authenticated, ", paired"), Flag(d->connected, ", connected"),
                        Flag(d->remembered, ", remembered"));
    }
    FreeBluetoothTree(tree);
    std::printf("\n");
}

// 45: before the hosted network (50). Equal places would leave the order to the linker's order of
// static initialization, which differs between the Linux and Windows builds.
const bool registered = Register({
    .name = "bluetooth",
    .usage = "",
    .summary = "list the Bluetooth radios and the devices each knows",
    .help = "Prints each Bluetooth radio (address, name) and the devices it already knows (no\n"
            "search is started): address, name, class of device, last seen and last used, and\n"
            "whether it is authenticated, remembered, connected. Without a radio: exit status 3.\n"
            "--json: the library's Bluetooth document.\n",
    .order = 45,
    .run = Bluetooth,
    .overview = BluetoothOverview,
});

}  // namespace

}  // namespace orv::cli
