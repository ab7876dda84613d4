"""The simulated machine from Python: the control API of include/orv_sim.h.

On Linux the libraries talk to a simulated Windows machine (libOrvSim.so; under Wine the DLLs
talk to OrvSim.dll). A test of your own drives that machine from outside, as gpiozero's mock
pins serve its users: press a pin, finish a scan, make the next connection fail::

    from orv import sim

    sim.load({"gpio": {"pinCount": 8}})
    sim.pin(4).drive_high()          # a rising edge, delivered as the runtime delivers one
    sim.wait_for_gpio_events()       # every callback has run

    sim.wait_for_scan(WIFI)          # a scan your code started is in progress
    sim.complete_scan(WIFI, [{"ssid": "Cafe", "auth": "WPA2PSK", "cipher": "CCMP",
                              "signalQuality": 70}])
    sim.next_connect_fails(WIFI, 0x48014)   # the key mismatch

Load a scenario before the first GPIO call (or name it with ORV_SIM_SCENARIO): Vorsk keeps the
controller and pins it fetched for its life, and a later load gives a new machine whose runtime
those do not belong to (their calls fail). Orv_wireless keeps nothing between calls.

Scenario texts and items are written as docs/simulator.md describes them (a dict is written as
JSON for you). Every function raises SimError when the machine refuses: ``status`` is the
OrvStatus, ``message`` what the machine said (for a scenario, "SOURCE:LINE: MEMBER: what is
wrong"). The library is loaded at first use as the rest of the package loads its libraries
(ORV_LIBRARY_DIR, else this package's folder, else the system's search path).
"""
import ctypes
import json
import os
import threading
from typing import Any, Dict, List, Optional, Union, cast

from . import _native

__all__ = [
    "SimError", "Pin", "pin", "load", "load_file", "load_default", "scenario_error",
    "set_wlan_service", "set_elevated", "set_location_access", "set_pin_level", "pin_status", "wait_for_gpio_events",
    "wait_for_scan", "complete_scan", "fail_scan", "next_connect_succeeds", "next_connect_fails",
    "set_connect_failure", "hold_connects", "wait_for_connect", "complete_connect",
    "wait_for_wlan_notifications", "profile", "hosted_network",
    "start_scan", "connect", "disconnect", "set_signal_quality", "set_hardware_radio",
    "add_interface", "change_interface", "remove_interface", "add_network", "change_network",
    "remove_network", "add_adapter", "change_adapter", "remove_adapter",
    "add_bluetooth_device", "change_bluetooth_device", "remove_bluetooth_device",
    "add_fault", "clear_faults", "call_count", "keep_trace", "trace", "clear_trace", "held",
]

SUCCESS = 0x00000000
NOT_FOUND = 0xFFFFFBFF

_U32 = ctypes.c_uint32
_I32 = ctypes.c_int32
_TEXT = ctypes.c_char_p
_OUT = ctypes.POINTER(ctypes.c_void_p)

