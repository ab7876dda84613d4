// orv connections
#include <cstdio>
#include <string>

#include "cli.h"
#include "orv_wireless.h"

namespace orv::cli {

namespace {

// Prints the network adapters' connection records as text blocks, or gives the library's
// connection documents as JSON, for the connections command and for the adapters' section of the
// overview. Text output walks a linked list of records from OrvWifiGetConnInfo; JSON for all
// adapters is gathered by AllConnections, which both entry points share. A list is released with
// OrvWifiDestroyInfoObject once its last record has been read, since the walk uses pointers into
// it. The registration at the end hands both entry points to the tool.
const char* OperStatusText(uint32_t status) {
    switch (status) {
    case 1: return "up";
    case 2: return "down";
    case 3: return "testing";
    case 4: return "unknown";
    case 5: return "dormant";
    case 6: return "not present";
    case 7: return "lower layer down";
    default: return "?";
    }
}

// A null list gives an empty string. The separator goes in front of an address once out holds
// text, so two entries "a" and "b" give "a, b" with nothing trailing.
std::string Join(const ConnAddress* list) {
    std::string out;
    for (const ConnAddress* a = list; a; a = a->next) {
        if (!out.empty()) out += ", ";
        out += Printable(a->text).c_str();
    }
    return out;
}

// The strings that Printable returns live until the end of the printf statement, so their c_str()
// pointers are valid only inside that call and must not be kept.
void PrintRecord(const ConnInfo& c) {
    std::printf("[%u] %s  %s\n", c.index, Printable(c.friendlyName).c_str(), Printable(c.uuid).c_str());
    std::printf("    %s\n", Printable(c.description).c_str());
    // The state is printed as text and as number, so a value that OperStatusText shows as "?" can
    // still be told from the output.
    std::printf("    type %u, MTU %u, flags 0x%X, %s (%u)%s%s\n", c.type, c.mtu, c.flags,
                OperStatusText(c.operStatus), c.operStatus, c.dhcpEnabled ? ", DHCP" : "",
                c.isDefault ? ", default route" : "");
    std::printf("    MAC %s\n", Printable(c.macAddress).c_str());
    if (c.unicastAddresses) std::printf("    IP %s\n", Join(c.unicastAddresses).c_str());
    if (c.netmask) std::printf("    netmask %s\n", Join(c.netmask).c_str());
    if (c.gatewayAddresses) std::printf("    gateway %s\n", Join(c.gatewayAddresses).c_str());
    if (c.dnsServers) std::printf("    DNS %s\n", Join(c.dnsServers).c_str());
    if (const ConnWifiInfo* w = c.wifi) {
        // Without a connection the function ends here, so the profile, signal and security fields
        // are not printed.
        if (!w->connected) {
            std::printf("    Wi-Fi: not connected\n");
            return;
        }
        std::printf("    Wi-Fi: profile %s, SSID %s, BSSID %s, BSS type %u\n", Printable(w->profileName).c_str(),
                    Printable(w->ssid).c_str(), Printable(w->bssid).c_str(), w->bssType);
        std::printf("           %s, %s, channel %u, %d dBm (%u%%), rx %u kbit/s, tx %u kbit/s\n",
                    Printable(w->phyType).c_str(), Printable(w->frequencyBand).c_str(), w->channel, w->signalStrength,
                    w->signalQuality, w->rxRate, w->txRate);
        std::printf("           %s, %s%s%s\n", Printable(w->authAlgorithm).c_str(), Printable(w->cipherAlgorithm).c_str(),
                    w->securityEnabled ? ", security enabled" : "", w->oneXEnabled ? ", 802.1X" : "");
    }
}

// Every adapter's objects of the connection document, in one array: the document of each adapter
// that the records list, in their order (an adapter gone since is left out).
OrvStatus AllConnections(rapidjson::Document& all) {
    all.SetArray();
    ConnInfo* list = nullptr;
    OrvStatus status = OrvWifiGetConnInfo("", &list);
    for (const ConnInfo* c = list; c && status == ORV_STATUS_SUCCESS; c = c->next) {
        char* text = nullptr;
        OrvStatus one = OrvWifiGetConnJSONInfo(c->uuid ? c->uuid : "", &text);
        // The document allocates from all's allocator, so its objects can be moved into all by
        // PushBack without a deep copy and stay valid after doc is destroyed at the end of the
        // round.
        rapidjson::Document doc(&all.GetAllocator());
        if (text) doc.Parse(text);
        // Parse has copied the strings out of text, so the buffer can go before the objects are
        // used.
        OrvFreeWirelessJsonBuffer(text);
        // NOT_FOUND leaves status at success and the loop goes on to the next adapter; another
        // failure is kept, ends the loop and becomes the result.
        if (one != ORV_STATUS_NOT_FOUND) status = one;
        // When no text came, doc is still a JSON null and IsArray is false, so nothing is added.
        if (one == ORV_STATUS_SUCCESS && !doc.HasParseError() && doc.IsArray())
            for (auto& object : doc.GetArray()) all.PushBack(object, all.GetAllocator());
    }
    OrvWifiDestroyInfoObject(list);
    return status;
}

int Connections(const Args& args, bool json) {
    std::string uuid;
    bool wifi = false;
    for (const auto& a : args) {
        if (a == "--wifi") wifi = true;
        else if (a.rfind("--", 0) == 0 || !uuid.empty()) return Usage("connections");
        else uuid = a;
    }
    // Checked after the loop, so a UUID is refused whether it stands before or after --wifi.
    if (wifi) {  // the document of every Wi-Fi adapter
        if (!uuid.empty()) return Usage("connections");
        char* text = nullptr;
        OrvStatus status = OrvWifiGetAllConnJSONInfo(&text);
        return PrintDocument(status, text, "Wi-Fi adapter connections");
    }
    if (json) {
        if (uuid.empty()) {
            rapidjson::Document all;
            OrvStatus status = AllConnections(all);
            // After a failure the array may hold only the first adapters, so it is not printed.
            if (status == ORV_STATUS_SUCCESS) PrintJson(all);
            return Exit(status, "network adapters");
        }
        char* text = nullptr;
        OrvStatus status = OrvWifiGetConnJSONInfo(uuid.c_str(), &text);
        return PrintDocument(status, text, "adapter connection");
    }
    ConnInfo* list = nullptr;
    // An empty uuid asks for all adapters. The records are printed before the status is turned
    // into the exit code.
    OrvStatus status = OrvWifiGetConnInfo(uuid.c_str(), &list);
    for (const ConnInfo* c = list; c; c = c->next) {
        PrintRecord(*c);
        if (c->next) std::printf("\n");
    }
    OrvWifiDestroyInfoObject(list);
    return Exit(status, uuid.empty() ? "network adapters" : "network adapter");
}

void ConnectionsOverview(Json* json) {
    if (json) {
        rapidjson::Document all;
        // A partly filled array is dropped here too: on failure the member is set from a null
        // string pointer, whose cast selects the overload of Set.
        if (AllConnections(all) == ORV_STATUS_SUCCESS) json->Set("connections", all);
        else json->Set("connections", static_cast<const char*>(nullptr));
        return;
    }
    std::printf("Network adapters\n");
    ConnInfo* list = nullptr;
    if (OrvWifiGetConnInfo("", &list) != ORV_STATUS_SUCCESS) std::printf("  none\n");
    for (const ConnInfo* c = list; c; c = c->next) {
        std::printf("  [%u] %s, %s%s\n", c->index, Printable(c->friendlyName).c_str(), OperStatusText(c->operStatus),
                    c->isDefault ? ", default route" : "");
        if (c->unicastAddresses) std::printf("      %s\n", Join(c->unicastAddresses).c_str());
        // The null check has to come first, as an adapter may have no Wi-Fi record.
        if (c->wifi && c->wifi->connected)
            std::printf("      Wi-Fi %s, %s, channel %u, %d dBm\n", Printable(c->wifi->ssid).c_str(),
                        Printable(c->wifi->phyType).c_str(), c->wifi->channel, c->wifi->signalStrength);
    }
    OrvWifiDestroyInfoObject(list);
    std::printf("\n");
}

// The variable exists for its initialiser, which calls Register during static initialisation.
const bool registered = Register({
    .name = "connections",
    .usage = "[UUID] [--wifi]",
    .summary = "network adapters, their addresses and Wi-Fi connections",
    .help = "Prints the connection record of every network adapter, or of the one whose GUID is UUID:\n"
            "index, name, description, type, MTU, state, addresses, gateways, DNS servers and, for a\n"
            "Wi-Fi adapter, its connection. --json: the library's connection document of UUID, or\n"
            "without UUID one array of every adapter's objects; --wifi: the library's document of\n"
            "every Wi-Fi adapter (JSON with or without --json).\n",
    .order = 40,
    .run = Connections,
    .overview = ConnectionsOverview,
});

}  // namespace

}  // namespace orv::cli
