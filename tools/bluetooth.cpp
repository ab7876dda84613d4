// orv bluetooth [discover [--seconds N]]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli.h"
#include "orv_wireless.h"

namespace orv::cli {

namespace {

// The tree's flags are bytes, so a nonzero value counts as set. An unset flag gives an empty
// string, which lets one printf format hold a %s for each flag.
const char* Flag(uint8_t value, const char* text) { return value ? text : ""; }

// A member of a device object of the Bluetooth document.
const char* Text(const rapidjson::Value& device, const char* name) {
    // The pointer belongs to the parsed document and is good only while that lives. A missing or
    // non-string member gives null, which Printable turns into "(none)".
    auto it = device.FindMember(name);
    return it != device.MemberEnd() && it->value.IsString() ? it->value.GetString() : nullptr;
}
// A missing member, or one that is not a boolean, reads as false.
bool Flag(const rapidjson::Value& device, const char* name) {
    auto it = device.FindMember(name);
    return it != device.MemberEnd() && it->value.IsBool() && it->value.GetBool();
}

// orv bluetooth discover [--seconds N]: every radio's inquiry, then what each saw or knows.
int Discover(const Args& args, bool json) {
    long long seconds = 10;
    // args[0] is the word "discover" itself, so the bare command has one argument and the form
    // with a duration has three; other counts are a usage error.
    if (args.size() == 3 && args[1] == "--seconds") {
        char* end = nullptr;
        seconds = std::strtoll(args[2].c_str(), &end, 10);
        // strtoll reads an empty text as 0 with nothing left over, hence the separate test. "10x"
        // leaves end at the x, and a number too big for long long is clamped to its maximum, which
        // the upper bound refuses. That bound also keeps the cast to 32 bits exact.
        if (args[2].empty() || *end || seconds < 0 || seconds > 0xFFFFFFFFll) return Usage("bluetooth");
    } else if (args.size() != 1) {
        return Usage("bluetooth");
    }
    Notice("orv: searching for Bluetooth devices in range for about " + std::to_string(seconds) +
           " s (each radio in turn)");
    char* text = nullptr;
    OrvStatus status = OrvBluetoothDiscoverJSONInfo(static_cast<uint32_t>(seconds), &text);
    // PrintDocument releases the text itself, so this path must return before the release below.
    if (json) return PrintDocument(status, text, "Bluetooth discovery");
    rapidjson::Document doc;
    // Parse copies the strings into doc, so the library's buffer can go before they are printed.
    // Without text, or when it does not parse, doc stays null and the loop is skipped.
    if (text) doc.Parse(text);
    OrvFreeWirelessJsonBuffer(text);
    if (doc.IsArray())
        for (const auto& r : doc.GetArray()) {
            // Printable's results are temporaries that live until the end of the printf statement,
            // so their c_str() pointers must not be kept beyond it.
            std::printf("%s  %s\n", Printable(Text(r, "radio_address")).c_str(), Printable(Text(r, "radio_name")).c_str());
            auto devices = r.FindMember("device_info");
            if (devices == r.MemberEnd() || !devices->value.IsArray()) continue;
            for (const auto& d : devices->value.GetArray()) {
                // A device that is only connected, neither remembered nor authenticated, is still
                // marked new.
                const bool known = Flag(d, "remembered") || Flag(d, "authenticated");
                std::printf("  %s  %s  class %s  seen %s %s%s%s%s\n", Printable(Text(d, "address")).c_str(),
                            Printable(Text(d, "name")).c_str(), Printable(Text(d, "classofDevice")).c_str(),
                            Printable(Text(d, "lastSeen")).c_str(), known ? "" : " new",
                            Flag(d, "authenticated") ? " authenticated" : "", Flag(d, "remembered") ? " remembered" : "",
                            Flag(d, "connected") ? " connected" : "");
            }
        }
    return Exit(status, "Bluetooth discovery");
}

int Bluetooth(const Args& args, bool json) {
    if (!args.empty() && args[0] == "discover") return Discover(args, json);
    if (!args.empty()) return Usage("bluetooth");
    if (json) {
        char* text = nullptr;
        OrvStatus status = OrvGetBTJSONInfo(&text);
        return PrintDocument(status, text, "Bluetooth radios");
    }
    BTRadioInfo* tree = nullptr;
    OrvStatus status = OrvGetBTInfo(&tree);
    // The tree is walked whatever the status: if it is still null, no line is printed and Exit
    // alone reports the outcome.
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

// A null json selects the text form. Neither form passes on a failed status, so a missing radio
// does not fail the overview.
void BluetoothOverview(Json* json) {
    if (json) {
        char* text = nullptr;
        OrvGetBTJSONInfo(&text);
        json->SetDocument("bluetooth", text);
        // SetDocument has parsed the text into json's own storage by now, so releasing it leaves
        // the member intact.
        OrvFreeWirelessJsonBuffer(text);
        return;
    }
    std::printf("Bluetooth\n");
    BTRadioInfo* tree = nullptr;
    // Any failure prints "none", not just a missing radio.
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
    .usage = "[discover [--seconds N]]",
    .summary = "list the Bluetooth radios and the devices each knows, or discover those in range",
    .help = "Prints each Bluetooth radio (address, name) and the devices it already knows (no\n"
            "search is started): address, name, class of device, last seen and last used, and\n"
            "whether it is authenticated, remembered, connected. Without a radio: exit status 3.\n"
            "  discover [--seconds N]\n"
            "                     every radio searches for the devices in range for about N seconds\n"
            "                     (default 10; in 1.28 s steps, at most 61.44 s), then its devices are\n"
            "                     printed, known or not (\"new\" marks those it did not know)\n"
            "--json: the library's Bluetooth document (of the discovery, for discover).\n",
    .order = 45,
    .run = Bluetooth,
    .overview = BluetoothOverview,
});

}  // namespace

}  // namespace orv::cli
