"""orv.sim from a test of the user's kind: the user's own code (a doorbell that reacts to a pin,
a Wi-Fi helper that scans and connects) tested against the simulated machine, with the test
pressing the pin, finishing the scan and making the connection fail."""
import pathlib
import threading

import pytest

import orv
from orv import sim

WIFI = "{6B29FC40-CA47-1067-B31D-00DD010662DA}"

MACHINE = {
    "wlan": {"interfaces": [{
        "guid": WIFI, "description": "Wi-Fi", "state": "disconnected",
        "scan": {"manual": True},
        "profiles": {"Cafe": {"authentication": "WPA2PSK", "encryption": "AES",
                              "key": "espresso1"}},
    }]},
}


@pytest.fixture
def machine():
    sim.load(MACHINE)
    yield sim
    sim.load_default()  # the other tests of this process see the built-in machine again


# ---- the user's code under test

class Doorbell:
    """Rings (counts) on every press of the button on pin 6."""

    def __init__(self, gpio):
        self.rings = 0
        self.rung = threading.Event()
        gpio.on_change(6, self._changed)

    def _changed(self, pin, edge, level):
        if edge == 1:
            self.rings += 1
            self.rung.set()


def join_cafe():
    """Scans, then connects to the café's network; the reason code when it fails."""
    orv.scan(WIFI, timeout_ms=60000)
    if not any(n.ssid == "Cafe" for n in orv.networks(WIFI)):
        return "not in range"
    try:
        orv.connect_and_wait(WIFI, "Cafe", timeout_ms=60000)
        return "connected"
    except orv.OrvError as error:
        return error.last_error.reason if error.last_error else None


# ---- the user's tests

def test_the_doorbell_rings_when_the_button_is_pressed():
    # The built-in machine's controller: Vorsk keeps the controller it fetched for its life, so
    # a scenario for GPIO is loaded before the first GPIO call (or named by ORV_SIM_SCENARIO).
    machine = sim
    with orv.Gpio() as gpio:
        bell = Doorbell(gpio)
        button = machine.pin(6)
        button.press()
        machine.wait_for_gpio_events()
        assert bell.rings == 1
        button.release()
        button.press()
        machine.wait_for_gpio_events()
        assert bell.rings == 2
        assert machine.pin_status(6)["registrations"] == 1
        gpio.remove_callback(6)
        machine.pin(6).release()


def test_joining_the_cafe_after_a_scan_and_a_key_mismatch(machine):
    outcome = []
    worker = threading.Thread(target=lambda: outcome.append(join_cafe()))
    worker.start()
    machine.wait_for_scan(WIFI)
    machine.next_connect_fails(WIFI, 0x48014)  # the four-way handshake fails
    machine.complete_scan(WIFI, [{"ssid": "Cafe", "profileName": "Cafe", "flags": 2,
                                  "signalQuality": 80, "securityEnabled": True,
                                  "auth": "WPA2PSK", "cipher": "CCMP"}])
    worker.join(120)
    assert outcome == [0x48014]
    # The queued outcome was used once: the next attempt connects.
    orv.connect_and_wait(WIFI, "Cafe", timeout_ms=60000)


def test_the_machine_refuses_what_it_would_misread(machine):
    with pytest.raises(ValueError):
        machine.set_pin_level(4, 2)
    with pytest.raises(ValueError):
        machine.add_network(WIFI, "{\"ssid\": \"a\0b\"}")
    with pytest.raises(sim.SimError) as refused:
        machine.add_network(WIFI, {"ssid": "Shop", "auth": "WPA9"})
    assert refused.value.message.startswith("<network>:1: auth: unknown name \"WPA9\"")
    with pytest.raises(sim.SimError) as missing:
        machine.set_pin_level(99, 1)
    assert missing.value.message == "the controller has no pin 99"
    assert machine.held() == {"wlanSessions": 0, "wlanMemory": 0, "bluetoothHandles": 0,
                              "runtimeReferences": machine.held()["runtimeReferences"]}


def test_a_broken_scenario_says_why(machine):
    with pytest.raises(sim.SimError) as broken:
        machine.load({"wlan": {"interfaces": 3}}, source="mine.json")
    assert broken.value.message == "mine.json:1: wlan.interfaces: expected an array"
    assert machine.scenario_error() == "mine.json:1: wlan.interfaces: expected an array"


def test_the_docs_example_is_the_one_the_docs_show():
    root = pathlib.Path(__file__).resolve().parents[2]
    docs = (root / "docs" / "simulator.md").read_text()
    shown = docs.split("```python\n", 1)[1].split("```", 1)[0]
    example = (root / "docs" / "examples" / "test_with_orv_sim.py").read_text()
    assert example.split("\n", 1)[1] == shown
