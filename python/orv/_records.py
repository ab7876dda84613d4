"""The typed results: each JSON document of the libraries read into dataclasses.

A record class lists its attributes with ``_wire(key, convert)``: the member of the library's
object it is read from and how its value becomes the attribute's (an enum, a nested record, a
date). ``Record.from_raw(obj)`` builds one from a parsed object and keeps that object as
``raw``. A member the object lacks (the library leaves some out, see orv_wireless.h) gives the
attribute's default. Adding a document type is a class of such fields.
"""
import dataclasses
import datetime
import enum
from typing import Any, Callable, Dict, List, Optional, Type, TypeVar, Union

R = TypeVar("R", bound="Record")
E = TypeVar("E", bound=enum.Enum)


def _wire(key: str, convert: Optional[Callable[[Any], Any]] = None, default: Any = None) -> Any:
    """An attribute read from the member `key` of the library's object."""
    if isinstance(default, list):
        return dataclasses.field(default_factory=list, metadata={"wire": key, "convert": convert})
    return dataclasses.field(default=default, metadata={"wire": key, "convert": convert})


@dataclasses.dataclass
class Record:
    """Base of the typed results. ``raw`` is the object as the library gave it (parsed JSON,
    its members named as the library names them)."""

    raw: Dict[str, Any] = dataclasses.field(default_factory=dict, repr=False, compare=False)

    @classmethod
    def from_raw(cls: Type[R], obj: Dict[str, Any]) -> R:
        """The record of one object of the library's document."""
        values = {}
        for field in dataclasses.fields(cls):
            key = field.metadata.get("wire")
            if key is None or key not in obj:
                continue
            value = obj[key]
            convert = field.metadata.get("convert")
            if convert is not None and value is not None:
                value = convert(value)
            values[field.name] = value
        return cls(raw=obj, **values)


def _records(cls: Type[R]) -> Callable[[List[Dict[str, Any]]], List[R]]:
    """Converts an array of objects into records of cls."""
    return lambda objects: [cls.from_raw(o) for o in objects]


def _enum(cls: Type[E]) -> Callable[[Any], Union[E, Any]]:
    """Converts a value into a member of cls; a value cls does not know is kept as it is."""
    def convert(value: Any) -> Union[E, Any]:
        try:
            return cls(value)
        except ValueError:
            return value
    return convert


def _time(text: str) -> Optional[datetime.datetime]:
    """"2026/12/01 10:20:30" (the system's local time); None for "0000/00/00 00:00:00" (never)."""
    try:
        return datetime.datetime.strptime(text, "%Y/%m/%d %H:%M:%S")
    except ValueError:
        return None


def _hex(text: str) -> Optional[int]:
    try:
        return int(text, 16)
    except ValueError:
        return None


# --- enums ------------------------------------------------------------------------------------

class TextEnum(str, enum.Enum):
    """An enum of the library's texts: compares equal to its text and prints as it."""

    def __str__(self) -> str:
        return str(self.value)

    def __format__(self, spec: str) -> str:
        return format(str(self.value), spec)


class InterfaceState(TextEnum):
    """A Wi-Fi interface's state (WLAN_INTERFACE_STATE) as the library words it."""
    NOT_READY = "interface not ready"
    CONNECTED = "interface connected"
    DISCONNECTING = "interface disconnecting"
    DISCONNECTED = "interface disconnected"
    ASSOCIATING = "interface associating"
    DISCOVERING = "interface discovering"
    AUTHENTICATING = "interface authenticating"


class AuthAlgorithm(TextEnum):
    """A network's authentication algorithm (DOT11_AUTH_ALGORITHM) as the library words it;
    a value it does not name comes as its text, "Other (0x...)"."""
    OPEN = "802.11 Open"
    SHARED_KEY = "802.11 Shared"
    WPA = "WPA"
    WPA_PERSONAL = "WPA-Personal"
    WPA_NONE = "WPA-None"
    WPA2_ENTERPRISE = "WPA2-Enterprise"
    WPA2_PERSONAL = "WPA2-Personal"
    VENDOR_SPECIFIC = "Vendor-specific algorithm"


class CipherAlgorithm(TextEnum):
    """A network's cipher algorithm (DOT11_CIPHER_ALGORITHM) as the library words it; a value
    it does not name comes as its text, "Other (0x...)"."""
    NONE = "None"
    WEP40 = "WEP-40"
    TKIP = "TKIP"
    AES = "AES"
    WEP104 = "WEP-104"
    USE_GROUP = "USE-GROUP"
    WEP = "WEP"
    VENDOR_SPECIFIC = "Vendor-specific algorithm"


