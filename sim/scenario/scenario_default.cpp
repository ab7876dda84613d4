/*
 * Supplies a simulated machine written out as one JSON object embedded in the program: its code
 * pages, a Wi-Fi interface with the networks it sees, a hosted network, network adapters and
 * routes, a Bluetooth radio and GPIO pins. Nothing is parsed or checked here, so a misplaced comma
 * or a misspelt key still compiles and can only show once the text is read. The sections describe
 * the same devices from several sides and refer to each other by GUID, hardware address and
 * interface index, so a value that occurs in two sections has to be changed in both.
 */
#include "sim/scenario/scenario.h"

namespace orv::sim {

std::string_view DefaultScenarioText() {
    // Values to keep in step: the Wi-Fi interface's "guid" is also the "adapterName" of adapter 7,
    // and the hosted network's "deviceGuid" and "bssid" are the name and physical address of
    // adapter 15. The connection repeats the first Home BSS, and channel 36 is 5000 + 5 * 36 =
    // 5180 MHz, given there as 5180000 kHz, whereas the hosted "channelFrequency" 2437 is in MHz.
    // Adapter 7's link-local address follows from its physical address: 3C with bit 0x02 flipped
    // is 3E, and ff:fe goes in the middle, giving 3ea9:f4ff:fe12:3456. Each route's "ifIndex"
    // names a listed adapter.
    return R"json({
  "text": { "ansiCodePage": 1252, "oemCodePage": 437, "fileApisAnsi": true },
  "wlan": {
    "service": true,
    "interfaces": [ {
      "guid": "{6B29FC40-CA47-1067-B31D-00DD010662DA}",
      "description": "Simulated 802.11ax Wi-Fi",
      "state": 1,
      "networks": [
        { "profileName": "Home", "ssid": "Home", "bssType": 1, "numBssids": 2, "connectable": true,
          "signalQuality": 84, "securityEnabled": true, "auth": 7, "cipher": 4, "flags": 3,
          "bss": [
            { "bssid": "00-11-22-33-44-55", "phyType": 10, "rssi": -48, "linkQuality": 84,
              "centerFrequencyKHz": 5180000, "capability": "0x1411",
              "rates": [ "0x800C", 18, "0x8018", 36, "0x8030", 72, 96, 108 ] },
            { "bssid": "00-11-22-33-44-56", "phyType": 7, "rssi": -61, "linkQuality": 72,
              "centerFrequencyKHz": 2437000, "capability": "0x0431",
              "rates": [ "0x8002", "0x8004", "0x800B", "0x8016", 12, 18, 24, 36, 48, 72, 96, 108 ] }
          ] },
        { "ssid": "Home", "bssType": 1, "numBssids": 2, "connectable": true,
          "signalQuality": 84, "securityEnabled": true, "auth": 7, "cipher": 4, "flags": 0 },
        { "ssid": "FastLane", "numBssids": 1, "signalQuality": 91, "securityEnabled": true,
          "auth": 7, "cipher": 4,
          "bss": [ { "bssid": "0A-1B-2C-3D-4E-5F", "phyType": 10, "rssi": -42, "linkQuality": 91,
                     "centerFrequencyKHz": 6115000, "capability": "0x1011",
                     "rates": [ "0x800C", 18, "0x8018", 36, "0x8030", 72, 96, 108 ] } ] },
        { "ssid": "CoffeeShop", "numBssids": 3, "signalQuality": 70, "securityEnabled": false,
          "auth": 1, "cipher": 0 },
        { "ssid": "Office", "numBssids": 4, "signalQuality": 65, "securityEnabled": true,
          "auth": 6, "cipher": 4 },
        { "ssid": "Caf\u00e9 \"Zo\u00eb\"", "numBssids": 1, "signalQuality": 60,
          "securityEnabled": true, "auth": 7, "cipher": 4 },
        { "ssid": "Neighbour", "numBssids": 1, "signalQuality": 55, "securityEnabled": true,
          "auth": 4, "cipher": 2 },
        { "ssid": "Guest", "numBssids": 1, "signalQuality": 45, "securityEnabled": false,
          "auth": 1, "cipher": 0 },
        { "ssid": "OldRouter", "numBssids": 1, "signalQuality": 40, "securityEnabled": true,
          "auth": 1, "cipher": 5 },
        { "ssid": "Lab-GCMP", "numBssids": 1, "signalQuality": 35, "securityEnabled": true,
          "auth": 7, "cipher": 8 },
        { "ssidHex": "", "numBssids": 1, "signalQuality": 30, "securityEnabled": true,
          "auth": 7, "cipher": 4 },
        { "ssid": "Library", "numBssids": 2, "signalQuality": 20, "securityEnabled": true,
          "auth": 7, "cipher": 4 },
        { "ssid": "Printer-Direct", "bssType": 2, "numBssids": 1, "signalQuality": 12,
          "securityEnabled": true, "auth": 7, "cipher": 4 }
      ],
      "connection": { "state": 1, "profileName": "Home", "ssid": "Home", "bssType": 1,
                      "bssid": "00-11-22-33-44-55", "phyType": 10, "signalQuality": 84,
                      "rxRate": 866000, "txRate": 866000, "securityEnabled": true,
                      "oneXEnabled": false, "auth": 7, "cipher": 4 },
      "channel": 36,
      "profiles": {
        "Home": "<?xml version=\"1.0\"?><WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\"><name>Home</name><SSIDConfig><SSID><name>Home</name></SSID></SSIDConfig><connectionType>ESS</connectionType><connectionMode>auto</connectionMode><MSM><security><authEncryption><authentication>WPA2PSK</authentication><encryption>AES</encryption><useOneX>false</useOneX></authEncryption><sharedKey><keyType>passPhrase</keyType><protected>true</protected><keyMaterial>01000000D08C9DDF0115D1118C7A00C04FC297EB</keyMaterial></sharedKey></security></MSM></WLANProfile>"
      }
    } ],
    "hosted": {
      "functions": true, "state": 1, "enabled": true,
      "settings": { "ssid": "OrvHotspot", "maxPeers": 100 },
      "security": { "auth": 7, "cipher": 4 },
      "deviceGuid": "{3C1D5E7A-9B2F-4A6C-8D0E-1F2A3B4C5D6E}", "bssid": "02-11-22-33-44-55",
      "phyType": 7, "channelFrequency": 2437, "peers": [],
      "startUsing": "activates", "forceStart": "activates"
    }
  },
  "ipHelper": {
    "adapters": [
      { "adapterName": "{6B29FC40-CA47-1067-B31D-00DD010662DA}", "ifIndex": 7, "ipv6IfIndex": 7,
        "friendlyName": "Wi-Fi", "description": "Simulated 802.11ax Wi-Fi",
        "physicalAddress": "3C-A9-F4-12-34-56", "flags": "0x1C5", "mtu": 1500, "ifType": 71,
        "operStatus": 1,
        "unicast": [ "fe80::3ea9:f4ff:fe12:3456/64", "192.168.1.23/24" ],
        "gateways": [ "192.168.1.1" ], "dnsServers": [ "192.168.1.1", "2001:db8::53" ] },
      { "adapterName": "{1F2E3D4C-5B6A-4978-8695-A4B3C2D1E0F9}", "ifIndex": 12, "ipv6IfIndex": 12,
        "friendlyName": "Ethernet", "description": "Simulated Gigabit Ethernet",
        "physicalAddress": "00-1A-2B-3C-4D-5E", "flags": "0x1C5", "mtu": 1500, "ifType": 6,
        "operStatus": 2, "unicast": [ "169.254.10.20/16" ] },
      { "adapterName": "{3C1D5E7A-9B2F-4A6C-8D0E-1F2A3B4C5D6E}", "ifIndex": 15, "ipv6IfIndex": 15,
        "friendlyName": "Local Area Connection* 2",
        "description": "Microsoft Hosted Network Virtual Adapter",
        "physicalAddress": "02-11-22-33-44-55", "flags": "0x1C5", "mtu": 1500, "ifType": 71,
        "operStatus": 2 },
      { "adapterName": "{9E8D7C6B-5A49-4837-A625-14F3E2D1C0B0}", "ifIndex": 1, "ipv6IfIndex": 1,
        "friendlyName": "Loopback Pseudo-Interface 1",
        "description": "Software Loopback Interface 1", "physicalAddress": "",
        "flags": "0x180", "mtu": 4294967295, "ifType": 24, "operStatus": 1,
        "unicast": [ "::1/128", "127.0.0.1/8" ] }
    ],
    "routes": [
      { "destination": "0.0.0.0", "mask": "0.0.0.0", "ifIndex": 7, "metric": 25 },
      { "destination": "127.0.0.0", "mask": "255.0.0.0", "ifIndex": 1, "metric": 331 },
      { "destination": "192.168.1.0", "mask": "255.255.255.0", "ifIndex": 7, "metric": 281 }
    ]
  },
  "bluetooth": { "radios": [ {
    "name": "Simulated radio", "address": "00-1A-7D-DA-71-13",
    "devices": [
      { "name": "Headset", "address": "00-1B-66-00-00-01", "classOfDevice": "0x240404",
        "connected": false, "remembered": true, "authenticated": true,
        "lastSeen": "2026-12-01 10:20:30", "lastUsed": "2026-12-01 10:20:30" },
      { "name": "Keyboard", "address": "00-1B-66-00-00-02", "classOfDevice": "0x002540",
        "connected": true, "remembered": true, "authenticated": true,
        "lastSeen": "2026-12-20 08:00:05", "lastUsed": "2026-12-20 08:00:05" },
      { "name": "Phone of Zo\u00eb", "address": "A4-C3-F0-85-AC-2D", "classOfDevice": "0x5A020C",
        "connected": false, "remembered": true, "authenticated": false,
        "lastSeen": "2026-11-14 19:45:00", "lastUsed": null }
    ],
    "inRange": [
      { "name": "Speaker", "address": "00-1B-66-00-00-03", "classOfDevice": "0x240414",
        "lastSeen": "2027-01-02 20:00:00", "lastUsed": null }
    ] } ] },
  "gpio": { "controller": true, "pinCount": 28, "apartment": "none",
            "pins": [ { "number": 4, "level": 0, "driveMode": 0 },
                      { "number": 17, "level": 1, "driveMode": 1 },
                      { "number": 27, "opens": false } ] }
})json";
}

}  // namespace orv::sim
