"""Orv_wireless and Vorsk from Python: Wi-Fi, adapters, hosted network, Bluetooth and GPIO.

Queries return typed records (dataclasses: Interface, Network, Connection, HostedNetwork,
BluetoothRadio, Profile, LastError) whose ``raw`` is the object as the library gave it, with the
library's own member names. Texts are decoded as UTF-8; bytes that are not UTF-8 (an SSID is the
bytes as broadcast) are kept as surrogate escapes, so ``text.encode("utf-8", "surrogateescape")``
gives them back. Actions raise OrvError on failure. What an export would misread is refused
before any call: a text with a NUL or a number outside the export's 32 bits is ValueError, an
argument of the wrong type TypeError. A GUID may be a uuid.UUID or a text in any case, with or
without braces.

The libraries are loaded at first use: from the folder named by ORV_LIBRARY_DIR when it is set
(set but empty is an error), else from this package's folder when they are there (a wheel
carries them), else through the system's search path. See docs/python.md.
"""
import atexit
import ctypes
import dataclasses
import enum
import itertools
import json
import operator
import threading
import uuid
from typing import Any, Callable, Dict, Iterator, List, Optional, Type, TypeVar, Union

from . import _native
from ._records import (AccessPoint, Address, AuthAlgorithm, Band, BluetoothDevice,
                       BluetoothRadio, BssType, CipherAlgorithm, Connection, ConnectionMode,
                       EventKind, HostedNetwork, HostedPeer, HostedState, Interface,
                       InterfaceState, LastError, Network, OperStatus, PeerAuthState, PhyRadio,
                       Profile, ProfileAuthentication, ProfileEncryption, ProfileFlags,
                       RadioState, Record, WifiEvent)

__all__ = [
    "OrvError", "Status", "INFINITE", "DriveMode", "Edge", "Gpio",
    "interfaces", "networks", "set_profile", "connect", "disconnect", "connections",
    "hosted", "hosted_create", "hosted_start", "hosted_stop", "hosted_start_kind", "HostedStart",
    "bluetooth",
    "scan", "connect_and_wait", "profiles", "delete_profile", "last_error", "discover_bluetooth",
    "Change",
    "Record", "Interface", "Network", "Connection", "Address", "HostedNetwork", "HostedPeer",
    "BluetoothRadio", "BluetoothDevice", "Profile", "LastError",
    "InterfaceState", "AuthAlgorithm", "CipherAlgorithm", "HostedState", "PeerAuthState",
    "ProfileAuthentication", "ProfileEncryption", "ConnectionMode", "ProfileFlags", "BssType",
    "OperStatus", "bss", "radio", "set_radio", "on_wifi_event", "EventRegistration",
    "AccessPoint", "Band", "PhyRadio", "RadioState", "WifiEvent", "EventKind",
]

try:
    from importlib.metadata import PackageNotFoundError, version as _version
    try:
        __version__: Optional[str] = _version("orv")
    except PackageNotFoundError:
        __version__ = None
except ImportError:  # Python 3.7
    __version__ = None

GuidLike = Union[str, bytes, uuid.UUID]
Text = Union[str, bytes]
R = TypeVar("R", bound=Record)


class Status(enum.IntEnum):
    """The OrvStatus values."""
    SUCCESS = 0x00000000
    INVALID_PARAMETER = 0xFFFFFEFF
    UNSUPPORTED = 0xFFFFFCFF
    NOT_FOUND = 0xFFFFFBFF
    ERROR = 0xFFFFF0FF
    NOT_INITIALIZED = 0xFFFFFFFF


def _status(value: int) -> Union[Status, int]:
    try:
        return Status(value)
    except ValueError:
        return value  # a value this package does not know: kept as the number


