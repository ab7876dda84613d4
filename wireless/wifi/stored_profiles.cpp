#include "stored_profiles.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "wireless/frame/convert.h"
#include "wireless/frame/json.h"
#include "wireless/frame/wlan_session.h"

namespace orv {

namespace {

// The character data of the element at `path` (local names from the root's children down) of
// a profile text, with the predefined entities and character references decoded; empty when
// the text has no such element or is not well enough formed to find it. It never reads past
// the text's end.
class ProfileReader {
public:
    // Only a view is kept, so the text passed in must outlive the reader.
    explicit ProfileReader(std::string_view xml) : s_(xml) {}

    // Walks the tags in order and keeps the names of the open elements on a stack; the first
    // element whose stack matches the path wins. For the path SSIDConfig, SSID, name the match
    // comes at depth four: the root, whose own name is not compared, and then the three path
    // names.
    std::string Text(std::initializer_list<std::string_view> path) {
        std::vector<std::string_view> want(path);
        std::vector<std::string_view> stack;
        size_t p = 0;
        while ((p = s_.find('<', p)) != std::string_view::npos) {
            // These four kinds of markup open no element, so they must not reach the stack.
            // Comments and CDATA are tested before the plain "<!" case, which would match them too
            // and stop at the first '>' inside them.
            if (Starts(p, "<?")) { p = Skip(p, "?>"); continue; }
            if (Starts(p, "<!--")) { p = Skip(p, "-->"); continue; }
            if (Starts(p, "<![CDATA[")) { p = Skip(p, "]]>"); continue; }
            if (Starts(p, "<!")) { p = Skip(p, ">"); continue; }
            bool closing = Starts(p, "</");
            size_t end = TagEnd(p);
            if (end == std::string_view::npos) return {};
            std::string_view tag = s_.substr(p + (closing ? 2 : 1), end - p - (closing ? 2 : 1));
            bool empty = !closing && !tag.empty() && tag.back() == '/';
            // Cutting at the first blank or slash drops the attributes, and the namespace prefix
            // goes too, so "x:name" matches "name".
            std::string_view name = LocalName(tag.substr(0, tag.find_first_of(" \t\r\n/")));
            p = end + 1;
            if (closing) {
                // Closing tags are only counted, not compared by name; one with nothing open ends
                // the search as malformed text.
                if (stack.empty()) return {};
                stack.pop_back();
                continue;
            }
            // A self-closing element has no content and no closing tag, so pushing it would leave
            // every later depth one too high.
            if (empty) continue;
            stack.push_back(name);
            // The root's children are matched from the second level.
            if (stack.size() == want.size() + 1 &&
                std::equal(want.begin(), want.end(), stack.begin() + 1))
                return CharacterData(p);
        }
        return {};
    }

private:
    bool Starts(size_t p, std::string_view what) const { return s_.substr(p, what.size()) == what; }
    size_t Skip(size_t p, std::string_view until) const {
        size_t end = s_.find(until, p);
        return end == std::string_view::npos ? s_.size() : end + until.size();
    }
    // The '>' that ends the tag at p, outside quoted attribute values.
    size_t TagEnd(size_t p) const {
        // Holds the quote character that opened the current attribute value, or zero outside one;
        // the other kind of quote is plain text until the same one returns.
        char quote = 0;
        for (size_t i = p + 1; i < s_.size(); ++i) {
            char c = s_[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return i;
            } else if (c == '<') {
                return std::string_view::npos;
            }
        }
        return std::string_view::npos;
    }
    static std::string_view LocalName(std::string_view qname) {
        size_t colon = qname.find(':');
        return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
    }
    // The text from p up to the next tag, CDATA sections included, references decoded.
    std::string CharacterData(size_t p) const {
        std::string out;
        while (p < s_.size() && s_[p] != '<') {
            if (s_[p] != '&') {
                out += s_[p++];
                continue;
            }
            size_t semi = s_.find(';', p);
            // The longest valid reference, such as "&#x10FFFF;", puts the semicolon nine places
            // after the ampersand. Without one within twelve, the ampersand is taken as stray and
            // the text gathered so far is returned.
            if (semi == std::string_view::npos || semi - p > 12) return out;
            std::string_view ref = s_.substr(p + 1, semi - p - 1);
            p = semi + 1;
            if (ref == "amp") out += '&';
            else if (ref == "lt") out += '<';
            else if (ref == "gt") out += '>';
            else if (ref == "quot") out += '"';
            else if (ref == "apos") out += '\'';
            else if (ref.size() > 1 && ref[0] == '#') AppendCodePoint(ref.substr(1), out);
        }
        // A CDATA section is copied as it stands after its nine-character opener, because
        // references inside it are not decoded.
        if (Starts(p, "<![CDATA[")) {
            size_t end = s_.find("]]>", p);
            if (end != std::string_view::npos) out += s_.substr(p + 9, end - p - 9);
        }
        return out;
    }
    // Appends the character of a numeric reference as UTF-8, or nothing when the digits are not a
    // valid number or code point. The caller has removed the '#'; a leading x selects hexadecimal.
    static void AppendCodePoint(std::string_view digits, std::string& out) {
        bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
        if (hex) digits.remove_prefix(1);
        if (digits.empty()) return;
        uint32_t cp = 0;
        for (char c : digits) {
            int d = c >= '0' && c <= '9' ? c - '0'
                    : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                  : -1;
            // Testing the range before each multiplication keeps cp from wrapping: at most
            // 0x10FFFF * 16 + 15 is reached, which fits in 32 bits.
            if (d < 0 || cp > 0x10FFFF) return;
            cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        }
        // Zero, values beyond Unicode and the surrogate halves are dropped, since none of them may
        // appear as a character in XML.
        if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            // The lead byte takes the top bits and each following byte six more: 0xE9 becomes 0xC3
            // 0xA9.
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    std::string_view s_;
};

struct StoredProfile {
    std::string name;  // UTF-8
    std::string ssid, authentication, encryption, connectionMode;
    uint32_t flags = 0;
};

// Reads one profile without asking for plaintext keys; the entry keeps only the name and flags
// when the profile cannot be read (it may have been deleted since the list was taken).
void ReadProfile(const WlanSession& session, const GUID& guid, const WCHAR* name, StoredProfile& out) {
    WlanPtr<WCHAR> xml;
    DWORD flags = 0, access = 0;
    if (ORV_WIN32(WlanGetProfile, session.get(), &guid, name, nullptr, xml.put(), &flags, &access) !=
        ERROR_SUCCESS)
        xml.reset();
    if (!xml) return;
    std::string text = ToNarrow(xml.get(), CP_UTF8);
    ProfileReader reader(text);
    out.ssid = reader.Text({"SSIDConfig", "SSID", "name"});
    out.authentication = reader.Text({"MSM", "security", "authEncryption", "authentication"});
    out.encryption = reader.Text({"MSM", "security", "authEncryption", "encryption"});
    out.connectionMode = reader.Text({"connectionMode"});
}

}  // namespace

char* GetStoredProfilesJson(const GUID& interfaceGuid) {
    WlanSession session = WlanSession::Open();
    if (!session) return nullptr;
    WlanPtr<WLAN_PROFILE_INFO_LIST> list;
    if (ORV_WIN32(WlanGetProfileList, session.get(), &interfaceGuid, nullptr, list.put()) !=
        ERROR_SUCCESS) {
        list.reset();
        return nullptr;
    }
    if (!list) return nullptr;
    std::vector<StoredProfile> profiles(list->dwNumberOfItems);
    for (DWORD i = 0; i < list->dwNumberOfItems; ++i) {
        const WLAN_PROFILE_INFO& item = list->ProfileInfo[i];
        // The name field holds WLAN_MAX_NAME_LENGTH units; a name that fills it has no terminator.
        WCHAR name[WLAN_MAX_NAME_LENGTH + 1] = {};
        std::copy(item.strProfileName, item.strProfileName + WLAN_MAX_NAME_LENGTH, name);
        profiles[i].name = ToNarrow(name, CP_UTF8);
        profiles[i].flags = item.dwFlags;
        ReadProfile(session, interfaceGuid, name, profiles[i]);
    }
    JsonDocument doc;
    JsonWriter& w = doc.writer();
    w.StartArray();
    for (const StoredProfile& p : profiles) {
        w.StartObject();
        WriteKeyText(w, "name", p.name);
        WriteKeyText(w, "ssid", p.ssid);
        WriteKeyText(w, "authentication", p.authentication);
        WriteKeyText(w, "encryption", p.encryption);
        WriteKeyText(w, "connectionMode", p.connectionMode);
        w.Key("flags");
        w.Uint(p.flags);
        w.EndObject();
    }
    w.EndArray();
    return doc.Release();
}

OrvStatus DeleteStoredProfile(const GUID& interfaceGuid, const WideString& profile) {
    WlanSession session = WlanSession::Open();
    if (!session) return ORV_STATUS_ERROR;
    DWORD rc = ORV_WIN32(WlanDeleteProfile, session.get(), &interfaceGuid, profile.c_str(), nullptr);
    if (rc == ERROR_SUCCESS) return ORV_STATUS_SUCCESS;
    return rc == ERROR_NOT_FOUND ? ORV_STATUS_NOT_FOUND : ORV_STATUS_ERROR;
}

}  // namespace orv