_EXPORTS = {
    "OrvSimFreeText": [ctypes.c_void_p],
    "OrvSimGetLastError": [_OUT],
    "OrvSimLoadScenario": [_TEXT, _TEXT],
    "OrvSimLoadScenarioFile": [_TEXT],
    "OrvSimLoadDefaultScenario": [],
    "OrvSimGetScenarioError": [_OUT],
    "OrvSimSetWlanService": [_I32],
    "OrvSimSetElevated": [_I32],
    "OrvSimSetLocationAccess": [_I32],
    "OrvSimSetPinLevel": [_I32, _I32],
    "OrvSimGetPinJSON": [_I32, _OUT],
    "OrvSimWaitForGpioEvents": [],
    "OrvSimWaitForScan": [_TEXT, _U32],
    "OrvSimCompleteScan": [_TEXT, _TEXT],
    "OrvSimFailScan": [_TEXT, _U32],
    "OrvSimQueueConnectOutcome": [_TEXT, _U32],
    "OrvSimSetConnectFailure": [_TEXT, _TEXT, _U32],
    "OrvSimHoldConnects": [_TEXT, _I32],
    "OrvSimWaitForConnect": [_TEXT, _U32],
    "OrvSimCompleteConnect": [_TEXT, _U32],
    "OrvSimWaitForWlanNotifications": [],
    "OrvSimStartScan": [_TEXT],
    "OrvSimConnect": [_TEXT, _TEXT],
    "OrvSimDisconnect": [_TEXT],
    "OrvSimSetSignalQuality": [_TEXT, _U32],
    "OrvSimSetHardwareRadio": [_TEXT, _U32, _I32],
    "OrvSimGetProfile": [_TEXT, _TEXT, _OUT],
    "OrvSimGetHostedNetworkJSON": [_OUT],
    "OrvSimAddInterface": [_TEXT],
    "OrvSimChangeInterface": [_TEXT, _TEXT],
    "OrvSimRemoveInterface": [_TEXT],
    "OrvSimAddNetwork": [_TEXT, _TEXT],
    "OrvSimChangeNetwork": [_TEXT, _TEXT, _TEXT],
    "OrvSimRemoveNetwork": [_TEXT, _TEXT],
    "OrvSimAddAdapter": [_TEXT],
    "OrvSimChangeAdapter": [_TEXT, _TEXT],
    "OrvSimRemoveAdapter": [_TEXT],
    "OrvSimAddBluetoothDevice": [_TEXT, _TEXT],
    "OrvSimChangeBluetoothDevice": [_TEXT, _TEXT],
    "OrvSimRemoveBluetoothDevice": [_TEXT],
    "OrvSimAddFault": [_TEXT, ctypes.c_int64, ctypes.c_uint64, ctypes.c_uint64],
    "OrvSimClearFaults": [],
    "OrvSimGetCallCount": [_TEXT, ctypes.POINTER(ctypes.c_uint64)],
    "OrvSimKeepTrace": [_I32],
    "OrvSimGetTrace": [_OUT],
    "OrvSimClearTrace": [],
    "OrvSimGetHeldJSON": [_OUT],
}

_lock = threading.Lock()
_library: Optional[ctypes.CDLL] = None


def _machine() -> ctypes.CDLL:
    global _library
    with _lock:
        if _library is None:
            path = _native.library_path("OrvSim")
            try:
                library = ctypes.CDLL(path)
            except OSError as error:
                raise OSError(f"cannot load OrvSim from {path!r} (set ORV_LIBRARY_DIR to the "
                              f"folder that holds it): {error}") from error
            for name, argtypes in _EXPORTS.items():
                function = getattr(library, name)
                function.argtypes = argtypes
                function.restype = _U32
            _library = library
        return _library


class SimError(Exception):
    """The machine refused a control call: ``function`` its export, ``status`` the OrvStatus,
    ``message`` the machine's reason (or None)."""

    def __init__(self, function: str, status: int, message: Optional[str] = None) -> None:
        self.function = function
        self.status = status
        self.message = message
        text = f"{function}: status 0x{status:08X}"
        super().__init__(f"{text}: {message}" if message else text)


def _take_text(pointer: Optional[int]) -> Optional[str]:
    """The text an export handed back, released at once; None for null."""
    if not pointer:
        return None
    try:
        return ctypes.string_at(pointer).decode("utf-8", "surrogateescape")
    finally:
        _machine().OrvSimFreeText(pointer)


def _last_error() -> Optional[str]:
    out = ctypes.c_void_p()
    if _machine().OrvSimGetLastError(ctypes.byref(out)) != SUCCESS:
        return None
    return _take_text(out.value)


def _call(name: str, *args: Any) -> int:
    status = int(getattr(_machine(), name)(*args))
    if status != SUCCESS:
        raise SimError(name, status, _last_error())
    return status


def _text(value: Union[None, str, bytes], what: str) -> Optional[bytes]:
    """A text for the C API: str (UTF-8) or bytes, never with a NUL inside (the export would read
    only up to it)."""
    if value is None:
        return None
    data = value.encode("utf-8", "surrogateescape") if isinstance(value, str) else bytes(value)
    if b"\0" in data:
        raise ValueError(f"{what} contains a NUL character")
    return data


def _json(value: Any, what: str) -> Optional[bytes]:
    """A scenario text: a str or bytes as it stands, anything else written as JSON."""
    if value is None or isinstance(value, (str, bytes, bytearray)):
        return _text(value, what)
    return _text(json.dumps(value), what)