class OrvError(Exception):
    """An export did not succeed: ``function`` names it, ``status`` is its OrvStatus (a Status
    when known). ``last_error`` is the library's account of the failure (LastError, read on the
    failing thread: Orv_wireless's or Vorsk's), or None; its message ends the exception's text."""

    function: str
    status: Union[Status, int]
    last_error: Optional[LastError]

    def __init__(self, function: str, status: int, last_error: Optional[LastError] = None):
        self.function = function
        self.status = _status(status)
        self.last_error = last_error
        name = self.status.name if isinstance(self.status, Status) else hex(self.status)
        message = f"{function}: {name}"
        if last_error is not None and last_error.message.strip():
            message += f" ({last_error.message.strip()})"
        super().__init__(message)


def _check(function: str, status: int) -> None:
    """For Vorsk's exports: a failure raises OrvError with Vorsk's reason."""
    if status != Status.SUCCESS:
        raise OrvError(function, status, _gpio_last_error_now())


def _gpio_last_error_now() -> Optional[LastError]:
    """The calling thread's last error of Vorsk, read right after a failed export."""
    library = _native.vorsk()
    out = ctypes.c_void_p()
    status = library.VorskGetLastErrorJSONInfo(ctypes.byref(out))
    try:
        if status != Status.SUCCESS or not out.value:
            return None
        return LastError.from_raw(_decode(ctypes.string_at(out.value)))
    finally:
        if out.value:
            library.VorskFreeJsonBuffer(out)


def _decode(text: bytes) -> Any:
    return json.loads(text.decode("utf-8", "surrogateescape"))


def _last_error_now(library: ctypes.CDLL) -> Optional[LastError]:
    """The calling thread's last-error document, read right after a failed export."""
    out = ctypes.c_void_p()
    status = library.OrvGetLastErrorJSONInfo(ctypes.byref(out))
    try:
        if status != Status.SUCCESS or not out.value:
            return None
        return LastError.from_raw(_decode(ctypes.string_at(out.value)))
    finally:
        if out.value:
            library.OrvFreeWirelessJsonBuffer(out)


def _check_wireless(library: ctypes.CDLL, function: str, status: int) -> None:
    if status != Status.SUCCESS:
        raise OrvError(function, status, _last_error_now(library))


# --- arguments handed to the exports ---------------------------------------------------------
# The exports read texts up to their first NUL and take their numbers as 32 bits: a text with a
# NUL or a number out of range would reach them as another value, so both are refused here.

INFINITE = 0xFFFFFFFF
"""The timeout that waits without limit (the library's INFINITE)."""


def _integer(value: Any, what: str, low: int, high: int) -> int:
    if isinstance(value, bool) or not hasattr(type(value), "__index__"):
        raise TypeError(f"{what} must be an int, not {type(value).__name__}")
    number = operator.index(value)
    if not low <= number <= high:
        raise ValueError(f"{what} must be from {low} to {high}, not {number}")
    return number


def _pin(value: Any) -> int:
    return _integer(value, "pin", -2**31, 2**31 - 1)


def _uint32(value: Any, what: str) -> int:
    return _integer(value, what, 0, 0xFFFFFFFF)


def _timeout(value: Any) -> int:
    """Milliseconds up to 0xFFFFFFFE, or INFINITE."""
    return _uint32(value, "timeout_ms")


def _no_nul(value: bytes, what: str) -> bytes:
    if b"\0" in value:
        raise ValueError(f"{what} must not contain a NUL character")
    return value


def _ansi(value: Optional[Text], what: str, optional: bool = False) -> Optional[bytes]:
    """A text the export reads in the ANSI code page: bytes as they are, str encoded strictly
    (a character the code page lacks is an error here, not a silent '?'). None only where the
    export takes no text (optional)."""
    if value is None and optional:
        return None
    if isinstance(value, str):
        value = value.encode(f"cp{_native.ansi_code_page()}")
    elif not isinstance(value, bytes):
        raise TypeError(f"{what} must be str or bytes, not {type(value).__name__}")
    return _no_nul(value, what)


def _name(value: Text, what: str) -> bytes:
    """A profile name or SSID argument: str as UTF-8, the form in which the library lists names
    and reads a name that is valid UTF-8 (ASCII reads the same in any code page); bytes as they
    are (read as UTF-8 when they are valid UTF-8 and not ASCII, else in the ANSI code page)."""
    if isinstance(value, str):
        value = value.encode("utf-8")
    elif not isinstance(value, bytes):
        raise TypeError(f"{what} must be str or bytes, not {type(value).__name__}")
    return _no_nul(value, what)


