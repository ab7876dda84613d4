"""Orv_wireless and Vorsk from Python.

Queries return the libraries' JSON documents parsed, with their keys exactly as the documents
write them ("descript", "has_prifile", "Freq_band" ...). Texts are decoded as UTF-8; bytes that
are not UTF-8 (an SSID is the bytes as broadcast) are kept as surrogate escapes, so
``text.encode("utf-8", "surrogateescape")`` gives them back. Actions raise OrvError on failure.

The libraries are loaded at first use: from the folder named by ORV_LIBRARY_DIR when it is set,
else from this package's folder when they are there, else through the system's search path.
"""
import atexit
import ctypes
import enum
import itertools
import json
import operator
import threading
import uuid

from . import _native

__all__ = [
    "OrvError", "Status", "INFINITE", "DriveMode", "Gpio",
    "interfaces", "networks", "set_profile", "connect", "disconnect", "connections",
    "hosted", "hosted_create", "hosted_start", "hosted_stop", "bluetooth",
    "scan", "connect_and_wait", "profiles", "delete_profile", "last_error",
]

try:
    from importlib.metadata import PackageNotFoundError, version as _version
    try:
        __version__ = _version("orv")
    except PackageNotFoundError:
        __version__ = None
except ImportError:  # Python 3.7
    __version__ = None


class Status(enum.IntEnum):
    """The OrvStatus values."""
    SUCCESS = 0x00000000
    INVALID_PARAMETER = 0xFFFFFEFF
    UNSUPPORTED = 0xFFFFFCFF
    NOT_FOUND = 0xFFFFFBFF
    ERROR = 0xFFFFF0FF
    NOT_INITIALIZED = 0xFFFFFFFF


def _status(value):
    try:
        return Status(value)
    except ValueError:
        return value  # a value this package does not know: kept as the number


class OrvError(Exception):
    """An export did not succeed; ``status`` is its OrvStatus (a Status when known). For
    Orv_wireless, ``last_error`` is the library's last-error document of the failure, read on
    the failing thread ("export", "call", "result", "reason", "message"), or None."""

    def __init__(self, function, status, last_error=None):
        self.function = function
        self.status = _status(status)
        self.last_error = last_error
        name = self.status.name if isinstance(self.status, Status) else hex(self.status)
        message = f"{function}: {name}"
        if last_error and last_error.get("message"):
            message += f" ({last_error['message'].strip()})"
        super().__init__(message)


def _check(function, status):
    if status != Status.SUCCESS:
        raise OrvError(function, status)


def _decode(text):
    return json.loads(text.decode("utf-8", "surrogateescape"))


def _last_error_now(library):
    """The calling thread's last-error document, read right after a failed export."""
    out = ctypes.c_void_p()
    status = library.OrvGetLastErrorJSONInfo(ctypes.byref(out))
    try:
        return _decode(ctypes.string_at(out.value)) if status == Status.SUCCESS and out.value else None
    finally:
        if out.value:
            library.OrvFreeWirelessJsonBuffer(out)


def _check_wireless(library, function, status):
    if status != Status.SUCCESS:
        raise OrvError(function, status, _last_error_now(library))


# --- arguments handed to the exports ---------------------------------------------------------
# The exports read texts up to their first NUL and take their numbers as 32 bits: a text with a
# NUL or a number out of range would reach them as another value, so both are refused here.

INFINITE = 0xFFFFFFFF
"""The timeout that waits without limit (the library's INFINITE)."""


def _integer(value, what, low, high):
    if isinstance(value, bool) or not hasattr(type(value), "__index__"):
        raise TypeError(f"{what} must be an int, not {type(value).__name__}")
    value = operator.index(value)
    if not low <= value <= high:
        raise ValueError(f"{what} must be from {low} to {high}, not {value}")
    return value


def _pin(value):
    return _integer(value, "pin", -2**31, 2**31 - 1)


def _uint32(value, what):
    return _integer(value, what, 0, 0xFFFFFFFF)


def _timeout(value):
    """Milliseconds up to 0xFFFFFFFE, or INFINITE."""
    return _uint32(value, "timeout_ms")


def _no_nul(value, what):
    if b"\0" in value:
        raise ValueError(f"{what} must not contain a NUL character")
    return value


def _ansi(value, what):
    """A text the export reads in the ANSI code page: bytes as they are, str encoded strictly
    (a character the code page lacks is an error here, not a silent '?')."""
    if value is None:
        return None
    if isinstance(value, str):
        value = value.encode(f"cp{_native.ansi_code_page()}")
    elif not isinstance(value, bytes):
        raise TypeError(f"{what} must be str or bytes, not {type(value).__name__}")
    return _no_nul(value, what)


