// orv hosted create SSID | start | stop | info [--json]
#include <cstdio>
#include <string>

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

int Info(const Args& args) {
    // Starts at 1 because args[0] is still the verb "info".
    for (size_t i = 1; i < args.size(); ++i)
        if (args[i] != "--json") return Usage("hosted");
    if (HasFlag(args, "--json")) {
        char* json = nullptr;
        OrvStatus status = OrvHostedNetworkGetJSONInfo(&json);
        if (json) std::printf("%s\n", json);
        OrvFreeWirelessJsonBuffer(json);
        return Exit(status, "hosted network");
    }
    HostedNetworkInfo* info = nullptr;
    OrvStatus status = OrvHostedNetworkGetInfo(&info);
    if (info) PrintInfo(*info, "");
    OrvHostedNetworkDestroyInfoObject(info);
    return Exit(status, "hosted network");
}

int Hosted(const Args& args) {
    if (args.empty()) return Usage("hosted");
    const std::string& verb = args[0];
    if (verb == "create") {
        // Checked before the prompt, so a missing SSID or an extra argument is refused before a
        // passphrase is read.
        if (args.size() != 2) return Usage("hosted");
        // The passphrase comes from standard input or a prompt, never from the command line.
        std::optional<std::string> key = ReadSecret("Passphrase (8 to 63 characters): ", "passphrase");
        // ReadSecret has already printed the reason and there is no library status to report, so
        // Exit is not used.
        if (!key) return 1;
        OrvStatus status = OrvHostedNetworkCreate(args[1].c_str(), key->c_str());
        // Wiped before the status is looked at, so success and failure both pass through it. The
        // key must not be used after this.
        WipeSecret(*key);
        if (status == ORV_STATUS_SUCCESS)
            std::printf("hosted network %s allowed and configured\n", Printable(args[1].c_str()).c_str());
        return Exit(status, "hosted network create");
    }
    if (verb == "start" && args.size() == 1) return Exit(OrvHostedNetworkStart(), "hosted network start");
    if (verb == "stop" && args.size() == 1) return Exit(OrvHostedNetworkStop(), "hosted network stop");
    if (verb == "info") return Info(args);
    return Usage("hosted");
}

void HostedOverview() {
    std::printf("Hosted network\n");
    HostedNetworkInfo* info = nullptr;
    if (OrvHostedNetworkGetInfo(&info) != ORV_STATUS_SUCCESS) std::printf("  not available\n");
    // Depends on the record rather than the status, so PrintInfo never gets a null one.
    if (info) PrintInfo(*info, "  ");
    OrvHostedNetworkDestroyInfoObject(info);
    std::printf("\n");
}

const bool registered = Register({"hosted", "create SSID|start|stop|info [--json]",
                                  "configure, start, stop or show the hosted network", 50, Hosted,
                                  HostedOverview});

}  // namespace

}  // namespace orv::cli
