import datetime

import pytest

import orv
from conftest import WIFI, read_trace, run_python

ETHERNET = "{1F2E3D4C-5B6A-4978-8695-A4B3C2D1E0F9}"


def test_documents_of_the_built_in_machine():
    wifi_interface, = orv.interfaces()
    assert wifi_interface == orv.Interface(index=0, guid=WIFI, description="Simulated 802.11ax Wi-Fi",
                                           state=orv.InterfaceState.CONNECTED)
    assert wifi_interface.raw == {"index": 0, "guid": WIFI, "descript": "Simulated 802.11ax Wi-Fi",
                                  "state": "interface connected"}
    networks = orv.networks(WIFI)
    fast = networks[0]
    assert (fast.ssid, fast.has_profile, fast.auth_algorithm, fast.cipher_algorithm, fast.signal_strength,
            fast.password_required, fast.connected) == ("FastLane", False, orv.AuthAlgorithm.WPA2_PERSONAL,
                                                        orv.CipherAlgorithm.AES, -55, True, False)
    assert fast.raw["has_prifile"] is False and fast.auth_algorithm == "WPA2-Personal"
    assert 'Café "Zoë"' in [n.ssid for n in networks]
    wifi, = orv.connections()
    assert (wifi.uuid, wifi.frequency_band, wifi.raw["Freq_band"], wifi.addresses[1], wifi.bss_type,
            wifi.oper_status, wifi.auth_algorithm) == (
        WIFI, "900 GHz", "900 GHz ", orv.Address(address="192.168.1.23", ipv6=False),
        orv.BssType.INFRASTRUCTURE, orv.OperStatus.UP, orv.AuthAlgorithm.WPA2_PERSONAL)
    assert [d.address for d in wifi.dns_servers] == ["192.168.1.1", "2001:db8::53"]
    ethernet, = orv.connections(ETHERNET)
    assert ethernet == orv.Connection(
        index=12, name="Ethernet", uuid=ETHERNET, description="Simulated Gigabit Ethernet",
        mac_address="00-1A-2B-3C-4D-5E", connected=False, is_default=False, dhcp_enabled=True,
        oper_status=orv.OperStatus.DOWN, type=6, mtu=1500, flags=453)
    assert ethernet.raw == {
        "Index": 12, "Name": "Ethernet", "UUID": ETHERNET,
        "Description": "Simulated Gigabit Ethernet", "MACAddress": "00-1A-2B-3C-4D-5E",
        "Connected": False, "IsDefault": False, "DHCPEnabled": True, "OperStatus": 2, "Type": 6,
        "MTU": 1500, "Flags": 453}
    hosted = orv.hosted()
    assert (hosted.state, hosted.phy_type, hosted.connections[0].index, hosted.peers) == (
        orv.HostedState.IDLE, "uknown", 15, [])
    radio, = orv.bluetooth()
    assert radio.name == "Simulated radio"
    headset, keyboard, phone = radio.devices
    assert (headset.class_of_device, headset.last_used, phone.last_used, phone.name) == (
        0x240404, datetime.datetime(2026, 12, 1, 10, 20, 30), None, "Phone of Zoë")
    assert phone.raw["lastUsed"] == "0000/00/00 00:00:00"
    profile, = orv.profiles(WIFI)
    assert (profile.name, profile.authentication, profile.encryption, profile.connection_mode,
            profile.flags) == ("Home", orv.ProfileAuthentication.WPA2_PSK, orv.ProfileEncryption.AES,
                               orv.ConnectionMode.AUTO, orv.ProfileFlags(0))


def test_a_value_the_enums_lack_is_kept_as_the_librarys():
    network = orv.Network.from_raw({"auth_algorithm": "Other (0x9)", "cipher_algorithm": "GCMP"})
    assert (network.auth_algorithm, network.cipher_algorithm, network.ssid) == ("Other (0x9)", "GCMP", "")


def test_nothing_found_and_refused_arguments():
    assert orv.networks("{00000000-0000-0000-0000-000000000000}") == []
    assert orv.connections("{00000000-0000-0000-0000-000000000000}") == []
    with pytest.raises(TypeError):
        orv.networks(None)
    with pytest.raises(TypeError):
        orv.set_profile(WIFI, "FastLane", password=12345678)


def test_an_empty_machine(scenario):
    found = run_python("import json, orv; print(json.dumps([orv.interfaces(), orv.connections(),"
                       " orv.hosted(), orv.bluetooth()]))", scenario=scenario({}))
    assert found == [[], [], None, []]


def test_ssid_bytes_that_are_not_utf8_survive(scenario):
    machine = {"wlan": {"interfaces": [{"guid": WIFI, "description": "Wi-Fi", "state": 1,
                                        "networks": [{"ssidHex": "ff00fe41", "ssidLength": 4,
                                                      "numBssids": 1, "signalQuality": 50}]}]}}
    found = run_python(f"import json, orv; s = orv.networks({WIFI!r})[0].ssid;"
                       " print(json.dumps(s.encode('utf-8', 'surrogateescape').hex()))",
                       scenario=scenario(machine))
    assert found == "ff"  # the SSID text ends at its first zero byte