def _raw(value, what):
    """A text the export takes as raw bytes (the hosted network's SSID and key): str as UTF-8."""
    if isinstance(value, str):
        value = value.encode("utf-8")
    elif not isinstance(value, bytes):
        raise TypeError(f"{what} must be str or bytes, not {type(value).__name__}")
    return _no_nul(value, what)


def _guid(value, what="interface_guid"):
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

    def __init__(self, value):
        self.buffer = None if value is None else ctypes.create_string_buffer(value)

    def __enter__(self):
        return self.buffer

    def __exit__(self, *exc):
        if self.buffer is not None:
            ctypes.memset(self.buffer, 0, ctypes.sizeof(self.buffer))


# --- queries --------------------------------------------------------------------------------------

def _document(function, *args, none_when_not_found):
    """Calls a JSON export, parses its text and releases it."""
    library = _native.wireless()
    out = ctypes.c_void_p()
    status = getattr(library, function)(*args, ctypes.byref(out))
    try:
        if status == Status.NOT_FOUND and not out.value:
            return none_when_not_found
        _check_wireless(library, function, status)
        text = ctypes.string_at(out.value) if out.value else b""
    finally:
        if out.value:
            library.OrvFreeWirelessJsonBuffer(out)
    return _decode(text)


def interfaces():
    """The Wi-Fi interfaces; [] when there is none or the WLAN service cannot be reached."""
    return _document("OrvGetWifiInterfaceJasonInfo", none_when_not_found=[])


def networks(interface_guid):
    """The networks the interface (its GUID text, exact upper case) sees, best first; [] when
    none is visible."""
    return _document("OrvWifiGetNetworkListJSONInfo", _guid(interface_guid), none_when_not_found=[])


def connections(uuid=None):
    """Connection documents: of the adapter whose GUID text equals uuid, or with uuid None of
    every adapter that the Wi-Fi interface list knows (OrvWifiGetAllConnJSONInfo)."""
    if uuid is None:
        return _document("OrvWifiGetAllConnJSONInfo", none_when_not_found=[])
    return _document("OrvWifiGetConnJSONInfo", _guid(uuid, "uuid"), none_when_not_found=[])


def hosted():
    """The hosted network document, or None when the hosted network cannot be queried."""
    return _document("OrvHostedNetworkGetJSONInfo", none_when_not_found=None)


def bluetooth():
    """The Bluetooth radios with the devices each knows; [] without a radio."""
    return _document("OrvGetBTJSONInfo", none_when_not_found=[])


# --- actions --------------------------------------------------------------------------------------

def set_profile(interface_guid, ssid, password=None, user_name=None, auto_connect=False):
    """Installs a profile for a network the interface sees. ssid, user_name and password are
    texts in the system's ANSI code page (str is encoded to it; bytes are passed as they are)."""
    library = _native.wireless()
    ssid = _ansi(ssid, "ssid")
    user_name = _ansi(user_name, "user_name")
    with _Secret(_ansi(password, "password")) as secret:
        status = library.OrvWifiSetProfile(_guid(interface_guid), ssid, user_name, secret,
                                           1 if auto_connect else 0)
    _check_wireless(library, "OrvWifiSetProfile", status)


def connect(interface_guid, profile_name):
    """Asks the WLAN service to connect the interface by profile (name in the ANSI code page);
    returns once the service accepted the request (see connect_and_wait)."""
    _act("OrvWifiConnect", _guid(interface_guid), _ansi(profile_name, "profile_name"))


def connect_and_wait(interface_guid, profile_name, timeout_ms=30000):
    """Connects by profile and waits at most timeout_ms for the outcome; OrvError (with the
    service's reason in last_error) unless the interface connected."""
    _act("OrvWifiConnectAndWait", _guid(interface_guid), _ansi(profile_name, "profile_name"),
         _timeout(timeout_ms))


def disconnect(interface_guid):
    _act("OrvWifiDisConnect", _guid(interface_guid))


def scan(interface_guid, timeout_ms=10000):
    """Asks the WLAN service to scan and waits at most timeout_ms for the scan to end; the next
    networks() reflects it."""
    _act("OrvWifiScan", _guid(interface_guid), _timeout(timeout_ms))


def profiles(interface_guid):
    """The profiles the service stores for the interface (never a key); [] when the list cannot
    be read."""
    return _document("OrvWifiGetProfileListJSONInfo", _guid(interface_guid), none_when_not_found=[])


