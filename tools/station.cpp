// orv networks, orv profile, orv connect, orv disconnect
#include <cstdio>
#include <string>

#include <rapidjson/document.h>

#include "cli.h"
#include "orv_wireless.h"

namespace orv::cli {

namespace {

void PrintNetworks(const WifiNetworkInfo* list, const char* indent) {
    for (const WifiNetworkInfo* n = list; n; n = n->next) {
        std::printf("%s%s %3d%% %4d dBm  %s / %s%s%s%s\n", indent, PrintablePadded(n->ssid, 32, "(hidden)").c_str(),
                    n->signalQuality, n->signalStrength, Printable(n->authAlgorithm).c_str(),
                    Printable(n->cipherAlgorithm).c_str(), n->isConnected ? "  connected" : "",
                    n->hasProfile ? "  profile: " : "",
                    n->hasProfile ? Printable(n->profileName).c_str() : "");
    }
}

int Networks(const Args& args, bool json) {
    if (args.size() != 1 || args[0].rfind("--", 0) == 0) return Usage("networks");
    const std::string& guid = args[0];
    if (json) {
        char* text = nullptr;
        OrvStatus status = OrvWifiGetNetworkListJSONInfo(guid.c_str(), &text);
        return PrintDocument(status, text, "available networks");
    }
    WifiNetworkInfo* list = nullptr;
    OrvStatus status = OrvWifiGetNetworkListInfo(guid.c_str(), &list);
    PrintNetworks(list, "");
    OrvWifiDestroyNetworkInfoListObject(list);
    return Exit(status, "available networks");
}

// The networks each interface sees (with --json: {"guid", "networks": the library's document}).
void NetworksOverview(Json* json) {
    WifiInterfaceInfo* interfaces = nullptr;
    OrvGetWifiInterfaceInfo(&interfaces);
    if (json) json->Set("networks", rapidjson::Value(rapidjson::kArrayType));
    for (const WifiInterfaceInfo* i = interfaces; i; i = i->next) {
        const char* guid = i->guid ? i->guid : "";
        if (json) {
            char* text = nullptr;
            OrvWifiGetNetworkListJSONInfo(guid, &text);
            json->Append("networks", Json().Set("guid", guid).SetDocument("networks", text));
            OrvFreeWirelessJsonBuffer(text);
            continue;
        }
        std::printf("Networks seen by %s\n", Printable(i->description).c_str());
        WifiNetworkInfo* list = nullptr;
        if (OrvWifiGetNetworkListInfo(guid, &list) != ORV_STATUS_SUCCESS) std::printf("  none\n");
        PrintNetworks(list, "  ");
        OrvWifiDestroyNetworkInfoListObject(list);
        std::printf("\n");
    }
    OrvWifiDestroyInterfaceInfoObject(interfaces);
}

int DeleteProfile(const Args& args, bool json) {
    if (args.size() != 3) return Usage("profile");
    OrvStatus status = OrvWifiDeleteProfile(args[1].c_str(), args[2].c_str());
    if (status != ORV_STATUS_SUCCESS) return Exit(status, "profile delete");
    if (!json) std::printf("profile %s deleted\n", Printable(args[2].c_str()).c_str());
    return Done(json, Json().Set("interface", args[1]).Set("profile", args[2]).Set("deleted", true));
}

int Profile(const Args& args, bool json) {
    if (!args.empty() && args[0] == "delete") return DeleteProfile(args, json);
    std::vector<std::string> positional;
    std::string user;
    bool hasUser = false, autoConnect = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--auto") {
            autoConnect = true;
        } else if (args[i] == "--user") {
            if (i + 1 >= args.size()) return Usage("profile");
            user = args[++i];
            hasUser = true;
        } else if (args[i].rfind("--", 0) == 0) {
            return Usage("profile");
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2) return Usage("profile");
    // Never from the command line, where other users of the machine could read it.
    std::optional<std::string> password = ReadSecret("Password or key (empty for none): ", "password");
    if (!password) return kFailure;
    OrvStatus status = OrvWifiSetProfile(positional[0].c_str(), positional[1].c_str(),
                                         hasUser ? user.c_str() : nullptr,
                                         password->empty() ? nullptr : password->c_str(),
                                         autoConnect ? 1u : 0u);
    WipeSecret(*password);
    if (status != ORV_STATUS_SUCCESS) return Exit(status, "profile");
    if (!json) std::printf("profile %s installed\n", Printable(positional[1].c_str()).c_str());
    return Done(json, Json().Set("interface", positional[0]).Set("ssid", positional[1]).Set("installed", true));
}

int ConnectCommand(const Args& args, bool json) {
    if (args.size() < 2 || args.size() > 4) return Usage("connect");
    Json result;
    result.Set("interface", args[0]).Set("profile", args[1]);
    if (args.size() == 2) {
        OrvStatus status = OrvWifiConnect(args[0].c_str(), args[1].c_str());
        if (status != ORV_STATUS_SUCCESS) return Exit(status, "connect");
        if (!json) std::printf("connect request accepted\n");
        return Done(json, result.Set("state", "requested"));
    }
    uint32_t timeout = 30000;
    if (args[2] != "--wait" || (args.size() == 4 && !Milliseconds(args[3], timeout))) return Usage("connect");
    ShowWait("the connection's outcome", timeout);
    OrvStatus status = OrvWifiConnectAndWait(args[0].c_str(), args[1].c_str(), timeout);
    if (status != ORV_STATUS_SUCCESS) return Exit(status, "connect");
    if (!json) std::printf("connected\n");
    return Done(json, result.Set("state", "connected"));
}

int ScanCommand(const Args& args, bool json) {
    uint32_t timeout = 10000;
    if (args.size() != 1 && !(args.size() == 3 && args[1] == "--timeout" && Milliseconds(args[2], timeout)))
        return Usage("scan");
    ShowWait("the scan to end", timeout);
    OrvStatus status = OrvWifiScan(args[0].c_str(), timeout);
    if (status != ORV_STATUS_SUCCESS) return Exit(status, "scan");
    if (!json) std::printf("scan complete\n");
    return Done(json, Json().Set("interface", args[0]).Set("scan", "complete"));
}

int ProfilesCommand(const Args& args, bool json) {
    if (args.size() != 1) return Usage("profiles");
    char* text = nullptr;
    OrvStatus status = OrvWifiGetProfileListJSONInfo(args[0].c_str(), &text);
    if (json) return PrintDocument(status, text, "stored profiles");
    if (text) {
        rapidjson::Document doc;
        doc.Parse(text);
        if (!doc.HasParseError() && doc.IsArray())
            for (const auto& p : doc.GetArray()) {
                auto member = [&](const char* key) {
                    auto it = p.FindMember(key);
                    return it != p.MemberEnd() && it->value.IsString() ? it->value.GetString() : nullptr;
                };
                auto flags = p.FindMember("flags");
                uint32_t f = flags != p.MemberEnd() && flags->value.IsUint() ? flags->value.GetUint() : 0;
                std::printf("%s ssid %s, %s / %s, %s%s%s\n", PrintablePadded(member("name"), 32).c_str(),
                            Printable(member("ssid")).c_str(), Printable(member("authentication")).c_str(),
                            Printable(member("encryption")).c_str(), Printable(member("connectionMode")).c_str(),
                            f & 2 ? ", per user" : "", f & 1 ? ", group policy" : "");
            }
    }
    OrvFreeWirelessJsonBuffer(text);
    return Exit(status, "stored profiles");
}

int DisconnectCommand(const Args& args, bool json) {
    if (args.size() != 1) return Usage("disconnect");
    OrvStatus status = OrvWifiDisConnect(args[0].c_str());
    if (status != ORV_STATUS_SUCCESS) return Exit(status, "disconnect");
    if (!json) std::printf("disconnect request accepted\n");
    return Done(json, Json().Set("interface", args[0]).Set("state", "requested"));
}

const bool registered =
    Register({
        .name = "networks",
        .usage = "GUID",
        .summary = "list the networks an interface sees, best first",
        .help = "Prints each network the interface GUID sees: SSID, signal quality and strength,\n"
                "authentication and cipher, whether it is connected and its profile. --json: the\n"
                "library's network document.\n",
        .order = 11,
        .run = Networks,
        .overview = NetworksOverview,
    }) &&
    Register({
        .name = "scan",
        .usage = "GUID [--timeout MS]",
        .summary = "scan with an interface and wait for it to end",
        .help = "Asks the WLAN service to scan with the interface GUID and waits until the scan ends,\n"
                "at most MS milliseconds (10000; 4294967295: without limit); the next network list\n"
                "reflects it. A scan that runs out of time exits with status 4.\n",
        .order = 11,
        .run = ScanCommand,
    }) &&
    Register({
        .name = "profiles",
        .usage = "GUID",
        .summary = "the profiles stored for an interface (never a key)",
        .help = "Prints each profile the WLAN service stores for the interface GUID: name, SSID,\n"
                "authentication and encryption, connection mode, and whether it is per user or set\n"
                "by group policy. Keys are never read. --json: the library's profile document.\n",
        .order = 12,
        .run = ProfilesCommand,
    }) &&
    Register({
        .name = "profile",
        .usage = "GUID SSID [--user NAME] [--auto] | delete GUID NAME",
        .summary = "install or delete a profile (password from standard input)",
        .help = "  GUID SSID    install a profile for the network SSID that the interface GUID sees,\n"
                "               its password or key read from standard input (one line, at most 1024\n"
                "               bytes) or a prompt without echo, never from the command line; empty\n"
                "               for an open network. --user NAME: the 802.1X user name; --auto:\n"
                "               connect automatically.\n"
                "  delete GUID NAME\n"
                "               delete the stored profile NAME (status 3 when there is none)\n",
        .order = 12,
        .run = Profile,
    }) &&
    Register({
        .name = "connect",
        .usage = "GUID PROFILE [--wait [MS]]",
        .summary = "connect by profile; --wait: until the outcome is known",
        .help = "Hands the WLAN service a request to connect the interface GUID with the stored\n"
                "profile PROFILE. With --wait, waits for the outcome, at most MS milliseconds (30000;\n"
                "4294967295: without limit): exit status 0 only when connected, 4 when the time ran\n"
                "out.\n",
        .order = 13,
        .run = ConnectCommand,
    }) &&
    Register({
        .name = "disconnect",
        .usage = "GUID",
        .summary = "ask the service to disconnect the interface",
        .help = "Hands the WLAN service a request to disconnect the interface GUID.\n",
        .order = 14,
        .run = DisconnectCommand,
    });

}  // namespace

}  // namespace orv::cli
