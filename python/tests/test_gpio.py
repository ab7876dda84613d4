import gc
import threading
import time
import weakref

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


def test_a_callback_outlives_a_gpio_dropped_without_close():
    # The Gpio that registered it is collected; the callback stays registered and called.
    found = run_python("""
import gc, json, threading, orv
arrived = threading.Event()
def register():
    orv.Gpio().on_change(17, lambda pin, edge, level: arrived.set())
register()
gc.collect()
with orv.Gpio() as other:
    other.set_level(17, 0)
    print(json.dumps(arrived.wait(60)))
    other.remove_callback(17)
""")
    assert found is True


def test_callbacks_that_removed_themselves_are_released():
    # 200 registrations, each ended from inside its own callback: none is kept afterwards.

    class Callback:
        def __init__(self, gpio, done):
            self.gpio, self.done = gpio, done

        def __call__(self, pin, edge, level):
            self.gpio.remove_callback(pin)
            self.done.set()

    alive = []
    with orv.Gpio() as gpio:
        for level in [0, 1] * 100:
            done = threading.Event()
            callback = Callback(gpio, done)
            alive.append(weakref.ref(callback))
            gpio.on_change(17, callback)
            del callback
            gpio.set_level(17, level)
            assert done.wait(60), "no callback arrived"
    deadline = time.monotonic() + 60  # the last delivery returns after its event is set
    while any(ref() is not None for ref in alive) and time.monotonic() < deadline:
        gc.collect()
    assert [ref for ref in alive if ref() is not None] == []


@pytest.mark.parametrize("call, error", [
    (lambda g: g.level(2**31), ValueError),
    (lambda g: g.level(-2**31 - 1), ValueError),
    (lambda g: g.level(2**32 + 4), ValueError),
    (lambda g: g.level("4"), TypeError),
    (lambda g: g.level(4.0), TypeError),
    (lambda g: g.set_debounce_timeout(4, -5), ValueError),
    (lambda g: g.set_debounce_timeout(4, 2**32 + 7), ValueError),
    (lambda g: g.set_drive_mode(4, 2**32 + 1), ValueError),
    (lambda g: g.set_level(2**40, 1), ValueError),
    (lambda g: g.set_level(4, "0"), TypeError),
    (lambda g: g.on_change(2**32 + 17, print), ValueError),
    (lambda g: g.on_change(17, "print"), TypeError),
])
def test_values_out_of_range_are_refused_before_any_call(call, error):
    with orv.Gpio() as gpio:
        debounce = gpio.debounce_timeout(4)
        with pytest.raises(error):
            call(gpio)
        assert gpio.debounce_timeout(4) == debounce
        assert gpio.drive_mode(1) == orv.DriveMode.INPUT


def test_a_closed_gpio_refuses_every_use():
    gpio = orv.Gpio()
    gpio.close()
    gpio.close()  # closing again does nothing
    for use in [lambda: gpio.pin_count, lambda: gpio.level(4), lambda: gpio.set_level(4, 1),
                lambda: gpio.drive_mode(4), lambda: gpio.set_drive_mode(4, 1),
                lambda: gpio.debounce_timeout(4), lambda: gpio.set_debounce_timeout(4, 1),
                lambda: gpio.on_change(4, print), lambda: gpio.remove_callback(4)]:
        with pytest.raises(ValueError, match="closed"):
            use()


def test_changes_come_in_order_with_their_times_and_failures_say_why():
    with orv.Gpio() as gpio:
        gpio.set_drive_mode(17, orv.DriveMode.OUTPUT)
        gpio.set_level(17, 1)
        changes = gpio.changes(17, timeout=0.05)
        gpio.set_level(17, 0)
        gpio.set_level(17, 1)
        got = list(changes)  # ends once no change came for 50 ms
        assert [(c.pin, c.edge) for c in got] == [(17, orv.Edge.FALLING), (17, orv.Edge.RISING)]
        assert got[0].time100ns < got[1].time100ns
        # More changes than the reader holds: those held, then the loss.
        small = gpio.changes(17, timeout=0.05, capacity=2)
        for level in (0, 1, 0, 1):
            gpio.set_level(17, level)
        assert [next(small).edge, next(small).edge] == [orv.Edge.FALLING, orv.Edge.RISING]
        with pytest.raises(orv.OrvError) as lost:
            next(small)
        assert "were lost" in str(lost.value)
        # Vorsk's reason in the exception.
        with pytest.raises(orv.OrvError) as outside:
            gpio.level(99)
        assert outside.value.last_error.message == "pin 99 is outside 0..27"
        assert str(outside.value) == "VorskGetLevel: ERROR (pin 99 is outside 0..27)"
        with pytest.raises(orv.OrvError) as no_reader:
            next(gpio.changes(99, timeout=0))
        assert no_reader.value.last_error.export == "VorskStartChangeReader"
        with pytest.raises(ValueError):
            gpio.changes(17, timeout=-1)
        with pytest.raises(ValueError):
            gpio.changes(17, timeout=1, capacity=0)


def test_discovery_lists_the_device_in_range_with_the_known_ones():
    radios = orv.discover_bluetooth(1)  # one inquiry unit, 1.28 s on the built-in machine
    devices = {d.name: d for d in radios[0].devices}
    assert set(devices) == {"Headset", "Keyboard", "Phone of Zo\u00eb", "Speaker"}
    assert not devices["Speaker"].remembered and not devices["Speaker"].authenticated
    assert "Speaker" not in {d.name for d in orv.bluetooth()[0].devices}
    with pytest.raises(ValueError):
        orv.discover_bluetooth(-1)
