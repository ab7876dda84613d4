"""Loading Orv_wireless and Vorsk and declaring their C exports for ctypes."""
import ctypes
import ctypes.util
import glob
import os
import threading
from typing import Any, Dict, List

# Plain C functions: on 64-bit Windows there is one calling convention, so CDLL serves both.
Status = ctypes.c_uint32
_text = ctypes.c_char_p
_out_pointer = ctypes.POINTER(ctypes.c_void_p)

# void (*)(int32_t pinNumber, int32_t edge, int32_t level, void* context)
ValueChangedCallback = ctypes.CFUNCTYPE(None, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32,
                                        ctypes.c_void_p)

# void (*)(const char* eventJson, void* context)
WifiEventCallback = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_void_p)

_WIRELESS: Dict[str, List[Any]] = {
    "OrvGetWifiInterfaceJasonInfo": [_out_pointer],
    "OrvWifiGetNetworkListJSONInfo": [_text, _out_pointer],
    "OrvWifiSetProfile": [_text, _text, _text, _text, ctypes.c_uint32],
    "OrvWifiConnect": [_text, _text],
    "OrvWifiDisConnect": [_text],
    "OrvWifiGetConnJSONInfo": [_text, _out_pointer],
    "OrvWifiGetAllConnJSONInfo": [_out_pointer],
    "OrvHostedNetworkCreate": [_text, _text],
    "OrvHostedNetworkStart": [],
    "OrvHostedNetworkStop": [],
    "OrvHostedNetworkGetStartKind": [ctypes.POINTER(ctypes.c_uint32)],
    "OrvHostedNetworkGetJSONInfo": [_out_pointer],
    "OrvGetBTJSONInfo": [_out_pointer],
    "OrvFreeWirelessJsonBuffer": [ctypes.c_void_p],
    "OrvWifiScan": [_text, ctypes.c_uint32],
    "OrvWifiConnectAndWait": [_text, _text, ctypes.c_uint32],
    "OrvWifiGetProfileListJSONInfo": [_text, _out_pointer],
    "OrvWifiDeleteProfile": [_text, _text],
    "OrvGetLastErrorJSONInfo": [_out_pointer],
    "OrvWifiGetBssListJSONInfo": [_text, _text, _out_pointer],
    "OrvWifiGetRadioStateJSONInfo": [_text, _out_pointer],
    "OrvWifiSetRadioState": [_text, ctypes.c_uint32],
    "OrvWifiRegisterEventCallback": [WifiEventCallback, ctypes.c_void_p],
    "OrvWifiUnregisterEventCallback": [WifiEventCallback, ctypes.c_void_p],
    "OrvBluetoothDiscoverJSONInfo": [ctypes.c_uint32, _out_pointer],
}


class ChangeRecord(ctypes.Structure):
    """VorskChangeRecord."""
    _fields_ = [("time100ns", ctypes.c_int64), ("edge", ctypes.c_int32)]

_VORSK: Dict[str, List[Any]] = {
    "VorskInitialize": [],
    "VorskUnInitialize": [],
    "VorskGetPinCount": [ctypes.POINTER(ctypes.c_int32)],
    "VorskGetLevel": [ctypes.c_int32, ctypes.POINTER(ctypes.c_int32)],
    "VorskSetLevel": [ctypes.c_int32, ctypes.c_int32],
    "VorskGetDirection": [ctypes.c_int32, ctypes.POINTER(ctypes.c_int32)],
    "VorskSetDirection": [ctypes.c_int32, ctypes.c_uint32],
    "VorskRegValueChangedCallback": [ctypes.c_int32, ValueChangedCallback, ctypes.c_void_p],
    "VorskUnRegValueChangedCallback": [ctypes.c_int32],
    "VorskSetDebounceTimeout": [ctypes.c_int32, ctypes.c_uint32],
    "VorskGetDebounceTimeout": [ctypes.c_int32, ctypes.POINTER(ctypes.c_uint32)],
    "VorskStartChangeReader": [ctypes.c_int32, ctypes.c_uint32],
    "VorskReadChanges": [ctypes.c_int32, ctypes.POINTER(ChangeRecord), ctypes.c_uint32,
                         ctypes.POINTER(ctypes.c_uint32), ctypes.POINTER(ctypes.c_int32)],
    "VorskWaitForChange": [ctypes.c_int32, ctypes.c_uint32],
    "VorskStopChangeReader": [ctypes.c_int32],
    "VorskGetLastErrorJSONInfo": [_out_pointer],
    "VorskFreeJsonBuffer": [ctypes.c_void_p],
}


