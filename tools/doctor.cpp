// orv doctor: one line for each thing an application of these libraries depends on, with what is
// wrong and what to do about it. Exit status 0 when every one holds.
#include <cstdio>
#include <string>

#include "cli.h"

namespace orv::cli {

namespace {

class Report {
public:
    void Ok(const char* what, const std::string& detail) {
        std::printf("ok    %s: %s\n", what, Printable(detail.c_str()).c_str());
    }
    // What is wrong, the system's reason (when there is one) and what to do.
    void Fail(const char* what, const std::string& wrong, const std::string& reason, const char* todo) {
        failed_ = true;
        std::string line = wrong;
        if (!reason.empty()) line += " (" + reason + ")";
        std::printf("FAIL  %s: %s\n      what to do: %s\n", what, Printable(line.c_str()).c_str(), todo);
    }
    bool failed() const { return failed_; }

private:
    bool failed_ = false;
};

// The reason of the last failure, as the tool prints it.
std::string Reason() {
    LastError e = ReadLastError();
    if (!e.found || (e.call.empty() && e.result == 0)) return {};  // no platform call to blame
    return e.call.empty() ? e.message : e.call + ": " + e.message;
}

int Doctor(const Args& args) {
    if (!args.empty()) return Usage("doctor");
    Report report;

    // On the simulated machine: a scenario that could not be read leaves no service, so that
    // is the one cause to name (and exit status 2, as for every command).
    if (auto error = SimulatedScenarioError()) {
        report.Fail("simulated machine", "its scenario could not be read", *error,
                    "correct the scenario file that ORV_SIM_SCENARIO names (orv sim check FILE shows what is wrong)");
        return 2;
    }

    // The WLAN service and its Wi-Fi interfaces.
    WifiInterfaceInfo* interfaces = nullptr;
    OrvStatus status = OrvGetWifiInterfaceInfo(&interfaces);
    LastError e = ReadLastError();
    bool service = status == ORV_STATUS_SUCCESS || !(e.found && e.call == "WlanOpenHandle");
    if (service) {
        report.Ok("WLAN service", "reachable");
    } else {
        report.Fail("WLAN service", "not reachable", Reason(),
                    "start the WLAN AutoConfig service (wlansvc), e.g. net start wlansvc as an administrator");
    }
    if (interfaces) {
        int count = 0;
        for (const WifiInterfaceInfo* i = interfaces; i; i = i->next) ++count;
        report.Ok("Wi-Fi interfaces", std::to_string(count) + " (" + std::string(interfaces->description ? interfaces->description : "") + ")");
    } else if (service) {
        report.Fail("Wi-Fi interfaces", "none", Reason(),
                    "enable the Wi-Fi adapter (Settings > Network & internet) and check its driver");
    }

    // The network list of the first interface: Windows 11 refuses it to desktop apps whose
    // location access is off.
    if (interfaces && interfaces->guid) {
        WifiNetworkInfo* networks = nullptr;
        status = OrvWifiGetNetworkListInfo(interfaces->guid, &networks);
        e = ReadLastError();
        if (status == ORV_STATUS_SUCCESS) {
            int count = 0;
            for (const WifiNetworkInfo* n = networks; n; n = n->next) ++count;
            report.Ok("network list", std::to_string(count) + " networks visible");
        } else if (e.found && e.call == "WlanGetAvailableNetworkList" && e.result == 5) {
            report.Fail("network list", "access denied", Reason(),
                        "turn on location access for desktop apps (Settings > Privacy & security > "
                        "Location > Let desktop apps access your location)");
        } else if (e.found && !e.call.empty()) {
            report.Fail("network list", "cannot be read", Reason(), "run orv scan GUID, then try again");
        } else {
            report.Ok("network list", "readable, no network in range");
        }
        OrvWifiDestroyNetworkInfoListObject(networks);
    }
    OrvWifiDestroyInterfaceInfoObject(interfaces);

    // The hosted network: its functions, and whether it is allowed.
    HostedNetworkInfo* hosted = nullptr;
    status = OrvHostedNetworkGetInfo(&hosted);
    e = ReadLastError();
    if (hosted && hosted->isAllowed) {
        report.Ok("hosted network", std::string("allowed, ") + (hosted->state ? hosted->state : "unknown state"));
    } else if (hosted) {
        report.Fail("hosted network", "not allowed", "",
                    "allow it: orv hosted create SSID (or netsh wlan set hostednetwork mode=allow)");
    } else if (e.found && e.call == "GetProcAddress") {
        report.Fail("hosted network", "the WLAN service has no hosted network functions", "",
                    "this Windows or its Wi-Fi driver offers no hosted network; use Mobile hotspot instead");
    } else {
        report.Fail("hosted network", "cannot be read", Reason(),
                    "check the WLAN service and the Wi-Fi driver (netsh wlan show drivers: Hosted network supported)");
    }
    OrvHostedNetworkDestroyInfoObject(hosted);

    // A Bluetooth radio.
    BTRadioInfo* radios = nullptr;
    status = OrvGetBTInfo(&radios);
    if (radios) {
        report.Ok("Bluetooth", std::string("radio ") + (radios->name ? radios->name : "") + " " +
                                   (radios->address ? radios->address : ""));
    } else {
        report.Fail("Bluetooth", "no radio", "", "turn Bluetooth on (Settings > Bluetooth & devices) or plug in an adapter");
    }
    FreeBluetoothTree(radios);

    // The GPIO controller.
    int32_t pins = 0;
    if (VorskInitialize() == ORV_STATUS_SUCCESS && VorskGetPinCount(&pins) == ORV_STATUS_SUCCESS) {
        report.Ok("GPIO controller", std::to_string(pins) + " pins");
    } else {
        report.Fail("GPIO controller", "none", "",
                    "GPIO needs a machine with a GPIO controller and its driver (boards with Windows IoT)");
    }
    return report.failed() ? 1 : 0;
}

const bool registered = Register({"doctor", "", "check what applications depend on; exit status 0 when all holds",
                                  70, Doctor, nullptr});

}  // namespace

}  // namespace orv::cli
