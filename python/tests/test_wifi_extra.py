"""Access points, the radio switch and Wi-Fi events from Python."""
import pytest

import orv
from conftest import WIFI, run_python

OPEN = ("<authEncryption><authentication>open</authentication><encryption>none</encryption>"
        "<useOneX>false</useOneX></authEncryption>")


def profile(name, ssid):
    return ("<?xml version=\"1.0\"?><WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/"
            f"profile/v1\"><name>{name}</name><SSIDConfig><SSID><name>{ssid}</name></SSID>"
            "</SSIDConfig><connectionType>ESS</connectionType><connectionMode>manual"
            f"</connectionMode><MSM><security>{OPEN}</security></MSM></WLANProfile>")


MACHINE = {"wlan": {"interfaces": [{
    "guid": WIFI, "state": 4,
    "networks": [{"ssid": "Home", "signalQuality": 80, "bss": [
        {"bssid": "00-11-22-33-44-01", "phyType": 7, "rssi": -67, "centerFrequencyKHz": 2412000,
         "rates": ["0x8002", "0x800B", 108]},
        {"bssid": "00-11-22-33-44-02", "phyType": 8, "rssi": -52, "centerFrequencyKHz": 5745000},
        {"bssid": "00-11-22-33-44-03", "phyType": 10, "rssi": -58, "centerFrequencyKHz": 5975000}]}],
    "profiles": {"Home": profile("Home", "Home"), "Wrong": profile("Wrong", "Shop")},
    "connectFailures": {"Wrong": "0x48014"},
    "radio": [{"software": True, "hardware": True}, {"software": True, "hardware": False}],
}]}}


def test_access_points_and_radio(scenario):
    found = run_python(f"""
import json, orv
out = {{}}
aps = orv.bss({WIFI!r}, "Home")
out["aps"] = [(a.bssid, a.channel, str(a.band), a.rssi, a.rates) for a in aps]
out["band_enum"] = aps[0].band is orv.Band.GHZ_5
out["none"] = orv.bss({WIFI!r}, b"Nowhere")
out["radio"] = [(p.phy_index, str(p.software), str(p.hardware), p.on) for p in orv.radio({WIFI!r})]
try:
    orv.set_radio({WIFI!r}, True)
except orv.OrvError as error:
    out["switch"] = [error.status.name, "hardware switch" in error.last_error.message]
orv.set_radio({WIFI!r}, False)
out["off"] = [str(p.software) for p in orv.radio({WIFI!r})]
print(json.dumps(out))
""", scenario(MACHINE))
    assert found["aps"] == [["00-11-22-33-44-02", 149, "5 GHz", -52, []],
                            ["00-11-22-33-44-03", 5, "6 GHz", -58, []],
                            ["00-11-22-33-44-01", 1, "2.4 GHz", -67, [1.0, 5.5, 54.0]]]
    assert found["band_enum"] is True
    assert found["none"] == []
    assert found["radio"] == [[0, "on", "on", True], [1, "on", "off", False]]
    assert found["switch"] == ["ERROR", True]
    assert found["off"] == ["off", "off"]


def test_events_arrive_in_order_until_the_registration_is_closed(scenario):
    found = run_python(f"""
import gc, json, time, orv
events = []
def wait_for(n):
    deadline = time.monotonic() + 60  # a hang guard only
    while len(events) < n and time.monotonic() < deadline:
        time.sleep(0.001)
# A callable of its own: kept alive by the registration alone.
registration = orv.on_wifi_event(lambda event: events.append(event))
gc.collect()
orv.scan({WIFI!r}, timeout_ms=60000)
orv.connect({WIFI!r}, "Wrong")
orv.connect({WIFI!r}, "Home")
orv.disconnect({WIFI!r})
wait_for(6)
out = {{"events": [(str(e.event), e.profile, e.ssid, e.reason) for e in events]}}
out["kind"] = events[0].event is orv.EventKind.SCAN_COMPLETE
out["guid"] = events[0].interface_guid
out["registered"] = registration.registered
registration.close()
registration.close()  # once is enough
out["after"] = registration.registered
del events[:]
orv.connect({WIFI!r}, "Home")
with orv.on_wifi_event(events.append) as second:
    orv.disconnect({WIFI!r})
    wait_for(1)
out["second"] = [str(e.event) for e in events]
out["closed"] = second.registered
print(json.dumps(out))
""", scenario(MACHINE))
    assert found["events"] == [["scan_complete", None, None, None],
                               ["connecting", "Wrong", "Shop", None],
                               ["connection_failed", "Wrong", "Shop", 0x48014],
                               ["connecting", "Home", "Home", None],
                               ["connected", "Home", "Home", None],
                               ["disconnected", "Home", "Home", None]]
    assert found["kind"] is True
    assert found["guid"] == WIFI
    assert found["registered"] is True and found["after"] is False
    assert found["second"] == ["disconnected"] and found["closed"] is False


def test_arguments_are_checked_before_any_call():
    with pytest.raises(TypeError):
        orv.on_wifi_event("not callable")
    with pytest.raises(TypeError):
        orv.set_radio(WIFI, 1)
    with pytest.raises(ValueError):
        orv.bss(WIFI, "Home\0Other")
    with pytest.raises(ValueError):
        orv.radio("not a GUID")


def test_the_simulator_raises_each_change(scenario):
    found = run_python(f"""
import json, time, orv, orv.sim
events = []
with orv.on_wifi_event(events.append):
    orv.sim.start_scan({WIFI!r})
    orv.sim.complete_scan({WIFI!r})
    orv.sim.connect({WIFI!r}, "Home")
    orv.sim.set_signal_quality({WIFI!r}, 42)
    orv.sim.disconnect({WIFI!r})
    orv.sim.set_hardware_radio({WIFI!r}, 0, False)
    orv.sim.wait_for_wlan_notifications()
out = {{"events": [str(e.event) for e in events], "quality": events[3].signal_quality,
        "radio": [str(p.hardware) for p in orv.radio({WIFI!r})]}}
print(json.dumps(out))
""", scenario(dict(MACHINE, wlan={"interfaces": [dict(MACHINE["wlan"]["interfaces"][0], scan={"manual": True})]})))
    assert found["events"] == ["scan_complete", "connecting", "connected", "signal_quality", "disconnected"]
    assert found["quality"] == 42
    assert found["radio"] == ["off", "off"]
