import gc
import threading

import pytest

import orv
from conftest import read_trace, run_python


def wait_for(condition, what):
    with condition:
        assert condition.wait_for(what, timeout=60), "no callback arrived"


def test_pins():
    with orv.Gpio() as gpio:
        assert gpio.pin_count == 28
        assert (gpio.level(17), gpio.drive_mode(17)) == (1, orv.DriveMode.OUTPUT)
        gpio.set_drive_mode(4, orv.DriveMode.OUTPUT)
        gpio.set_level(4, True)
        assert (gpio.level(4), gpio.drive_mode(4)) == (1, orv.DriveMode.OUTPUT)
        with pytest.raises(orv.OrvError) as refused:
            gpio.level(27)  # a pin that cannot be opened
        assert refused.value.status is orv.Status.ERROR
        with pytest.raises(orv.OrvError) as mode:
            gpio.set_drive_mode(4, 8)
        assert mode.value.status is orv.Status.INVALID_PARAMETER


def test_callbacks_arrive_and_their_trampolines_outlive_the_callers_references():
    changed = threading.Condition()
    seen = []

    def register(gpio):  # the callable and its trampoline are referenced by nothing else here
        def on_change(pin, edge, level):
            with changed:
                seen.append((pin, edge, level))
                changed.notify_all()
        gpio.on_change(17, on_change)

    with orv.Gpio() as gpio:
        register(gpio)
        gc.collect()
        gpio.set_level(17, 0)
        wait_for(changed, lambda: seen)
        gpio.set_level(17, 1)
        wait_for(changed, lambda: len(seen) == 2)
        assert seen == [(17, 0, 0), (17, 1, 1)]
        with pytest.raises(orv.OrvError):
            gpio.on_change(17, print)  # one callback per pin
        with pytest.raises(orv.OrvError):
            gpio.on_change(27, print)  # a pin that cannot be opened
    with orv.Gpio() as again:  # closing unregistered it: the pin takes a new callback
        again.on_change(17, print)
        again.remove_callback(17)
        with pytest.raises(KeyError):
            again.remove_callback(17)


def test_close_unregisters_and_a_callback_may_remove_itself(tmp_path):
    trace = tmp_path / "trace.jsonl"
    calls = run_python("""
import json, threading, orv
done = threading.Event()
calls = []
with orv.Gpio() as gpio:
    def once(pin, edge, level):
        calls.append(edge)
        gpio.remove_callback(pin)  # from inside its own callback
        done.set()
    gpio.on_change(17, once)
    gpio.on_change(4, print)
    gpio.set_level(17, 0)
    assert done.wait(60)
    gpio.set_level(17, 1)
print(json.dumps(calls))
""", trace=trace)
    assert calls == [0]
    names = [c["call"] for c in read_trace(trace)]
    assert names.count("GpioPin.ValueChanged.add") == 2
    assert names.count("GpioPin.ValueChanged.remove") == 2


def test_no_controller(scenario):
    found = run_python("""
import json, orv
try:
    orv.Gpio()
except orv.OrvError as error:
    print(json.dumps(error.status.name))
""", scenario=scenario({"gpio": {"controller": False}}))
    assert found == "UNSUPPORTED"
