// orv events [GUID] [--seconds N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <rapidjson/document.h>

#include "cli.h"
#include "orv_wireless.h"

namespace orv::cli {

namespace {

// What the callback is given: the interface to keep (empty: every one) and the form to print.
struct Watch {
    std::string guid;  // upper case, as the events name it
    bool json = false;
};

// One line per event as it comes, on the service's thread.
void ORV_CALL PrintEvent(const char* eventJson, void* context) {
    const Watch& w = *static_cast<const Watch*>(context);
    Json event;
    rapidjson::Document& doc = event.document();
    doc.Parse(eventJson);
    if (!doc.IsObject() || !doc.HasMember("interfaceGuid") || !doc["interfaceGuid"].IsString()) return;
    if (!w.guid.empty() && w.guid != doc["interfaceGuid"].GetString()) return;
    if (w.json) {
        event.PrintLine();
        return;
    }
    std::string line = Printable(doc["event"].GetString()) + "  " + Printable(doc["interfaceGuid"].GetString());
    if (doc.HasMember("profile")) line += "  profile " + Printable(doc["profile"].GetString());
    if (doc.HasMember("ssid")) line += "  ssid " + Printable(doc["ssid"].GetString(), "(hidden)");
    if (doc.HasMember("reason")) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%X", doc["reason"].GetUint());
        line += std::string("  reason ") + code + " " + Printable(doc["message"].GetString(), "");
    }
    if (doc.HasMember("signalQuality")) line += "  signal " + std::to_string(doc["signalQuality"].GetUint()) + "%";
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// A braced GUID text, in upper case; false for anything else.
bool GuidArg(const std::string& text, std::string& upper) {
    static const char form[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    if (text.size() != sizeof form - 1) return false;
    upper = text;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (form[i] != 'X') {
            if (c != form[i]) return false;
            continue;
        }
        if (c >= 'a' && c <= 'f') upper[i] = static_cast<char>(c - 'a' + 'A');
        else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

int Events(const Args& args, bool json) {
    static Watch watch;  // lives as long as the registration, to the end of the process
    watch.json = json;
    long long seconds = -1;  // until interrupted
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--seconds" && i + 1 < args.size() && seconds < 0) {
            char* end = nullptr;
            seconds = std::strtoll(args[i + 1].c_str(), &end, 10);
            if (args[i + 1].empty() || *end || seconds < 0) return Usage("events");
            ++i;
        } else if (watch.guid.empty() && GuidArg(args[i], watch.guid)) {
        } else {
            return Usage("events");
        }
    }
    OrvStatus status = OrvWifiRegisterEventCallback(PrintEvent, &watch);
    if (status != ORV_STATUS_SUCCESS) return Exit(status, "events");
    Notice("orv: printing Wi-Fi events as they come, " +
           (seconds < 0 ? std::string("until stopped") : "for " + std::to_string(seconds) + " s") +
           " (Ctrl-C stops)");
    if (seconds < 0)
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return Exit(OrvWifiUnregisterEventCallback(PrintEvent, &watch), "events");
}

// On the simulated machine nothing happens by itself, so `events` prints nothing there unless
// something else of the same process makes a change.
const bool registered = Register({
    .name = "events",
    .usage = "[GUID] [--seconds N]",
    .summary = "print Wi-Fi events as they happen",
    .help = "Prints each Wi-Fi event as it comes (of the interface GUID only, when given): scans\n"
            "ending or failing, connections starting, made, failing and ending, the network list\n"
            "changing, interfaces arriving and leaving, signal quality changes; for N seconds or\n"
            "until interrupted (Ctrl-C). --json: each event as the library gives it, one object\n"
            "per line.\n",
    .order = 17,
    .run = Events,
});

}  // namespace

}  // namespace orv::cli
