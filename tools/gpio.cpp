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

// Reads, sets and watches GPIO pins from the command line. Gpio matches a verb together with its
// number of arguments, so a known verb with the wrong arguments falls through to the usage text at
// the end. Numbers and modes are checked before the library is called, and a value is printed only
// when its call succeeded. For watch, changes arrive through a callback while the command sleeps.
// The position of a name in this table is its mode number, so the order must not change.
const char* const kModes[] = {"Input",           "Output",           "InputPullUp",
                              "InputPullDown",   "OutputOpenDrain",  "OutputOpenDrainPullUp",
                              "OutputOpenSource", "OutputOpenSourcePullDown"};

// The mode is signed, so both ends are checked before indexing: -1 and 8 each give "unknown".
const char* ModeName(int32_t mode) { return mode >= 0 && mode < 8 ? kModes[mode] : "unknown"; }

// A whole decimal number, or false.
bool Number(const std::string& text, long long& out) {
    // Without this test, strtoll would stop at the terminator of an empty text and it would pass
    // as 0.
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    // "12x" leaves end at the x and fails. A value beyond long long is clamped to its limit, which
    // the range checks for pins, modes and debounce times then refuse.
    return *end == 0;
}

bool PinArg(const std::string& text, int32_t& pin) {
    long long n;
    // Compared while still 64 bits wide, so 2147483648 is refused instead of wrapping in the cast.
    // Negative pins pass and are left to the library.
    if (!Number(text, n) || n < INT32_MIN || n > INT32_MAX) return false;
    pin = static_cast<int32_t>(n);
    return true;
}

// A mode by number (0 to 7) or by name, case as listed.
bool ModeArg(const std::string& text, uint32_t& mode) {
    long long n;
    // A numeric text is decided here: "8" fails without being tried as a name.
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
    // When stdout is a pipe or file its output is buffered, and an interrupted watch would lose
    // lines that were not flushed.
    std::fflush(stdout);
}

int Gpio(const Args& args) {
    if (args.empty()) return Usage("gpio");
    const std::string& what = args[0];
    int32_t pin = 0;
    // The only verb without a pin, so it has to be handled before the pin check below.
    if (what == "count" && args.size() == 1) {
        OrvStatus status = VorskInitialize();
        if (status != ORV_STATUS_SUCCESS) return Exit(status, "GPIO controller");
        int32_t count = 0;
        status = VorskGetPinCount(&count);
        if (status == ORV_STATUS_SUCCESS) std::printf("%d\n", count);
        return Exit(status, "pin count");
    }
    if (args.size() < 2 || !PinArg(args[1], pin)) return Usage("gpio");
    if (what == "get" && args.size() == 2) {
        int32_t level = 0;
        OrvStatus status = VorskGetLevel(pin, &level);
        if (status == ORV_STATUS_SUCCESS) std::printf("%d\n", level);
        return Exit(status, "pin level");
    }
    if (what == "set" && args.size() == 3 && (args[2] == "0" || args[2] == "1"))
        return Exit(VorskSetLevel(pin, args[2] == "1"), "pin level");
    if (what == "debounce" && args.size() == 2) {
        uint32_t ms = 0;
        OrvStatus status = VorskGetDebounceTimeout(pin, &ms);
        if (status == ORV_STATUS_SUCCESS) std::printf("%u ms\n", ms);
        return Exit(status, "debounce timeout");
    }
    if (what == "debounce" && args.size() == 3) {
        long long ms = 0;
        // The upper bound keeps the cast exact: 4294967296 would otherwise turn into a timeout of
        // 0.
        if (!Number(args[2], ms) || ms < 0 || ms > 0xFFFFFFFFll) return Usage("gpio");
        return Exit(VorskSetDebounceTimeout(pin, static_cast<uint32_t>(ms)), "debounce timeout");
    }
    if (what == "mode" && args.size() == 2) {
        int32_t mode = 0;
        OrvStatus status = VorskGetDirection(pin, &mode);
        if (status == ORV_STATUS_SUCCESS) std::printf("%d %s\n", mode, ModeName(mode));
        return Exit(status, "drive mode");
    }
    // If ModeArg refuses the text, no later branch matches "mode" and the usage text follows.
    uint32_t mode = 0;
    if (what == "mode" && args.size() == 3 && ModeArg(args[2], mode))
        return Exit(VorskSetDirection(pin, mode), "drive mode");
    if (what == "watch") {
        long long seconds = -1;  // until interrupted
        if (args.size() == 4 && args[2] == "--seconds") {
            if (!Number(args[3], seconds) || seconds < 0) return Usage("gpio");
        } else if (args.size() != 2) {
            return Usage("gpio");
        }
        OrvStatus status = VorskRegValueChangedCallback(pin, PrintChange, nullptr);
        if (status != ORV_STATUS_SUCCESS) return Exit(status, "watch");
        // This loop has no exit, so without --seconds the callback stays registered until the
        // process ends.
        if (seconds < 0)
            for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        return Exit(VorskUnRegValueChangedCallback(pin), "watch");
    }
    return Usage("gpio");
}

void GpioOverview() {
    std::printf("GPIO\n");
    int32_t count = 0;
    // The pin count is asked for only after initialization succeeded, and either failure counts as
    // no controller.
    if (VorskInitialize() != ORV_STATUS_SUCCESS || VorskGetPinCount(&count) != ORV_STATUS_SUCCESS) {
        std::printf("  no controller\n\n");
        return;
    }
    std::printf("  default controller, %d pins\n", count);
    std::printf("\n");
}

// `watch` prints every change as it arrives, until --seconds N have passed (or it is
// interrupted). On the simulated machine nothing changes a pin by itself, so it prints nothing
// there unless something else of the same process drives the pin.
const bool registered =
    Register({"gpio", "count | get PIN | set PIN 0|1 | mode PIN [MODE] | debounce PIN [MS] | watch PIN [--seconds N]",
              "the default GPIO controller's pins: count, level, drive mode, changes", 60, Gpio,
              GpioOverview});

}  // namespace

}  // namespace orv::cli
