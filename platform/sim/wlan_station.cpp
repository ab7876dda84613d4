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

#include "machine.h"

namespace orv::sim {

namespace {

constexpr DWORD kErrorAlreadyExists = 183;
// WLAN_REASON_CODE_INVALID_PROFILE_SCHEMA, the service's reason for a profile it cannot parse.
constexpr DWORD kReasonInvalidProfileSchema = 0x80001;

std::string GuidMember(const GUID* guid) { return guid ? GuidToText(*guid) : std::string(); }

std::string WideToUtf8(LPCWSTR text) {
    return text ? Utf16ToUtf8(std::u16string_view(text)) : std::string();
}

// A small, strict XML reader: enough of XML 1.0 with namespaces to tell a well-formed profile
// from a broken one and to read the text of the root's `name` child. It accepts an XML
// declaration, comments, processing instructions, CDATA sections, the five predefined entities
// and character references, and requires matching tags, unique attributes, bound prefixes,
// one root element and only characters that XML allows.
class XmlReader {
public:
    explicit XmlReader(std::string_view text) : s_(text) {}

    // True when the text is well-formed; `name` is then the text of the root's first child
    // element named "name" (empty when it has none).
    bool Read(std::string& name, bool& hasName) {
        if (!CharactersAllowed()) return false;
        if (Starts("<?xml")) {
            size_t end = s_.find("?>");
            if (end == std::string_view::npos) return false;
            p_ = end + 2;
        }
        if (!Misc()) return false;
        if (!Starts("<")) return false;
        std::string root;
        if (!Element(0, root)) return false;
        if (!Misc()) return false;
        name = name_;
        hasName = hasName_;
        return p_ == s_.size();
    }

private:
    bool Starts(std::string_view what) const { return s_.substr(p_, what.size()) == what; }
    static bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void SkipSpace() {
        while (p_ < s_.size() && Space(s_[p_])) ++p_;
    }
    static bool NameStart(unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
    }
    static bool NameChar(unsigned char c) {
        return NameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    // Only tab, line feed, carriage return and characters from 0x20 up; the UTF-8 text of a
    // UTF-16 profile holds no other invalid sequence.
    bool CharactersAllowed() const {
        for (unsigned char c : s_)
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
        return true;
    }

    bool ReadName(std::string& out) {
        if (p_ >= s_.size() || !NameStart(static_cast<unsigned char>(s_[p_]))) return false;
        size_t start = p_;
        while (p_ < s_.size() && NameChar(static_cast<unsigned char>(s_[p_]))) ++p_;
        out.assign(s_.substr(start, p_ - start));
        size_t colon = out.find(':');
        if (colon != std::string::npos &&
            (colon == 0 || colon + 1 == out.size() || out.find(':', colon + 1) != std::string::npos))
            return false;
        return true;
    }

    // Comments, processing instructions and white space outside the root element.
    bool Misc() {
        for (;;) {
            SkipSpace();
            if (Starts("<!--")) {
                if (!Comment()) return false;
            } else if (Starts("<?")) {
                size_t end = s_.find("?>", p_ + 2);
                if (end == std::string_view::npos) return false;
                p_ = end + 2;
            } else {
                return true;
            }
        }
    }

    bool Comment() {
        size_t end = s_.find("--", p_ + 4);
        if (end == std::string_view::npos || s_.substr(end, 3) != "-->") return false;
        p_ = end + 3;
        return true;
    }

    // One reference after '&', appended to `out` as UTF-8.
    bool Reference(std::string& out) {
        size_t end = s_.find(';', p_);
        if (end == std::string_view::npos) return false;
        std::string_view ref = s_.substr(p_ + 1, end - p_ - 1);
        p_ = end + 1;
        if (ref == "amp") out += '&';
        else if (ref == "lt") out += '<';
        else if (ref == "gt") out += '>';
        else if (ref == "quot") out += '"';
        else if (ref == "apos") out += '\'';
        else if (ref.size() > 1 && ref[0] == '#') {
            bool hex = ref[1] == 'x';
            std::string_view digits = ref.substr(hex ? 2 : 1);
            if (digits.empty() || digits.size() > 8) return false;
            uint32_t cp = 0;
            for (char c : digits) {
                int d = c >= '0' && c <= '9' ? c - '0'
                        : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1;
                if (d < 0) return false;
                cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
            }
            bool allowed = cp == 9 || cp == 10 || cp == 13 || (cp >= 0x20 && cp <= 0xD7FF) ||
                           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
            if (!allowed) return false;
            std::u16string unit;
            if (cp >= 0x10000) {
                unit += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
                unit += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                unit += static_cast<char16_t>(cp);
            }
            out += Utf16ToUtf8(unit);
        } else {
            return false;  // no DTD, so no other entity is declared
        }
        return true;
    }

    bool Prefixed(const std::string& qname, const std::vector<std::vector<std::string>>& scopes,
                  bool attribute) const {
        size_t colon = qname.find(':');
        if (colon == std::string::npos) return true;
        std::string prefix = qname.substr(0, colon);
        if (prefix == "xml" || (attribute && prefix == "xmlns")) return true;
        for (const auto& scope : scopes)
            for (const auto& p : scope)
                if (p == prefix) return true;
        return false;
    }

    // One element from its '<'; `tag` is its qualified name.
    bool Element(int depth, std::string& tag) {
        if (depth > 256) return false;
        ++p_;  // '<'
        if (!ReadName(tag)) return false;
        // Attributes, with the prefixes they bind.
        std::vector<std::string> attributes, bound;
        for (;;) {
            size_t before = p_;
            SkipSpace();
            if (p_ >= s_.size()) return false;
            if (s_[p_] == '>' || Starts("/>")) break;
            if (p_ == before) return false;  // attributes are separated by white space
            std::string attribute, value;
            if (!ReadName(attribute)) return false;
            SkipSpace();
            if (p_ >= s_.size() || s_[p_] != '=') return false;
            ++p_;
            SkipSpace();
            if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\'')) return false;
            char quote = s_[p_++];
            while (p_ < s_.size() && s_[p_] != quote) {
                if (s_[p_] == '<') return false;
                if (s_[p_] == '&') {
                    if (!Reference(value)) return false;
                } else {
                    value += s_[p_++];
                }
            }
            if (p_ >= s_.size()) return false;
            ++p_;
            for (const auto& a : attributes)
                if (a == attribute) return false;
            attributes.push_back(attribute);
            if (attribute.rfind("xmlns:", 0) == 0) {
                if (value.empty()) return false;
                bound.push_back(attribute.substr(6));
            }
        }
        scopes_.push_back(bound);
        if (!Prefixed(tag, scopes_, false)) return false;
        for (const auto& a : attributes)
            if (!Prefixed(a, scopes_, true)) return false;
        bool empty = Starts("/>");
        p_ += empty ? 2 : 1;
        if (!empty) {
            std::string text;
            for (;;) {
                if (p_ >= s_.size()) return false;
                if (Starts("</")) break;
                if (Starts("<!--")) {
                    if (!Comment()) return false;
                } else if (Starts("<![CDATA[")) {
                    size_t end = s_.find("]]>", p_ + 9);
                    if (end == std::string_view::npos) return false;
                    text += s_.substr(p_ + 9, end - p_ - 9);
                    p_ = end + 3;
                } else if (Starts("<?")) {
                    size_t end = s_.find("?>", p_ + 2);
                    if (end == std::string_view::npos) return false;
                    p_ = end + 2;
                } else if (s_[p_] == '<') {
                    std::string child;
                    if (!Element(depth + 1, child)) return false;
                    if (depth == 0 && !hasName_ && child == "name") {
                        hasName_ = true;
                        name_ = lastText_;
                    }
                } else if (s_[p_] == '&') {
                    if (!Reference(text)) return false;
                } else {
                    if (Starts("]]>")) return false;
                    text += s_[p_++];
                }
            }
            p_ += 2;
            std::string closing;
            if (!ReadName(closing) || closing != tag) return false;
            SkipSpace();
            if (p_ >= s_.size() || s_[p_] != '>') return false;
            ++p_;
            lastText_ = text;
        } else {
            lastText_.clear();
        }
        scopes_.pop_back();
        return true;
    }

