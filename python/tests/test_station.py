import pytest

import orv
from conftest import WIFI, run_python

# Stored profiles, a scan that finds one more network, a profile whose connection fails.
MACHINE = {"wlan": {"interfaces": [{
    "guid": WIFI, "description": "Wi-Fi", "state": 1,
    "networks": [{"ssid": "Home", "numBssids": 1, "signalQuality": 80, "securityEnabled": True,
                  "auth": 7, "cipher": 4, "flags": 2, "profileName": "Home"}],
    "scan": {"networks": [
        {"ssid": "Home", "numBssids": 1, "signalQuality": 80, "securityEnabled": True,
         "auth": 7, "cipher": 4, "flags": 2, "profileName": "Home"},
        {"ssid": "Found", "numBssids": 1, "signalQuality": 60}]},
    "connectFailures": {"Wrong": "0x48014"},
    "profiles": {
        "Home": "<?xml version=\"1.0\"?><WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\"><name>Home</name><SSIDConfig><SSID><name>Home</name></SSID></SSIDConfig><connectionType>ESS</connectionType><connectionMode>auto</connectionMode><MSM><security><authEncryption><authentication>open</authentication><encryption>none</encryption><useOneX>false</useOneX></authEncryption></security></MSM></WLANProfile>",
        "Wrong": "<?xml version=\"1.0\"?><WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\"><name>Wrong</name><SSIDConfig><SSID><name>Home</name></SSID></SSIDConfig><connectionType>ESS</connectionType><connectionMode>manual</connectionMode><MSM><security><authEncryption><authentication>open</authentication><encryption>none</encryption><useOneX>false</useOneX></authEncryption></security></MSM></WLANProfile>"},
}]}, "gpio": {"controller": True, "pinCount": 8}}


def test_scan_profiles_connect_and_wait_and_last_error(scenario):
    found = run_python(f"""
import json, orv
out = {{}}
out["before"] = [n.ssid for n in orv.networks({WIFI!r})]
orv.scan({WIFI!r}, timeout_ms=60000)
out["after"] = [n.ssid for n in orv.networks({WIFI!r})]
out["profiles"] = [p.name for p in orv.profiles({WIFI!r})]
orv.connect_and_wait({WIFI!r}, "Home", timeout_ms=60000)
out["after_success"] = orv.last_error()
try:
    orv.connect_and_wait({WIFI!r}, "Wrong", timeout_ms=60000)
except orv.OrvError as error:
    out["failed"] = [error.status.name, error.last_error.export, error.last_error.reason, str(error)]
    out["stored"] = orv.last_error() == error.last_error
orv.delete_profile({WIFI!r}, "Wrong")
out["left"] = [p.name for p in orv.profiles({WIFI!r})]
try:
    orv.delete_profile({WIFI!r}, "Wrong")
except orv.OrvError as error:
    out["again"] = error.status.name
with orv.Gpio() as gpio:
    gpio.set_debounce_timeout(3, 25)
    out["debounce"] = gpio.debounce_timeout(3)
print(json.dumps(out))
""", scenario=scenario(MACHINE))
    assert found == {"before": ["Home"], "after": ["Home", "Found"], "profiles": ["Home", "Wrong"],
                     "after_success": None, "failed": ["ERROR", "OrvWifiConnectAndWait", 0x48014,
                                "OrvWifiConnectAndWait: ERROR (The network key may be incorrect: the four-way "
                                "handshake failed.)"],
                     "stored": True, "left": ["Home"], "again": "NOT_FOUND", "debounce": 25}


# Every name the library lists is accepted back, whatever the ANSI code page: the network list's
# profile name connects, the profile list's name deletes, and set_profile's profile for a UTF-8
# SSID is listed under that SSID.
@pytest.mark.parametrize("code_page", [1252, 65001])
def test_names_round_trip_on_any_code_page(scenario, code_page):
    xml = ("<?xml version=\"1.0\"?><WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/"
           "profile/v1\"><name>Caf\u00e9</name><SSIDConfig><SSID><name>Caf\u00e9</name></SSID>"
           "</SSIDConfig><connectionType>ESS</connectionType><connectionMode>auto</connectionMode>"
           "<MSM><security><authEncryption><authentication>open</authentication><encryption>none"
           "</encryption><useOneX>false</useOneX></authEncryption></security></MSM></WLANProfile>")
    machine = {"text": {"ansiCodePage": code_page}, "wlan": {"interfaces": [{
        "guid": WIFI, "state": 1, "profiles": {"Caf\u00e9": xml},
        "networks": [{"ssid": "Caf\u00e9", "signalQuality": 80, "flags": 2,
                      "profileName": "Caf\u00e9"},
                     {"ssid": "Th\u00e9", "signalQuality": 70}]}]}}
    out = run_python(f"""
import json, orv
listed = [n.profile_name for n in orv.networks({WIFI!r}) if n.profile_name]
orv.connect({WIFI!r}, listed[0])
orv.connect_and_wait({WIFI!r}, listed[0], timeout_ms=60000)
orv.delete_profile({WIFI!r}, [p.name for p in orv.profiles({WIFI!r})][0])
orv.set_profile({WIFI!r}, "Th\u00e9")
print(json.dumps([listed, [p.name for p in orv.profiles({WIFI!r})]]))
""", scenario=scenario(machine))
    assert out == [["Caf\u00e9"], ["Th\u00e9"]]
