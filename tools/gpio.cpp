// orv gpio count | get PIN | set PIN 0|1 | mode PIN [MODE] | debounce PIN [MS] |
//          watch PIN [--seconds N] | wait PIN [--timeout MS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli.h"
#include "vorsk.h"

namespace orv::cli {

namespace {

// Carries out the gpio command: counts the pins, reads or sets one pin's level, drive mode or
// debounce timeout, or prints its level changes with their recorded times. Gpio picks the branch
// from the first word and the number of arguments, and what fits no branch ends in Usage. Watching
// and waiting work through a change reader, which is started on the pin before changes are waited
// for and read. The mode names here stand in the order of their mode numbers, so a name's index is
// the number passed to the library.
const char* const kModes[] = {"Input",           "Output",           "InputPullUp",
                              "InputPullDown",   "OutputOpenDrain",  "OutputOpenDrainPullUp",
                              "OutputOpenSource", "OutputOpenSourcePullDown"};

// The bound 8 is the length of kModes and is repeated in ModeArg, so a mode added to the table
// needs both changed.
const char* ModeName(int32_t mode) { return mode >= 0 && mode < 8 ? kModes[mode] : "unknown"; }

// A whole decimal number, or false.
bool Number(const std::string& text, long long& out) {
    // strtoll on an empty text would stop at its terminator at once, and the test below would take
    // that for a valid 0.
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    // The whole text must have been used: "12x" stops at the x and fails. strtoll skips leading
    // blanks, accepts a sign and clamps values that are too large, so range checks are left to the
    // caller.
    return *end == 0;
}

bool PinArg(const std::string& text, int32_t& pin) {
    long long n;
    // The check is made on the wider type, before the cast could change the value: 2147483648 is
    // refused. Negative numbers that fit pass and are left to the library call.
    if (!Number(text, n) || n < INT32_MIN || n > INT32_MAX) return false;
    pin = static_cast<int32_t>(n);
    return true;
}

// A mode by number (0 to 7) or by name, case as listed.
bool ModeArg(const std::string& text, uint32_t& mode) {
    long long n;
    if (Number(text, n)) {
        // A number out of range fails here and is not tried as a name.
        if (n < 0 || n > 7) return false;
        mode = static_cast<uint32_t>(n);
        return true;
    }
    // Names must match exactly: "InputPullUp" stores 2 and returns true, "inputpullup" matches
    // nothing and leaves mode as it was.
    for (uint32_t i = 0; i < 8; ++i)
        if (text == kModes[i]) return mode = i, true;
    return false;
}

// The records a change reader holds for the pin are read in batches of this many.
constexpr uint32_t kBatch = 64;
// Room for the changes that come between two reads.
constexpr uint32_t kReaderCapacity = 4096;

// A change with its time (the system's relative time, in seconds with seven decimals).
void PrintRecord(int32_t pin, const VorskChangeRecord& r, bool json) {
    const char* edge = r.edge ? "rising" : "falling";
    if (json) {
        Json().Set("pin", pin).Set("edge", edge).Set("time100ns", r.time100ns).PrintLine();
        return;
    }
    // There are 10000000 units of 100 ns in a second, so 123456789 prints as 12.3456789. The
    // padding to seven digits keeps leading zeros: 10000005 prints as 1.0000005, not 1.5.
    std::printf("pin %d: %s edge at %lld.%07lld s\n", pin, edge, static_cast<long long>(r.time100ns / 10000000),
                static_cast<long long>(r.time100ns % 10000000));
    // Output to a pipe or file is normally buffered, so without the flush a reader would not see
    // the change as it comes.
    std::fflush(stdout);
}

// Prints what the pin's reader holds; false (with the reason) when it cannot be read.
bool PrintChanges(int32_t pin, bool json, int& status) {
    VorskChangeRecord records[kBatch];
    for (;;) {
        uint32_t count = 0;
        int32_t overflowed = 0;
        OrvStatus s = VorskReadChanges(pin, records, kBatch, &count, &overflowed);
        if (overflowed) {
            // In text form the loss goes to standard error, so standard output holds only changes;
            // in JSON it is a line of its own among them.
            if (json) Json().Set("pin", pin).Set("overflowed", true).PrintLine();
            else std::fprintf(stderr, "orv: pin %d: changes were lost, more came than the reader holds\n", pin);
        }
        for (uint32_t i = 0; i < count; ++i) PrintRecord(pin, records[i], json);
        // Tested after the records are printed, so those delivered along with a failure are not
        // dropped. The caller's status is written only in this case.
        if (s != ORV_STATUS_SUCCESS) {
            status = Exit(s, "changes");
            return false;
        }
        // A full batch may mean that more is held, so it reads again. With 130 records the reads
        // give 64, 64 and 2; with exactly 128 a third read gives 0 and ends the loop.
        if (count < kBatch) return true;
    }
}

// Every change of the pin as it comes, from its change reader, with the time it was recorded.
int Watch(int32_t pin, const Args& args, bool json) {
    long long seconds = -1;  // until interrupted
    // args still holds the word and the pin at 0 and 1, so options start at index 2 and only two
    // or four arguments can be right.
    if (args.size() == 4 && args[2] == "--seconds") {
        if (!Number(args[3], seconds) || seconds < 0) return Usage("gpio");
    } else if (args.size() != 2) {
        return Usage("gpio");
    }
    // Started before the notice, so that changes made once the user is told of the watch are
    // already recorded.
    OrvStatus status = VorskStartChangeReader(pin, kReaderCapacity);
    if (status != ORV_STATUS_SUCCESS) return Exit(status, "watch");
    Notice("orv: watching pin " + std::to_string(pin) + " for level changes, each printed as it comes, " +
           (seconds < 0 ? std::string("until stopped") : "for " + std::to_string(seconds) + " s") +
           " (Ctrl-C stops)");
    // A steady clock keeps the duration right when the system time is changed. Without a limit
    // this value is not used.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds < 0 ? 0 : seconds);
    int result = kSuccess;
    for (;;) {
        uint32_t waitMs = 0xFFFFFFFF;  // INFINITE
        if (seconds >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            // With less than a whole millisecond left the cast gives 0 and the loop ends. With
            // --seconds 0 this happens in the first round, before a wait.
            if (left.count() <= 0) break;
            // The cap is one below the value for no limit, so a long limit cannot turn into an
            // endless wait. It is about 49.7 days; a longer watch goes round the loop again.
            waitMs = static_cast<uint32_t>(std::min<long long>(left.count(), 0xFFFFFFFEll));
        }
        VorskWaitForChange(pin, waitMs);  // a change, or the time is up
        if (!PrintChanges(pin, json, result)) break;
    }
    // When the time ran out, one last read prints changes that came after the previous one. After
    // a failed read it is skipped.
    if (result == kSuccess && !PrintChanges(pin, json, result)) return result;
    OrvStatus stop = VorskStopChangeReader(pin);
    // An earlier failure takes precedence over the outcome of the stop.
    return result != kSuccess ? result : Exit(stop, "watch");
}

// Waits for the pin's next change: prints it with its time, or exits 4 when the time runs out.
int Wait(int32_t pin, const Args& args, bool json) {
    uint32_t timeoutMs = 0xFFFFFFFF;  // INFINITE
    if (args.size() == 4 && args[2] == "--timeout") {
        if (!Milliseconds(args[3], timeoutMs)) return Usage("gpio");
    } else if (args.size() != 2) {
        return Usage("gpio");
    }
    // Room for one record is enough, since only the next change is printed.
    OrvStatus status = VorskStartChangeReader(pin, 1);
    if (status != ORV_STATUS_SUCCESS) return Exit(status, "wait");
    ShowWait("a change of pin " + std::to_string(pin), timeoutMs);
    status = VorskWaitForChange(pin, timeoutMs);
    VorskChangeRecord record{};
    uint32_t count = 0;
    int32_t overflowed = 0;
    // After a failed or timed-out wait nothing is read, so count stays 0 and the wait's own status
    // reaches Exit.
    if (status == ORV_STATUS_SUCCESS) status = VorskReadChanges(pin, &record, 1, &count, &overflowed);
    int result = Exit(status, "wait");  // before the stop, whose success clears the last error
    VorskStopChangeReader(pin);
    if (result == kSuccess && count == 1) PrintRecord(pin, record, json);
    return result;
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
    // The count command is handled above because it takes no pin. The size test must come first,
    // as it guards args[1].
    if (args.size() < 2 || !PinArg(args[1], pin)) return Usage("gpio");
    // Filled with the pin once; the branches below add their own members to it.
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
        // Reports the level that was asked for; the pin is not read back.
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
        // ms is wider than the library's 32 bits so that -1 and 4294967296 are refused instead of
        // wrapping in the cast.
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
    // ModeArg runs only when the word and count fit. A mode it refuses falls through to the Usage
    // at the end.
    if (what == "mode" && args.size() == 3 && ModeArg(args[2], mode)) {
        OrvStatus status = VorskSetDirection(pin, mode);
        if (status != ORV_STATUS_SUCCESS) return Exit(status, "drive mode");
        return Done(json, result.Set("mode", mode).Set("name", ModeName(static_cast<int32_t>(mode))));
    }
    // Both get the whole argument list and check the count and options themselves.
    if (what == "watch") return Watch(pin, args, json);
    if (what == "wait") return Wait(pin, args, json);
    return Usage("gpio");
}

void GpioOverview(Json* json) {
    int32_t count = 0;
    // The pin count is asked for only after a successful initialisation; if either call fails, the
    // controller is shown as absent.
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
    .usage = "count | get PIN | set PIN 0|1 | mode PIN [MODE] | debounce PIN [MS] | watch PIN [--seconds N] | "
             "wait PIN [--timeout MS]",
    .summary = "GPIO pins: count, level, drive mode, debounce, changes",
    .help = "  count              the number of pins of the default GPIO controller\n"
            "  get PIN            the pin's level, 0 or 1\n"
            "  set PIN 0|1        drive the pin low or high\n"
            "  mode PIN [MODE]    the pin's drive mode, or set it: 0 to 7 or Input, Output,\n"
            "                     InputPullUp, InputPullDown, OutputOpenDrain, OutputOpenDrainPullUp,\n"
            "                     OutputOpenSource, OutputOpenSourcePullDown\n"
            "  debounce PIN [MS]  the pin's debounce timeout in milliseconds, or set it\n"
            "  watch PIN [--seconds N]\n"
            "                     print each level change of the pin as it comes, with the time it\n"
            "                     was recorded (the system's relative time, in seconds), for N seconds\n"
            "                     or until interrupted (Ctrl-C); changes lost because more came than\n"
            "                     the reader holds are said on standard error\n"
            "  wait PIN [--timeout MS]\n"
            "                     wait for the pin's next change and print it; without it within MS\n"
            "                     milliseconds (default: no limit), exit status 4\n"
            "A failure is printed with its reason (Vorsk's last error).\n"
            "--json: {\"pins\"}, {\"pin\", \"level\"}, {\"pin\", \"mode\", \"name\"}, {\"pin\", \"debounceMs\"};\n"
            "a change {\"pin\", \"edge\": \"rising\"|\"falling\", \"time100ns\"} (a watch: one per line, and\n"
            "{\"pin\", \"overflowed\": true} when changes were lost).\n",
    .order = 60,
    .run = Gpio,
    .overview = GpioOverview,
});

}  // namespace

}  // namespace orv::cli
