// orv sim check FILE | gpio PIN 0|1: the simulated machine's control API (include/orv_sim.h),
// where the tool runs on it: on Linux always; on Windows when OrvSim.dll is in the process (under
// Wine, with the stand-ins of the system DLLs), never on a real machine.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "cli.h"
#include "orv_sim.h"

namespace orv::cli {

namespace {

// The exports the tool uses, found once.
struct Machine {
    OrvStatus(ORV_CALL* freeText)(char*) = nullptr;
    OrvStatus(ORV_CALL* lastError)(char**) = nullptr;
    OrvStatus(ORV_CALL* scenarioError)(char**) = nullptr;
    OrvStatus(ORV_CALL* loadFile)(const char*) = nullptr;
    OrvStatus(ORV_CALL* setPinLevel)(int32_t, int32_t) = nullptr;
    OrvStatus(ORV_CALL* waitForGpioEvents)() = nullptr;
    bool present() const { return freeText != nullptr; }
};

const Machine& TheMachine() {
    static const Machine machine = [] {
        Machine m;
#if defined(_WIN32)
        HMODULE module = GetModuleHandleW(L"OrvSim.dll");
        if (!module) return m;
        auto find = [&](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(
                reinterpret_cast<void*>(GetProcAddress(module, name)));
            return slot != nullptr;
        };
        if (!find(m.lastError, "OrvSimGetLastError") || !find(m.scenarioError, "OrvSimGetScenarioError") ||
            !find(m.loadFile, "OrvSimLoadScenarioFile") || !find(m.setPinLevel, "OrvSimSetPinLevel") ||
            !find(m.waitForGpioEvents, "OrvSimWaitForGpioEvents") || !find(m.freeText, "OrvSimFreeText"))
            m.freeText = nullptr;
#else
        m.freeText = OrvSimFreeText;
        m.lastError = OrvSimGetLastError;
        m.scenarioError = OrvSimGetScenarioError;
        m.loadFile = OrvSimLoadScenarioFile;
        m.setPinLevel = OrvSimSetPinLevel;
        m.waitForGpioEvents = OrvSimWaitForGpioEvents;
#endif
        return m;
    }();
    return machine;
}

std::string TakeText(char* text) {
    std::string out = text ? text : "";
    TheMachine().freeText(text);
    return out;
}

// The machine's reason for the failure of its last control call on this thread.
std::string ControlError() {
    char* text = nullptr;
    return TheMachine().lastError(&text) == ORV_STATUS_SUCCESS ? TakeText(text) : std::string();
}

int NoMachine() {
    std::fprintf(stderr, "orv: sim: no simulated machine here (the tool talks to the system's own services)\n");
    return kFailure;
}

int Sim(const Args& args, bool json) {
    const Machine& m = TheMachine();
    if (args.size() == 2 && args[0] == "check") {
        if (!m.present()) return NoMachine();
        if (m.loadFile(args[1].c_str()) != ORV_STATUS_SUCCESS) {
            std::fprintf(stderr, "orv: %s\n", Printable(ControlError().c_str()).c_str());
            return kFailure;
        }
        if (!json) std::printf("%s: a valid scenario; the machine it describes:\n\n", Printable(args[1].c_str()).c_str());
        return Overview(json);
    }
    if (args.size() == 3 && args[0] == "gpio") {
        char* end = nullptr;
        long pin = std::strtol(args[1].c_str(), &end, 10);
        if (args[1].empty() || *end || pin < INT32_MIN || pin > INT32_MAX || (args[2] != "0" && args[2] != "1"))
            return Usage("sim");
        if (!m.present()) return NoMachine();
        if (m.setPinLevel(static_cast<int32_t>(pin), args[2] == "1") != ORV_STATUS_SUCCESS) {
            std::fprintf(stderr, "orv: sim gpio: %s\n", Printable(ControlError().c_str()).c_str());
            return kFailure;
        }
        m.waitForGpioEvents();  // this process's own callbacks, if any, have seen it
        if (json) Json().Set("pin", static_cast<int64_t>(pin)).Set("level", args[2] == "1" ? 1 : 0).Print();
        return kSuccess;
    }
    return Usage("sim");
}

const bool registered = Register({
    .name = "sim",
    .usage = "check FILE | gpio PIN 0|1",
    .summary = "the simulated machine: check a scenario, drive an input pin",
    .help = "  check FILE     validate the scenario file and print the machine it describes, as orv\n"
            "                 alone prints its overview (with --json its document); exit status 1\n"
            "                 with the reader's message (FILE:LINE: MEMBER: what is wrong) when it is\n"
            "                 not a scenario\n"
            "  gpio PIN 0|1   drive the pin low or high from outside, as the world outside would; a\n"
            "                 change is delivered to the pin's callbacks as the runtime delivers one\n"
            "Only where the tool runs on the simulated machine (Linux; under Wine with its stand-ins):\n"
            "elsewhere exit status 1. The scenario format is docs/simulator.md's.\n",
    .order = 80,
    .run = Sim,
});

}  // namespace

std::optional<std::string> SimulatedScenarioError() {
    const Machine& m = TheMachine();
    if (!m.present()) return std::nullopt;
    char* text = nullptr;
    if (m.scenarioError(&text) != ORV_STATUS_SUCCESS) return std::nullopt;
    return TakeText(text);
}

}  // namespace orv::cli