def test_actions_raise_with_the_status():
    with pytest.raises(orv.OrvError) as refused:
        orv.connect(WIFI, "no such profile")
    assert refused.value.status is orv.Status.ERROR and "OrvWifiConnect" in str(refused.value)
    with pytest.raises(orv.OrvError) as short:
        orv.hosted_create("Shop", "1234567")  # a key of 7 bytes
    assert short.value.status is orv.Status.INVALID_PARAMETER
    with pytest.raises(orv.OrvError) as weak:
        orv.set_profile(WIFI, "FastLane", "seven77")
    assert weak.value.status is orv.Status.ERROR
    orv.connect(WIFI, "Home")
    orv.disconnect(WIFI)
    assert orv.hosted_start() is orv.HostedStart.HELD
    assert orv.hosted_start_kind() is orv.HostedStart.HELD
    orv.hosted_stop()
    assert orv.hosted_start_kind() is orv.HostedStart.NONE


SECRETS = """
import json, orv
orv.set_profile({wifi!r}, "FastLane", {password}, auto_connect=True)
orv.hosted_create({ssid}, {key})
print(json.dumps(None))
"""


@pytest.mark.parametrize("password, profile_text, ssid, key, key_hex", [
    # str in the ANSI code page (1252 on the built-in machine); bytes as they are
    ("'pässwörd'", "pässwörd", "'Shop'", "'kéy-12345'", "6bc3a9792d313233343500"),
    ("'pässwörd'.encode('cp1252')", "pässwörd", "b'Shop'", "b'\\xffkey-1234'", "ff6b65792d3132333400"),
    ("'a&b<c>d\"e'", "a&amp;b&lt;c&gt;d&quot;e", "'Shop'", "'12345678'", "313233343536373800"),
])
def test_secrets_reach_the_exports_encoded(tmp_path, password, profile_text, ssid, key, key_hex):
    trace = tmp_path / "trace.jsonl"
    run_python(SECRETS.format(wifi=WIFI, password=password, ssid=ssid, key=key), trace=trace)
    calls = read_trace(trace)
    profile, = [c for c in calls if c["call"] == "WlanSetProfile"]
    assert f"<keyMaterial>{profile_text}</keyMaterial>" in profile["strProfileXml"]
    assert "<connectionMode>auto</connectionMode>" in profile["strProfileXml"]
    key_call, = [c for c in calls if c["call"] == "WlanHostedNetworkSetSecondaryKey"]
    assert key_call["pucKeyData"].lower() == key_hex


def test_a_character_outside_the_code_page_is_refused_before_any_call(tmp_path):
    trace = tmp_path / "trace.jsonl"
    outcome = run_python(f"""
import json, orv
try:
    orv.set_profile({WIFI!r}, "FastLane", "zażółć-123")
    print(json.dumps("installed"))
except UnicodeEncodeError:
    print(json.dumps("refused"))
""", trace=trace)
    assert outcome == "refused"
    assert not [c for c in read_trace(trace) if c["call"] == "WlanSetProfile"]


REFUSED = """
import json, orv
try:
    {call}
    print(json.dumps("called"))
except {error} as error:
    print(json.dumps(type(error).__name__))
"""


@pytest.mark.parametrize("call, error", [
    # a NUL would end the text the export reads
    (f'orv.delete_profile({WIFI!r}, "Home\\0 -- not this one")', "ValueError"),
    (f'orv.connect({WIFI!r}, b"Home\\0x")', "ValueError"),
    (f'orv.connect_and_wait({WIFI!r}, "Home\\0x", timeout_ms=1000)', "ValueError"),
    (f'orv.set_profile({WIFI!r}, "FastLane\\0", "passphrase-1")', "ValueError"),
    (f'orv.set_profile({WIFI!r}, "FastLane", "passphrase-1\\0")', "ValueError"),
    (f'orv.set_profile({WIFI!r}, "FastLane", "passphrase-1", user_name="a\\0b")', "ValueError"),
    ('orv.hosted_create("Shop", b"12345678\\0secret")', "ValueError"),
    ('orv.hosted_create("Sh\\0op", "12345678")', "ValueError"),
    (f'orv.networks({WIFI[:-1]!r} + "\\0}}")', "ValueError"),
    # 32-bit values: wrapped they would be another wait
    (f'orv.scan({WIFI!r}, 2**32 + 5)', "ValueError"),
    (f'orv.scan({WIFI!r}, -1)', "ValueError"),
    (f'orv.connect_and_wait({WIFI!r}, "Home", timeout_ms=2**32)', "ValueError"),
    (f'orv.scan({WIFI!r}, 1.5)', "TypeError"),
    (f'orv.scan({WIFI!r}, "10")', "TypeError"),
    # GUIDs
    ('orv.networks("not a guid")', "ValueError"),
    ('orv.networks(12)', "TypeError"),
    ('orv.connections(12)', "TypeError"),
])
def test_arguments_the_export_would_misread_are_refused_before_any_call(tmp_path, call, error):
    trace = tmp_path / "trace.jsonl"
    assert run_python(REFUSED.format(call=call, error=error), trace=trace) == error
    calls = read_trace(trace) if trace.exists() else []  # no trace: the library was not loaded
    assert [c["call"] for c in calls if c["call"].startswith("Wlan")] == []


def test_a_guid_in_any_case_or_as_uuid_names_the_interface():
    import uuid
    expected = orv.networks(WIFI)
    assert expected
    for guid in [WIFI.lower(), WIFI.strip("{}"), WIFI.strip("{}").lower().replace("-", ""),
                 uuid.UUID(WIFI), WIFI.encode()]:
        assert orv.networks(guid) == expected, guid
    assert orv.connections(uuid.UUID(WIFI)) == orv.connections(WIFI)
