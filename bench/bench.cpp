// The benchmark of the library's data paths on the simulated machine.
//
//   orv_bench measure DIR N   each export of the table once after a warm-up call, with callgrind
//                             collecting only around the measured call; one dump per export,
//                             named "EXPORT@N" (scripts/bench.sh runs it and reads the dumps)
//   orv_bench print DIR N     every document and record chain of those exports as text, to
//                             compare two builds byte for byte
//   ... measure|print DIR N EXPORT   the same for the one export of that name
//   orv_bench soak SECONDS    the query exports in a loop on the built-in scenario, printing the
//                             resident size every few seconds
//
// DIR holds the scenario files of bench/gen_scenarios.py (networks-N.json, adapters-N.json, ...).
// An export named "floor:X" is the hand-written floor of export X (floor.cpp): the same platform
// calls, the same records, built directly.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "floor.h"
#include "orv_wireless.h"
#include "platform/win32.h"
#include "sim/core/control.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else  // without valgrind's headers the program still runs, unmeasured
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name) ((void)(name))
#endif

namespace {

// The interface of networks-N and a Wi-Fi adapter with a connection of adapters-N.
constexpr const char* kNetworksInterface = "{A0000000-0000-4000-8000-000000000001}";
constexpr const char* kConnectedAdapter = "{C0000000-0000-4000-8000-000000000003}";

// ---- The texts of every result, for comparing builds

std::string Text(const char* s) {
    if (!s) return "null";
    // Appended rather than "\"" + std::string(s): GCC 12 inlines that into a copy it takes for
    // an overlapping one (a false -Wrestrict warning in Release builds).
    std::string quoted = "\"";
    return quoted.append(s).append("\"");
}

void PrintJson(const char* name, OrvStatus status, char* json) {
    std::printf("== %s status %d\n%s\n", name, static_cast<int>(status), json ? json : "(null)");
    OrvFreeWirelessJsonBuffer(json);
}

void PrintAddresses(const char* name, const ConnAddress* a) {
    for (; a; a = a->next) std::printf("  %s %u %s\n", name, a->family, Text(a->text).c_str());
}

void PrintConnInfo(const ConnInfo* c) {
    for (; c; c = c->next) {
        std::printf("conn %u %u %u %u %u %u %u %u %s %s %s %s\n", c->index, c->mtu, c->flags,
                    c->type, c->operStatus, c->connected, c->isDefault, c->dhcpEnabled,
                    Text(c->uuid).c_str(), Text(c->friendlyName).c_str(),
                    Text(c->description).c_str(), Text(c->macAddress).c_str());
        PrintAddresses("ip", c->unicastAddresses);
        PrintAddresses("gateway", c->gatewayAddresses);
        PrintAddresses("dns", c->dnsServers);
        PrintAddresses("netmask", c->netmask);
        if (const ConnWifiInfo* w = c->wifi)
            std::printf("  wifi %u %s %s %s %u %u %d %u %u %u %u %u %s %s %s %s\n", w->connected,
                        Text(w->profileName).c_str(), Text(w->ssid).c_str(), Text(w->bssid).c_str(),
                        w->bssType, w->channel, w->signalStrength, w->signalQuality,
                        w->securityEnabled, w->oneXEnabled, w->rxRate, w->txRate,
                        Text(w->authAlgorithm).c_str(), Text(w->cipherAlgorithm).c_str(),
                        Text(w->phyType).c_str(), Text(w->frequencyBand).c_str());
    }
}

// Frees the tree as the caller is told to, with the C runtime's free: on the simulated machine the
// simulator's, so that, like the destroy exports' frees, it counts as the platform's work.
void FreeBluetoothTree(BTRadioInfo* radio) {
    auto free = [](void* block) { orv::win32::free(block); };
    while (radio) {
        BTRadioInfo* nextRadio = radio->next;
        for (BTDeviceInfo* d = radio->devices; d;) {
            BTDeviceInfo* nextDevice = d->next;
            for (char* text : {d->name, d->address, d->classOfDevice, d->lastSeen, d->lastUsed})
                free(text);
            free(d);
            d = nextDevice;
        }
        free(radio->name);
        free(radio->address);
        free(radio);
        radio = nextRadio;
    }
}

void PrintNetworks(const char* name, int status, const WifiNetworkInfo* list) {
    std::printf("== %s status %d\n", name, status);
    for (const WifiNetworkInfo* n = list; n; n = n->next)
        std::printf("network %s %s %s %s %u %u %u %d %d %u %s %s %p %u %u %u %u %p\n",
                    Text(n->profileName).c_str(), Text(n->ssid).c_str(),
                    Text(n->reservedText).c_str(), Text(n->bssType).c_str(), n->numBssids,
                    n->reservedValue, n->networkConnectable, n->signalStrength, n->signalQuality,
                    n->securityEnabled, Text(n->authAlgorithm).c_str(),
                    Text(n->cipherAlgorithm).c_str(), n->reservedPointer, n->hasProfile,
                    n->isConnected, n->isPwRequired, n->isUsernameRequired, n->profileInfo);
}

void PrintBluetoothTree(const char* name, int status, const BTRadioInfo* tree) {
    std::printf("== %s status %d\n", name, status);
    for (const BTRadioInfo* r = tree; r; r = r->next) {
        std::printf("radio %s %s\n", Text(r->name).c_str(), Text(r->address).c_str());
        for (const BTDeviceInfo* d = r->devices; d; d = d->next)
            std::printf("  device %s %s %s %s %s %u %u %u\n", Text(d->name).c_str(),
                        Text(d->address).c_str(), Text(d->classOfDevice).c_str(),
                        Text(d->lastSeen).c_str(), Text(d->lastUsed).c_str(), d->connected,
                        d->remembered, d->authenticated);
    }
}

// ---- The exports of the table, each with the scenario it runs on

struct Export {
    const char* name;
    const char* scenario;
    void (*run)(bool print);
};

const Export kExports[] = {
    {"OrvGetWifiInterfaceJasonInfo", "interfaces",
     [](bool print) {
         char* json = nullptr;
         OrvStatus s = OrvGetWifiInterfaceJasonInfo(&json);
         if (print) PrintJson("OrvGetWifiInterfaceJasonInfo", s, json);
         else OrvFreeWirelessJsonBuffer(json);
     }},
    {"OrvWifiGetNetworkListJSONInfo", "networks",
     [](bool print) {
         char* json = nullptr;
         OrvStatus s = OrvWifiGetNetworkListJSONInfo(kNetworksInterface, &json);
         if (print) PrintJson("OrvWifiGetNetworkListJSONInfo", s, json);
         else OrvFreeWirelessJsonBuffer(json);
     }},
    {"OrvWifiGetNetworkListInfo+destroy", "networks",
     [](bool print) {
         WifiNetworkInfo* list = nullptr;
         OrvStatus s = OrvWifiGetNetworkListInfo(kNetworksInterface, &list);
         if (print) PrintNetworks("OrvWifiGetNetworkListInfo", s, list);
         OrvWifiDestroyNetworkInfoListObject(list);
     }},
    {"floor:OrvWifiGetNetworkListInfo+destroy", "networks",
     [](bool print) {
         WifiNetworkInfo* list = bench::FloorNetworkRecords(kNetworksInterface);
         if (print) PrintNetworks("floor:OrvWifiGetNetworkListInfo", list ? 0 : 3, list);
         bench::FloorDestroyNetworkRecords(list);
     }},
    {"OrvWifiGetAllConnJSONInfo", "adapters",
     [](bool print) {
         char* json = nullptr;
         OrvStatus s = OrvWifiGetAllConnJSONInfo(&json);
         if (print) PrintJson("OrvWifiGetAllConnJSONInfo", s, json);
         else OrvFreeWirelessJsonBuffer(json);
     }},
    {"OrvWifiGetConnJSONInfo(one)", "adapters",
     [](bool print) {
         char* json = nullptr;
         OrvStatus s = OrvWifiGetConnJSONInfo(kConnectedAdapter, &json);
         if (print) PrintJson("OrvWifiGetConnJSONInfo", s, json);
         else OrvFreeWirelessJsonBuffer(json);
     }},
    {"OrvWifiGetConnInfo(\"\")+destroy", "adapters",
     [](bool print) {
         ConnInfo* info = nullptr;
         OrvStatus s = OrvWifiGetConnInfo("", &info);
         if (print) {
             std::printf("== OrvWifiGetConnInfo status %d\n", static_cast<int>(s));
             PrintConnInfo(info);
         }
         OrvWifiDestroyInfoObject(info);
     }},
    {"OrvHostedNetworkGetJSONInfo", "adapters",
     [](bool print) {
         char* json = nullptr;
         OrvStatus s = OrvHostedNetworkGetJSONInfo(&json);
         if (print) PrintJson("OrvHostedNetworkGetJSONInfo", s, json);
         else OrvFreeWirelessJsonBuffer(json);
     }},
    {"OrvGetBTJSONInfo", "bluetooth",
     [](bool print) {
         char* json = nullptr;
         OrvStatus s = OrvGetBTJSONInfo(&json);
         if (print) PrintJson("OrvGetBTJSONInfo", s, json);
         else OrvFreeWirelessJsonBuffer(json);
     }},
    {"OrvGetBTInfo+free", "bluetooth",
     [](bool print) {
         BTRadioInfo* tree = nullptr;
         OrvStatus s = OrvGetBTInfo(&tree);
         if (print) PrintBluetoothTree("OrvGetBTInfo", s, tree);
         FreeBluetoothTree(tree);
     }},
    {"floor:OrvGetBTInfo+free", "bluetooth",
     [](bool print) {
         BTRadioInfo* tree = bench::FloorBluetoothRecords();
         if (print) PrintBluetoothTree("floor:OrvGetBTInfo", tree ? 0 : 3, tree);
         FreeBluetoothTree(tree);
     }},
};

bool LoadScenarioFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!in || !orv::sim::LoadScenario(text.str(), &error, path)) {
        std::fprintf(stderr, "orv_bench: %s: %s\n", path.c_str(), in ? error.c_str() : "cannot be read");
        return false;
    }
    return true;
}

