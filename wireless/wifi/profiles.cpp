#include "profiles.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "common/secret.h"
#include "platform/win32.h"
#include "wireless/frame/convert.h"
#include "wireless/frame/wlan_session.h"
#include "wireless/wifi/networks.h"

namespace orv {

namespace {

// A profile text holds at most this many UTF-16 units, its terminator included.
constexpr size_t kMaxProfileUnits = 10240;

enum class Template { Wpa2Personal, WpaPersonal, Wpa2Enterprise, WpaEnterprise, Wep, Open };

// The profile for a network: the template whose layout it takes, with the `authentication` and
// `encryption` values of the profile schema for the network's own algorithms.
struct ProfileSecurity {
    Template layout;
    const char* authentication;
    const char* encryption;
};

struct TemplateShape {
    const char* authentication;
    const char* encryption;
    const char* useOneX;
    bool autoSwitch;
    const char* keyType;  // null: no sharedKey
    bool keyIndex;
    bool oneX;
    bool macRandomization;
};

TemplateShape ShapeOf(Template t) {
    switch (t) {
    case Template::Wpa2Personal: return {"WPA2PSK", "AES", "false", true, "passPhrase", false, false, true};
    case Template::WpaPersonal: return {"WPAPSK", "TKIP", "false", true, "passPhrase", false, false, true};
    case Template::Wpa2Enterprise: return {"WPA2", "AES", "true", false, nullptr, false, true, false};
    case Template::WpaEnterprise: return {"WPA", "TKIP", "true", false, nullptr, false, true, false};
    case Template::Wep: return {"open", "WEP", "false", false, "networkKey", true, false, true};
    case Template::Open: break;
    }
    return {"open", "none", "false", false, nullptr, false, false, true};
}

// Writes a profile: elements indented with tabs and no line breaks, values as XML character
// data. Values XML cannot carry (control characters, unpaired surrogates, U+FFFE, U+FFFF) make
// the profile fail rather than reach the service broken.
class ProfileWriter {
public:
    explicit ProfileWriter(SecretWideString& out) : out_(out) {}

    void Literal(const char* text) {
        for (; *text; ++text) out_ += static_cast<WCHAR>(static_cast<unsigned char>(*text));
    }
    void Open(const char* tag, const char* attributes = nullptr) {
        StartTag(tag, attributes);
        ++depth_;
    }
    void Close(const char* tag) {
        --depth_;
        Indent();
        EndTag(tag);
    }
    void Leaf(const char* tag, const char* value) {
        StartTag(tag, nullptr);
        Literal(value);
        EndTag(tag);
    }
    void Empty(const char* tag) {
        StartTag(tag, nullptr);
        EndTag(tag);
    }
    void Value(const char* tag, const WideString& value) {
        StartTag(tag, nullptr);
        Escape(value);
        EndTag(tag);
    }
    bool ok() const { return ok_; }

private:
    void Indent() { out_.append(static_cast<size_t>(depth_), static_cast<WCHAR>('\t')); }
    void StartTag(const char* tag, const char* attributes) {
        Indent();
        Literal("<");
        Literal(tag);
        if (attributes) {
            Literal(" ");
            Literal(attributes);
        }
        Literal(">");
    }
    void EndTag(const char* tag) {
        Literal("</");
        Literal(tag);
        Literal(">");
    }
    void Escape(const WideString& value) {
        for (size_t i = 0; i < value.size(); ++i) {
            WCHAR c = value[i];
            switch (c) {
            case '&': Literal("&amp;"); continue;
            case '<': Literal("&lt;"); continue;
            case '>': Literal("&gt;"); continue;
            case '"': Literal("&quot;"); continue;
            case '\'': Literal("&apos;"); continue;
            // Kept as references, since a parser would otherwise normalise them.
            case '\t': Literal("&#9;"); continue;
            case '\n': Literal("&#10;"); continue;
            case '\r': Literal("&#13;"); continue;
            default: break;
            }
            bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
            if (high && i + 1 < value.size() && value[i + 1] >= 0xDC00 && value[i + 1] <= 0xDFFF) {
                out_ += c;
                out_ += value[++i];
                continue;
            }
            if (c < 0x20 || high || low || c == 0xFFFE || c == 0xFFFF) {
                ok_ = false;
                continue;
            }
            out_ += c;
        }
    }