def _file_name(base: str) -> str:
    return base + ".dll" if os.name == "nt" else "lib" + base + ".so"


def _in_folder(folder: str, base: str) -> str:
    """The library's file in folder: its plain name when that file is there; on Linux else the
    file of its highest versioned name (libVorsk.so.1 where only the runtime files were
    installed); the plain name when there is neither (the load then says what is missing)."""
    name = _file_name(base)
    path = os.path.join(folder, name)
    if os.name == "nt" or os.path.isfile(path):
        return path
    versions = glob.glob(glob.escape(path) + ".*")
    return max(versions, key=_version_key) if versions else path


def _version_key(path: str) -> List[int]:
    parts = path.rsplit(".so.", 1)[-1].split(".")
    return [int(part) if part.isdigit() else -1 for part in parts]


def library_path(base: str) -> str:
    """Where the library `base` is loaded from: the folder ORV_LIBRARY_DIR names when it is set
    (set but empty is an error: the variable says where to load from and names nothing), else the
    package's own folder when the library is there, else its file name for the system's search,
    which on Linux falls back to the versioned name the linker cache knows."""
    folder = os.environ.get("ORV_LIBRARY_DIR")
    if folder is not None:
        if not folder:
            raise OSError(f"cannot load {base}: ORV_LIBRARY_DIR is set but empty (set it to the "
                          f"folder that holds the libraries, or unset it)")
        return _in_folder(folder, base)
    here = os.path.dirname(os.path.abspath(__file__))
    beside = _in_folder(here, base)
    if os.path.isfile(beside):
        return beside
    return _file_name(base)


def _declare(library: ctypes.CDLL, path: str, base: str,
             exports: Dict[str, List[Any]]) -> ctypes.CDLL:
    for name, argtypes in exports.items():
        try:
            function = getattr(library, name)
        except AttributeError:
            raise OSError(f"{path!r} is not {base}: it has no export {name}") from None
        function.argtypes = argtypes
        function.restype = Status
    return library


_lock = threading.Lock()
_loaded: Dict[str, ctypes.CDLL] = {}


def _load(base: str, exports: Dict[str, List[Any]]) -> ctypes.CDLL:
    with _lock:
        if base not in _loaded:
            path = library_path(base)
            try:
                library = ctypes.CDLL(path)
            except OSError as error:
                versioned = None if os.path.dirname(path) else ctypes.util.find_library(base)
                if not versioned:
                    raise OSError(f"cannot load {base} from {path!r} (set ORV_LIBRARY_DIR to the "
                                  f"folder that holds it): {error}") from error
                path = versioned
                library = ctypes.CDLL(path)
            _loaded[base] = _declare(library, path, base, exports)
        return _loaded[base]


def wireless() -> ctypes.CDLL:
    """Orv_wireless, loaded at the first call."""
    return _load("Orv_wireless", _WIRELESS)


def vorsk() -> ctypes.CDLL:
    """Vorsk, loaded at the first call."""
    return _load("Vorsk", _VORSK)


def ansi_code_page() -> int:
    """The code page that the profile and connect exports read their texts in."""
    if os.name == "nt":
        return int(ctypes.windll.kernel32.GetACP())  # type: ignore[attr-defined]
    # The simulated machine answers for the Linux build (its scenario chooses the code page).
    try:
        get_acp = getattr(wireless(), "_ZN3orv5win326GetACPEv")
    except AttributeError:
        return 1252
    get_acp.argtypes = []
    get_acp.restype = ctypes.c_uint
    return int(get_acp())
