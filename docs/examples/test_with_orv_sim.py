"""The pytest example of docs/simulator.md (orv.sim), kept in step with it by the test suite."""
import threading

import pytest

import orv
from orv import sim

WIFI = "{6B29FC40-CA47-1067-B31D-00DD010662DA}"


@pytest.fixture
def cafe():
    sim.load({"wlan": {"interfaces": [{
        "guid": WIFI, "state": "disconnected", "scan": {"manual": True},
        "profiles": {"Cafe": {"authentication": "WPA2PSK", "encryption": "AES",
                              "key": "espresso1"}}}]}})
    yield
    sim.load_default()


def test_a_button_press_reaches_my_callback():
    presses = []
    with orv.Gpio() as gpio:
        gpio.on_change(6, lambda pin, edge, level: presses.append(edge))
        sim.pin(6).press()
        sim.wait_for_gpio_events()
        sim.pin(6).release()
        sim.wait_for_gpio_events()
        gpio.remove_callback(6)
    assert presses == [1, 0]


def test_my_code_sees_the_scan_and_the_failed_connect(cafe):
    done = threading.Thread(target=orv.scan, args=(WIFI, 60000))
    done.start()
    sim.wait_for_scan(WIFI)
    sim.complete_scan(WIFI, [{"ssid": "Cafe", "profileName": "Cafe", "flags": 2,
                              "securityEnabled": True, "auth": "WPA2PSK", "cipher": "CCMP"}])
    done.join()
    assert [n.ssid for n in orv.networks(WIFI)] == ["Cafe"]
    sim.next_connect_fails(WIFI, 0x48014)  # the key mismatch
    with pytest.raises(orv.OrvError) as failed:
        orv.connect_and_wait(WIFI, "Cafe", timeout_ms=60000)
    assert failed.value.last_error.reason == 0x48014
