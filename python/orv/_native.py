"""Loading Orv_wireless and Vorsk and declaring their C exports for ctypes."""
import ctypes
import os
import threading

# Plain C functions: on 64-bit Windows there is one calling convention, so CDLL serves both.
Status = ctypes.c_uint32
_text = ctypes.c_char_p
_out_pointer = ctypes.POINTER(ctypes.c_void_p)

# void (*)(int32_t pinNumber, int32_t edge, int32_t level, void* context)
ValueChangedCallback = ctypes.CFUNCTYPE(None, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32,
                                        ctypes.c_void_p)

_WIRELESS = {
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
    "OrvHostedNetworkGetJSONInfo": [_out_pointer],
    "OrvGetBTJSONInfo": [_out_pointer],
    "OrvFreeWirelessJsonBuffer": [ctypes.c_void_p],
    "OrvWifiScan": [_text, ctypes.c_uint32],
    "OrvWifiConnectAndWait": [_text, _text, ctypes.c_uint32],
    "OrvWifiGetProfileListJSONInfo": [_text, _out_pointer],
    "OrvWifiDeleteProfile": [_text, _text],
    "OrvGetLastErrorJSONInfo": [_out_pointer],
}

_VORSK = {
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
}


def _file_name(base):
    return base + ".dll" if os.name == "nt" else "lib" + base + ".so"


def library_path(base):
    """Where the library `base` is loaded from: ORV_LIBRARY_DIR when set, else the package's own
    folder when the file is there, else its bare file name (the system's search path)."""
    name = _file_name(base)
    folder = os.environ.get("ORV_LIBRARY_DIR")
    if folder:
        return os.path.join(folder, name)
    beside = os.path.join(os.path.dirname(os.path.abspath(__file__)), name)
    return beside if os.path.isfile(beside) else name


def _declare(library, exports):
    for name, argtypes in exports.items():
        function = getattr(library, name)
        function.argtypes = argtypes
        function.restype = Status
    return library


_lock = threading.Lock()
_loaded = {}


def _load(base, exports):
    with _lock:
        if base not in _loaded:
            path = library_path(base)
            try:
                library = ctypes.CDLL(path)
            except OSError as error:
                raise OSError(f"cannot load {base} from {path!r} (set ORV_LIBRARY_DIR to the "
                              f"folder that holds it): {error}") from error
            _loaded[base] = _declare(library, exports)
        return _loaded[base]


def wireless():
    return _load("Orv_wireless", _WIRELESS)


def vorsk():
    return _load("Vorsk", _VORSK)


def ansi_code_page():
    """The code page that the profile and connect exports read their texts in."""
    if os.name == "nt":
        return ctypes.windll.kernel32.GetACP()
    # The simulated machine answers for the Linux build (its scenario chooses the code page).
    try:
        get_acp = getattr(wireless(), "_ZN3orv5win326GetACPEv")
    except AttributeError:
        return 1252
    get_acp.argtypes = []
    get_acp.restype = ctypes.c_uint
    return get_acp()