def _raw(value: Text, what: str) -> bytes:
    """A text the export takes as raw bytes (the hosted network's SSID and key): str as UTF-8."""
    if isinstance(value, str):
        value = value.encode("utf-8")
    elif not isinstance(value, bytes):
        raise TypeError(f"{what} must be str or bytes, not {type(value).__name__}")
    return _no_nul(value, what)


def _guid(value: GuidLike, what: str = "interface_guid") -> bytes:
    """A GUID as the exports want it, "{6B29FC40-CA47-1067-B31D-00DD010662DA}": from a
    uuid.UUID or a text in any case, with or without braces."""
    if isinstance(value, uuid.UUID):
        parsed = value
    elif isinstance(value, (str, bytes)):
        text = value.decode("ascii", "replace") if isinstance(value, bytes) else value
        try:
            parsed = uuid.UUID(text)
        except ValueError:
            raise ValueError(f"{what} is not a GUID: {value!r}") from None
    else:
        raise TypeError(f"{what} must be a uuid.UUID or str, not {type(value).__name__}")
    return ("{" + str(parsed).upper() + "}").encode("ascii")


class _Secret:
    """A NUL-terminated copy of a secret for one call, zeroed as soon as the call returns."""

    def __init__(self, value: Optional[bytes]):
        self.buffer = None if value is None else ctypes.create_string_buffer(value)

    def __enter__(self) -> "Optional[ctypes.Array[ctypes.c_char]]":
        return self.buffer

    def __exit__(self, *exc: Any) -> None:
        if self.buffer is not None:
            ctypes.memset(self.buffer, 0, ctypes.sizeof(self.buffer))


# --- queries --------------------------------------------------------------------------------------

def _document(function: str, *args: Any) -> Any:
    """Calls a JSON export and returns its document parsed, or None for NOT_FOUND."""
    library = _native.wireless()
    out = ctypes.c_void_p()
    status = getattr(library, function)(*args, ctypes.byref(out))
    try:
        if status == Status.NOT_FOUND and not out.value:
            return None
        _check_wireless(library, function, status)
        text = ctypes.string_at(out.value) if out.value else b""
    finally:
        if out.value:
            library.OrvFreeWirelessJsonBuffer(out)
    return _decode(text)


def _list(record: Type[R], function: str, *args: Any) -> List[R]:
    """A document that is an array of objects, as records; [] for NOT_FOUND."""
    return [record.from_raw(obj) for obj in _document(function, *args) or []]


def interfaces() -> List[Interface]:
    """The Wi-Fi interfaces; [] when there is none or the WLAN service cannot be reached."""
    return _list(Interface, "OrvGetWifiInterfaceJasonInfo")


def networks(interface_guid: GuidLike) -> List[Network]:
    """The networks the interface sees, best first; [] when none is visible."""
    return _list(Network, "OrvWifiGetNetworkListJSONInfo", _guid(interface_guid))


def connections(uuid: Optional[GuidLike] = None) -> List[Connection]:
    """The connection records of the adapter with this GUID ([] when none has it), or with uuid
    None of every adapter that the WLAN service lists as a Wi-Fi interface."""
    if uuid is None:
        return _list(Connection, "OrvWifiGetAllConnJSONInfo")
    return _list(Connection, "OrvWifiGetConnJSONInfo", _guid(uuid, "uuid"))


def hosted() -> Optional[HostedNetwork]:
    """The hosted network, or None when it cannot be queried (no WLAN service or no hosted
    network functions)."""
    found = _list(HostedNetwork, "OrvHostedNetworkGetJSONInfo")
    return found[0] if found else None


def bluetooth() -> List[BluetoothRadio]:
    """The Bluetooth radios with the devices each knows; [] without a radio."""
    return _list(BluetoothRadio, "OrvGetBTJSONInfo")