class HostedState(TextEnum):
    """The hosted network's state (WLAN_HOSTED_NETWORK_STATE)."""
    UNAVAILABLE = "unavailable"
    IDLE = "idle"
    ACTIVE = "active"


class PeerAuthState(TextEnum):
    """A hosted network peer's authentication state."""
    INVALID = "invalid"
    AUTHENTICATED = "authenticated"


class ProfileAuthentication(TextEnum):
    """A profile's authentication, as the WLAN profile schema spells it (authEncryption)."""
    OPEN = "open"
    SHARED = "shared"
    WPA = "WPA"
    WPA_PSK = "WPAPSK"
    WPA2 = "WPA2"
    WPA2_PSK = "WPA2PSK"
    WPA3 = "WPA3"
    WPA3_SAE = "WPA3SAE"
    WPA3_ENT_192 = "WPA3ENT192"
    WPA3_ENT = "WPA3ENT"
    OWE = "OWE"


class ProfileEncryption(TextEnum):
    """A profile's encryption, as the WLAN profile schema spells it (authEncryption)."""
    NONE = "none"
    WEP = "WEP"
    TKIP = "TKIP"
    AES = "AES"
    GCMP = "GCMP"
    GCMP_256 = "GCMP256"


class ConnectionMode(TextEnum):
    """Whether the service connects with a profile by itself."""
    AUTO = "auto"
    MANUAL = "manual"


class ProfileFlags(enum.IntFlag):
    """The WLAN_PROFILE_* flags of a listed profile."""
    GROUP_POLICY = 1
    PER_USER = 2


class BssType(enum.IntEnum):
    """DOT11_BSS_TYPE of a connection."""
    INFRASTRUCTURE = 1
    INDEPENDENT = 2
    ANY = 3


class OperStatus(enum.IntEnum):
    """An adapter's operational status (IF_OPER_STATUS)."""
    UP = 1
    DOWN = 2
    TESTING = 3
    UNKNOWN = 4
    DORMANT = 5
    NOT_PRESENT = 6
    LOWER_LAYER_DOWN = 7


# --- records ----------------------------------------------------------------------------------

@dataclasses.dataclass
class Interface(Record):
    """A Wi-Fi interface (OrvGetWifiInterfaceJasonInfo)."""
    index: int = _wire("index", default=0)
    guid: str = _wire("guid", default="")
    description: str = _wire("descript", default="")
    state: Union[InterfaceState, str] = _wire("state", _enum(InterfaceState), "")


@dataclasses.dataclass
class Network(Record):
    """A network an interface sees (OrvWifiGetNetworkListJSONInfo). signal_strength in dBm,
    signal_quality 0 to 100."""
    profile_name: str = _wire("profile_name", default="")
    ssid: str = _wire("ssid", default="")
    bssid_count: int = _wire("num_bssids", default=0)
    connectable: bool = _wire("network_connectable", default=False)
    signal_strength: int = _wire("signal_strength", default=0)
    signal_quality: int = _wire("signal_quality", default=0)
    security_enabled: bool = _wire("security_enabled", default=False)
    auth_algorithm: Union[AuthAlgorithm, str] = _wire("auth_algorithm", _enum(AuthAlgorithm), "")
    cipher_algorithm: Union[CipherAlgorithm, str] = _wire(
        "cipher_algorithm", _enum(CipherAlgorithm), "")
    password_required: bool = _wire("is_pw_required", default=False)
    user_name_required: bool = _wire("is_username_required", default=False)
    has_profile: bool = _wire("has_prifile", default=False)
    connected: bool = _wire("is_connected", default=False)


@dataclasses.dataclass
class Address(Record):
    """An IP address of a connection."""
    address: str = _wire("Address", default="")
    ipv6: bool = _wire("IPv6", default=False)


