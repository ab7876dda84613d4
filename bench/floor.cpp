// The floor of two record exports: what a careful hand-written C implementation costs. Each
// function makes exactly the platform calls of its export, in the same order with the same
// arguments (compare the ORV_SIM_TRACE of `orv_bench print`), and builds the same records
// directly from the platform's structures: one malloc per record, one _strdup per non-empty
// text, no containers and no intermediate entries. Scratch memory comes from the C library, as
// the library's own containers' does; the records from the simulated machine's heap, as the
// library's do. The network ranking is the library's algorithm on a plain array (a qsort of
// every item would cost more than it at large N), so that the difference measured is the cost
// of collecting and building.
#include "floor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/win32.h"

namespace bench {

namespace w = orv::win32;

namespace {

// A fixed-size UTF-16 field as UTF-8 in `out` (room for three bytes a unit and the NUL); the
// length, 0 when the conversion fails. The field is read no further than its size.
size_t NarrowField(const w::WCHAR* field, size_t units, char* out) {
    // Used only when the field holds no NUL within its size; otherwise `text` keeps pointing at
    // the field itself.
    w::WCHAR copy[w::WLAN_MAX_NAME_LENGTH + 1];  // the larger of the two fields
    const w::WCHAR* text = field;
    size_t n = 0;
    while (n < units && field[n]) ++n;
    // The conversions below get -1 as the length and so read up to a NUL. A completely filled
    // field has none, and reading it in place would run on into the next member of the structure.
    if (n == units) {
        std::memcpy(copy, field, units * sizeof(w::WCHAR));
        copy[units] = 0;
        text = copy;
    }
    // With -1 as the input length the size counts the NUL: "abc" gives 4 and the function returns
    // 3, an empty field gives 1 and returns 0.
    int size = w::WideCharToMultiByte(w::CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size < 1) return 0;
    if (w::WideCharToMultiByte(w::CP_UTF8, 0, text, -1, out, size, nullptr, nullptr) < 1) return 0;
    return static_cast<size_t>(size) - 1;
}

// An empty text becomes null, as in the library's records. `text` itself must not be null, since
// it is read first.
char* Copy(const char* text) { return *text ? w::_strdup(text) : nullptr; }

// A zero-filled time is formatted like any other, as "0000/00/00 00:00:00", so it does not become
// null. Even six five-digit values need only 36 bytes with separators and NUL.
char* FormatTime(const w::SYSTEMTIME& t) {
    char text[40];
    w::sprintf_s(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay,
                 t.wHour, t.wMinute, t.wSecond);
    return Copy(text);
}

// Prints the low 48 bits, highest byte first: 0x001A7DDA7113 becomes "00-1A-7D-DA-71-13", which is
// 17 characters and exactly fills the buffer with its NUL.
char* FormatMac(uint64_t a) {
    char text[18];
    w::sprintf_s(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X",
                 static_cast<unsigned>((a >> 40) & 255), static_cast<unsigned>((a >> 32) & 255),
                 static_cast<unsigned>((a >> 24) & 255), static_cast<unsigned>((a >> 16) & 255),
                 static_cast<unsigned>((a >> 8) & 255), static_cast<unsigned>(a & 255));
    return Copy(text);
}

// The devices of one radio in the order the search reports them, or null when it finds none. The
// handle is borrowed: the caller closes it, and only after this returns.
BTDeviceInfo* DeviceRecords(w::HANDLE radio) {
    w::BLUETOOTH_DEVICE_SEARCH_PARAMS params;
    std::memset(&params, 0, sizeof params);
    params.dwSize = sizeof params;
    params.fReturnAuthenticated = w::TRUE;
    params.fReturnRemembered = w::TRUE;
    params.fReturnUnknown = w::TRUE;
    params.cTimeoutMultiplier = 30;
    params.hRadio = radio;
    w::BLUETOOTH_DEVICE_INFO info;
    std::memset(&info, 0, sizeof info);
    info.dwSize = sizeof info;
    w::HBLUETOOTH_DEVICE_FIND search = w::BluetoothFindFirstDevice(&params, &info);
    if (!search) return nullptr;
    BTDeviceInfo* head = nullptr;
    // `tail` is the address of the link to fill next, first `head` and then the last node's
    // `next`, so appending needs no case for the empty chain.
    BTDeviceInfo** tail = &head;
    do {
        char name[3 * w::BLUETOOTH_MAX_NAME_SIZE + 1];
        size_t nameLength = NarrowField(info.szName, w::BLUETOOTH_MAX_NAME_SIZE, name);
        // A failed conversion returns 0, so the name becomes empty here and null in the record,
        // whatever the buffer holds.
        name[nameLength] = 0;
        char cod[16];
        w::sprintf_s(cod, sizeof cod, "0x%06X", static_cast<unsigned>(info.ulClassofDevice));
        // Unlike the network records, this block is not cleared, so a field added to the record
        // must be assigned here too.
        auto* d = static_cast<BTDeviceInfo*>(w::malloc(sizeof(BTDeviceInfo)));
        if (!d) break;  // the library keeps none of this radio's devices then; not measured
        d->next = nullptr;
        d->name = Copy(name);
        d->address = FormatMac(info.Address.ullLong);
        d->classOfDevice = Copy(cod);
        d->lastSeen = FormatTime(info.stLastSeen);
        d->lastUsed = FormatTime(info.stLastUsed);
        d->connected = info.fConnected ? 1 : 0;
        d->remembered = info.fRemembered ? 1 : 0;
        d->authenticated = info.fAuthenticated ? 1 : 0;
        *tail = d;
        tail = &d->next;
    } while (w::BluetoothFindNextDevice(search, &info));
    w::BluetoothFindDeviceClose(search);
    return head;
}

}  // namespace

// Null stands both for no radio found and for no radio that could be recorded. The caller owns the
// chain, its device chains and each text.
BTRadioInfo* FloorBluetoothRecords() {
    w::BLUETOOTH_FIND_RADIO_PARAMS params;
    std::memset(&params, 0, sizeof params);
    params.dwSize = sizeof params;
    w::HANDLE radio = nullptr;
    w::HBLUETOOTH_RADIO_FIND search = w::BluetoothFindFirstRadio(&params, &radio);
    if (!search) return nullptr;
    BTRadioInfo* head = nullptr;
    BTRadioInfo** tail = &head;
    // `radio` is non-null exactly while an open handle is owned. Each pass closes its handle
    // before asking for the next one.
    while (radio) {
        w::BLUETOOTH_RADIO_INFO info;
        std::memset(&info, 0, sizeof info);
        info.dwSize = sizeof info;
        // A radio whose information cannot be read gets no record, but its handle is still closed
        // and the search goes on.
        if (w::BluetoothGetRadioInfo(radio, &info) == w::ERROR_SUCCESS) {
            char name[3 * w::BLUETOOTH_MAX_NAME_SIZE + 1];
            name[NarrowField(info.szName, w::BLUETOOTH_MAX_NAME_SIZE, name)] = 0;
            auto* r = static_cast<BTRadioInfo*>(w::malloc(sizeof(BTRadioInfo)));
            if (r) {
                r->next = nullptr;
                r->name = Copy(name);
                r->address = FormatMac(info.address.ullLong);
                // Needs the radio handle, so it has to come before CloseHandle below.
                r->devices = DeviceRecords(radio);
                *tail = r;
                tail = &r->next;
            }
        }
        w::CloseHandle(radio);
        radio = nullptr;
        w::HANDLE next = nullptr;
        if (w::BluetoothFindNextRadio(search, &next)) radio = next;
    }
    w::BluetoothFindRadioClose(search);
    return head;
}

namespace {

// Null means the value has no name here; `Name` then prints its number.
const char* AuthName(uint32_t v) {
    if (v >= 0x80000000u) return "Vendor-specific algorithm";
    switch (v) {
    case 1: return "802.11 Open";
    case 2: return "802.11 Shared";
    case 3: return "WPA";
    case 4: return "WPA-Personal";
    case 5: return "WPA-None";
    case 6: return "WPA2-Enterprise";
    case 7: return "WPA2-Personal";
    default: return nullptr;
    }
}

const char* CipherName(uint32_t v) {
    if (v >= 0x80000000u) return "Vendor-specific algorithm";
    switch (v) {
    case 0x00: return "None";
    case 0x01: return "WEP-40";
    case 0x02: return "TKIP";
    case 0x04: return "AES";
    case 0x05: return "WEP-104";
    case 0x100: return "USE-GROUP";
    case 0x101: return "WEP";
    default: return nullptr;
    }
}

// The result is a heap copy even for a known name, because the destroy function frees these texts.
// An unknown value keeps its number: 8 gives "Other (0x8)".
char* Name(const char* known, uint32_t value) {
    if (known) return w::_strdup(known);
    char text[32];
    w::sprintf_s(text, sizeof text, "Other (0x%x)", value);
    return w::_strdup(text);
}

// What ranking needs of one list item, small enough to be moved about by the sort; `index` leads
// back to the full item.
struct Key {
    int32_t quality;
    uint32_t index;
    // Points into the platform's list and is not terminated, so the list must outlive the keys.
    const char* ssid;
    uint32_t ssidLength;
    // An offset rather than a pointer, since the name buffer may move when it grows.
    uint32_t nameStart;
    uint16_t nameLength;
    bool hasProfile;
};

// Higher quality first, then SSID bytes, shorter SSID, profile before none. The list index settles
// what is left, so no two keys tie and the unstable sorts give the same order each time.
bool Before(const Key& a, const Key& b) {
    if (a.quality != b.quality) return a.quality > b.quality;
    size_t n = a.ssidLength < b.ssidLength ? a.ssidLength : b.ssidLength;
    if (int c = std::memcmp(a.ssid, b.ssid, n)) return c < 0;
    if (a.ssidLength != b.ssidLength) return a.ssidLength < b.ssidLength;
    if (a.hasProfile != b.hasProfile) return a.hasProfile;
    return a.index < b.index;
}

bool SameSsid(const Key& a, const Key& b) {
    return a.ssidLength == b.ssidLength && std::memcmp(a.ssid, b.ssid, a.ssidLength) == 0;
}

// The kept keys in rank order, moved to the front; their count.
size_t Rank(Key* keys, size_t count, size_t wanted) {
    // keys[0, kept) is the result and keys[sorted, count) is still unread. `kept` never passes
    // `sorted`, so storing a kept key overwrites only keys already examined.
    size_t kept = 0, sorted = 0;
    // Sorts only as far as needed. With 10 wanted and 500 keys the sorted part ends at 20, then
    // 100, 420 and 500, and the loop stops as soon as 10 are kept.
    for (size_t chunk = 2 * wanted; kept < wanted && sorted < count; chunk *= 4) {
        size_t end = count < sorted + chunk ? count : sorted + chunk;
        if (end == count) std::sort(keys + sorted, keys + count, Before);
        else std::partial_sort(keys + sorted, keys + end, keys + count, Before);
        for (; sorted < end && kept < wanted; ++sorted) {
            const Key& e = keys[sorted];
            if (kept > 0) {
                // The comparison is with the previous kept key: after "cafe" at 80, a "cafe" at 60
                // is dropped. At equal quality the one with a profile ranks first and displaces
                // its neighbour.
                const Key& last = keys[kept - 1];
                if (SameSsid(last, e) && (last.hasProfile || last.quality > e.quality)) continue;
            }
            keys[kept++] = e;
        }
    }
    return kept;
}

// Works in two passes: a key and a converted profile name for every item, then records for the
// ranked ones only. An empty list gives null.
WifiNetworkInfo* NetworkRecords(const w::WLAN_AVAILABLE_NETWORK_LIST& list) {
    size_t count = list.dwNumberOfItems;
    if (count == 0) return nullptr;
    Key* keys = static_cast<Key*>(std::malloc(count * sizeof(Key)));
    size_t capacity = count * 16;
    char* names = static_cast<char*>(std::malloc(capacity));
    if (!keys || !names) {
        std::free(keys);
        std::free(names);
        return nullptr;
    }
    size_t used = 0;
    for (size_t k = 0; k < count; ++k) {
        const w::WLAN_AVAILABLE_NETWORK& item = list.Network[k];
        Key& key = keys[k];
        key.quality = static_cast<int32_t>(item.wlanSignalQuality);
        key.index = static_cast<uint32_t>(k);
        key.hasProfile = (item.dwFlags & w::WLAN_AVAILABLE_NETWORK_HAS_PROFILE) != 0;
        key.ssid = reinterpret_cast<const char*>(item.dot11Ssid.ucSSID);
        // The length is limited to the 32 bytes of the SSID field and then cut at the first NUL,
        // since the record holds a C string: the five bytes "ab", NUL, "cd" count as 2.
        uint32_t n = item.dot11Ssid.uSSIDLength < 32 ? item.dot11Ssid.uSSIDLength : 32;
        const void* zero = std::memchr(key.ssid, 0, n);
        key.ssidLength = zero ? static_cast<uint32_t>(static_cast<const char*>(zero) - key.ssid) : n;
        // NarrowField is not told how much room it has, so the worst case must be free before each
        // call. One item starts with 16 bytes and grows to 32 + 769 = 801 at once.
        if (capacity - used < 3 * w::WLAN_MAX_NAME_LENGTH + 1) {
            capacity = 2 * capacity + 3 * w::WLAN_MAX_NAME_LENGTH + 1;
            // Kept in a separate pointer because a failed realloc leaves the old block allocated,
            // and it must still be freed.
            char* grown = static_cast<char*>(std::realloc(names, capacity));
            if (!grown) {
                std::free(keys);
                std::free(names);
                return nullptr;
            }
            names = grown;
        }
        key.nameStart = static_cast<uint32_t>(used);
        key.nameLength = static_cast<uint16_t>(
            NarrowField(item.strProfileName, w::WLAN_MAX_NAME_LENGTH, names + used));
        // The NUL is not counted, so the next name overwrites it; the names lie end to end and are
        // told apart by start and length.
        used += key.nameLength;
    }
    size_t kept = Rank(keys, count, 10);
    WifiNetworkInfo* head = nullptr;
    WifiNetworkInfo** tail = &head;
    for (size_t k = 0; k < kept; ++k) {
        const Key& key = keys[k];
        const w::WLAN_AVAILABLE_NETWORK& item = list.Network[key.index];
        auto* n = static_cast<WifiNetworkInfo*>(w::malloc(sizeof(WifiNetworkInfo)));
        if (!n) break;  // the library returns nothing then; not measured
        // The reserved fields and `profileInfo` are not assigned below and stay zero or null.
        std::memset(n, 0, sizeof *n);
        char text[3 * w::WLAN_MAX_NAME_LENGTH + 1];
        std::memcpy(text, names + key.nameStart, key.nameLength);
        text[key.nameLength] = 0;
        n->profileName = Copy(text);
        std::memcpy(text, key.ssid, key.ssidLength);
        text[key.ssidLength] = 0;
        n->ssid = Copy(text);
        uint32_t bss = static_cast<uint32_t>(item.dot11BssType);
        n->bssType = Name(bss == 1 ? "Infrastructure" : bss == 2 ? "independent" : nullptr, bss);
        n->numBssids = item.uNumberOfBssids;
        n->networkConnectable = static_cast<uint32_t>(item.bNetworkConnectable);
        n->signalQuality = static_cast<int32_t>(item.wlanSignalQuality);
        // Maps quality 0 to 100 onto -100 to -50 with integer division: 75 gives 37 - 100 = -63.
        n->signalStrength = n->signalQuality / 2 - 100;
        n->securityEnabled = item.bSecurityEnabled ? 1 : 0;
        uint32_t auth = static_cast<uint32_t>(item.dot11DefaultAuthAlgorithm);
        uint32_t cipher = static_cast<uint32_t>(item.dot11DefaultCipherAlgorithm);
        n->authAlgorithm = Name(AuthName(auth), auth);
        n->cipherAlgorithm = Name(CipherName(cipher), cipher);
        n->hasProfile = key.hasProfile ? 1 : 0;
        n->isConnected = (item.dwFlags & w::WLAN_AVAILABLE_NETWORK_CONNECTED) ? 1 : 0;
        // A secured network with open authentication, as with WEP, gives 0 here; WPA2-Personal
        // gives 1.
        n->isPwRequired = n->securityEnabled && auth != w::DOT11_AUTH_ALGO_80211_OPEN;
        n->isUsernameRequired = auth == w::DOT11_AUTH_ALGO_WPA || auth == w::DOT11_AUTH_ALGO_RSNA;
        *tail = n;
        tail = &n->next;
    }
    // The records hold their own copies of all texts, so the scratch memory can go, and the caller
    // may free the platform's list.
    std::free(keys);
    std::free(names);
    return head;
}

}  // namespace

// Null covers every failure as well as an unknown interface or an empty list. `interfaceGuid` must
// not be null; an empty text returns before a session is opened.
WifiNetworkInfo* FloorNetworkRecords(const char* interfaceGuid) {
    if (!*interfaceGuid) return nullptr;
    w::DWORD version = 0;
    w::HANDLE session = nullptr;
    if (w::WlanOpenHandle(2, nullptr, &version, &session) != w::ERROR_SUCCESS) return nullptr;
    WifiNetworkInfo* head = nullptr;
    w::WLAN_INTERFACE_INFO_LIST* interfaces = nullptr;
    if (w::WlanEnumInterfaces(session, nullptr, &interfaces) == w::ERROR_SUCCESS) {
        w::WCHAR wanted[64];
        int size = w::MultiByteToWideChar(w::CP_UTF8, 0, interfaceGuid, -1, nullptr, 0);
        if (size < 1 || size > 64 ||
            w::MultiByteToWideChar(w::CP_UTF8, 0, interfaceGuid, -1, wanted, size) < 1)
            size = 0;  // GUID texts are short; a longer text matches no interface
        // Points into `interfaces`, which is therefore freed only after the network query.
        const w::GUID* found = nullptr;
        for (w::DWORD i = 0; i < interfaces->dwNumberOfItems && !found; ++i) {
            w::WCHAR text[41] = {};
            int written = w::StringFromGUID2(interfaces->InterfaceInfo[i].InterfaceGuid, text, 40);
            // 39 is the braced GUID text of 38 characters plus its NUL. Testing `size` first keeps
            // an unfilled `wanted` from being read. The comparison is exact, so lower-case hex
            // digits do not match the upper-case text of StringFromGUID2.
            if (written == size && size == 39 && !std::memcmp(text, wanted, 38 * sizeof(w::WCHAR)))
                found = &interfaces->InterfaceInfo[i].InterfaceGuid;
        }
        w::WLAN_AVAILABLE_NETWORK_LIST* list = nullptr;
        if (found &&
            w::WlanGetAvailableNetworkList(session, found, 0, nullptr, &list) == w::ERROR_SUCCESS) {
            head = NetworkRecords(*list);
            w::WlanFreeMemory(list);
        }
        w::WlanFreeMemory(interfaces);
    }
    // Reached also when the enumeration fails or nothing matches, so an opened session is closed
    // on each path.
    w::WlanCloseHandle(session, nullptr);
    return head;
}

// Accepts null as an empty list. `next` is read before its node is freed, and `profileInfo` is not
// released because NetworkRecords leaves it null.
void FloorDestroyNetworkRecords(WifiNetworkInfo* head) {
    while (head) {
        WifiNetworkInfo* next = head->next;
        for (char* text : {head->ssid, head->profileName, head->reservedText, head->bssType,
                           head->authAlgorithm, head->cipherAlgorithm})
            if (text) w::free(text);
        w::free(head);
        head = next;
    }
}

}  // namespace bench