def discover_bluetooth(seconds: int) -> List[BluetoothRadio]:
    """Every radio searches for the devices in range for about `seconds` (0 to 0xFFFFFFFF; in
    1.28 s steps, at least one, at most 48), then the radios with every device each saw or
    knows (a new one is neither remembered nor authenticated); [] without a radio. Blocks for
    the search's time."""
    return _list(BluetoothRadio, "OrvBluetoothDiscoverJSONInfo", _uint32(seconds, "seconds"))


def profiles(interface_guid: GuidLike) -> List[Profile]:
    """The profiles the service stores for the interface (never a key); [] when the list cannot
    be read."""
    return _list(Profile, "OrvWifiGetProfileListJSONInfo", _guid(interface_guid))


def bss(interface_guid: GuidLike, ssid: Optional[Text] = None) -> List[AccessPoint]:
    """The access points the interface sees, strongest first: of every network, or of the
    network whose SSID is ssid (bytes as broadcast; str as UTF-8). [] when there is none."""
    ssid_bytes = None if ssid is None else _raw(ssid, "ssid")
    return _list(AccessPoint, "OrvWifiGetBssListJSONInfo", _guid(interface_guid), ssid_bytes)


def radio(interface_guid: GuidLike) -> List[PhyRadio]:
    """The radio state of each of the interface's PHYs; [] when it cannot be read."""
    return _list(PhyRadio, "OrvWifiGetRadioStateJSONInfo", _guid(interface_guid))


def set_radio(interface_guid: GuidLike, on: bool) -> None:
    """Turns the software radio state of every PHY on or off. Turning on raises OrvError while
    a hardware switch is off (its last_error names the switch; the software state is on then)."""
    if not isinstance(on, bool):
        raise TypeError(f"on must be a bool, not {type(on).__name__}")
    _act("OrvWifiSetRadioState", _guid(interface_guid), 1 if on else 0)


def last_error() -> Optional[LastError]:
    """The calling thread's last failed export of Orv_wireless, or None when the thread has had
    no failure since its last success."""
    found = _document("OrvGetLastErrorJSONInfo")
    return None if found is None else LastError.from_raw(found)


# --- actions --------------------------------------------------------------------------------------

def set_profile(interface_guid: GuidLike, ssid: Text, password: Optional[Text] = None,
                user_name: Optional[Text] = None, auto_connect: bool = False) -> None:
    """Installs a profile for a network the interface sees, named after its SSID. ssid is the
    network's SSID (str as UTF-8, as networks() reports it; bytes as they are); user_name and
    password are texts in the system's ANSI code page (str is encoded to it; bytes are passed as
    they are)."""
    library = _native.wireless()
    guid = _guid(interface_guid)
    ssid_text = _name(ssid, "ssid")
    user = _ansi(user_name, "user_name", optional=True)
    with _Secret(_ansi(password, "password", optional=True)) as secret:
        status = library.OrvWifiSetProfile(guid, ssid_text, user, secret, 1 if auto_connect else 0)
    _check_wireless(library, "OrvWifiSetProfile", status)


def connect(interface_guid: GuidLike, profile_name: Text) -> None:
    """Asks the WLAN service to connect the interface by profile (a name as networks() and
    profiles() report it); returns once the service accepted the request (see
    connect_and_wait)."""
    _act("OrvWifiConnect", _guid(interface_guid), _name(profile_name, "profile_name"))


def connect_and_wait(interface_guid: GuidLike, profile_name: Text, timeout_ms: int = 30000) -> None:
    """Connects by profile and waits at most timeout_ms (INFINITE: without limit) for the
    outcome; OrvError (with the service's reason in last_error) unless the interface connected."""
    _act("OrvWifiConnectAndWait", _guid(interface_guid), _name(profile_name, "profile_name"),
         _timeout(timeout_ms))


def disconnect(interface_guid: GuidLike) -> None:
    """Asks the WLAN service to disconnect the interface."""
    _act("OrvWifiDisConnect", _guid(interface_guid))