    SecretWideString& out_;
    int depth_ = 0;
    bool ok_ = true;
};

void WritePeap(ProfileWriter& w) {
    w.Open("OneX", "xmlns=\"http://www.microsoft.com/networking/OneX/v1\"");
    w.Open("EAPConfig");
    w.Open("EapHostConfig",
           "xmlns=\"http://www.microsoft.com/provisioning/EapHostConfig\" "
           "xmlns:eapCommon=\"http://www.microsoft.com/provisioning/EapCommon\" "
           "xmlns:baseEap=\"http://www.microsoft.com/provisioning/BaseEapMethodConfig\"");
    w.Open("EapMethod");
    w.Leaf("eapCommon:Type", "25");
    w.Leaf("eapCommon:AuthorId", "0");
    w.Close("EapMethod");
    w.Open("Config",
           "xmlns:baseEap=\"http://www.microsoft.com/provisioning/BaseEapConnectionPropertiesV1\" "
           "xmlns:msPeap=\"http://www.microsoft.com/provisioning/MsPeapConnectionPropertiesV1\" "
           "xmlns:msChapV2=\"http://www.microsoft.com/provisioning/MsChapV2ConnectionPropertiesV1\"");
    w.Open("baseEap:Eap");
    w.Leaf("baseEap:Type", "25");
    w.Open("msPeap:EapType");
    w.Open("msPeap:ServerValidation");
    w.Leaf("msPeap:DisableUserPromptForServerValidation", "false");
    w.Empty("msPeap:TrustedRootCA");
    w.Close("msPeap:ServerValidation");
    w.Leaf("msPeap:FastReconnect", "true");
    w.Leaf("msPeap:InnerEapOptional", "0");
    w.Open("baseEap:Eap");
    w.Leaf("baseEap:Type", "26");
    w.Open("msChapV2:EapType");
    w.Leaf("msChapV2:UseWinLogonCredentials", "false");
    w.Close("msChapV2:EapType");
    w.Close("baseEap:Eap");
    w.Leaf("msPeap:EnableQuarantineChecks", "false");
    w.Leaf("msPeap:RequireCryptoBinding", "false");
    w.Empty("msPeap:PeapExtensions");
    w.Close("msPeap:EapType");
    w.Close("baseEap:Eap");
    w.Close("Config");
    w.Close("EapHostConfig");
    w.Close("EAPConfig");
    w.Close("OneX");
}

// The SSID's bytes in upper-case hexadecimal, as the profile's `hex` element carries them.
WideString HexOf(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    WideString hex;
    for (unsigned char c : bytes) {
        hex += static_cast<WCHAR>(digits[c >> 4]);
        hex += static_cast<WCHAR>(digits[c & 15]);
    }
    return hex;
}

// Fills the template into `out`; false when a value cannot be converted or written.
bool Compose(const ProfileSecurity& security, const char* ssid, const char* mode,
             const char* password, SecretWideString& out) {
    TemplateShape shape = ShapeOf(security.layout);
    std::optional<WideString> name = SsidProfileName(ssid);
    std::optional<WideString> connectionMode = AnsiToWide(mode);
    if (!name || !connectionMode) return false;
    WipedOnExit<WideString> key{shape.keyType ? AnsiSecretToWide(password) : std::nullopt};
    if (shape.keyType && !key.text) return false;

    out.reserve(kMaxProfileUnits);
    ProfileWriter w(out);
    w.Literal("<?xml version=\"1.0\" encoding=\"us-ascii\"?>");
    w.Open("WLANProfile", "xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\"");
    w.Value("name", *name);
    w.Open("SSIDConfig");
    w.Open("SSID");
    // The bytes name the network; the name alone would be read in the service's code page.
    w.Value("hex", HexOf(ssid));
    w.Value("name", *name);
    w.Close("SSID");
    w.Close("SSIDConfig");
    w.Leaf("connectionType", "ESS");
    w.Value("connectionMode", *connectionMode);
    if (shape.autoSwitch) w.Leaf("autoSwitch", "false");
    w.Open("MSM");
    w.Open("security");
    w.Open("authEncryption");
    w.Leaf("authentication", security.authentication);
    w.Leaf("encryption", security.encryption);
    w.Leaf("useOneX", shape.useOneX);
    w.Close("authEncryption");
    if (shape.keyType) {
        w.Open("sharedKey");
        w.Leaf("keyType", shape.keyType);
        w.Leaf("protected", "false");
        w.Value("keyMaterial", *key.text);
        w.Close("sharedKey");
    }
    if (shape.keyIndex) w.Leaf("keyIndex", "0");
    if (shape.oneX) WritePeap(w);
    w.Close("security");
    w.Close("MSM");
    if (shape.macRandomization) {
        w.Open("MacRandomization", "xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v3\"");
        w.Leaf("enableRandomization", "false");
        w.Close("MacRandomization");
    }
    w.Close("WLANProfile");
    return w.ok() && !out.empty() && out.size() < kMaxProfileUnits;
}

bool PassphraseAccepted(const NetworkEntry& e, const char* userName, const char* password) {
    if (!e.isPwRequired || !password) return false;
    size_t length = std::strlen(password);
    if (length < 8 || length > 63) return false;
    return !e.isUsernameRequired || (userName && *userName);
}

// WEP networks report 802.11 open authentication, so they ask for a key when security is
// enabled, not when isPwRequired is set.
bool WepKeyAccepted(const NetworkEntry& e, const char* password) {
    if (!e.securityEnabled || !password || !*password) return false;
    size_t length = std::strlen(password);
    if (length != 10 && length != 26 && length != 40) return false;
    for (const char* c = password; *c; ++c)
        if (!((*c >= '0' && *c <= '9') || (*c >= 'A' && *c <= 'F'))) return false;
    return true;
}

// The kinds of authentication the templates cover, by the network's algorithm, with the profile
// schema's name for each; none for an algorithm they do not cover.
enum class AuthKind { Open, Personal, Enterprise };
struct Authentication {
    const char* name;
    AuthKind kind;
};
std::optional<Authentication> AuthenticationOf(uint32_t algorithm) {
    switch (algorithm) {
    case DOT11_AUTH_ALGO_WPA: return Authentication{"WPA", AuthKind::Enterprise};
    case DOT11_AUTH_ALGO_WPA_PSK: return Authentication{"WPAPSK", AuthKind::Personal};
    case DOT11_AUTH_ALGO_RSNA: return Authentication{"WPA2", AuthKind::Enterprise};
    case DOT11_AUTH_ALGO_RSNA_PSK: return Authentication{"WPA2PSK", AuthKind::Personal};
    case DOT11_AUTH_ALGO_WPA3: return Authentication{"WPA3ENT192", AuthKind::Enterprise};
    case DOT11_AUTH_ALGO_WPA3_SAE: return Authentication{"WPA3SAE", AuthKind::Personal};
    case DOT11_AUTH_ALGO_OWE: return Authentication{"OWE", AuthKind::Open};
    case DOT11_AUTH_ALGO_WPA3_ENT: return Authentication{"WPA3ENT", AuthKind::Enterprise};
    default: return std::nullopt;
    }
}

// The template as it stands, with its own authentication and encryption.
ProfileSecurity AsWritten(Template t) {
    TemplateShape shape = ShapeOf(t);
    return {t, shape.authentication, shape.encryption};
}

// The profile for the network with its credentials checked, or none. The authentication
// follows the network's authentication algorithm and the encryption its cipher; the template
// gives the layout (a key, 802.1X, or neither).
std::optional<ProfileSecurity> ChooseSecurity(const NetworkEntry& e, const char* userName,
                                              const char* password) {
    switch (e.cipherAlgorithmValue) {
    case DOT11_CIPHER_ALGO_NONE: return AsWritten(Template::Open);
    case DOT11_CIPHER_ALGO_WEP40:
    case DOT11_CIPHER_ALGO_WEP104:
    case DOT11_CIPHER_ALGO_WEP:
        if (!WepKeyAccepted(e, password)) return std::nullopt;
        return ProfileSecurity{Template::Wep,
                               e.authAlgorithmValue == DOT11_AUTH_ALGO_80211_SHARED_KEY ? "shared" : "open",
                               "WEP"};
    case DOT11_CIPHER_ALGO_TKIP:
    case DOT11_CIPHER_ALGO_CCMP: {
        const bool tkip = e.cipherAlgorithmValue == DOT11_CIPHER_ALGO_TKIP;

        const char* encryption = tkip ? "TKIP" : "AES";
        std::optional<Authentication> auth = AuthenticationOf(e.authAlgorithmValue);
        if (auth && auth->kind == AuthKind::Open) return ProfileSecurity{Template::Open, auth->name, encryption};
        if (!PassphraseAccepted(e, userName, password)) return std::nullopt;
        // Another algorithm (open, shared key, vendor values): the personal template of the cipher.
        if (!auth) return AsWritten(tkip ? Template::WpaPersonal : Template::Wpa2Personal);
        Template layout = auth->kind == AuthKind::Enterprise
                              ? (tkip ? Template::WpaEnterprise : Template::Wpa2Enterprise)
                              : (tkip ? Template::WpaPersonal : Template::Wpa2Personal);
        return ProfileSecurity{layout, auth->name, encryption};
    }
    case DOT11_CIPHER_ALGO_GCMP_256: {
        // WPA3-Enterprise, the 192-bit mode or the other: the profile schema names GCMP-256 for
        // both, in the enterprise layout (802.1X, no key).
        std::optional<Authentication> auth = AuthenticationOf(e.authAlgorithmValue);
        const bool enterprise = e.authAlgorithmValue == DOT11_AUTH_ALGO_WPA3_ENT_192 ||
                                e.authAlgorithmValue == DOT11_AUTH_ALGO_WPA3_ENT;
        if (!auth || !enterprise) break;
        if (!PassphraseAccepted(e, userName, password)) return std::nullopt;
        return ProfileSecurity{Template::Wpa2Enterprise, auth->name, "GCMP256"};
    }
    default: break;
    }
    std::printf("%s", "Profile for selected cipher algorithm is not implemented");
    return std::nullopt;
}

}  // namespace

bool InstallProfile(const char* interfaceGuid, const char* ssid, const char* userName,
                    const char* password, uint32_t autoConnect) {
    WlanSession session = WlanSession::Open();
    if (!session) return false;
    std::optional<GUID> guid = ParseInterfaceGuid(interfaceGuid);
    if (!guid || !ssid) {
        NoteCheck("The interface GUID is not a braced GUID text.");
        return false;
    }

    std::vector<NetworkEntry> networks = CollectNetworks(interfaceGuid);
    const NetworkEntry* entry = nullptr;
    for (const NetworkEntry& e : networks)
        if (e.ssid == std::string_view(ssid)) {
            entry = &e;
            break;
        }
    if (!entry) {
        NoteCheck("The interface sees no network with this SSID.");
        return false;
    }

    // WPA3-Enterprise 192-bit uses GCMP-256 only: the profile schema allows WPA3ENT192 with no
    // other encryption, so the service would refuse any profile for it with TKIP or CCMP.
    if (entry->authAlgorithmValue == DOT11_AUTH_ALGO_WPA3_ENT_192 &&
        (entry->cipherAlgorithmValue == DOT11_CIPHER_ALGO_CCMP ||
         entry->cipherAlgorithmValue == DOT11_CIPHER_ALGO_TKIP)) {
        NoteCheck("A WPA3-Enterprise 192-bit network needs GCMP-256; this one reports another cipher.");
        return false;
    }
    std::optional<ProfileSecurity> security = ChooseSecurity(*entry, userName, password);
    if (!security) {
        NoteCheck("The network's security has no profile template, or the credentials do not fit it.");
        return false;
    }
    SecretWideString profile;
    if (!Compose(*security, ssid, autoConnect ? "auto" : "manual", password, profile)) {
        NoteCheck("A value cannot be written into the profile.");
        return false;
    }

    auto set = [&] {
        DWORD reason = WLAN_REASON_CODE_UNKNOWN;
        DWORD rc = WlanSetProfile(session.get(), &*guid, 0, profile.c_str(), nullptr, TRUE, nullptr,
                                  &reason);
        if (rc != ERROR_SUCCESS)
            NoteFailure("WlanSetProfile", rc, reason == WLAN_REASON_CODE_UNKNOWN ? 0 : reason);
        return rc;
    };
    // Overwriting replaces a stored profile of the name only once the new one is accepted. The
    // service does not overwrite a per-user profile with an all-user one (ERROR_ALREADY_EXISTS):
    // that one is deleted first.
    DWORD result = set();
    if (result != ERROR_ALREADY_EXISTS) return result == ERROR_SUCCESS;
    std::optional<WideString> name = SsidProfileName(ssid);
    if (!name) return false;
    if (ORV_WIN32(WlanDeleteProfile, session.get(), &*guid, name->c_str(), nullptr) != ERROR_SUCCESS)
        return false;
    return set() == ERROR_SUCCESS;
}

}  // namespace orv
