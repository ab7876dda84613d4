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
import json
import threading
import weakref

from . import _native

__all__ = [
    "OrvError", "Status", "DriveMode", "Gpio",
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


# --- texts handed to the exports ---------------------------------------------------------------

def _ansi(value, what):
    """A text the export reads in the ANSI code page: bytes as they are, str encoded strictly
    (a character the code page lacks is an error here, not a silent '?')."""
    if value is None or isinstance(value, bytes):
        return value
    if isinstance(value, str):
        return value.encode(f"cp{_native.ansi_code_page()}")
    raise TypeError(f"{what} must be str or bytes, not {type(value).__name__}")


def _raw(value, what):
    """A text the export takes as raw bytes (the hosted network's SSID and key): str as UTF-8."""
    if isinstance(value, bytes):
        return value
    if isinstance(value, str):
        return value.encode("utf-8")
    raise TypeError(f"{what} must be str or bytes, not {type(value).__name__}")


def _guid(value):
    if isinstance(value, bytes):
        return value
    if isinstance(value, str):
        return value.encode("ascii")
    raise TypeError(f"a GUID must be str or bytes, not {type(value).__name__}")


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
    return _document("OrvWifiGetConnJSONInfo", _guid(uuid), none_when_not_found=[])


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
         timeout_ms)


def disconnect(interface_guid):
    _act("OrvWifiDisConnect", _guid(interface_guid))


def scan(interface_guid, timeout_ms=10000):
    """Asks the WLAN service to scan and waits at most timeout_ms for the scan to end; the next
    networks() reflects it."""
    _act("OrvWifiScan", _guid(interface_guid), timeout_ms)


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


_callback_state = threading.local()
# Trampolines whose registration ended from inside their own callback: that call is still
# running, so they are kept for the rest of the process.
_retired = []
_open = weakref.WeakSet()


class Gpio:
    """The pins of the machine's default GPIO controller.

    Use it as a context manager (or call close()): closing unregisters every callback this
    object registered. A callback is called on a thread of the Windows Runtime as
    ``callback(pin, edge, level)`` (edge 0 falling, 1 rising); an exception it raises is
    printed and ignored, as ctypes does.
    """

    def __init__(self):
        self._library = _native.vorsk()
        self._trampolines = {}
        self._lock = threading.Lock()
        _check("VorskInitialize", self._library.VorskInitialize())
        self._closed = False
        _open.add(self)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _int_out(self, function, *args):
        value = ctypes.c_int32()
        _check(function, getattr(self._library, function)(*args, ctypes.byref(value)))
        return value.value

    @property
    def pin_count(self):
        return self._int_out("VorskGetPinCount")

    def level(self, pin):
        """0 Low or 1 High."""
        return self._int_out("VorskGetLevel", pin)

    def set_level(self, pin, level):
        """Drives the pin Low for a false value and High for a true one."""
        _check("VorskSetLevel", self._library.VorskSetLevel(pin, 1 if level else 0))

    def drive_mode(self, pin):
        mode = self._int_out("VorskGetDirection", pin)
        return DriveMode(mode) if 0 <= mode <= 7 else mode

    def set_drive_mode(self, pin, mode):
        _check("VorskSetDirection", self._library.VorskSetDirection(pin, int(mode)))

    def debounce_timeout(self, pin):
        """Level changes shorter than this many milliseconds are not reported."""
        value = ctypes.c_uint32()
        _check("VorskGetDebounceTimeout",
               self._library.VorskGetDebounceTimeout(pin, ctypes.byref(value)))
        return value.value

    def set_debounce_timeout(self, pin, milliseconds):
        _check("VorskSetDebounceTimeout", self._library.VorskSetDebounceTimeout(pin, milliseconds))

    def on_change(self, pin, callback):
        """Calls callback(pin, edge, level) on every level change of the pin until
        remove_callback(pin) or close(). A pin holds one callback at a time (else OrvError)."""
        if not callable(callback):
            raise TypeError("callback must be callable")

        def trampoline(pin_number, edge, level, _context):
            _callback_state.depth = getattr(_callback_state, "depth", 0) + 1
            try:
                callback(pin_number, edge, level)
            finally:
                _callback_state.depth -= 1

        function = _native.ValueChangedCallback(trampoline)
        with self._lock:
            if self._closed:
                raise ValueError("Gpio is closed")
            # `function` keeps the trampoline alive while the export runs (the first call may
            # come before it returns); a refused registration leaves any earlier one in place.
            status = self._library.VorskRegValueChangedCallback(pin, function, None)
            if status == Status.SUCCESS:
                self._trampolines[pin] = function
        _check("VorskRegValueChangedCallback", status)

    def remove_callback(self, pin):
        """Unregisters the pin's callback; when this returns, no call of it is running (unless
        called from inside it) and none will come."""
        with self._lock:
            function = self._trampolines.get(pin)
        if function is None:
            raise KeyError(f"no callback registered on pin {pin} by this object")
        # Not under the lock: the export waits for a running callback, which may use this object.
        _check("VorskUnRegValueChangedCallback",
               self._library.VorskUnRegValueChangedCallback(pin))
        with self._lock:
            if self._trampolines.get(pin) is function:
                del self._trampolines[pin]
        if getattr(_callback_state, "depth", 0):
            _retired.append(function)

    def close(self):
        """Unregisters every callback of this object; the first failure is raised after all
        were tried (a trampoline that could not be unregistered is kept alive)."""
        with self._lock:
            if self._closed:
                return
            self._closed = True
            pins = list(self._trampolines)
        first_error = None
        for pin in pins:
            try:
                self.remove_callback(pin)
            except OrvError as error:
                with self._lock:
                    _retired.append(self._trampolines.pop(pin))
                first_error = first_error or error
        self._library.VorskUnInitialize()
        _open.discard(self)
        if first_error:
            raise first_error


@atexit.register
def _close_all():
    # No callback may reach an interpreter that is shutting down.
    for gpio in list(_open):
        try:
            gpio.close()
        except OrvError:
            pass