def _u32(value: int, what: str) -> int:
    value = int(value)
    if not 0 <= value <= 0xFFFFFFFF:
        raise ValueError(f"{what} must be in 0..0xFFFFFFFF, not {value}")
    return value


def _timeout_ms(seconds: float) -> int:
    return _u32(round(seconds * 1000), "the time-out in milliseconds")


def _get_text(name: str, *args: Any) -> Optional[str]:
    out = ctypes.c_void_p()
    status = int(getattr(_machine(), name)(*args, ctypes.byref(out)))
    if status == NOT_FOUND:
        return None
    if status != SUCCESS:
        _take_text(out.value)
        raise SimError(name, status, _last_error())
    return _take_text(out.value)


# ---- the scenario

def load(scenario: Any, source: Optional[str] = None) -> None:
    """Replaces the machine with `scenario` (a dict, or the JSON text of one)."""
    _call("OrvSimLoadScenario", _json(scenario, "the scenario"), _text(source, "the source"))


def load_file(path: Union[str, "os.PathLike[str]"]) -> None:
    """Replaces the machine with the scenario file at `path`."""
    _call("OrvSimLoadScenarioFile", _text(os.fspath(path), "the path"))


def load_default() -> None:
    """Replaces the machine with the built-in scenario."""
    _call("OrvSimLoadDefaultScenario")


def scenario_error() -> Optional[str]:
    """Why the machine has no services (the reader's message for its scenario), or None."""
    return _get_text("OrvSimGetScenarioError")


def set_wlan_service(running: bool) -> None:
    """Starts or stops the WLAN service."""
    _call("OrvSimSetWlanService", 1 if running else 0)


def set_elevated(elevated: bool) -> None:
    """Runs the process elevated or not: unelevated, the privileged hosted network functions
    refuse it (access denied)."""
    _call("OrvSimSetElevated", 1 if elevated else 0)


def set_location_access(on: bool) -> None:
    """Turns location access for desktop apps on or off: off, the calls that reveal networks
    refuse the process (access denied)."""
    _call("OrvSimSetLocationAccess", 1 if on else 0)


# ---- GPIO

def set_pin_level(number: int, level: int) -> None:
    """Drives an input pin to `level` (0 or 1) from outside; a change raises ValueChanged."""
    if level not in (0, 1, False, True):
        raise ValueError(f"a level is 0 or 1, not {level!r}")
    _call("OrvSimSetPinLevel", int(number), int(level))


def pin_status(number: int) -> Optional[Dict[str, Any]]:
    """The pin as the machine sees it ({"pin", "level", "driveMode", "debounceTimeout", "open",
    "registrations"}), or None for a pin the controller lacks."""
    text = _get_text("OrvSimGetPinJSON", int(number))
    return None if text is None else cast(Dict[str, Any], json.loads(text))


def wait_for_gpio_events() -> None:
    """Returns once every level change raised so far has been delivered to its callbacks."""
    _call("OrvSimWaitForGpioEvents")


class Pin:
    """One pin of the simulated controller, driven from outside (gpiozero's MockPin in spirit)."""

    def __init__(self, number: int) -> None:
        self.number = int(number)

    def drive_high(self) -> None:
        set_pin_level(self.number, 1)

    def drive_low(self) -> None:
        set_pin_level(self.number, 0)

    def press(self) -> None:
        """A button wired to pull the pin high: a rising edge."""
        self.drive_high()

    def release(self) -> None:
        self.drive_low()

    @property
    def status(self) -> Optional[Dict[str, Any]]:
        return pin_status(self.number)

    @property
    def level(self) -> Optional[int]:
        status = self.status
        return None if status is None else status["level"]

    def __repr__(self) -> str:
        return f"Pin({self.number})"


def pin(number: int) -> Pin:
    return Pin(number)


# ---- WLAN scans and connections

def wait_for_scan(interface_guid: str, timeout: float = 10.0) -> None:
    """Waits until a scan of the interface is in progress; SimError when none starts in time."""
    _call("OrvSimWaitForScan", _text(interface_guid, "the interface GUID"), _timeout_ms(timeout))