def scan(interface_guid: GuidLike, timeout_ms: int = 10000) -> None:
    """Asks the WLAN service to scan and waits at most timeout_ms (INFINITE: without limit) for
    the scan to end; the next networks() reflects it."""
    _act("OrvWifiScan", _guid(interface_guid), _timeout(timeout_ms))


def delete_profile(interface_guid: GuidLike, profile_name: Text) -> None:
    """Deletes a stored profile (a name as profiles() reports it); OrvError NOT_FOUND when there
    is none of that name."""
    _act("OrvWifiDeleteProfile", _guid(interface_guid), _name(profile_name, "profile_name"))


def hosted_create(ssid: Text, key: Text) -> None:
    """Allows and configures the hosted network without starting it (needs an elevated
    process). ssid (1 to 32 bytes) and key (a passphrase of 8 to 63 bytes, or 64 hexadecimal
    digits for a 32-byte binary key) are taken as bytes; str is encoded as UTF-8. The key
    persists with the service."""
    library = _native.wireless()
    ssid_bytes = _raw(ssid, "ssid")
    with _Secret(_raw(key, "key")) as secret:
        status = library.OrvHostedNetworkCreate(ssid_bytes, secret)
    _check_wireless(library, "OrvHostedNetworkCreate", status)


class HostedStart(enum.IntEnum):
    """How long the hosted network that this process's library started runs
    (OrvHostedNetworkGetStartKind)."""
    NONE = 0    # no start of the library's since the last stop (or it was running already)
    HELD = 1    # until hosted_stop(), the library's unload or the end of the process
    FORCED = 2  # until someone stops it, after this process too


def hosted_start() -> HostedStart:
    """Starts the hosted network (force-started when the service does not start it) and says
    how long it runs: a start the service ties to the library's session lasts until
    hosted_stop() or the process ends (HELD), a forced one outlives the process (FORCED); a
    network running already is left to whoever started it (NONE, unless the library holds an
    earlier start of its own)."""
    _act("OrvHostedNetworkStart")
    return hosted_start_kind()


def hosted_start_kind() -> HostedStart:
    """How long the network that this process's starts started runs (see HostedStart)."""
    library = _native.wireless()
    kind = ctypes.c_uint32()
    status = library.OrvHostedNetworkGetStartKind(ctypes.byref(kind))
    _check_wireless(library, "OrvHostedNetworkGetStartKind", status)
    return HostedStart(kind.value)


def hosted_stop() -> None:
    """Stops the hosted network; succeeds when none is running afterwards."""
    _act("OrvHostedNetworkStop")


def _act(function: str, *args: Any) -> None:
    library = _native.wireless()
    _check_wireless(library, function, getattr(library, function)(*args))


# --- Wi-Fi events ---------------------------------------------------------------------------------

EventCallback = Callable[[WifiEvent], Any]
"""callback(event)"""

# As for the GPIO callbacks below: the library is given a number as the context and one
# trampoline, so a callable stays alive exactly while it is registered (or running).
_event_callbacks: Dict[int, EventCallback] = {}  # context number -> callable


def _deliver_event(event_json: Optional[bytes], context: Optional[int]) -> None:
    callback = _event_callbacks.get(context or 0)
    if callback is not None and event_json:
        callback(WifiEvent.from_raw(_decode(event_json)))


_event_trampoline = _native.WifiEventCallback(_deliver_event)


class EventRegistration:
    """A callable registered with on_wifi_event(). close() (or leaving its with block)
    unregisters it: once close() returns no call of it starts any more, and none is running
    unless close() was called from inside an event callback (the library does not wait there).
    Dropping the object without close() leaves the callable registered; at the interpreter's
    exit every callable still registered is unregistered."""

    def __init__(self, context: int):
        self._context = context

    @property
    def registered(self) -> bool:
        """True until close() (or the interpreter's exit) unregistered the callable."""
        with _registry_lock:
            return self._context in _event_callbacks

    def close(self) -> None:
        """Unregisters the callable (nothing when it is not registered any more)."""
        _unregister_event(self._context)

    def __enter__(self) -> "EventRegistration":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()


