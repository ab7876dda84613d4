// orv gpio count | get PIN | set PIN 0|1 | mode PIN [MODE] | watch PIN [--seconds N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "cli.h"
#include "vorsk.h"

namespace orv::cli {

namespace {

const char* const kModes[] = {"Input",           "Output",           "InputPullUp",
                              "InputPullDown",   "OutputOpenDrain",  "OutputOpenDrainPullUp",
                              "OutputOpenSource", "OutputOpenSourcePullDown"};

const char* ModeName(int32_t mode) { return mode >= 0 && mode < 8 ? kModes[mode] : "unknown"; }

// A whole decimal number, or false.
bool Number(const std::string& text, long long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    return *end == 0;
}

bool PinArg(const std::string& text, int32_t& pin) {
    long long n;
    if (!Number(text, n) || n < INT32_MIN || n > INT32_MAX) return false;
    pin = static_cast<int32_t>(n);
    return true;
}

// A mode by number (0 to 7) or by name, case as listed.
bool ModeArg(const std::string& text, uint32_t& mode) {
    long long n;
    if (Number(text, n)) {
        if (n < 0 || n > 7) return false;
        mode = static_cast<uint32_t>(n);
        return true;
    }
    for (uint32_t i = 0; i < 8; ++i)
        if (text == kModes[i]) return mode = i, true;
    return false;
}

void ORV_CALL PrintChange(int32_t pin, int32_t edge, int32_t level, void*) {
    std::printf("pin %d: %s edge, level %d\n", pin, edge ? "rising" : "falling", level);
    std::fflush(stdout);
}

void ORV_CALL PrintChangeJson(int32_t pin, int32_t edge, int32_t level, void*) {
    Json().Set("pin", pin).Set("edge", edge ? "rising" : "falling").Set("level", level).PrintLine();
}

int Watch(int32_t pin, const Args& args, bool json) {
    long long seconds = -1;  // until interrupted
    if (args.size() == 4 && args[2] == "--seconds") {
        if (!Number(args[3], seconds) || seconds < 0) return Usage("gpio");
    } else if (args.size() != 2) {
        return Usage("gpio");
    }
    OrvStatus status = VorskRegValueChangedCallback(pin, json ? PrintChangeJson : PrintChange, nullptr);
    if (status != ORV_STATUS_SUCCESS) return Exit(status, "watch");
    Notice("orv: watching pin " + std::to_string(pin) + " for level changes, each printed as it comes, " +
           (seconds < 0 ? std::string("until stopped") : "for " + std::to_string(seconds) + " s") +
           " (Ctrl-C stops)");
    if (seconds < 0)
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return Exit(VorskUnRegValueChangedCallback(pin), "watch");
}

int Gpio(const Args& args, bool json) {
    if (args.empty()) return Usage("gpio");
    const std::string& what = args[0];
    int32_t pin = 0;
    if (what == "count" && args.size() == 1) {
        OrvStatus status = VorskInitialize();
        if (status != ORV_STATUS_SUCCESS) return Exit(status, "GPIO controller");
        int32_t count = 0;
        status = VorskGetPinCount(&count);
        if (status != ORV_STATUS_SUCCESS) return Exit(status, "pin count");
        if (!json) std::printf("%d\n", count);
        return Done(json, Json().Set("pins", count));
    }
    if (args.size() < 2 || !PinArg(args[1], pin)) return Usage("gpio");
    Json result;
    result.Set("pin", pin);
    if (what == "get" && args.size() == 2) {
        int32_t level = 0;
        OrvStatus status = VorskGetLevel(pin, &level);
        if (status != ORV_STATUS_SUCCESS) return Exit(status, "pin level");
        if (!json) std::printf("%d\n", level);
        return Done(json, result.Set("level", level));
    }
    if (what == "set" && args.size() == 3 && (args[2] == "0" || args[2] == "1")) {
        OrvStatus status = VorskSetLevel(pin, args[2] == "1");
        if (status != ORV_STATUS_SUCCESS) return Exit(status, "pin level");
        return Done(json, result.Set("level", args[2] == "1" ? 1 : 0));
    }
    if (what == "debounce" && args.size() == 2) {
        uint32_t ms = 0;
        OrvStatus status = VorskGetDebounceTimeout(pin, &ms);
        if (status != ORV_STATUS_SUCCESS) return Exit(status, "debounce timeout");
        if (!json) std::printf("%u ms\n", ms);
        return Done(json, result.Set("debounceMs", ms));
    }
    if (what == "debounce" && args.size() == 3) {
        long long ms = 0;
        if (!Number(args[2], ms) || ms < 0 || ms > 0xFFFFFFFFll) return Usage("gpio");
        OrvStatus status = VorskSetDebounceTimeout(pin, static_cast<uint32_t>(ms));
        if (status != ORV_STATUS_SUCCESS) return Exit(status, "debounce timeout");
        return Done(json, result.Set("debounceMs", static_cast<int64_t>(ms)));
    }
    if (what == "mode" && args.size() == 2) {
        int32_t mode = 0;
        OrvStatus status = VorskGetDirection(pin, &mode);
        if (status != ORV_STATUS_SUCCESS) return Exit(status, "drive mode");
        if (!json) std::printf("%d %s\n", mode, ModeName(mode));
        return Done(json, result.Set("mode", mode).Set("name", ModeName(mode)));
    }
    uint32_t mode = 0;
    if (what == "mode" && args.size() == 3 && ModeArg(args[2], mode)) {
        OrvStatus status = VorskSetDirection(pin, mode);
        if (status != ORV_STATUS_SUCCESS) return Exit(status, "drive mode");
        return Done(json, result.Set("mode", mode).Set("name", ModeName(static_cast<int32_t>(mode))));
    }
    if (what == "watch") return Watch(pin, args, json);
    return Usage("gpio");
}

void GpioOverview(Json* json) {
    int32_t count = 0;
    bool present = VorskInitialize() == ORV_STATUS_SUCCESS && VorskGetPinCount(&count) == ORV_STATUS_SUCCESS;
    if (json) {
        if (present) json->Set("gpio", Json().Set("pins", count));
        else json->Set("gpio", static_cast<const char*>(nullptr));
        return;
    }
    std::printf("GPIO\n");
    if (present) std::printf("  default controller, %d pins\n\n", count);
    else std::printf("  no controller\n\n");
}

// On the simulated machine nothing changes a pin by itself, so `watch` prints nothing there
// unless something else of the same process drives the pin.
const bool registered = Register({
    .name = "gpio",
    .usage = "count | get PIN | set PIN 0|1 | mode PIN [MODE] | debounce PIN [MS] | watch PIN [--seconds N]",
    .summary = "GPIO pins: count, level, drive mode, debounce, changes",
    .help = "  count              the number of pins of the default GPIO controller\n"
            "  get PIN            the pin's level, 0 or 1\n"
            "  set PIN 0|1        drive the pin low or high\n"
            "  mode PIN [MODE]    the pin's drive mode, or set it: 0 to 7 or Input, Output,\n"
            "                     InputPullUp, InputPullDown, OutputOpenDrain, OutputOpenDrainPullUp,\n"
            "                     OutputOpenSource, OutputOpenSourcePullDown\n"
            "  debounce PIN [MS]  the pin's debounce timeout in milliseconds, or set it\n"
            "  watch PIN [--seconds N]\n"
            "                     print each level change of the pin as it comes (with --json one\n"
            "                     object per line), for N seconds or until interrupted (Ctrl-C)\n"
            "--json: {\"pins\"}, {\"pin\", \"level\"}, {\"pin\", \"mode\", \"name\"}, {\"pin\", \"debounceMs\"};\n"
            "a change {\"pin\", \"edge\": \"rising\"|\"falling\", \"level\"}.\n",
    .order = 60,
    .run = Gpio,
    .overview = GpioOverview,
});

}  // namespace

}  // namespace orv::cli