    std::string_view s_;
    size_t p_ = 0;
    std::vector<std::vector<std::string>> scopes_;
    std::string lastText_;  // character data of the element read last
    std::string name_;      // the text of the root's first `name` child
    bool hasName_ = false;
};

// The connection notifications of an accepted request by profile: start, then for a failure the
// failed attempt, then completion with the outcome's reason code (0: connected).
void NotifyConnection(Machine& m, const Interface& i, const std::string& profile, DWORD reason) {
    auto data = [&](DWORD code) {
        std::vector<uint8_t> bytes(sizeof(WLAN_CONNECTION_NOTIFICATION_DATA));
        auto* d = reinterpret_cast<WLAN_CONNECTION_NOTIFICATION_DATA*>(bytes.data());
        d->wlanConnectionMode = wlan_connection_mode_profile;
        std::u16string name = Utf8ToUtf16(profile);
        std::memcpy(d->strProfileName, name.data(),
                    std::min<size_t>(name.size(), WLAN_MAX_NAME_LENGTH - 1) * sizeof(WCHAR));
        d->dot11BssType = dot11_BSS_type_infrastructure;
        d->wlanReasonCode = code;
        return bytes;
    };
    RaiseWlanNotification(m, i.guid, wlan_notification_acm_connection_start, data(0));
    if (reason) RaiseWlanNotification(m, i.guid, wlan_notification_acm_connection_attempt_fail, data(reason));
    RaiseWlanNotification(m, i.guid, wlan_notification_acm_connection_complete, data(reason));
}

// The profile as WlanGetProfile hands it out without WLAN_PROFILE_GET_PLAINTEXT_KEY: every key
// protected, its material replaced by an opaque text that does not contain it.
std::string ProtectKeys(std::string xml) {
    for (size_t at = 0; (at = xml.find("<keyMaterial>", at)) != std::string::npos;) {
        // 13 is the length of the opening tag, so start is the first character of the key and end
        // is just past its last.
        size_t start = at + 13, end = xml.find("</keyMaterial>", start);
        if (end == std::string::npos) break;
        uint64_t digest = 14695981039346656037ull;  // FNV-1a: stands in for the system's encryption
        // The cast keeps bytes of 0x80 and above from being sign-extended before the XOR. The
        // product wraps modulo 2^64, as the hash expects. Equal keys give equal texts.
        for (size_t k = start; k < end; ++k) digest = (digest ^ static_cast<uint8_t>(xml[k])) * 1099511628211ull;
        char blob[64];
        // The prefix has 40 characters and the digest adds 16, so 56 plus the terminator fit the
        // 64-byte buffer.
        std::snprintf(blob, sizeof blob, "01000000D08C9DDF0115D1118C7A00C04FC297EB%016llX",
                      static_cast<unsigned long long>(digest));
        xml.replace(start, end - start, blob);
        // Resumes after the new text. The old end position no longer holds, because the
        // replacement may have a different length from the key.
        at = start + std::strlen(blob);
    }
    // 28 is the length of the text searched for. The replacement does not match it, so searching
    // again from the same position moves on and the loop ends.
    for (size_t at = 0; (at = xml.find("<protected>false</protected>", at)) != std::string::npos;)
        xml.replace(at, 28, "<protected>true</protected>");
    return xml;
}

// True for a well-formed profile whose root has a `name` child; `name` gets its text.
bool ProfileWellFormed(std::string_view xml, std::string* name) {
    std::string n;
    bool hasName = false;
    bool ok = XmlReader(xml).Read(n, hasName) && hasName;
    if (ok && name) *name = n;
    return ok;
}

}  // namespace

