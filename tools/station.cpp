// orv networks, orv profile, orv connect, orv disconnect
#include <cstdio>
#include <string>

#include "cli.h"
#include "orv_wireless.h"

namespace orv::cli {

namespace {

void PrintNetworks(const WifiNetworkInfo* list, const char* indent) {
    for (const WifiNetworkInfo* n = list; n; n = n->next) {
        std::printf("%s%-32s %3d%% %4d dBm  %s / %s%s%s%s\n", indent, Printable(n->ssid, "(hidden)").c_str(),
                    n->signalQuality, n->signalStrength, Printable(n->authAlgorithm).c_str(),
                    Printable(n->cipherAlgorithm).c_str(), n->isConnected ? "  connected" : "",
                    n->hasProfile ? "  profile: " : "",
                    n->hasProfile ? Printable(n->profileName).c_str() : "");
    }
}

int Networks(const Args& args) {
    std::string guid;
    bool json = false;
    for (const auto& a : args) {
        if (a == "--json") json = true;
        else if (guid.empty() && a.rfind("--", 0) != 0) guid = a;
        else return Usage("networks");
    }
    if (guid.empty()) return Usage("networks");
    if (json) {
        char* text = nullptr;
        OrvStatus status = OrvWifiGetNetworkListJSONInfo(guid.c_str(), &text);
        if (text) std::printf("%s\n", text);
        OrvFreeWirelessJsonBuffer(text);
        return Exit(status, "available networks");
    }
    WifiNetworkInfo* list = nullptr;
    OrvStatus status = OrvWifiGetNetworkListInfo(guid.c_str(), &list);
    PrintNetworks(list, "");
    OrvWifiDestroyNetworkInfoListObject(list);
    return Exit(status, "available networks");
}

void NetworksOverview() {
    WifiInterfaceInfo* interfaces = nullptr;
    OrvGetWifiInterfaceInfo(&interfaces);
    if (!interfaces) {
        OrvWifiDestroyInterfaceInfoObject(interfaces);
        return;
    }
    std::printf("Networks seen by %s\n", Printable(interfaces->description).c_str());
    WifiNetworkInfo* list = nullptr;
    if (OrvWifiGetNetworkListInfo(interfaces->guid ? interfaces->guid : "", &list) != ORV_STATUS_SUCCESS)
        std::printf("  none\n");
    PrintNetworks(list, "  ");
    OrvWifiDestroyNetworkInfoListObject(list);
    OrvWifiDestroyInterfaceInfoObject(interfaces);
    std::printf("\n");
}

int Profile(const Args& args) {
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
    if (!password) return 1;
    OrvStatus status = OrvWifiSetProfile(positional[0].c_str(), positional[1].c_str(),
                                         hasUser ? user.c_str() : nullptr,
                                         password->empty() ? nullptr : password->c_str(),
                                         autoConnect ? 1u : 0u);
    WipeSecret(*password);
    if (status == ORV_STATUS_SUCCESS) std::printf("profile %s installed\n", Printable(positional[1].c_str()).c_str());
    return Exit(status, "profile");
}

int ConnectCommand(const Args& args) {
    if (args.size() != 2) return Usage("connect");
    OrvStatus status = OrvWifiConnect(args[0].c_str(), args[1].c_str());
    if (status == ORV_STATUS_SUCCESS) std::printf("connect request accepted\n");
    return Exit(status, "connect");
}

int DisconnectCommand(const Args& args) {
    if (args.size() != 1) return Usage("disconnect");
    OrvStatus status = OrvWifiDisConnect(args[0].c_str());
    if (status == ORV_STATUS_SUCCESS) std::printf("disconnect request accepted\n");
    return Exit(status, "disconnect");
}

const bool registered =
    Register({"networks", "GUID [--json]", "list the networks an interface sees, best first", 11,
              Networks, NetworksOverview}) &&
    Register({"profile", "GUID SSID [--user NAME] [--auto]",
              "install a profile for a visible network (password from standard input)", 12, Profile,
              nullptr}) &&
    Register({"connect", "GUID PROFILE", "ask the service to connect by profile", 13, ConnectCommand,
              nullptr}) &&
    Register({"disconnect", "GUID", "ask the service to disconnect the interface", 14,
              DisconnectCommand, nullptr});

}  // namespace

}  // namespace orv::cli