def _unregister_event(context: int) -> None:
    with _registry_lock:
        if context not in _event_callbacks:
            return
    library = _native.wireless()
    # Not under the lock: the export waits for a running callback, which may use the registry.
    status = library.OrvWifiUnregisterEventCallback(_event_trampoline, context)
    if status not in (Status.SUCCESS, Status.NOT_FOUND):
        _check_wireless(library, "OrvWifiUnregisterEventCallback", status)
    with _registry_lock:
        _event_callbacks.pop(context, None)


def on_wifi_event(callback: EventCallback) -> EventRegistration:
    """Calls callback(event) (a WifiEvent) for every Wi-Fi event of every interface, on the
    WLAN service's thread, until the returned registration is closed; use it as a context
    manager. An exception the callback raises is printed and ignored, as ctypes does."""
    if not callable(callback):
        raise TypeError("callback must be callable")
    library = _native.wireless()
    with _registry_lock:
        # Listed before the export runs: the first call may come before it returns.
        context = next(_context_numbers)
        _event_callbacks[context] = callback
    status = library.OrvWifiRegisterEventCallback(_event_trampoline, context)
    if status != Status.SUCCESS:
        with _registry_lock:
            _event_callbacks.pop(context, None)
        _check_wireless(library, "OrvWifiRegisterEventCallback", status)
    return EventRegistration(context)


# --- GPIO -----------------------------------------------------------------------------------------

class DriveMode(enum.IntEnum):
    """The drive modes of a pin, as the Windows Runtime numbers them."""
    INPUT = 0
    OUTPUT = 1
    INPUT_PULL_UP = 2
    INPUT_PULL_DOWN = 3
    OUTPUT_OPEN_DRAIN = 4
    OUTPUT_OPEN_DRAIN_PULL_UP = 5
    OUTPUT_OPEN_SOURCE = 6
    OUTPUT_OPEN_SOURCE_PULL_DOWN = 7


class Edge(enum.IntEnum):
    """The edge of a level change, as a callback receives it."""
    FALLING = 0
    RISING = 1


@dataclasses.dataclass(frozen=True)
class Change:
    """A change of a pin as its change reader recorded it: when, in 100-ns units of the
    system's relative time (only differences mean anything), and its edge."""
    pin: int
    time100ns: int
    edge: Union[Edge, int]


ChangeCallback = Callable[[int, Edge, int], Any]  # an edge the enum lacks comes as an int
"""callback(pin, edge, level)"""

# The callables registered through this package, and the one trampoline every registration
# shares. The library is given a number as the context, never a ctypes function of the
# registration: a delivery that comes after its registration ended finds nothing, one that is
# running holds its callable, and the trampoline itself lives as long as the module. So a
# callable stays alive exactly while it is registered (or running), whatever happens to the Gpio
# that registered it, and nothing is kept after that.
_registry_lock = threading.Lock()
_callbacks: Dict[int, ChangeCallback] = {}  # context number -> callable
_pin_contexts: Dict[int, int] = {}  # pin -> context number of its registration
_context_numbers = itertools.count(1)


def _deliver(pin: int, edge: int, level: int, context: Optional[int]) -> None:
    callback = _callbacks.get(context or 0)
    if callback is not None:
        callback(pin, Edge(edge) if edge in (0, 1) else edge, level)  # type: ignore[arg-type]


_trampoline = _native.ValueChangedCallback(_deliver)


def _unregister(library: ctypes.CDLL, pin: int, context: int) -> None:
    """Unregisters the pin's registration `context`; raises OrvError when the library refuses
    (the callable is then kept: a call may still come)."""
    _check("VorskUnRegValueChangedCallback", library.VorskUnRegValueChangedCallback(pin))
    with _registry_lock:
        if _pin_contexts.get(pin) == context:
            del _pin_contexts[pin]
        _callbacks.pop(context, None)


