// orv hosted create SSID | start | stop | info [--json]
#include <cstdio>
#include <string>
#include <utility>

#include "cli.h"
#include "orv_wireless.h"

namespace orv::cli {

namespace {

void PrintInfo(const HostedNetworkInfo& h, const char* indent) {
    std::printf("%sstate %s, %s\n", indent, Printable(h.state).c_str(), h.isAllowed ? "allowed" : "not allowed");
    std::printf("%sSSID %s, BSSID %s\n", indent, Printable(h.ssid).c_str(), Printable(h.bssid).c_str());
    std::printf("%sdevice %s\n", indent, Printable(h.strGuid).c_str());
    std::printf("%sPHY %s, channel frequency %u\n", indent, Printable(h.phyType).c_str(), h.channelFrequency);
    std::printf("%ssecurity %s / %s\n", indent, Printable(h.authAlgorithm).c_str(), Printable(h.cipherAlgorithm).c_str());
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
    if ((verb == "start" || verb == "stop") && args.size() == 1) {
        bool start = verb == "start";
        OrvStatus status = start ? OrvHostedNetworkStart() : OrvHostedNetworkStop();
        if (status != ORV_STATUS_SUCCESS) return Exit(status, start ? "hosted network start" : "hosted network stop");
        return Done(json, Json().Set("hosted", start ? "started" : "stopped"));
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
    .usage = "create SSID | start | stop | info",
    .summary = "configure, start, stop or show the hosted network",
    .help = "  create SSID  allow the hosted network and configure it with SSID and a passphrase of\n"
            "               8 to 64 bytes, read from standard input (one line) or a prompt without\n"
            "               echo, never from the command line; it is not started\n"
            "  start, stop  start or stop it\n"
            "  info         its state, settings, peers and carrying adapter\n"
            "--json: info prints the library's hosted network document; create, start and stop an\n"
            "object that says what was done.\n",
    .order = 50,
    .run = Hosted,
    .overview = HostedOverview,
});

}  // namespace

}  // namespace orv::cli