def delete_profile(interface_guid, profile_name):
    """Deletes a stored profile (name in the ANSI code page); OrvError NOT_FOUND when there is
    none of that name."""
    _act("OrvWifiDeleteProfile", _guid(interface_guid), _ansi(profile_name, "profile_name"))


def last_error():
    """The calling thread's last failed export of Orv_wireless as a document, or None when the
    thread has had no failure since its last success."""
    return _document("OrvGetLastErrorJSONInfo", none_when_not_found=None)


def hosted_create(ssid, key):
    """Allows and configures the hosted network. ssid (at most 32 bytes) and key (8 to 64 bytes)
    are taken as bytes; str is encoded as UTF-8."""
    library = _native.wireless()
    with _Secret(_raw(key, "key")) as secret:
        status = library.OrvHostedNetworkCreate(_raw(ssid, "ssid"), secret)
    _check_wireless(library, "OrvHostedNetworkCreate", status)


def hosted_start():
    _act("OrvHostedNetworkStart")


def hosted_stop():
    _act("OrvHostedNetworkStop")


def _act(function, *args):
    library = _native.wireless()
    _check_wireless(library, function, getattr(library, function)(*args))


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


# The callables registered through this package, and the one trampoline every registration
# shares. The library is given a number as the context, never a ctypes function of the
# registration: a delivery that comes after its registration ended finds nothing, one that is
# running holds its callable, and the trampoline itself lives as long as the module. So a
# callable stays alive exactly while it is registered (or running), whatever happens to the Gpio
# that registered it, and nothing is kept after that.
_registry_lock = threading.Lock()
_callbacks = {}  # context number -> callable
_pin_contexts = {}  # pin -> context number of its registration
_context_numbers = itertools.count(1)


def _deliver(pin, edge, level, context):
    callback = _callbacks.get(context)
    if callback is not None:
        callback(pin, edge, level)


_trampoline = _native.ValueChangedCallback(_deliver)


def _unregister(library, pin, context):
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
    a thread of the Windows Runtime as ``callback(pin, edge, level)`` (edge 0 falling, 1
    rising); an exception it raises is printed and ignored, as ctypes does. A callback stays
    registered until remove_callback() or close(), even when this object is dropped without
    close(); at the interpreter's exit every callback still registered is unregistered.
    """

    def __init__(self):
        self._library = _native.vorsk()
        self._contexts = {}  # pin -> context number, of the callbacks this object registered
        self._closed = True
        _check("VorskInitialize", self._library.VorskInitialize())
        self._closed = False

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _open(self):
        if self._closed:
            raise ValueError("the Gpio is closed")
        return self._library

    def _int_out(self, function, *args):
        value = ctypes.c_int32()
        _check(function, getattr(self._open(), function)(*args, ctypes.byref(value)))
        return value.value

    @property
    def pin_count(self):
        return self._int_out("VorskGetPinCount")

    def level(self, pin):
        """0 Low or 1 High."""
        return self._int_out("VorskGetLevel", _pin(pin))

    def set_level(self, pin, level):
        """Drives the pin Low for a false value and High for a true one."""
        pin = _pin(pin)
        _check("VorskSetLevel", self._open().VorskSetLevel(pin, 1 if level else 0))

    def drive_mode(self, pin):
        mode = self._int_out("VorskGetDirection", _pin(pin))
        return DriveMode(mode) if 0 <= mode <= 7 else mode

    def set_drive_mode(self, pin, mode):
        pin, mode = _pin(pin), _uint32(mode, "mode")
        _check("VorskSetDirection", self._open().VorskSetDirection(pin, mode))

    def debounce_timeout(self, pin):
        """Level changes shorter than this many milliseconds are not reported."""
        pin = _pin(pin)
        value = ctypes.c_uint32()
        _check("VorskGetDebounceTimeout",
               self._open().VorskGetDebounceTimeout(pin, ctypes.byref(value)))
        return value.value

    def set_debounce_timeout(self, pin, milliseconds):
        pin, milliseconds = _pin(pin), _uint32(milliseconds, "milliseconds")
        _check("VorskSetDebounceTimeout", self._open().VorskSetDebounceTimeout(pin, milliseconds))

    def on_change(self, pin, callback):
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

    def remove_callback(self, pin):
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

    def close(self):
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
def _unregister_all():
    # No callback may reach an interpreter that is shutting down.
    with _registry_lock:
        registered = list(_pin_contexts.items())
    for pin, context in registered:
        try:
            _unregister(_native.vorsk(), pin, context)
        except OrvError:
            pass