// Returns a copy made under the lock, with the XML exactly as stored: unlike WlanGetProfile by
// default, its keys are not replaced. An unreadable GUID, an unknown interface and an unknown name
// all give no value.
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

namespace orv::win32 {

using orv::sim::Call;

DWORD WlanGetAvailableNetworkList(HANDLE hClientHandle, const GUID* pInterfaceGuid, DWORD dwFlags,
                                  PVOID pReserved,
                                  PWLAN_AVAILABLE_NETWORK_LIST* ppAvailableNetworkList) {
    Call call("WlanGetAvailableNetworkList");
    call.Str("InterfaceGuid", orv::sim::GuidMember(pInterfaceGuid)).Num("dwFlags", dwFlags);
    if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
    auto& m = call.machine();
    if (pReserved || !pInterfaceGuid || !ppAvailableNetworkList || (dwFlags & ~3u))
        return call.Return(ERROR_INVALID_PARAMETER);
    if (!orv::sim::IsWlanSession(m, hClientHandle)) return call.Return(ERROR_INVALID_HANDLE);
    orv::sim::Interface* i = orv::sim::FindInterface(m, pInterfaceGuid);
    if (!i) return call.Return(ERROR_INVALID_PARAMETER);
    size_t items = i->networks.size();
    size_t size = offsetof(WLAN_AVAILABLE_NETWORK_LIST, Network) +
                  (items ? items : 1) * sizeof(WLAN_AVAILABLE_NETWORK);
    auto* list = static_cast<WLAN_AVAILABLE_NETWORK_LIST*>(orv::sim::WlanAllocate(m, size));
    if (!list) return call.Return(ERROR_NOT_ENOUGH_MEMORY);
    list->dwNumberOfItems = static_cast<DWORD>(items);
    for (size_t k = 0; k < items; ++k) {
        const orv::sim::Network& n = i->networks[k];
        WLAN_AVAILABLE_NETWORK& item = list->Network[k];
        std::u16string profile = orv::sim::Utf8ToUtf16(n.profileName);
        size_t units = profile.size() < WLAN_MAX_NAME_LENGTH - 1 ? profile.size() : WLAN_MAX_NAME_LENGTH - 1;
        std::memcpy(item.strProfileName, profile.data(), units * sizeof(WCHAR));
        size_t bytes = n.ssid.size() < DOT11_SSID_MAX_LENGTH ? n.ssid.size() : DOT11_SSID_MAX_LENGTH;
        if (bytes) std::memcpy(item.dot11Ssid.ucSSID, n.ssid.data(), bytes);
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
    call.Str("InterfaceGuid", orv::sim::GuidMember(pInterfaceGuid))
        .Num("dwFlags", dwFlags)
        .Str("strProfileXml", xml)
        .Bool("strAllUserProfileSecurity", strAllUserProfileSecurity != nullptr)
        .Num("bOverwrite", bOverwrite);
    if (pdwReasonCode) call.Num("pdwReasonCode", *pdwReasonCode);
    if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
    auto& m = call.machine();
    if (pReserved || !pInterfaceGuid || !strProfileXml || !pdwReasonCode)
        return call.Return(ERROR_INVALID_PARAMETER);
    if (!orv::sim::IsWlanSession(m, hClientHandle)) return call.Return(ERROR_INVALID_HANDLE);
    orv::sim::Interface* i = orv::sim::FindInterface(m, pInterfaceGuid);
    if (!i) return call.Return(ERROR_INVALID_PARAMETER);
    std::string name;
    if (!orv::sim::ProfileWellFormed(xml, &name) || name.empty()) {
        *pdwReasonCode = orv::sim::kReasonInvalidProfileSchema;
        return call.Return(ERROR_BAD_PROFILE);
    }
    if (!bOverwrite && i->profiles.count(name)) return call.Return(orv::sim::kErrorAlreadyExists);
    i->profiles[name] = xml;
    *pdwReasonCode = 0;
    return call.Return(ERROR_SUCCESS);
}

DWORD WlanDeleteProfile(HANDLE hClientHandle, const GUID* pInterfaceGuid, LPCWSTR strProfileName,
                        PVOID pReserved) {
    Call call("WlanDeleteProfile");
    call.Str("InterfaceGuid", orv::sim::GuidMember(pInterfaceGuid))
        .Str("strProfileName", orv::sim::WideToUtf8(strProfileName));
    if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
    auto& m = call.machine();
    if (pReserved || !pInterfaceGuid || !strProfileName) return call.Return(ERROR_INVALID_PARAMETER);
    if (!orv::sim::IsWlanSession(m, hClientHandle)) return call.Return(ERROR_INVALID_HANDLE);
    orv::sim::Interface* i = orv::sim::FindInterface(m, pInterfaceGuid);
    if (!i) return call.Return(ERROR_INVALID_PARAMETER);
    if (!i->profiles.erase(orv::sim::WideToUtf8(strProfileName))) return call.Return(ERROR_NOT_FOUND);
    return call.Return(ERROR_SUCCESS);
}

DWORD WlanConnect(HANDLE hClientHandle, const GUID* pInterfaceGuid,
                  const WLAN_CONNECTION_PARAMETERS* pConnectionParameters, PVOID pReserved) {
    Call call("WlanConnect");
    call.Str("InterfaceGuid", orv::sim::GuidMember(pInterfaceGuid));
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
    if (!orv::sim::IsWlanSession(m, hClientHandle)) return call.Return(ERROR_INVALID_HANDLE);
    orv::sim::Interface* i = orv::sim::FindInterface(m, pInterfaceGuid);
    if (!i) return call.Return(ERROR_INVALID_PARAMETER);
    if (pConnectionParameters->wlanConnectionMode == wlan_connection_mode_profile) {
        if (!pConnectionParameters->strProfile) return call.Return(ERROR_INVALID_PARAMETER);
        std::string profile = orv::sim::WideToUtf8(pConnectionParameters->strProfile);
        if (!i->profiles.count(profile)) return call.Return(ERROR_NOT_FOUND);
        auto failure = i->connectFailures.find(profile);
        orv::sim::NotifyConnection(m, *i, profile, failure == i->connectFailures.end() ? 0 : failure->second);
    }
    return call.Return(ERROR_SUCCESS);  // accepted; the outcome is notified
}

DWORD WlanDisconnect(HANDLE hClientHandle, const GUID* pInterfaceGuid, PVOID pReserved) {
    Call call("WlanDisconnect");
    call.Str("InterfaceGuid", orv::sim::GuidMember(pInterfaceGuid));
    if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
    auto& m = call.machine();
    if (pReserved || !pInterfaceGuid) return call.Return(ERROR_INVALID_PARAMETER);
    if (!orv::sim::IsWlanSession(m, hClientHandle)) return call.Return(ERROR_INVALID_HANDLE);
    if (!orv::sim::FindInterface(m, pInterfaceGuid)) return call.Return(ERROR_INVALID_PARAMETER);
    return call.Return(ERROR_SUCCESS);
}

}  // namespace orv::win32

namespace orv::win32 {

DWORD WlanGetProfileList(HANDLE hClientHandle, const GUID* pInterfaceGuid, PVOID pReserved,
                         PWLAN_PROFILE_INFO_LIST* ppProfileList) {
    Call call("WlanGetProfileList");
    call.Str("InterfaceGuid", orv::sim::GuidMember(pInterfaceGuid));
    if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
    auto& m = call.machine();
    if (pReserved || !pInterfaceGuid || !ppProfileList) return call.Return(ERROR_INVALID_PARAMETER);
    if (!orv::sim::IsWlanSession(m, hClientHandle)) return call.Return(ERROR_INVALID_HANDLE);
    orv::sim::Interface* i = orv::sim::FindInterface(m, pInterfaceGuid);
    if (!i) return call.Return(ERROR_INVALID_PARAMETER);
    size_t items = i->profiles.size();
    size_t size = offsetof(WLAN_PROFILE_INFO_LIST, ProfileInfo) + (items ? items : 1) * sizeof(WLAN_PROFILE_INFO);
    auto* list = static_cast<WLAN_PROFILE_INFO_LIST*>(orv::sim::WlanAllocate(m, size));
    if (!list) return call.Return(ERROR_NOT_ENOUGH_MEMORY);
    list->dwNumberOfItems = static_cast<DWORD>(items);
    size_t k = 0;
    for (const auto& [name, xml] : i->profiles) {  // the service's order: by name
        WLAN_PROFILE_INFO& info = list->ProfileInfo[k++];
        std::u16string wide = orv::sim::Utf8ToUtf16(name);
        std::memcpy(info.strProfileName, wide.data(),
                    std::min<size_t>(wide.size(), WLAN_MAX_NAME_LENGTH - 1) * sizeof(WCHAR));
        auto flags = i->profileFlags.find(name);
        info.dwFlags = flags == i->profileFlags.end() ? 0 : flags->second;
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
    call.Str("InterfaceGuid", orv::sim::GuidMember(pInterfaceGuid)).Str("strProfileName", name);
    if (pdwFlags) call.Num("dwFlags", *pdwFlags);
    if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
    auto& m = call.machine();
    if (pReserved || !pInterfaceGuid || !strProfileName || !pstrProfileXml)
        return call.Return(ERROR_INVALID_PARAMETER);
    if (!orv::sim::IsWlanSession(m, hClientHandle)) return call.Return(ERROR_INVALID_HANDLE);
    orv::sim::Interface* i = orv::sim::FindInterface(m, pInterfaceGuid);
    if (!i) return call.Return(ERROR_INVALID_PARAMETER);
    auto it = i->profiles.find(name);
    if (it == i->profiles.end()) return call.Return(ERROR_NOT_FOUND);
    bool plaintext = pdwFlags && (*pdwFlags & WLAN_PROFILE_GET_PLAINTEXT_KEY);
    std::u16string xml = orv::sim::Utf8ToUtf16(plaintext ? it->second : orv::sim::ProtectKeys(it->second));
    auto* text = static_cast<WCHAR*>(orv::sim::WlanAllocate(m, (xml.size() + 1) * sizeof(WCHAR)));
    if (!text) return call.Return(ERROR_NOT_ENOUGH_MEMORY);
    std::memcpy(text, xml.data(), xml.size() * sizeof(WCHAR));
    auto flags = i->profileFlags.find(name);
    if (pdwFlags) *pdwFlags = flags == i->profileFlags.end() ? 0 : flags->second;
    if (pdwGrantedAccess) *pdwGrantedAccess = 0x00020021;  // read and execute, not write
    *pstrProfileXml = text;
    return call.Return(ERROR_SUCCESS);
}

}  // namespace orv::win32