def complete_scan(interface_guid: str, networks: Any = None) -> None:
    """Ends the interface's scans in progress: it then sees `networks` (a list of networks as a
    scenario writes them; None: the scenario's scan networks)."""
    _call("OrvSimCompleteScan", _text(interface_guid, "the interface GUID"),
          _json(networks, "the networks"))


def fail_scan(interface_guid: str, reason: int) -> None:
    """Ends the interface's scans in progress with the failure `reason` (a WLAN reason code)."""
    if int(reason) == 0:
        raise ValueError("a failed scan needs a reason code other than 0")
    _call("OrvSimFailScan", _text(interface_guid, "the interface GUID"), _u32(reason, "the reason"))


def next_connect_succeeds(interface_guid: str) -> None:
    """The interface's next connection by profile connects."""
    _call("OrvSimQueueConnectOutcome", _text(interface_guid, "the interface GUID"), 0)


def next_connect_fails(interface_guid: str, reason: int) -> None:
    """The interface's next connection by profile fails with `reason` (a WLAN reason code)."""
    if int(reason) == 0:
        raise ValueError("a failed connection needs a reason code other than 0")
    _call("OrvSimQueueConnectOutcome", _text(interface_guid, "the interface GUID"),
          _u32(reason, "the reason"))


def set_connect_failure(interface_guid: str, profile_name: str, reason: int) -> None:
    """From now on connections by `profile_name` fail with `reason` (0: they succeed)."""
    _call("OrvSimSetConnectFailure", _text(interface_guid, "the interface GUID"),
          _text(profile_name, "the profile name"), _u32(reason, "the reason"))


def hold_connects(interface_guid: str, hold: bool = True) -> None:
    """Holds the interface's connections pending until complete_connect decides them."""
    _call("OrvSimHoldConnects", _text(interface_guid, "the interface GUID"), 1 if hold else 0)


def wait_for_connect(interface_guid: str, timeout: float = 10.0) -> None:
    """Waits until a connection of the interface is pending (see hold_connects)."""
    _call("OrvSimWaitForConnect", _text(interface_guid, "the interface GUID"), _timeout_ms(timeout))


def complete_connect(interface_guid: str, reason: int = 0) -> None:
    """Decides the interface's oldest pending connection: 0 connects, a reason code fails it."""
    _call("OrvSimCompleteConnect", _text(interface_guid, "the interface GUID"),
          _u32(reason, "the reason"))


def wait_for_wlan_notifications() -> None:
    """Returns once every WLAN notification raised so far has been delivered."""
    _call("OrvSimWaitForWlanNotifications")


def start_scan(interface_guid: str) -> None:
    """A scan of the interface as WlanScan starts it, the system's own (the scenario's scan says
    how it ends); each change here is notified as Windows notifies it."""
    _call("OrvSimStartScan", _text(interface_guid, "the interface GUID"))


def connect(interface_guid: str, profile_name: str) -> None:
    """A connection by one of the interface's stored profiles, as the system makes one."""
    _call("OrvSimConnect", _text(interface_guid, "the interface GUID"), _text(profile_name, "the profile name"))


def disconnect(interface_guid: str) -> None:
    """Ends the interface's connection (nothing when it has none)."""
    _call("OrvSimDisconnect", _text(interface_guid, "the interface GUID"))


def set_signal_quality(interface_guid: str, quality: int) -> None:
    """The signal quality (0 to 100) of the interface's connection changes."""
    _call("OrvSimSetSignalQuality", _text(interface_guid, "the interface GUID"), _u32(quality, "the quality"))


def set_hardware_radio(interface_guid: str, phy_index: int, on: bool) -> None:
    """Turns a PHY's hardware radio switch on or off."""
    if not isinstance(on, bool):
        raise TypeError(f"on must be a bool, not {type(on).__name__}")
    _call("OrvSimSetHardwareRadio", _text(interface_guid, "the interface GUID"),
          _u32(phy_index, "the PHY index"), 1 if on else 0)


def profile(interface_guid: str, name: str) -> Optional[str]:
    """The XML of a stored profile as the service stores it, or None."""
    return _get_text("OrvSimGetProfile", _text(interface_guid, "the interface GUID"),
                     _text(name, "the profile name"))