// The warm-up call (the library's process-wide buffers reach their size) and the measured one,
// kept out of line so that the measured region is exactly the export's own call. The warm-up is
// collected and then zeroed: callgrind counts the calls of a call site it has never collected
// on even while collection is off, and zeroing does not reset those, so a warm-up run without
// collection would show up as calls (not as instructions) of the measured one.
__attribute__((noinline)) void WarmUpAndMeasure(const Export& e) {
    CALLGRIND_TOGGLE_COLLECT;
    e.run(false);
    CALLGRIND_ZERO_STATS;
    e.run(false);
    CALLGRIND_TOGGLE_COLLECT;
}

int RunScenarios(const std::string& dir, const std::string& n, bool print, const char* only) {
    std::string loaded;
    for (const Export& e : kExports) {
        if (only && std::strcmp(only, e.name) != 0) continue;
        if (loaded != e.scenario) {
            if (!LoadScenarioFile(dir + "/" + e.scenario + "-" + n + ".json")) return 1;
            loaded = e.scenario;
        }
        if (print) {
            e.run(true);
            continue;
        }
        WarmUpAndMeasure(e);
        std::string dump = std::string(e.name) + "@" + n;
        CALLGRIND_DUMP_STATS_AT(dump.c_str());
    }
    if (orv::sim::HeldResources() != orv::sim::Held{}) {
        std::fprintf(stderr, "orv_bench: platform resources left held\n");
        return 1;
    }
    return 0;
}

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Every query export of the library, once.
void QueryAll() {
    char* json = nullptr;
    WifiInterfaceInfo* interfaces = nullptr;
    OrvGetWifiInterfaceInfo(&interfaces);
    for (const WifiInterfaceInfo* i = interfaces; i; i = i->next) {
        WifiNetworkInfo* networks = nullptr;
        OrvWifiGetNetworkListInfo(i->guid, &networks);
        OrvWifiDestroyNetworkInfoListObject(networks);
        OrvWifiGetNetworkListJSONInfo(i->guid, &json);
        OrvFreeWirelessJsonBuffer(json);
    }
    OrvWifiDestroyInterfaceInfoObject(interfaces);
    OrvGetWifiInterfaceJasonInfo(&json);
    OrvFreeWirelessJsonBuffer(json);
    ConnInfo* conn = nullptr;
    OrvWifiGetConnInfo("", &conn);
    OrvWifiDestroyInfoObject(conn);
    OrvWifiGetAllConnJSONInfo(&json);
    OrvFreeWirelessJsonBuffer(json);
    OrvWifiGetConnJSONInfo("{3C1D5E7A-9B2F-4A6C-8D0E-1F2A3B4C5D6E}", &json);
    OrvFreeWirelessJsonBuffer(json);
    HostedNetworkInfo* hosted = nullptr;
    OrvHostedNetworkGetInfo(&hosted);
    OrvHostedNetworkDestroyInfoObject(hosted);
    OrvHostedNetworkGetJSONInfo(&json);
    OrvFreeWirelessJsonBuffer(json);
    BTRadioInfo* tree = nullptr;
    OrvGetBTInfo(&tree);
    FreeBluetoothTree(tree);
    OrvGetBTJSONInfo(&json);
    OrvFreeWirelessJsonBuffer(json);
}

int Soak(double seconds) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now(), report = start;
    long rounds = 0;
    std::printf("seconds rounds resident_KiB\n");
    for (;;) {
        QueryAll();
        ++rounds;
        auto now = Clock::now();
        double elapsed = std::chrono::duration<double>(now - start).count();
        if (now - report >= std::chrono::seconds(5) || rounds == 1 || elapsed >= seconds) {
            std::printf("%7.1f %6ld %ld\n", elapsed, rounds, ResidentKiB());
            std::fflush(stdout);
            report = now;
        }
        if (elapsed >= seconds) break;
    }
    return orv::sim::HeldResources() == orv::sim::Held{} ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if ((mode == "measure" || mode == "print") && (argc == 4 || argc == 5))
        return RunScenarios(argv[2], argv[3], mode == "print", argc == 5 ? argv[4] : nullptr);
    if (mode == "soak" && argc == 3) return Soak(std::atof(argv[2]));
    std::fprintf(stderr,
                 "usage: orv_bench measure DIR N [EXPORT] | print DIR N [EXPORT] | soak SECONDS\n"
                 "  (DIR: the scenario files of gen_scenarios.py)\n");
    return 2;
}