@dataclasses.dataclass
class Connection(Record):
    """An adapter and its connection (OrvWifiGetConnJSONInfo). The addresses are there for a
    connected adapter; the Wi-Fi attributes (profile to channel) for a connected adapter the
    WLAN service lists, else None. Rates in kbit/s."""
    index: int = _wire("Index", default=0)
    name: str = _wire("Name", default="")
    uuid: str = _wire("UUID", default="")
    description: str = _wire("Description", default="")
    mac_address: str = _wire("MACAddress", default="")
    connected: bool = _wire("Connected", default=False)
    is_default: bool = _wire("IsDefault", default=False)
    dhcp_enabled: bool = _wire("DHCPEnabled", default=False)
    oper_status: Union[OperStatus, int] = _wire("OperStatus", _enum(OperStatus), 0)
    type: int = _wire("Type", default=0)
    mtu: int = _wire("MTU", default=0)
    flags: int = _wire("Flags", default=0)
    addresses: List[Address] = _wire("IP", _records(Address), [])
    gateways: List[Address] = _wire("Gateway", _records(Address), [])
    dns_servers: List[Address] = _wire("DNS", _records(Address), [])
    netmask: Optional[str] = _wire("Netmask")
    profile: Optional[str] = _wire("Profile")
    ssid: Optional[str] = _wire("SSID")
    bss_type: Union[BssType, int, None] = _wire("BssType", _enum(BssType))
    signal_strength: Optional[int] = _wire("SignalStrength")
    signal_quality: Optional[int] = _wire("SignalQuality")
    receiving_rate: Optional[int] = _wire("ReceivingRate")
    transmission_rate: Optional[int] = _wire("TransmissionRate")
    security_enabled: Optional[bool] = _wire("SecurityEnabled")
    one_x_enabled: Optional[bool] = _wire("OneXEnabled")
    auth_algorithm: Union[AuthAlgorithm, str, None] = _wire("AuthAlgorithm", _enum(AuthAlgorithm))
    cipher_algorithm: Union[CipherAlgorithm, str, None] = _wire(
        "CipherAlgorithm", _enum(CipherAlgorithm))
    protocol: Optional[str] = _wire("Protocol")
    frequency_band: Optional[str] = _wire("Freq_band", str.strip)
    channel: Optional[int] = _wire("Channel")


@dataclasses.dataclass
class HostedPeer(Record):
    """A device connected to the hosted network."""
    mac_address: str = _wire("mac_address", default="")
    auth_state: Union[PeerAuthState, str] = _wire("peer_auth_state", _enum(PeerAuthState), "")


@dataclasses.dataclass
class HostedNetwork(Record):
    """The hosted network (OrvHostedNetworkGetJSONInfo): its settings, state, peers and the
    connection records of the adapter that carries it. channel_frequency in MHz."""
    allowed: bool = _wire("is_allowed", default=False)
    state: Union[HostedState, str] = _wire("state", _enum(HostedState), "")
    guid: str = _wire("strGuid", default="")
    ssid: str = _wire("ssid", default="")
    bssid: str = _wire("bssid", default="")
    phy_type: str = _wire("phy_type", default="")
    channel_frequency: int = _wire("channel_frequency", default=0)
    peer_count: int = _wire("num_peers", default=0)
    peers: List[HostedPeer] = _wire("peer_list", _records(HostedPeer), [])
    auth_algorithm: Union[AuthAlgorithm, str] = _wire("auth_algorithm", _enum(AuthAlgorithm), "")
    cipher_algorithm: Union[CipherAlgorithm, str] = _wire(
        "cipher_algorithm", _enum(CipherAlgorithm), "")
    connections: List[Connection] = _wire("ConnInfo", _records(Connection), [])


@dataclasses.dataclass
class BluetoothDevice(Record):
    """A Bluetooth device a radio knows. class_of_device is the Class of Device as a number
    (None when the library's text is not one); last_seen and last_used are the system's local
    time, None for never."""
    name: str = _wire("name", default="")
    address: str = _wire("address", default="")
    class_of_device: Optional[int] = _wire("classofDevice", _hex)
    last_seen: Optional[datetime.datetime] = _wire("lastSeen", _time)
    last_used: Optional[datetime.datetime] = _wire("lastUsed", _time)
    authenticated: bool = _wire("authenticated", default=False)
    connected: bool = _wire("connected", default=False)
    remembered: bool = _wire("remembered", default=False)


@dataclasses.dataclass
class BluetoothRadio(Record):
    """A Bluetooth radio with the devices it knows (OrvGetBTJSONInfo)."""
    name: str = _wire("radio_name", default="")
    address: str = _wire("radio_address", default="")
    devices: List[BluetoothDevice] = _wire("device_info", _records(BluetoothDevice), [])


