// The simulated machine as a scenario describes it (the file format is documented in
// docs/simulator.md). Plain values only: the services of sim/ turn them into the
// platform's structures and keep the state that changes at run time.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sim/core/control.h"
#include "platform/win32.h"

namespace orv::sim {

using Bytes = std::vector<uint8_t>;
using Mac = std::array<uint8_t, 6>;

struct TextSettings {
    uint32_t ansiCodePage = 1252;
    uint32_t oemCodePage = 437;
    bool fileApisAnsi = true;
};

// One access point of a network, as WlanGetNetworkBssList reports it (raw values).
struct Bss {
    Mac bssid{};
    uint32_t phyId = 0;
    uint32_t phyType = 0;
    int32_t rssi = 0;  // dBm
    std::optional<uint32_t> linkQuality;  // default: the network's signal quality
    uint32_t centerFrequencyKHz = 0;
    uint32_t beaconPeriod = 100;
    uint32_t capability = 0;
    std::vector<uint16_t> rates;  // 500 kbit/s units, 0x8000 for a basic rate
    bool inRegDomain = true;
};

struct Network {
    std::string profileName;  // UTF-8
    Bytes ssid;
    std::optional<uint32_t> ssidLength;  // overrides uSSIDLength
    uint32_t bssType = 1;
    uint32_t numBssids = 1;
    bool connectable = true;
    uint32_t signalQuality = 0;
    bool securityEnabled = false;
    uint32_t auth = 1;
    uint32_t cipher = 0;
    uint32_t flags = 0;
    std::vector<Bss> bss;
};

struct Connection {
    std::optional<uint32_t> state;  // isState; default: the interface's state
    std::string profileName;
    Bytes ssid;
    std::optional<uint32_t> ssidLength;
    uint32_t bssType = 1;
    Mac bssid{};
    uint32_t phyType = 0;
    uint32_t signalQuality = 0;
    uint32_t rxRate = 0;
    uint32_t txRate = 0;
    bool securityEnabled = false;
    bool oneXEnabled = false;
    uint32_t auth = 1;
    uint32_t cipher = 0;
};

// What a scan (WlanScan) does: after `durationMs`, or when the control API completes it for a
// manual scan, the interface sees `networks` (when given) and the service notifies scan-complete,
// or scan-fail with `failReason` when that is not 0.
struct Scan {
    std::optional<std::vector<Network>> networks;
    uint32_t durationMs = 0;
    bool manual = false;
    uint32_t failReason = 0;
};

// One PHY's radio: the software state (WlanSetInterface changes it) and the hardware switch.
struct PhyRadio {
    bool software = true;
    bool hardware = true;
};

struct Interface {
    GUID guid{};
    std::string description;  // UTF-8
    uint32_t state = 0;
    std::vector<Network> networks;
    std::optional<Connection> connection;
    std::optional<uint32_t> channel;
    std::map<std::string, std::string> profiles;  // name -> XML, both UTF-8
    // The names in `profiles` in the service's preference order: a new profile goes first.
    std::vector<std::string> profileOrder;
    std::set<std::string> userProfiles;  // the names in `profiles` stored per-user; others all-user
    Scan scan;
    // Connections by profile that fail, with the reason code the service reports; any other
    // connection by a stored profile succeeds.
    std::map<std::string, uint32_t> connectFailures;
    std::vector<PhyRadio> radio{PhyRadio{}};  // per PHY index; at most 64
    // How the outcome of a connection by profile is notified (connection_attempt_fail,
    // connection_complete): `outcomeDelayMs` after the request, or never when `outcomeNotified`
    // is false. The connection itself is made when the request is accepted.
    uint32_t outcomeDelayMs = 0;
    bool outcomeNotified = true;
};

enum class HostedAnswer { Activates, Accepts, Fails };

struct HostedPeer {
    Mac mac{};
    uint32_t authState = 1;
};

struct Hosted {
    bool functions = true;
    uint32_t state = 0;
    bool enabled = false;
    Bytes ssid;
    uint32_t maxPeers = 100;
    uint32_t auth = 7;
    uint32_t cipher = 4;
    GUID deviceGuid{};
    Mac bssid{};
    uint32_t phyType = 0;
    uint32_t channelFrequency = 0;
    std::vector<HostedPeer> peers;
    std::optional<int32_t> numPeers;
    HostedAnswer startUsing = HostedAnswer::Activates;
    HostedAnswer forceStart = HostedAnswer::Activates;
};

struct Wlan {
    bool service = true;
    // The process runs elevated: the privileged hosted network functions are its to call.
    bool elevated = true;
    // Location access for desktop apps is on: the calls that reveal nearby networks answer.
    bool locationAccess = true;
    std::vector<Interface> interfaces;
    Hosted hosted;
};

struct IpAddress {
    uint16_t family = 2;  // 2 AF_INET, 23 AF_INET6
    std::array<uint8_t, 16> bytes{};
    uint32_t prefixLength = 0;  // unicast only
};

struct Adapter {
    std::string adapterName;
    uint32_t ifIndex = 0;
    uint32_t ipv6IfIndex = 0;
    std::string friendlyName;  // UTF-8
    std::string description;   // UTF-8
    Bytes physicalAddress;     // 0 to 8 bytes
    uint32_t flags = 0;
    uint32_t mtu = 1500;
    uint32_t ifType = 6;
    uint32_t operStatus = 1;
    std::vector<IpAddress> unicast;
    std::vector<IpAddress> gateways;
    std::vector<IpAddress> dnsServers;
};

struct Route {
    uint32_t destination = 0;  // network byte order as the table holds it
    uint32_t mask = 0;
    uint32_t ifIndex = 0;
    uint32_t metric = 0;
};

struct IpHelper {
    std::vector<Adapter> adapters;
    std::vector<Route> routes;
};

struct Time {  // all zero: never
    uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct BtDevice {
    std::string name;  // UTF-8
    uint64_t address = 0;
    uint32_t classOfDevice = 0;
    bool connected = false;
    bool remembered = false;
    bool authenticated = false;
    Time lastSeen;
    Time lastUsed;
};

struct BtRadio {
    std::string name;
    uint64_t address = 0;
    bool infoFails = false;
    std::vector<BtDevice> devices;
};

struct Bluetooth {
    std::vector<BtRadio> radios;
};

enum class Apartment { None, Sta, Mta, Neutral, MainSta, Fails };

// The threads that deliver ValueChanged: the runtime's four (a pool), or a thread created for
// each change.
enum class EventThreads { Pool, New };

// A pin as the controller has it ("GpioPinDriveMode", "GpioPin.Write", "GpioPin.Read"): `level`
// is its value (what Read gives and ValueChanged reports); `external`, the level driven onto it
// from outside, which an input takes; `latched`, the output value that Write sets and an output
// drives. A scenario's `level` is all three at the start.
struct Pin {
    int32_t number = 0;
    int32_t level = 0;
    int32_t external = 0;
    int32_t latched = 0;
    int32_t driveMode = 0;
    int64_t debounceTimeout = 0;  // 100-ns units
    bool opens = true;
    std::vector<int32_t> driveModes{0, 1, 2, 3, 4, 5, 6, 7};
};

struct Gpio {
    bool controller = true;
    int32_t pinCount = 0;
    Apartment apartment = Apartment::None;
    EventThreads eventThreads = EventThreads::Pool;
    std::vector<Pin> pins;
};

struct Fault {
    std::string call;
    int64_t result = 0;
    uint64_t from = 1;
    uint64_t count = UINT64_MAX;
};

struct Scenario {
    TextSettings text;
    std::optional<Wlan> wlan;            // absent: no WLAN service
    std::optional<IpHelper> ipHelper;    // absent: no adapters
    std::optional<Bluetooth> bluetooth;  // absent: no radio
    std::optional<Gpio> gpio;            // absent: no GPIO controller
    std::vector<Fault> faults;
};

// Parses a scenario. `source` names the file in messages. On failure returns false and sets
// `error` to "source:line: member: what is wrong". A base scenario (`base`) is refused here: it
// is read only for a scenario file.
ORV_SIM_API bool ParseScenario(std::string_view json, std::string_view source, Scenario& out,
                   std::string& error);
// Reads and parses the scenario file at `path`, merged onto the base scenario it names, if any
// (docs/simulator.md). On failure returns false and sets `error` to "path: what the path is"
// when the file cannot be read, or "file:line: member: what is wrong", naming the file (the
// scenario's own or a base) where it is wrong.
ORV_SIM_API bool ParseScenarioFile(const std::string& path, Scenario& out, std::string& error);

// One item as a scenario writes it, read over `item`: the members given replace what it holds
// (an array member whole), the others stay. On failure returns false, sets `error` as above and
// leaves `item` as it was.
bool ParseNetwork(std::string_view json, std::string_view source, Network& item, std::string& error);
bool ParseInterface(std::string_view json, std::string_view source, Interface& item, std::string& error);
bool ParseAdapter(std::string_view json, std::string_view source, Adapter& item, std::string& error);
bool ParseBtDevice(std::string_view json, std::string_view source, BtDevice& item, std::string& error);
// A JSON array of networks.
bool ParseNetworks(std::string_view json, std::string_view source, std::vector<Network>& out,
                   std::string& error);

// The built-in machine: a laptop with one Wi-Fi interface seeing a dozen networks, a wired
// adapter, loopback, one Bluetooth radio with a few devices and a GPIO controller.
ORV_SIM_API std::string_view DefaultScenarioText();

}  // namespace orv::sim
