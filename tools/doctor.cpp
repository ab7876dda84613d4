// orv doctor: one line for each thing an application of these libraries depends on, with what is
// wrong and what to do about it. What a machine lacks by its make (a GPIO controller, a Bluetooth
// radio: most PCs have no GPIO) is reported as not present, which is no failure. Exit status 0
// when nothing failed.
#include <cstdio>
#include <string>

#include "cli.h"
#include "orv_wireless.h"
#include "vorsk.h"

namespace orv::cli {

namespace {

class Report {
public:
    explicit Report(bool json) : json_(json) {}
    void Ok(const std::string& what, const std::string& detail) { Add("ok", what, detail, "", nullptr); }
    void NotPresent(const std::string& what, const std::string& detail) {
        Add("not present", what, detail, "", nullptr);
    }
    // What is wrong, the system's reason (when there is one) and what to do.
    void Fail(const std::string& what, const std::string& wrong, const std::string& reason, const char* todo) {
        failed_ = true;
        Add("FAIL", what, wrong, reason, todo);
    }
    int Finish() {
        if (json_) {
            document_.Set("ok", !failed_);
            document_.Print();
        }
        return failed_ ? kFailure : kSuccess;
    }

private:
    void Add(const char* outcome, const std::string& what, const std::string& detail, const std::string& reason,
             const char* todo) {
        if (json_) {
            Json check;
            check.Set("check", what).Set("outcome", outcome).Set("detail", detail);
            if (!reason.empty()) check.Set("reason", reason);
            if (todo) check.Set("todo", todo);
            document_.Append("checks", check);
            return;
        }
        std::string line = detail;
        if (!reason.empty()) line += " (" + reason + ")";
        std::printf("%-12s%s: %s\n", outcome, Printable(what.c_str()).c_str(), Printable(line.c_str()).c_str());
        if (todo) std::printf("%-12swhat to do: %s\n", "", todo);
    }

    bool json_;
    bool failed_ = false;
    Json document_;
};

// The reason of the last failure, as the tool prints it.
std::string Reason() {
    LastError e = ReadLastError();
    if (!e.found || (e.call.empty() && e.result == 0)) return {};  // no platform call to blame
    return e.call.empty() ? e.message : e.call + ": " + e.message;
}

// The network list of one interface: Windows 11 refuses it to desktop apps whose location
// access is off.
void CheckNetworkList(Report& report, const WifiInterfaceInfo& i) {
    std::string what = std::string("network list of ") + (i.description ? i.description : "") + " " +
                       (i.guid ? i.guid : "");
    WifiNetworkInfo* networks = nullptr;
    OrvStatus status = OrvWifiGetNetworkListInfo(i.guid ? i.guid : "", &networks);
    LastError e = ReadLastError();
    if (status == ORV_STATUS_SUCCESS) {
        int count = 0;
        for (const WifiNetworkInfo* n = networks; n; n = n->next) ++count;
        report.Ok(what, std::to_string(count) + " networks visible");
    } else if (e.found && e.call == "WlanGetAvailableNetworkList" && e.result == 5) {
        report.Fail(what, "access denied", Reason(),
                    "turn on location access for desktop apps (Settings > Privacy & security > "
                    "Location > Let desktop apps access your location)");
    } else if (e.found && !e.call.empty()) {
        // Not a scan: with location access off it is refused the same way.
        report.Fail(what, "cannot be read", Reason(),
                    "check that the interface is on and its driver works (netsh wlan show interfaces)");
    } else {
        report.Ok(what, "readable, no network in range");
    }
    OrvWifiDestroyNetworkInfoListObject(networks);
}

int Doctor(const Args& args, bool json) {
    if (!args.empty()) return Usage("doctor");
    Report report(json);
    // On the simulated machine: a scenario that could not be read leaves no service, so that
    // is the one cause to name (and exit status 2, as for every command).
    if (auto error = SimulatedScenarioError()) {
        report.Fail("simulated machine", "its scenario could not be read", *error,
                    "correct the scenario file that ORV_SIM_SCENARIO names (orv sim check FILE shows what is wrong)");
        report.Finish();
        return kUsage;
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
        std::string names;
        for (const WifiInterfaceInfo* i = interfaces; i; i = i->next, ++count)
            names += std::string(count ? ", " : "") + (i->description ? i->description : "");
        report.Ok("Wi-Fi interfaces", std::to_string(count) + " (" + names + ")");
    } else if (service) {
        report.Fail("Wi-Fi interfaces", "none", Reason(),
                    "enable the Wi-Fi adapter (Settings > Network & internet) and check its driver");
    }
    for (const WifiInterfaceInfo* i = interfaces; i; i = i->next) CheckNetworkList(report, *i);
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
    // A Bluetooth radio: NOT_FOUND is a machine without one (or with it turned off).
    BTRadioInfo* radios = nullptr;
    status = OrvGetBTInfo(&radios);
    if (radios) {
        std::string names;
        for (const BTRadioInfo* r = radios; r; r = r->next)
            names += std::string(r == radios ? "" : ", ") + (r->name ? r->name : "") + " " + (r->address ? r->address : "");
        report.Ok("Bluetooth", "radio " + names);
    } else if (status == ORV_STATUS_NOT_FOUND) {
        report.NotPresent("Bluetooth", "no radio (or Bluetooth is turned off)");
    } else {
        report.Fail("Bluetooth", "cannot be read", Reason(), "check the Bluetooth driver (Device Manager)");
    }
    FreeBluetoothTree(radios);
    // The GPIO controller: UNSUPPORTED is a machine without one.
    int32_t pins = 0;
    status = VorskInitialize();
    if (status == ORV_STATUS_SUCCESS && (status = VorskGetPinCount(&pins)) == ORV_STATUS_SUCCESS) {
        report.Ok("GPIO controller", std::to_string(pins) + " pins");
    } else if (status == ORV_STATUS_UNSUPPORTED) {
        report.NotPresent("GPIO controller", "none (GPIO needs a board with a GPIO controller and its driver)");
    } else {
        report.Fail("GPIO controller", std::string("its pin count cannot be read (") + StatusName(status) + ")", "",
                    "check the GPIO controller's driver (Device Manager)");
    }
    return report.Finish();
}

const bool registered = Register({
    .name = "doctor",
    .usage = "",
    .summary = "check what applications depend on",
    .help = "Checks, one line each: the WLAN service, the Wi-Fi interfaces, the network list of every\n"
            "interface (Windows 11 refuses it without location access), the hosted network, a\n"
            "Bluetooth radio and the GPIO controller. Each is ok, FAIL (with the system's reason and\n"
            "what to do) or not present: a machine without a Bluetooth radio or a GPIO controller\n"
            "(most PCs have none) is not a failure. Exit status 1 when a check failed.\n"
            "--json: {\"checks\": [{\"check\", \"outcome\": \"ok\"|\"FAIL\"|\"not present\", \"detail\",\n"
            "\"reason\" (when there is one), \"todo\" (for a failure)}, ...], \"ok\": boolean}.\n",
    .order = 70,
    .run = Doctor,
});

}  // namespace

}  // namespace orv::cli
