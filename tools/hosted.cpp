// orv hosted create SSID | start [--seconds N] | stop | info [--json]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>

#include <cerrno>
#include <ctime>
#endif

#include "cli.h"
#include "orv_wireless.h"

namespace orv::cli {

namespace {

// Configures, starts, stops and shows the hosted network. Hosted picks the action from the first
// argument: create obtains a passphrase before its library call, start and stop go straight to
// theirs, and info is passed on to Info for JSON or text. PrintInfo serves both the info command
// and the overview, which differ only in the indent. It borrows the record, and its caller
// releases it afterwards.
void PrintInfo(const HostedNetworkInfo& h, const char* indent) {
    std::printf("%sstate %s, %s\n", indent, Printable(h.state).c_str(), h.isAllowed ? "allowed" : "not allowed");
    std::printf("%sSSID %s, BSSID %s\n", indent, Printable(h.ssid).c_str(), Printable(h.bssid).c_str());
    std::printf("%sdevice %s\n", indent, Printable(h.strGuid).c_str());
    std::printf("%sPHY %s, channel frequency %u\n", indent, Printable(h.phyType).c_str(), h.channelFrequency);
    std::printf("%ssecurity %s / %s\n", indent, Printable(h.authAlgorithm).c_str(), Printable(h.cipherAlgorithm).c_str());
    // The number comes from numPeers and is not counted from the list that follows.
    std::printf("%speers %d\n", indent, h.numPeers);
    for (const HostedNetworkPeer* p = h.peerList; p; p = p->next)
        std::printf("%s  %s  %s\n", indent, Printable(p->macAddress).c_str(), Printable(p->peerAuthState).c_str());
    for (const ConnInfo* c = h.connInfo; c; c = c->next)
        std::printf("%sadapter %s (%s)\n", indent, Printable(c->friendlyName).c_str(), Printable(c->uuid).c_str());
}

int Info(bool json) {
    if (json) {
        char* text = nullptr;
        OrvStatus status = OrvHostedNetworkGetJSONInfo(&text);
        return PrintDocument(status, text, "hosted network");
    }
    HostedNetworkInfo* info = nullptr;
    OrvStatus status = OrvHostedNetworkGetInfo(&info);
    if (info) PrintInfo(*info, "");
    OrvHostedNetworkDestroyInfoObject(info);
    return Exit(status, "hosted network");
}

#if defined(_WIN32)
HANDLE g_interrupted = nullptr;
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    SetEvent(g_interrupted);
    return TRUE;  // the wait below ends, and the start is given back
}
#endif

// Ctrl-C and SIGTERM (on Windows Ctrl-C, Ctrl-Break and the console closing) held back from
// when it is made, so that one that comes before the wait ends the wait at once.
class StopRequests {
public:
    StopRequests() {
#if defined(_WIN32)
        g_interrupted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
        sigemptyset(&stops_);
        sigaddset(&stops_, SIGINT);
        sigaddset(&stops_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stops_, &previous_);
#endif
    }
    ~StopRequests() {
#if defined(_WIN32)
        SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
#else
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
#endif
    }
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    // Waits `seconds` (negative: without limit) or until a stop is requested.
    void Wait(long long seconds) {
#if defined(_WIN32)
        WaitForSingleObject(g_interrupted, seconds < 0 ? INFINITE : static_cast<DWORD>(seconds * 1000));
#else
        timespec limit{static_cast<time_t>(seconds < 0 ? 0 : seconds), 0};
        while ((seconds < 0 ? sigwaitinfo(&stops_, nullptr) : sigtimedwait(&stops_, nullptr, &limit)) < 0 &&
               errno == EINTR) {
        }
#endif
    }

private:
#if !defined(_WIN32)
    sigset_t stops_, previous_;
#endif
};

// A start the library holds lasts while orv runs: it waits, then gives the start back. A forced
// start outlives orv: without --seconds orv leaves it running and ends. A network that was
// running already is left as it is.
int Start(const Args& args, bool json) {
    long long seconds = -1;  // until stopped
    if (args.size() == 3 && args[1] == "--seconds") {
        char* end = nullptr;
        seconds = std::strtoll(args[2].c_str(), &end, 10);
        if (args[2].empty() || *end || seconds < 0 || seconds > 100000000) return Usage("hosted");
    } else if (args.size() != 1) {
        return Usage("hosted");
    }
    OrvStatus status = OrvHostedNetworkStart();
    if (status != ORV_STATUS_SUCCESS) return Exit(status, "hosted network start");
    // A start that succeeds and leaves the library no start of its own found the network running.
    uint32_t kind = ORV_HOSTED_START_NONE;
    OrvHostedNetworkGetStartKind(&kind);
    if (kind == ORV_HOSTED_START_NONE) return Done(json, Json().Set("hosted", "started"));
    if (kind == ORV_HOSTED_START_FORCED && seconds < 0) {
        if (!json) std::printf("hosted network started; it runs until stopped (orv hosted stop)\n");
        return Done(json, Json().Set("hosted", "started").Set("forced", true));
    }
    StopRequests stops;
    if (!json) std::printf("hosted network started; it runs while orv does\n");
    std::fflush(stdout);
    Notice(std::string("orv: the hosted network runs ") +
           (seconds < 0 ? std::string("until stopped") : "for " + std::to_string(seconds) + " s") +
           " (Ctrl-C stops it)");
    stops.Wait(seconds);
    status = OrvHostedNetworkStop();
    if (status != ORV_STATUS_SUCCESS) return Exit(status, "hosted network stop");
    if (!json) std::printf("hosted network stopped\n");
    Json result;
    result.Set("hosted", "started");
    if (kind == ORV_HOSTED_START_FORCED) result.Set("forced", true);
    return Done(json, result.Set("stopped", true));
}

int Hosted(const Args& args, bool json) {
    if (args.empty()) return Usage("hosted");
    const std::string& verb = args[0];
    if (verb == "create") {
        if (args.size() != 2) return Usage("hosted");
        // The passphrase comes from standard input or a prompt, never from the command line.
        std::optional<std::string> key = ReadSecret("Passphrase (8 to 64 bytes): ", "passphrase");
        if (!key) return kFailure;
        OrvStatus status = OrvHostedNetworkCreate(args[1].c_str(), key->c_str());
        WipeSecret(*key);
        if (status != ORV_STATUS_SUCCESS) return Exit(status, "hosted network create");
        if (!json) std::printf("hosted network %s allowed and configured\n", Printable(args[1].c_str()).c_str());
        return Done(json, Json().Set("ssid", args[1]).Set("allowed", true).Set("configured", true));
    }
    if (verb == "start") return Start(args, json);
    if (verb == "stop" && args.size() == 1) {
        OrvStatus status = OrvHostedNetworkStop();
        if (status != ORV_STATUS_SUCCESS) return Exit(status, "hosted network stop");
        return Done(json, Json().Set("hosted", "stopped"));
    }
    if (verb == "info" && args.size() == 1) return Info(json);
    return Usage("hosted");
}

void HostedOverview(Json* json) {
    if (json) {
        char* text = nullptr;
        OrvHostedNetworkGetJSONInfo(&text);
        json->SetDocument("hosted", text);
        OrvFreeWirelessJsonBuffer(text);
        return;
    }
    std::printf("Hosted network\n");
    HostedNetworkInfo* info = nullptr;
    if (OrvHostedNetworkGetInfo(&info) != ORV_STATUS_SUCCESS) std::printf("  not available\n");
    if (info) PrintInfo(*info, "  ");
    OrvHostedNetworkDestroyInfoObject(info);
    std::printf("\n");
}

const bool registered = Register({
    .name = "hosted",
    .usage = "create SSID | start [--seconds N] | stop | info",
    .summary = "configure, start, stop or show the hosted network",
    .help = "  create SSID  allow the hosted network and configure it with SSID and a passphrase of\n"
            "               8 to 64 bytes, read from standard input (one line) or a prompt without\n"
            "               echo, never from the command line; it is not started\n"
            "  start        start it; a start that the WLAN service ties to orv's session (any\n"
            "               user's start is) lasts while orv runs: orv waits, N seconds or until\n"
            "               Ctrl-C or SIGTERM, then stops it. A forced start (an elevated\n"
            "               process's, when the service did not run the network) outlives orv:\n"
            "               without --seconds orv ends and leaves it running. A network running\n"
            "               already is left so\n"
            "  stop         stop it\n"
            "  info         its state, settings, peers and carrying adapter\n"
            "--json: info prints the library's hosted network document; create, start and stop an\n"
            "object that says what was done.\n",
    .order = 50,
    .run = Hosted,
    .overview = HostedOverview,
});

}  // namespace

}  // namespace orv::cli