def hosted_network() -> Optional[Dict[str, Any]]:
    """The hosted network as the service holds it, or None without a WLAN service."""
    text = _get_text("OrvSimGetHostedNetworkJSON")
    return None if text is None else cast(Dict[str, Any], json.loads(text))


# ---- interfaces, networks, adapters, Bluetooth devices (items as a scenario writes them)

def add_interface(item: Any) -> None:
    _call("OrvSimAddInterface", _json(item, "the interface"))


def change_interface(interface_guid: str, members: Any) -> None:
    _call("OrvSimChangeInterface", _text(interface_guid, "the interface GUID"),
          _json(members, "the interface"))


def remove_interface(interface_guid: str) -> None:
    _call("OrvSimRemoveInterface", _text(interface_guid, "the interface GUID"))


def add_network(interface_guid: str, item: Any) -> None:
    _call("OrvSimAddNetwork", _text(interface_guid, "the interface GUID"), _json(item, "the network"))


def change_network(interface_guid: str, ssid: str, members: Any) -> None:
    _call("OrvSimChangeNetwork", _text(interface_guid, "the interface GUID"), _text(ssid, "the SSID"),
          _json(members, "the network"))


def remove_network(interface_guid: str, ssid: str) -> None:
    _call("OrvSimRemoveNetwork", _text(interface_guid, "the interface GUID"), _text(ssid, "the SSID"))


def add_adapter(item: Any) -> None:
    _call("OrvSimAddAdapter", _json(item, "the adapter"))


def change_adapter(adapter_name: str, members: Any) -> None:
    _call("OrvSimChangeAdapter", _text(adapter_name, "the adapter name"), _json(members, "the adapter"))


def remove_adapter(adapter_name: str) -> None:
    _call("OrvSimRemoveAdapter", _text(adapter_name, "the adapter name"))


def add_bluetooth_device(item: Any, radio_address: Optional[str] = None) -> None:
    _call("OrvSimAddBluetoothDevice", _text(radio_address, "the radio address"),
          _json(item, "the device"))


def change_bluetooth_device(address: str, members: Any) -> None:
    _call("OrvSimChangeBluetoothDevice", _text(address, "the device address"),
          _json(members, "the device"))


def remove_bluetooth_device(address: str) -> None:
    _call("OrvSimRemoveBluetoothDevice", _text(address, "the device address"))


# ---- faults, trace, what is held

def add_fault(call: str, result: int, start: int = 1, count: Optional[int] = None) -> None:
    """From the `start`-th next call of `call` (1: the next one), `count` calls (None: all)
    fail with `result` (an HRESULT for runtime members, a Win32 error otherwise)."""
    if int(start) < 1:
        raise ValueError("start counts from 1 (the next call)")
    count = 0xFFFFFFFFFFFFFFFF if count is None else int(count)
    if not 0 <= count <= 0xFFFFFFFFFFFFFFFF:
        raise ValueError(f"count out of range: {count}")
    _call("OrvSimAddFault", _text(call, "the call's name"), int(result), int(start), count)


def clear_faults() -> None:
    _call("OrvSimClearFaults")


def call_count(call: str) -> int:
    """How many times `call` has been made since the scenario was loaded."""
    count = ctypes.c_uint64()
    _call("OrvSimGetCallCount", _text(call, "the call's name"), ctypes.byref(count))
    return int(count.value)


def keep_trace(keep: bool = True) -> None:
    """Keeps the trace in memory from now on (False: stops and forgets it)."""
    _call("OrvSimKeepTrace", 1 if keep else 0)


def trace(call: Optional[str] = None) -> List[Dict[str, Any]]:
    """The trace kept so far, one dict per platform call (only those of `call` when given)."""
    lines = _get_text("OrvSimGetTrace") or ""
    entries: List[Dict[str, Any]] = [json.loads(line) for line in lines.splitlines() if line]
    return entries if call is None else [e for e in entries if e.get("call") == call]


def clear_trace() -> None:
    _call("OrvSimClearTrace")


def held() -> Dict[str, int]:
    """What callers still hold: {"wlanSessions", "wlanMemory", "bluetoothHandles",
    "runtimeReferences"}."""
    return cast(Dict[str, int], json.loads(_get_text("OrvSimGetHeldJSON") or "{}"))