@dataclasses.dataclass
class Profile(Record):
    """A profile the WLAN service stores (OrvWifiGetProfileListJSONInfo); never its key."""
    name: str = _wire("name", default="")
    ssid: str = _wire("ssid", default="")
    authentication: Union[ProfileAuthentication, str] = _wire(
        "authentication", _enum(ProfileAuthentication), "")
    encryption: Union[ProfileEncryption, str] = _wire("encryption", _enum(ProfileEncryption), "")
    connection_mode: Union[ConnectionMode, str] = _wire("connectionMode", _enum(ConnectionMode), "")
    flags: ProfileFlags = _wire("flags", ProfileFlags, ProfileFlags(0))


@dataclasses.dataclass
class LastError(Record):
    """A thread's last failed export of Orv_wireless (OrvGetLastErrorJSONInfo): the export,
    the platform function whose failure ended it ("" for the library's own checks), that
    function's result code (a Win32 error code), the WLAN reason code (else 0) and the text
    for them."""
    export: str = _wire("export", default="")
    call: str = _wire("call", default="")
    result: int = _wire("result", default=0)
    reason: int = _wire("reason", default=0)
    message: str = _wire("message", default="")


class Band(TextEnum):
    """The frequency band of an access point's channel."""
    GHZ_2_4 = "2.4 GHz"
    GHZ_5 = "5 GHz"
    GHZ_6 = "6 GHz"
    UNKNOWN = "unknown"


@dataclasses.dataclass
class AccessPoint(Record):
    """An access point (BSS) an interface sees (OrvWifiGetBssListJSONInfo): rssi in dBm,
    link_quality 0 to 100, frequency_mhz the channel's centre frequency, beacon_period in time
    units of 1024 microseconds, capability the 802.11 capability field, rates in Mbit/s."""
    bssid: str = _wire("bssid", default="")
    ssid: str = _wire("ssid", default="")
    bss_type: str = _wire("bssType", default="")
    phy: str = _wire("phy", default="")
    rssi: int = _wire("rssi", default=0)
    link_quality: int = _wire("linkQuality", default=0)
    frequency_mhz: int = _wire("frequencyMHz", default=0)
    channel: int = _wire("channel", default=0)
    band: Union[Band, str] = _wire("band", _enum(Band), "")
    beacon_period: int = _wire("beaconPeriod", default=0)
    capability: int = _wire("capability", default=0)
    rates: List[float] = _wire("rates", lambda rates: [float(r) for r in rates], [])


class RadioState(TextEnum):
    """A PHY's software or hardware radio state."""
    ON = "on"
    OFF = "off"
    UNKNOWN = "unknown"


@dataclasses.dataclass
class PhyRadio(Record):
    """The radio of one PHY of an interface (OrvWifiGetRadioStateJSONInfo): on only when both
    its software and its hardware (the machine's switch) state are on."""
    phy_index: int = _wire("phyIndex", default=0)
    software: Union[RadioState, str] = _wire("software", _enum(RadioState), "")
    hardware: Union[RadioState, str] = _wire("hardware", _enum(RadioState), "")

    @property
    def on(self) -> bool:
        """True when both the software and the hardware state are on."""
        return self.software == RadioState.ON and self.hardware == RadioState.ON


class EventKind(TextEnum):
    """What a Wi-Fi event tells (orv_wireless.h says when Windows sends each)."""
    SCAN_COMPLETE = "scan_complete"
    SCAN_FAILED = "scan_failed"
    CONNECTING = "connecting"
    CONNECTED = "connected"
    CONNECTION_FAILED = "connection_failed"
    DISCONNECTED = "disconnected"
    NETWORK_LIST_CHANGED = "network_list_changed"
    INTERFACE_ADDED = "interface_added"
    INTERFACE_REMOVED = "interface_removed"
    SIGNAL_QUALITY = "signal_quality"


@dataclasses.dataclass
class WifiEvent(Record):
    """One Wi-Fi event (OrvWifiEventCallback). profile and ssid for the connection events,
    reason and message for the failures, signal_quality for a signal change; None where the
    event does not carry them."""
    interface_guid: str = _wire("interfaceGuid", default="")
    event: Union[EventKind, str] = _wire("event", _enum(EventKind), "")
    profile: Optional[str] = _wire("profile")
    ssid: Optional[str] = _wire("ssid")
    reason: Optional[int] = _wire("reason")
    message: Optional[str] = _wire("message")
    signal_quality: Optional[int] = _wire("signalQuality")
