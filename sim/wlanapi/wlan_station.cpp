// The simulated WLAN service of a Wi-Fi station: available network lists, the profile store,
// connect and disconnect requests.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/core/state_file.h"
#include "sim/wlanapi/wlan.h"
#include "sim/scenario/xml_reader.h"

namespace orv::sim {

namespace {

// Keeps each interface's profiles, network list and current connection in step. WlanSetProfile
// stores only what CheckProfile accepts; WlanConnect and RequestWlanConnect both run
// StartConnection, which drops a live connection, announces the start and either parks the profile
// as pending or goes on to EndConnection. CompletePendingConnect later finishes a parked one
// through the same EndConnection. SSID and security are read again from the stored XML whenever a
// notification or a new connection needs them. Functions that take the GUID as text lock the
// machine themselves, while the helpers that are handed a Machine or an Interface do not.
constexpr DWORD kProfileUser = 0x2;  // WLAN_PROFILE_USER: a per-user profile
// WLAN_REASON_CODE_INVALID_PROFILE_SCHEMA, the service's reason for a profile it cannot parse.
constexpr DWORD kReasonInvalidProfileSchema = 0x80001;
// WLAN_REASON_CODE_INVALID_PROFILE_NAME: a name the service cannot store, here one longer than
// WLAN_MAX_NAME_LENGTH - 1 units, so that no list or notification ever has to cut a name.
constexpr DWORD kReasonInvalidProfileName = 0x80003;

// Null becomes an empty string, which lets the API functions report their arguments before
// validating them. Since null and empty look alike afterwards, those functions test the original
// pointer.
std::string WideToUtf8(LPCWSTR text) {
    return text ? Utf16ToUtf8(Utf16Of(text)) : std::string();
}

// WLAN_REASON_CODE_MSMSEC_PROFILE_INVALID_AUTH_CIPHER: an authentication and encryption pair
// the service does not allow.
constexpr DWORD kReasonInvalidAuthCipher = 0x40009;

// The encryptions the profile schema allows with an authentication; none for an unknown one.
std::vector<std::string_view> EncryptionsFor(std::string_view authentication) {
    // Names are compared exactly, case included. The returned views refer to string literals, so
    // they stay valid after the vector is gone.
    if (authentication == "open") return {"none", "WEP"};
    if (authentication == "shared") return {"WEP"};
    if (authentication == "WPA" || authentication == "WPAPSK" || authentication == "WPA2" ||
        authentication == "WPA2PSK")
        return {"TKIP", "AES"};
    if (authentication == "WPA3SAE" || authentication == "OWE") return {"AES"};
    if (authentication == "WPA3ENT") return {"AES", "GCMP256"};
    if (authentication == "WPA3ENT192" || authentication == "WPA3") return {"GCMP256"};
    // CheckProfile takes the empty list as the sign of an unknown authentication.
    return {};
}

// True for an empty text, so a caller that needs digits has to test for emptiness itself, as
// CheckProfile does.
bool IsHex(std::string_view text) {
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// What the service checks of a profile: well-formed, with a non-empty `name`; an SSID's `hex`
// of 1 to 32 bytes; and, when it names its security, an authentication and encryption pair of
// the schema, 802.1X for the enterprise authentications only, and a key for the personal ones.
// Returns the profile's name, or sets the reason code.
std::optional<std::string> CheckProfile(std::string_view xml, DWORD& reason) {
    XmlTexts texts;
    // Set up front so that a plain return of nullopt carries the schema reason; only the checks
    // with another code change it, and success clears it to 0.
    reason = kReasonInvalidProfileSchema;
    // Null means the element is absent, which the checks below treat differently from one that is
    // present but empty. The pointers stay valid because texts is not changed once it has been
    // read.
    auto text = [&](std::string_view path) -> const std::string* {
        auto it = texts.find(path);
        return it == texts.end() ? nullptr : &it->second;
    };
    if (!ReadXml(xml, texts)) return std::nullopt;
    const std::string* name = text("name");
    if (!name || name->empty()) return std::nullopt;
    // The limit counts UTF-16 units, not UTF-8 bytes: a name of 200 letters "é" takes 400 bytes
    // and passes, while 256 units are refused.
    if (Utf8ToUtf16(*name).size() > WLAN_MAX_NAME_LENGTH - 1) {
        reason = kReasonInvalidProfileName;
        return std::nullopt;
    }
    // Two digits make a byte, so 64 digits are the 32-byte maximum, and "414" is refused for its
    // odd length. A profile without the element passes. ProfileSsid relies on this test when it
    // converts the digits.
    if (const std::string* hex = text("SSIDConfig/SSID/hex"))
        if (hex->empty() || hex->size() > 64 || hex->size() % 2 || !IsHex(*hex)) return std::nullopt;
    const std::string* authentication = text("MSM/security/authEncryption/authentication");
    const std::string* encryption = text("MSM/security/authEncryption/encryption");
    // A profile that names neither element is accepted without further security checks; one that
    // names only one of the two fails as a schema error.
    if (!authentication && !encryption) return *name;
    if (!authentication || !encryption) return std::nullopt;
    std::vector<std::string_view> allowed = EncryptionsFor(*authentication);
    if (allowed.empty()) return std::nullopt;
    // Switched for the pair test alone and set back right after it. WPA2PSK with WEP gives
    // 0x40009, whereas an unknown authentication has already failed with 0x80001.
    reason = kReasonInvalidAuthCipher;
    if (std::find(allowed.begin(), allowed.end(), *encryption) == allowed.end()) return std::nullopt;
    reason = kReasonInvalidProfileSchema;
    const std::string_view a = *authentication;
    const bool enterprise = a == "WPA" || a == "WPA2" || a == "WPA3ENT" || a == "WPA3ENT192" || a == "WPA3";
    const std::string* oneX = text("MSM/security/authEncryption/useOneX");
    // An absent useOneX counts as false, and the comparison refuses a mismatch in both directions:
    // WPA2 without it fails, and so does WPA2PSK with "true".
    if ((oneX && *oneX == "true") != enterprise) return std::nullopt;
    // Only these three need a key here; an open, shared or OWE profile passes without one.
    if (a == "WPAPSK" || a == "WPA2PSK" || a == "WPA3SAE") {
        const std::string* key = text("MSM/security/sharedKey/keyMaterial");
        if (!key || key->empty()) return std::nullopt;
    }
    reason = 0;
    return *name;
}

constexpr uint32_t kConnected = 1;     // wlan_interface_state_connected
constexpr uint32_t kDisconnected = 4;  // wlan_interface_state_disconnected
constexpr uint32_t kConnectedFlag = 1; // WLAN_AVAILABLE_NETWORK_CONNECTED

// The SSID a stored profile names (its `hex`, else its `name`), empty when it names none.
Bytes ProfileSsid(const std::string& xml) {
    XmlTexts texts;
    if (!ReadXml(xml, texts)) return {};
    Bytes ssid;
    // The hex form wins whenever it is present, since it can express SSID bytes that a text name
    // cannot.
    if (auto hex = texts.find("SSIDConfig/SSID/hex"); hex != texts.end()) {
        // Takes two digits at a time, so "414243" becomes the bytes 0x41, 0x42 and 0x43. std::stoi
        // throws when it finds no digit to read, so the text must already be known to be hex.
        for (size_t k = 0; k + 1 < hex->second.size(); k += 2)
            ssid.push_back(static_cast<uint8_t>(std::stoi(hex->second.substr(k, 2), nullptr, 16)));
        return ssid;
    }
    if (auto name = texts.find("SSIDConfig/SSID/name"); name != texts.end())
        ssid.assign(name->second.begin(), name->second.end());
    return ssid;
}

// The data of a connection notification: a WLAN_CONNECTION_NOTIFICATION_DATA naming the profile,
// the network's SSID (the connection's, else the one the profile names) and whether the profile
// is secured, without the profile's XML.
std::vector<uint8_t> ConnectionData(const Interface& i, const std::string& profile, DWORD reason) {
    // The vector starts zeroed, which supplies the terminator after the profile name and leaves
    // the fields not set below at zero.
    std::vector<uint8_t> bytes(sizeof(WLAN_CONNECTION_NOTIFICATION_DATA));
    auto* d = reinterpret_cast<WLAN_CONNECTION_NOTIFICATION_DATA*>(bytes.data());
    d->wlanConnectionMode = wlan_connection_mode_profile;
    std::u16string name = Utf8ToUtf16(profile);
    std::memcpy(d->strProfileName, name.data(),
                std::min<size_t>(name.size(), WLAN_MAX_NAME_LENGTH - 1) * sizeof(char16_t));
    // Looked up with find because the profile may have been deleted while its connection is still
    // up; WlanDeleteProfile does not touch the connection. The XML is then empty.
    auto stored = i.profiles.find(profile);
    const std::string xml = stored == i.profiles.end() ? std::string() : stored->second;
    // The live connection's SSID is preferred, as it may differ from the one in the profile. Once
    // Disconnect has cleared the connection, the start notification falls back to the profile's.
    Bytes ssid = i.connection && i.connection->profileName == profile ? i.connection->ssid : ProfileSsid(xml);
    // The minimum means this can only shorten the SSID, to the 32 bytes that ucSSID holds.
    ssid.resize(std::min<size_t>(ssid.size(), DOT11_SSID_MAX_LENGTH));
    if (!ssid.empty()) std::memcpy(d->dot11Ssid.ucSSID, ssid.data(), ssid.size());
    d->dot11Ssid.uSSIDLength = static_cast<ULONG>(ssid.size());
    d->dot11BssType = dot11_BSS_type_infrastructure;
    XmlTexts texts;
    if (ReadXml(xml, texts)) {
        auto auth = texts.find("MSM/security/authEncryption/authentication");
        // A profile without an authentication element is reported as unsecured, the same as
        // "open".
        d->bSecurityEnabled = auth != texts.end() && auth->second != "open" ? TRUE : FALSE;
    }
    d->wlanReasonCode = reason;
    return bytes;
}

// The connection's own state, when set, overrides the interface's: a connection with state 4 does
// not count as connected even if the interface's state is 1.
bool IsConnected(const Interface& i) {
    return i.connection && i.connection->state.value_or(i.state) == kConnected;
}

// A connected interface disconnects: `disconnecting`, then it is disconnected (no current
// connection, no network marked connected), then `disconnected`.
void Disconnect(Machine& m, Interface& i) {
    if (!IsConnected(i)) return;
    // Built before the reset below, which destroys the profile name and SSID it is made from. Both
    // notifications carry this same data.
    const std::vector<uint8_t> data = ConnectionData(i, i.connection->profileName, 0);
    RaiseWlanNotification(m, i.guid, wlan_notification_acm_disconnecting, data);
    i.connection.reset();
    i.state = kDisconnected;
    for (Network& n : i.networks) n.flags &= ~kConnectedFlag;
    // Saved only once the connection, the state and the flags all agree, and before the final
    // notification is raised.
    SaveConnection(i);
    RaiseWlanNotification(m, i.guid, wlan_notification_acm_disconnected, data);
}

// The interface connects by the profile: the network it names becomes the current connection
// (the scenario's own attributes when its connection was by this profile).
void MakeConnection(Interface& i, const std::string& profile, std::optional<Connection> before) {
    Connection c;
    // Reconnecting by the same profile keeps attributes that the other branch does not fill, such
    // as the BSSID, the PHY type and the rates.
    if (before && before->profileName == profile) {
        c = *before;
    } else {
        const Bytes ssid = ProfileSsid(i.profiles[profile]);
        const Network* found = nullptr;
        // The first entry that matches by profile name or by SSID wins, in list order. The
        // emptiness test keeps a profile that names no SSID from matching a network listed with an
        // empty one.
        for (const Network& n : i.networks)
            if (!found && (n.profileName == profile || (!ssid.empty() && n.ssid == ssid))) found = &n;
        c.profileName = profile;
        // With no matching network the connection is still made, using the profile's SSID and the
        // default values of Connection for the rest.
        c.ssid = found ? found->ssid : ssid;
        if (found) {
            c.bssType = found->bssType;
            c.signalQuality = found->signalQuality;
            c.securityEnabled = found->securityEnabled;
            c.auth = found->auth;
            c.cipher = found->cipher;
        }
    }
    // A reused connection may carry a state of its own, which would otherwise override the
    // kConnected set next in IsConnected and in WlanQueryInterface.
    c.state.reset();  // the interface's
    i.state = kConnected;
    // The list's entry of the network with this profile (else the first of its SSID) is marked.
    Network* marked = nullptr;
    // Leaves at most one entry marked. Suppose two entries share the SSID, the first without a
    // profile and the second with this one: the first is picked, then the second replaces it. A
    // third entry with the same profile would not replace the second.
    for (Network& n : i.networks) {
        n.flags &= ~kConnectedFlag;
        if (n.ssid == c.ssid && (!marked || (n.profileName == profile && marked->profileName != profile)))
            marked = &n;
    }
    if (marked) marked->flags |= kConnectedFlag;
    i.connection = std::move(c);
}

// How a connection by profile ends: the connection is made (or the attempt fails, leaving the
// interface disconnected); then, unless the scenario withholds the outcome,
// `connection_attempt_fail` for a failure and `connection_complete` with the outcome's reason
// code (0: connected), `outcomeDelayMs` late.
void EndConnection(Machine& m, Interface& i, const std::string& profile, DWORD reason,
                   const std::optional<Connection>& before) {
    // A failure changes only the state, because StartConnection has already had Disconnect drop a
    // connection that was up.
    if (reason) i.state = kDisconnected;
    else MakeConnection(i, profile, before);
    // The outcome takes effect and is saved at once; outcomeDelayMs holds back only the
    // notifications, so a query can show the new state before they are delivered.
    SaveConnection(i);
    if (!i.outcomeNotified) return;
    // A failure raises this one and then the completion below, both with the same reason and
    // delay; a success raises the completion only.
    if (reason)
        RaiseWlanNotification(m, i.guid, wlan_notification_acm_connection_attempt_fail,
                              ConnectionData(i, profile, reason), WLAN_NOTIFICATION_SOURCE_ACM,
                              i.outcomeDelayMs);
    RaiseWlanNotification(m, i.guid, wlan_notification_acm_connection_complete,
                          ConnectionData(i, profile, reason), WLAN_NOTIFICATION_SOURCE_ACM,
                          i.outcomeDelayMs);
}

// Starts an accepted connection by profile: a connected interface disconnects first; then
// `connection_start`; the connection is decided at once by the outcome queued first, else by
// the scenario's connectFailures, or held pending while the interface's connections are held.
void StartConnection(Machine& m, Interface& i, const std::string& profile) {
    // Copied before Disconnect resets it, so that MakeConnection can restore its attributes when
    // the same profile connects again.
    std::optional<Connection> before = i.connection;
    Disconnect(m, i);
    RaiseWlanNotification(m, i.guid, wlan_notification_acm_connection_start, ConnectionData(i, profile, 0));
    WlanConnectDecisions& decisions = ConnectDecisions(m, i.guid);
    // Holding takes precedence over the queue, whose outcomes stay for later connections. The
    // start has been announced by now, and the attempt stays open until CompletePendingConnect
    // supplies its reason.
    if (decisions.hold) {
        decisions.pending.push_back(profile);
        NoteWlanChange();
        return;
    }
    DWORD reason = 0;
    // Each connection uses up one queued outcome, and a queued 0 connects even a profile listed in
    // connectFailures. With 0 and 0x48014 queued, the first attempt connects, the second fails
    // with 0x48014 and the third is decided by connectFailures.
    if (!decisions.queued.empty()) {
        reason = decisions.queued.front();
        decisions.queued.pop_front();
    } else if (auto failure = i.connectFailures.find(profile); failure != i.connectFailures.end()) {
        reason = failure->second;
    }
    EndConnection(m, i, profile, reason, before);
}

// The profile as WlanGetProfile hands it out without WLAN_PROFILE_GET_PLAINTEXT_KEY: every key
// protected, its material replaced by an opaque text that does not contain it.
std::string ProtectKeys(std::string xml) {
    for (size_t at = 0; (at = xml.find("<keyMaterial>", at)) != std::string::npos;) {
        // 13 is the length of "<keyMaterial>", so start is the first character of the key itself.
        size_t start = at + 13, end = xml.find("</keyMaterial>", start);
        if (end == std::string::npos) break;
        uint64_t digest = 14695981039346656037ull;  // FNV-1a: stands in for the system's encryption
        // The digest depends on the key text alone, so repeated calls return the same replacement
        // for the same key.
        for (size_t k = start; k < end; ++k) digest = (digest ^ static_cast<uint8_t>(xml[k])) * 1099511628211ull;
        char blob[64];
        // The 40 fixed characters and 16 hex digits make 56, which fits the 64-byte buffer with
        // its terminator.
        std::snprintf(blob, sizeof blob, "01000000D08C9DDF0115D1118C7A00C04FC297EB%016llX",
                      static_cast<unsigned long long>(digest));
        xml.replace(start, end - start, blob);
        // Resumes after the inserted text, whose length generally differs from the key's; this is
        // why end cannot be used here.
        at = start + std::strlen(blob);
    }
    // 28 is the length of "<protected>false</protected>". The search restarts at the same
    // position, but the replacement no longer matches, so the loop moves on and ends.
    for (size_t at = 0; (at = xml.find("<protected>false</protected>", at)) != std::string::npos;)
        xml.replace(at, 28, "<protected>true</protected>");
    return xml;
}

}  // namespace

// True means the request was accepted, not that the interface connected: an attempt that fails or
// is held pending returns true as well. False means a bad GUID, an unknown interface or a profile
// that is not stored.
bool RequestWlanConnect(std::string_view interfaceGuidText, std::string_view profile) {
    GUID guid{};
    if (!ParseGuidText(interfaceGuidText, guid)) return false;
    std::lock_guard lock(Lock());
    Machine& m = TheMachine();
    Interface* i = FindInterface(m, &guid);
    if (!i || !i->profiles.count(std::string(profile))) return false;
    StartConnection(m, *i, std::string(profile));
    return true;
}

// Also returns true when the interface was not connected; Disconnect then does nothing and raises
// no notification.
bool RequestWlanDisconnect(std::string_view interfaceGuidText) {
    GUID guid{};
    if (!ParseGuidText(interfaceGuidText, guid)) return false;
    std::lock_guard lock(Lock());
    Machine& m = TheMachine();
    Interface* i = FindInterface(m, &guid);
    if (!i) return false;
    Disconnect(m, *i);
    return true;
}

// Finishes the oldest held attempt with the given reason, 0 meaning connected, and returns false
// when none is pending. It takes no lock, so the caller must already hold the machine's.
bool CompletePendingConnect(Machine& m, const GUID& interfaceGuid, uint32_t reason) {
    WlanConnectDecisions& decisions = ConnectDecisions(m, interfaceGuid);
    if (decisions.pending.empty()) return false;
    // Moved into a local first, since pop_front destroys the element.
    std::string profile = std::move(decisions.pending.front());
    decisions.pending.pop_front();
    // The earlier connection was not kept while the attempt waited, so nullopt makes
    // MakeConnection build the new one from the network list and the profile. The pending entry is
    // used up even if the interface is no longer found.
    if (Interface* i = FindInterface(m, &interfaceGuid)) EndConnection(m, *i, profile, reason, std::nullopt);
    NoteWlanChange();
    return true;
}

// Returns a copy, which stays valid after the lock is released. The XML is given as stored,
// without the key replacement that WlanGetProfile applies by default.
std::optional<std::string> StoredProfile(std::string_view interfaceGuidText, std::string_view name) {
    std::lock_guard lock(Lock());
    GUID guid{};
    if (!ParseGuidText(interfaceGuidText, guid)) return std::nullopt;
    Interface* i = FindInterface(TheMachine(), &guid);
    if (!i) return std::nullopt;
    auto it = i->profiles.find(std::string(name));
    if (it == i->profiles.end()) return std::nullopt;
    return it->second;
}

}  // namespace orv::sim

ORV_SIM_PLATFORM_BEGIN

using orv::sim::Call;

DWORD WlanGetAvailableNetworkList(HANDLE hClientHandle, const GUID* pInterfaceGuid, DWORD dwFlags,
                                  PVOID pReserved,
                                  PWLAN_AVAILABLE_NETWORK_LIST* ppAvailableNetworkList) {
    Call call("WlanGetAvailableNetworkList");
    call.Guid("InterfaceGuid", pInterfaceGuid).Num("dwFlags", dwFlags);
    if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
    auto& m = call.machine();
    // The mask admits only the two lowest flag bits, so a dwFlags of 3 passes and 4 is refused.
    if (pReserved || !pInterfaceGuid || !ppAvailableNetworkList || (dwFlags & ~3u))
        return call.Return(ERROR_INVALID_PARAMETER);
    if (DWORD e = orv::sim::SessionError(m, hClientHandle)) return call.Return(e);
    orv::sim::Interface* i = orv::sim::FindInterface(m, pInterfaceGuid);
    if (!i) return call.Return(ERROR_INVALID_PARAMETER);
    if (!m.wlan.locationAccess) return call.Return(ERROR_ACCESS_DENIED);  // reveals networks nearby
    size_t items = i->networks.size();
    // The header is followed by one entry per network. With none, room for one entry is still
    // allocated, because the structure itself declares a one-element array.
    size_t size = offsetof(WLAN_AVAILABLE_NETWORK_LIST, Network) +
                  (items ? items : 1) * sizeof(WLAN_AVAILABLE_NETWORK);
    auto* list = static_cast<WLAN_AVAILABLE_NETWORK_LIST*>(orv::sim::WlanAllocate(m, size));
    if (!list) return call.Return(ERROR_NOT_ENOUGH_MEMORY);
    list->dwNumberOfItems = static_cast<DWORD>(items);
    for (size_t k = 0; k < items; ++k) {
        const orv::sim::Network& n = i->networks[k];
        WLAN_AVAILABLE_NETWORK& item = list->Network[k];
        std::u16string profile = orv::sim::Utf8ToUtf16(n.profileName);
        // Cut to 255 units so that the array's last unit can serve as the terminator, which comes
        // from the zeroed allocation this copy counts on.
        size_t units = profile.size() < WLAN_MAX_NAME_LENGTH - 1 ? profile.size() : WLAN_MAX_NAME_LENGTH - 1;
        std::memcpy(item.strProfileName, profile.data(), units * sizeof(WCHAR));
        size_t bytes = n.ssid.size() < DOT11_SSID_MAX_LENGTH ? n.ssid.size() : DOT11_SSID_MAX_LENGTH;
        if (bytes) std::memcpy(item.dot11Ssid.ucSSID, n.ssid.data(), bytes);
        // As in WlanQueryInterface, a length given for the network replaces the number of bytes
        // copied.
        item.dot11Ssid.uSSIDLength = n.ssidLength ? *n.ssidLength : static_cast<ULONG>(bytes);
        item.dot11BssType = static_cast<DOT11_BSS_TYPE>(n.bssType);
        item.uNumberOfBssids = n.numBssids;
        item.bNetworkConnectable = n.connectable ? TRUE : FALSE;
        item.wlanNotConnectableReason = n.connectable ? 0 : WLAN_REASON_CODE_UNKNOWN;
        item.wlanSignalQuality = n.signalQuality;
        item.bSecurityEnabled = n.securityEnabled ? TRUE : FALSE;
        item.dot11DefaultAuthAlgorithm = static_cast<DOT11_AUTH_ALGORITHM>(n.auth);
        item.dot11DefaultCipherAlgorithm = static_cast<DOT11_CIPHER_ALGORITHM>(n.cipher);
        item.dwFlags = n.flags;
    }
    call.Num("dwNumberOfItems", static_cast<int64_t>(items));
    *ppAvailableNetworkList = list;
    return call.Return(ERROR_SUCCESS);
}

DWORD WlanSetProfile(HANDLE hClientHandle, const GUID* pInterfaceGuid, DWORD dwFlags,
                     LPCWSTR strProfileXml, LPCWSTR strAllUserProfileSecurity, BOOL bOverwrite,
                     PVOID pReserved, DWORD* pdwReasonCode) {
    Call call("WlanSetProfile");
    std::string xml = orv::sim::WideToUtf8(strProfileXml);
    call.Guid("InterfaceGuid", pInterfaceGuid)
        .Num("dwFlags", dwFlags)
        .Str("strProfileXml", xml)
        .Bool("strAllUserProfileSecurity", strAllUserProfileSecurity != nullptr)
        .Num("bOverwrite", bOverwrite);
    if (pdwReasonCode) call.Num("pdwReasonCode", *pdwReasonCode);
    if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
    auto& m = call.machine();
    if (pReserved || !pInterfaceGuid || !strProfileXml || !pdwReasonCode)
        return call.Return(ERROR_INVALID_PARAMETER);
    if (DWORD e = orv::sim::SessionError(m, hClientHandle)) return call.Return(e);
    orv::sim::Interface* i = orv::sim::FindInterface(m, pInterfaceGuid);
    if (!i) return call.Return(ERROR_INVALID_PARAMETER);
    DWORD reason = 0;
    std::optional<std::string> checked = orv::sim::CheckProfile(xml, reason);
    // The caller's reason code is written only for a rejected profile and on success; the other
    // errors leave it as it was.
    if (!checked) {
        *pdwReasonCode = reason;
        return call.Return(ERROR_BAD_PROFILE);
    }
    const std::string& name = *checked;
    // A stored profile of the name is replaced only when overwriting is asked for and it is of
    // the same type (all-user or per-user).
    const bool user = (dwFlags & orv::sim::kProfileUser) != 0;
    // The number of matches, 0 or 1, is compared with the requested type. An all-user profile set
    // again with flag 2 compares 0 with 1 and is refused even when bOverwrite is set.
    if (i->profiles.count(name) && (!bOverwrite || i->userProfiles.count(name) != user))
        return call.Return(ERROR_ALREADY_EXISTS);
    // A new profile goes to the top of the preference list; a replaced one keeps its place
    // (WlanSetProfile).
    if (!i->profiles.count(name)) i->profileOrder.insert(i->profileOrder.begin(), name);
    // Must follow the preference list test, which needs to know whether the name was there before.
    // The map and profileOrder have to hold the same names, because WlanGetProfileList sizes its
    // result by one and fills it from the other.
    i->profiles[name] = xml;
    if (user) i->userProfiles.insert(name);
    else i->userProfiles.erase(name);
    // Called once the XML, the order and the type are all updated; WlanDeleteProfile makes the
    // same call after removing the name.
    orv::sim::SaveProfile(*i, name);
    *pdwReasonCode = 0;
    return call.Return(ERROR_SUCCESS);
}

DWORD WlanDeleteProfile(HANDLE hClientHandle, const GUID* pInterfaceGuid, LPCWSTR strProfileName,
                        PVOID pReserved) {
    Call call("WlanDeleteProfile");
    call.Guid("InterfaceGuid", pInterfaceGuid)
        .Str("strProfileName", orv::sim::WideToUtf8(strProfileName));
    if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
    auto& m = call.machine();
    if (pReserved || !pInterfaceGuid || !strProfileName) return call.Return(ERROR_INVALID_PARAMETER);
    if (DWORD e = orv::sim::SessionError(m, hClientHandle)) return call.Return(e);
    orv::sim::Interface* i = orv::sim::FindInterface(m, pInterfaceGuid);
    if (!i) return call.Return(ERROR_INVALID_PARAMETER);
    const std::string name = orv::sim::WideToUtf8(strProfileName);
    // The erase doubles as the lookup: a result of 0 means the name was not stored, and nothing
    // has changed yet.
    if (!i->profiles.erase(name)) return call.Return(ERROR_NOT_FOUND);
    // The name must leave the order list together with the map, to keep the two the same length.
    i->profileOrder.erase(std::remove(i->profileOrder.begin(), i->profileOrder.end(), name),
                          i->profileOrder.end());
    i->userProfiles.erase(name);
    orv::sim::SaveProfile(*i, name);
    return call.Return(ERROR_SUCCESS);
}

DWORD WlanConnect(HANDLE hClientHandle, const GUID* pInterfaceGuid,
                  const PWLAN_CONNECTION_PARAMETERS pConnectionParameters, PVOID pReserved) {
    Call call("WlanConnect");
    call.Guid("InterfaceGuid", pInterfaceGuid);
    // The parameters are reported before they are validated, so a null pointer has to be skipped
    // here.
    if (const auto* p = pConnectionParameters) {
        call.Num("wlanConnectionMode", p->wlanConnectionMode)
            .Str("strProfile", orv::sim::WideToUtf8(p->strProfile))
            .Num("dot11BssType", p->dot11BssType)
            .Num("dwFlags", p->dwFlags)
            .Bool("pDot11Ssid", p->pDot11Ssid != nullptr)
            .Bool("pDesiredBssidList", p->pDesiredBssidList != nullptr);
    }
    if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
    auto& m = call.machine();
    if (pReserved || !pInterfaceGuid || !pConnectionParameters)
        return call.Return(ERROR_INVALID_PARAMETER);
    if (DWORD e = orv::sim::SessionError(m, hClientHandle)) return call.Return(e);
    orv::sim::Interface* i = orv::sim::FindInterface(m, pInterfaceGuid);
    if (!i) return call.Return(ERROR_INVALID_PARAMETER);
    if (pConnectionParameters->wlanConnectionMode == wlan_connection_mode_profile) {
        if (!pConnectionParameters->strProfile) return call.Return(ERROR_INVALID_PARAMETER);
        std::string profile = orv::sim::WideToUtf8(pConnectionParameters->strProfile);
        // An unknown profile is refused before StartConnection runs, so the current connection
        // survives the failed call.
        if (!i->profiles.count(profile)) return call.Return(ERROR_NOT_FOUND);
        // Without a hold, the outcome is already decided and applied when this returns. A failure
        // such as 0x48014 still lets the call succeed and reaches the client through the
        // notifications.
        orv::sim::StartConnection(m, *i, profile);
    }
    return call.Return(ERROR_SUCCESS);  // accepted; the outcome is notified
}

DWORD WlanDisconnect(HANDLE hClientHandle, const GUID* pInterfaceGuid, PVOID pReserved) {
    Call call("WlanDisconnect");
    call.Guid("InterfaceGuid", pInterfaceGuid);
    if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
    auto& m = call.machine();
    if (pReserved || !pInterfaceGuid) return call.Return(ERROR_INVALID_PARAMETER);
    if (DWORD e = orv::sim::SessionError(m, hClientHandle)) return call.Return(e);
    orv::sim::Interface* i = orv::sim::FindInterface(m, pInterfaceGuid);
    if (!i) return call.Return(ERROR_INVALID_PARAMETER);
    // Does nothing when the interface is not connected, and the call still succeeds.
    orv::sim::Disconnect(m, *i);
    return call.Return(ERROR_SUCCESS);
}

DWORD WlanGetProfileList(HANDLE hClientHandle, const GUID* pInterfaceGuid, PVOID pReserved,
                         PWLAN_PROFILE_INFO_LIST* ppProfileList) {
    Call call("WlanGetProfileList");
    call.Guid("InterfaceGuid", pInterfaceGuid);
    if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
    auto& m = call.machine();
    if (pReserved || !pInterfaceGuid || !ppProfileList) return call.Return(ERROR_INVALID_PARAMETER);
    if (DWORD e = orv::sim::SessionError(m, hClientHandle)) return call.Return(e);
    orv::sim::Interface* i = orv::sim::FindInterface(m, pInterfaceGuid);
    if (!i) return call.Return(ERROR_INVALID_PARAMETER);
    size_t items = i->profiles.size();
    // Sized from the number of stored profiles, again with room for one entry when there are none.
    size_t size = offsetof(WLAN_PROFILE_INFO_LIST, ProfileInfo) + (items ? items : 1) * sizeof(WLAN_PROFILE_INFO);
    auto* list = static_cast<WLAN_PROFILE_INFO_LIST*>(orv::sim::WlanAllocate(m, size));
    if (!list) return call.Return(ERROR_NOT_ENOUGH_MEMORY);
    list->dwNumberOfItems = static_cast<DWORD>(items);
    size_t k = 0;
    for (const std::string& name : i->profileOrder) {  // in preference order
        // Entries are written in the order of profileOrder but were allocated by the size of
        // profiles, so the two must have equal lengths.
        WLAN_PROFILE_INFO& info = list->ProfileInfo[k++];
        std::u16string wide = orv::sim::Utf8ToUtf16(name);
        std::memcpy(info.strProfileName, wide.data(),
                    std::min<size_t>(wide.size(), WLAN_MAX_NAME_LENGTH - 1) * sizeof(char16_t));
        info.dwFlags = i->userProfiles.count(name) ? orv::sim::kProfileUser : 0;
    }
    call.Num("dwNumberOfItems", static_cast<int64_t>(items));
    *ppProfileList = list;
    return call.Return(ERROR_SUCCESS);
}

DWORD WlanGetProfile(HANDLE hClientHandle, const GUID* pInterfaceGuid, LPCWSTR strProfileName,
                     PVOID pReserved, LPWSTR* pstrProfileXml, DWORD* pdwFlags,
                     PDWORD pdwGrantedAccess) {
    Call call("WlanGetProfile");
    std::string name = orv::sim::WideToUtf8(strProfileName);
    call.Guid("InterfaceGuid", pInterfaceGuid).Str("strProfileName", name);
    if (pdwFlags) call.Num("dwFlags", *pdwFlags);
    if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
    auto& m = call.machine();
    if (pReserved || !pInterfaceGuid || !strProfileName || !pstrProfileXml)
        return call.Return(ERROR_INVALID_PARAMETER);
    if (DWORD e = orv::sim::SessionError(m, hClientHandle)) return call.Return(e);
    orv::sim::Interface* i = orv::sim::FindInterface(m, pInterfaceGuid);
    if (!i) return call.Return(ERROR_INVALID_PARAMETER);
    auto it = i->profiles.find(name);
    if (it == i->profiles.end()) return call.Return(ERROR_NOT_FOUND);
    // pdwFlags works both ways: its value on entry asks for the plain key, and on success it is
    // overwritten with the profile's type. The request therefore has to be read before that.
    bool plaintext = pdwFlags && (*pdwFlags & 4);  // WLAN_PROFILE_GET_PLAINTEXT_KEY
    // ProtectKeys works on its own copy, so the stored profile keeps its real key for later
    // plaintext requests.
    std::u16string xml = orv::sim::Utf8ToUtf16(plaintext ? it->second : orv::sim::ProtectKeys(it->second));
    // The extra unit is for the terminator, which the copy below does not write; it relies on
    // zeroed memory from WlanAllocate.
    auto* text = static_cast<WCHAR*>(orv::sim::WlanAllocate(m, (xml.size() + 1) * sizeof(char16_t)));
    if (!text) return call.Return(ERROR_NOT_ENOUGH_MEMORY);
    std::memcpy(text, xml.data(), xml.size() * sizeof(char16_t));
    // Reports 2 for a per-user profile and 0 for an all-user one, and only after the allocation
    // has succeeded, so a failed call leaves the caller's flags alone.
    if (pdwFlags) *pdwFlags = i->userProfiles.count(name) ? orv::sim::kProfileUser : 0;
    if (pdwGrantedAccess) *pdwGrantedAccess = 0x00020021;  // read and execute, not write
    *pstrProfileXml = text;
    return call.Return(ERROR_SUCCESS);
}

ORV_SIM_PLATFORM_END