class Gpio:
    """The pins of the machine's default GPIO controller.

    Use it as a context manager (or call close()): closing unregisters every callback this
    object registered, and a closed Gpio refuses every use (ValueError). A callback is called on
    a thread of the Windows Runtime as ``callback(pin, edge, level)`` (edge an Edge, level 0 or
    1); an exception it raises is printed and ignored, as ctypes does. A callback stays
    registered until remove_callback() or close(), even when this object is dropped without
    close(); at the interpreter's exit every callback still registered is unregistered.
    """

    def __init__(self) -> None:
        """Fetches the default controller: OrvError UNSUPPORTED when the machine has none."""
        self._library = _native.vorsk()
        # pin -> context number, of the callbacks this object registered
        self._contexts: Dict[int, int] = {}
        self._closed = True
        _check("VorskInitialize", self._library.VorskInitialize())
        self._closed = False

    def __enter__(self) -> "Gpio":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    @property
    def closed(self) -> bool:
        """True once close() was called."""
        return self._closed

    def _open(self) -> ctypes.CDLL:
        if self._closed:
            raise ValueError("the Gpio is closed")
        return self._library

    def _int_out(self, function: str, *args: Any) -> int:
        value = ctypes.c_int32()
        _check(function, getattr(self._open(), function)(*args, ctypes.byref(value)))
        return value.value

    @property
    def pin_count(self) -> int:
        """The number of pins the controller has."""
        return self._int_out("VorskGetPinCount")

    def level(self, pin: int) -> int:
        """The pin's level: 0 Low or 1 High."""
        return self._int_out("VorskGetLevel", _pin(pin))

    def set_level(self, pin: int, level: Union[bool, int]) -> None:
        """Drives the pin Low for False or 0 and High for True or any other int."""
        pin = _pin(pin)
        if not hasattr(type(level), "__index__"):
            raise TypeError(f"level must be a bool or an int, not {type(level).__name__}")
        _check("VorskSetLevel", self._open().VorskSetLevel(pin, 1 if operator.index(level) else 0))

    def drive_mode(self, pin: int) -> Union[DriveMode, int]:
        """The pin's drive mode (a number the enum lacks is kept as the number)."""
        mode = self._int_out("VorskGetDirection", _pin(pin))
        return DriveMode(mode) if 0 <= mode <= 7 else mode

    def set_drive_mode(self, pin: int, mode: Union[DriveMode, int]) -> None:
        """Sets the pin's drive mode; OrvError INVALID_PARAMETER above 7, ERROR when the pin
        does not support it."""
        pin, mode = _pin(pin), _uint32(mode, "mode")
        _check("VorskSetDirection", self._open().VorskSetDirection(pin, mode))

    def debounce_timeout(self, pin: int) -> int:
        """Level changes shorter than this many milliseconds are not reported."""
        pin = _pin(pin)
        value = ctypes.c_uint32()
        _check("VorskGetDebounceTimeout",
               self._open().VorskGetDebounceTimeout(pin, ctypes.byref(value)))
        return value.value

    def set_debounce_timeout(self, pin: int, milliseconds: int) -> None:
        """Level changes shorter than milliseconds (0 to 0xFFFFFFFF) are not reported."""
        pin, milliseconds = _pin(pin), _uint32(milliseconds, "milliseconds")
        _check("VorskSetDebounceTimeout", self._open().VorskSetDebounceTimeout(pin, milliseconds))

    def on_change(self, pin: int, callback: ChangeCallback) -> None:
        """Calls callback(pin, edge, level) on every level change of the pin until
        remove_callback(pin) or close(). A pin holds one callback at a time (else OrvError)."""
        pin = _pin(pin)
        if not callable(callback):
            raise TypeError("callback must be callable")
        library = self._open()
        with _registry_lock:
            # Listed before the export runs: the first call may come before it returns.
            context = next(_context_numbers)
            _callbacks[context] = callback
            status = library.VorskRegValueChangedCallback(pin, _trampoline, context)
            if status == Status.SUCCESS:
                _pin_contexts[pin] = context
                self._contexts[pin] = context
            else:  # a refused registration leaves any earlier one in place
                del _callbacks[context]
        _check("VorskRegValueChangedCallback", status)

    def remove_callback(self, pin: int) -> None:
        """Unregisters the pin's callback (registered by any Gpio of this process); when this
        returns no call of it starts any more, and none is running unless this was called from
        inside a callback (the library does not wait there)."""
        pin = _pin(pin)
        library = self._open()
        with _registry_lock:
            context = _pin_contexts.get(pin)
        if context is None:
            raise KeyError(f"no callback registered on pin {pin}")
        # Not under the lock: the export waits for a running callback, which may use the registry.
        _unregister(library, pin, context)
        self._contexts.pop(pin, None)

    def changes(self, pin: int, timeout: Optional[float], capacity: int = 1024) -> Iterator[Change]:
        """Every change of the pin from now on, in order, with its time: an iterator that
        blocks for the next change and ends when none comes within `timeout` seconds (None: it
        never ends by itself). The pin's change reader holds `capacity` changes (1 to
        0x7FFFFFFF) between reads; when more came, the changes held are given and then OrvError
        is raised. The reader is stopped when the iterator ends, is closed (its
        close(), or leaving a for loop) or is collected."""
        pin, capacity = _pin(pin), _integer(capacity, "capacity", 1, 0x7FFFFFFF)
        if timeout is None:
            wait_ms = INFINITE
        else:
            if isinstance(timeout, bool) or not isinstance(timeout, (int, float)) or timeout != timeout:
                raise TypeError("timeout must be a number of seconds or None")
            if not 0 <= timeout * 1000 < INFINITE:
                raise ValueError("timeout must be from 0 to 4294967.294 seconds, or None")
            wait_ms = int(timeout * 1000)
        library = self._open()
        _check("VorskStartChangeReader", library.VorskStartChangeReader(pin, capacity))
        return self._changes(library, pin, wait_ms)

    @staticmethod
    def _changes(library: ctypes.CDLL, pin: int, wait_ms: int) -> Iterator[Change]:
        records = (_native.ChangeRecord * 64)()
        count, overflowed = ctypes.c_uint32(), ctypes.c_int32()
        try:
            while True:
                status = library.VorskReadChanges(pin, records, len(records), ctypes.byref(count),
                                                  ctypes.byref(overflowed))
                for r in records[:count.value]:
                    edge = r.edge
                    yield Change(pin, r.time100ns, Edge(edge) if edge in (0, 1) else edge)
                if overflowed.value:  # after the changes held, which came before the lost ones
                    raise OrvError("VorskReadChanges", Status.ERROR, LastError.from_raw({
                        "export": "VorskReadChanges", "call": "", "result": 0,
                        "message": f"changes of pin {pin} were lost: more came than the reader holds"}))
                _check("VorskReadChanges", status)
                if count.value == len(records):
                    continue
                status = library.VorskWaitForChange(pin, wait_ms)
                if status != Status.SUCCESS:
                    error = _gpio_last_error_now()
                    if error is not None and error.result == 0x800705B4:  # the time ran out
                        return
                    raise OrvError("VorskWaitForChange", status, error)
        finally:
            library.VorskStopChangeReader(pin)

    def close(self) -> None:
        """Unregisters every callback this object registered; the first failure is raised after
        all were tried (a callback that could not be unregistered stays registered)."""
        if self._closed:
            return
        self._closed = True
        first_error = None
        for pin, context in list(self._contexts.items()):
            with _registry_lock:
                registered = _pin_contexts.get(pin) == context
            if registered:
                try:
                    _unregister(self._library, pin, context)
                except OrvError as error:
                    first_error = first_error or error
        self._contexts.clear()
        self._library.VorskUnInitialize()
        if first_error:
            raise first_error


@atexit.register
def _unregister_all() -> None:
    # No callback may reach an interpreter that is shutting down.
    with _registry_lock:
        events = list(_event_callbacks)
        registered = list(_pin_contexts.items())
    for context in events:
        try:
            _unregister_event(context)
        except OrvError:
            pass
    for pin, context in registered:
        try:
            _unregister(_native.vorsk(), pin, context)
        except OrvError:
            pass
