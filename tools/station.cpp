// orv networks, orv profile, orv connect, orv disconnect
#include <cstdio>
#include <string>

#include <rapidjson/document.h>

#include "cli.h"
#include "orv_wireless.h"

namespace orv::cli {

namespace {

// Walks the next links, so a null list prints nothing and callers may pass whatever the query left
// them. It reads the list only; freeing it stays with the caller.
void PrintNetworks(const WifiNetworkInfo* list, const char* indent) {
    for (const WifiNetworkInfo* n = list; n; n = n->next) {
        // Each Printable result lives only until this statement ends, so its c_str() must not be
        // kept for later. The width in %-32s counts bytes, so an SSID with multi-byte UTF-8
        // characters shifts the columns after it.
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
    // The first argument without a leading "--" becomes the GUID. A second one, or an unknown
    // option, ends in the usage text; --json may stand before or after the GUID.
    for (const auto& a : args) {
        if (a == "--json") json = true;
        else if (guid.empty() && a.rfind("--", 0) != 0) guid = a;
        else return Usage("networks");
    }
    // Reached with no arguments, with --json alone, or with an empty string as the GUID.
    if (guid.empty()) return Usage("networks");
    if (json) {
        char* text = nullptr;
        OrvStatus status = OrvWifiGetNetworkListJSONInfo(guid.c_str(), &text);
        // The text is printed whenever there is one, whatever the status says; the status only
        // decides what Exit returns.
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

// Covers only the first interface in the list. The status of the interface query is ignored
// because a null list already tells that there is nothing to show, and then not even the heading
// is printed.
void NetworksOverview() {
    WifiInterfaceInfo* interfaces = nullptr;
    OrvGetWifiInterfaceInfo(&interfaces);
    if (!interfaces) {
        OrvWifiDestroyInterfaceInfoObject(interfaces);
        return;
    }
    std::printf("Networks seen by %s\n", Printable(interfaces->description).c_str());
    WifiNetworkInfo* list = nullptr;
    // The GUID field may be null, so an empty string stands in for it.
    if (OrvWifiGetNetworkListInfo(interfaces->guid ? interfaces->guid : "", &list) != ORV_STATUS_SUCCESS)
        std::printf("  none\n");
    PrintNetworks(list, "  ");
    OrvWifiDestroyNetworkInfoListObject(list);
    OrvWifiDestroyInterfaceInfoObject(interfaces);
    std::printf("\n");
}

// A whole number of milliseconds for a wait, or false.
bool Milliseconds(const std::string& text, uint32_t& out) {
    // Ten digits are enough for UINT32_MAX (4294967295) and keep n at or below 9999999999, so the
    // 64-bit sum cannot overflow. Longer text is refused even if it is only leading zeros.
    if (text.empty() || text.size() > 10) return false;
    uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    // Catches ten-digit values past the 32-bit range: 4294967295 passes, 4294967296 does not.
    if (n > UINT32_MAX) return false;
    // Written only on success, so a default the caller put there survives a refused text.
    out = static_cast<uint32_t>(n);
    return true;
}

int DeleteProfile(const Args& args) {
    // The arguments still include the word "delete" at index 0, so the GUID is args[1] and the
    // profile name args[2].
    if (args.size() != 3) return Usage("profile");
    OrvStatus status = OrvWifiDeleteProfile(args[1].c_str(), args[2].c_str());
    if (status == ORV_STATUS_SUCCESS) std::printf("profile %s deleted\n", Printable(args[2].c_str()).c_str());
    return Exit(status, "profile delete");
}

int Profile(const Args& args) {
    // Checked before any option parsing, so a first argument of "delete" can never be taken as the
    // GUID of a profile to install.
    if (!args.empty() && args[0] == "delete") return DeleteProfile(args);
    std::vector<std::string> positional;
    std::string user;
    // hasUser keeps a missing --user (passed on as null) apart from --user with an empty name
    // (passed on as "").
    bool hasUser = false, autoConnect = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--auto") {
            autoConnect = true;
        } else if (args[i] == "--user") {
            if (i + 1 >= args.size()) return Usage("profile");
            // Takes the next argument as it stands and steps over it, so "--user --auto" means a
            // user called "--auto" and leaves autoConnect off.
            user = args[++i];
            hasUser = true;
        } else if (args[i].rfind("--", 0) == 0) {
            return Usage("profile");
        } else {
            positional.push_back(args[i]);
        }
    }
    // Checked before the password is asked for, so a malformed command never prompts.
    if (positional.size() != 2) return Usage("profile");
    // Never from the command line, where other users of the machine could read it.
    std::optional<std::string> password = ReadSecret("Password or key (empty for none): ", "password");
    // No value means the secret could not be obtained, and nothing is installed. An empty one is a
    // valid answer and goes on as a null password.
    if (!password) return 1;
    OrvStatus status = OrvWifiSetProfile(positional[0].c_str(), positional[1].c_str(),
                                         hasUser ? user.c_str() : nullptr,
                                         password->empty() ? nullptr : password->c_str(),
                                         autoConnect ? 1u : 0u);
    // Must follow the call above, which is handed a pointer into this very string, and comes
    // before the output and the return so that both outcomes wipe it.
    WipeSecret(*password);
    if (status == ORV_STATUS_SUCCESS) std::printf("profile %s installed\n", Printable(positional[1].c_str()).c_str());
    return Exit(status, "profile");
}

int ConnectCommand(const Args& args) {
    if (args.size() < 2 || args.size() > 4) return Usage("connect");
    if (args.size() == 2) {
        // Without --wait, success means only that the request was accepted, hence the different
        // message from the waiting form below.
        OrvStatus status = OrvWifiConnect(args[0].c_str(), args[1].c_str());
        if (status == ORV_STATUS_SUCCESS) std::printf("connect request accepted\n");
        return Exit(status, "connect");
    }
    uint32_t timeout = 30000;
    // Three or four arguments remain here, so args[2] exists, while args[3] is read only when
    // there are four. A bare --wait keeps the 30000 ms default.
    if (args[2] != "--wait" || (args.size() == 4 && !Milliseconds(args[3], timeout))) return Usage("connect");
    OrvStatus status = OrvWifiConnectAndWait(args[0].c_str(), args[1].c_str(), timeout);
    if (status == ORV_STATUS_SUCCESS) std::printf("connected\n");
    return Exit(status, "connect");
}

int ScanCommand(const Args& args) {
    uint32_t timeout = 10000;
    // The order of the tests keeps args[1] and args[2] within bounds, and Milliseconds fills in
    // timeout as part of the condition. One argument keeps 10000 ms; two, as in "GUID --timeout",
    // give the usage text.
    if (args.size() != 1 && !(args.size() == 3 && args[1] == "--timeout" && Milliseconds(args[2], timeout)))
        return Usage("scan");
    OrvStatus status = OrvWifiScan(args[0].c_str(), timeout);
    if (status == ORV_STATUS_SUCCESS) std::printf("scan complete\n");
    return Exit(status, "scan");
}

int ProfilesCommand(const Args& args) {
    if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "--json")) return Usage("profiles");
    char* json = nullptr;
    OrvStatus status = OrvWifiGetProfileListJSONInfo(args[0].c_str(), &json);
    // Both forms of output come from the same JSON text: with --json it is printed unchanged,
    // otherwise it is parsed and printed one line per profile.
    if (json && args.size() == 2) {
        std::printf("%s\n", json);
    } else if (json) {
        rapidjson::Document doc;
        doc.Parse(json);
        if (!doc.HasParseError() && doc.IsArray())
            for (const auto& p : doc.GetArray()) {
                auto text = [&](const char* key) {
                    // A member that is missing or not a string becomes null for Printable, since
                    // GetString may only be called on a string value.
                    auto it = p.FindMember(key);
                    return Printable(it != p.MemberEnd() && it->value.IsString() ? it->value.GetString() : nullptr);
                };
                auto flags = p.FindMember("flags");
                // Bit 1 marks a group policy profile and bit 2 a per-user one, so flags of 3 print
                // both notes. A missing or non-integer member counts as 0.
                uint32_t f = flags != p.MemberEnd() && flags->value.IsUint() ? flags->value.GetUint() : 0;
                std::printf("%-32s ssid %s, %s / %s, %s%s%s\n", text("name").c_str(), text("ssid").c_str(),
                            text("authentication").c_str(), text("encryption").c_str(),
                            text("connectionMode").c_str(), f & 2 ? ", per user" : "",
                            f & 1 ? ", group policy" : "");
            }
    }
    OrvFreeWirelessJsonBuffer(json);
    return Exit(status, "stored profiles");
}

int DisconnectCommand(const Args& args) {
    if (args.size() != 1) return Usage("disconnect");
    OrvStatus status = OrvWifiDisConnect(args[0].c_str());
    if (status == ORV_STATUS_SUCCESS) std::printf("disconnect request accepted\n");
    return Exit(status, "disconnect");
}

// Initialising this constant is what enters the commands. The && chain registers them from top to
// bottom, and a Register that returned false would keep the ones after it from being entered.
const bool registered =
    Register({"networks", "GUID [--json]", "list the networks an interface sees, best first", 11,
              Networks, NetworksOverview}) &&
    Register({"scan", "GUID [--timeout MS]", "scan with an interface and wait for it to end", 11,
              ScanCommand, nullptr}) &&
    Register({"profiles", "GUID [--json]", "the profiles stored for an interface (never a key)", 12,
              ProfilesCommand, nullptr}) &&
    Register({"profile", "GUID SSID [--user NAME] [--auto] | delete GUID NAME",
              "install a profile for a visible network (password from standard input), or delete one",
              12, Profile, nullptr}) &&
    Register({"connect", "GUID PROFILE [--wait [MS]]",
              "ask the service to connect by profile; --wait: until it reports the outcome", 13,
              ConnectCommand, nullptr}) &&
    Register({"disconnect", "GUID", "ask the service to disconnect the interface", 14,
              DisconnectCommand, nullptr});

}  // namespace

}  // namespace orv::cli
