// Profile installation: the six templates, the credential checks, the old profile, escaping and
// code pages, each stored profile read back with an independent XML parser (pugixml; on Windows
// rapidxml).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orv_wireless.h"
#include "platform/win32.h"
#include "sim_test.h"

#if defined(_WIN32)
#include <rapidxml/rapidxml.hpp>
#else
#include <pugixml.hpp>
#endif

namespace orv::test {
namespace {

constexpr const char* kGuid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";

// ---- The expected element tree of each template.

struct Node {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;  // leaves only
    std::vector<Node> children;
};

Node Leaf(std::string name, std::string text) { return {std::move(name), {}, std::move(text), {}}; }
Node Parent(std::string name, std::vector<Node> children,
            std::vector<std::pair<std::string, std::string>> attributes = {}) {
    return {std::move(name), std::move(attributes), "", std::move(children)};
}

enum class Kind { Wpa2Personal, WpaPersonal, Wpa2Enterprise, WpaEnterprise, Wep, Open };

Node Peap() {
    return Parent("OneX", {Parent("EAPConfig", {Parent("EapHostConfig", {
        Parent("EapMethod", {Leaf("eapCommon:Type", "25"), Leaf("eapCommon:AuthorId", "0")}),
        Parent("Config", {Parent("baseEap:Eap", {
            Leaf("baseEap:Type", "25"),
            Parent("msPeap:EapType", {
                Parent("msPeap:ServerValidation", {
                    Leaf("msPeap:DisableUserPromptForServerValidation", "false"),
                    Leaf("msPeap:TrustedRootCA", "")}),
                Leaf("msPeap:FastReconnect", "true"),
                Leaf("msPeap:InnerEapOptional", "0"),
                Parent("baseEap:Eap", {
                    Leaf("baseEap:Type", "26"),
                    Parent("msChapV2:EapType", {Leaf("msChapV2:UseWinLogonCredentials", "false")})}),
                Leaf("msPeap:EnableQuarantineChecks", "false"),
                Leaf("msPeap:RequireCryptoBinding", "false"),
                Leaf("msPeap:PeapExtensions", "")})})},
            {{"xmlns:baseEap", "http://www.microsoft.com/provisioning/BaseEapConnectionPropertiesV1"},
             {"xmlns:msPeap", "http://www.microsoft.com/provisioning/MsPeapConnectionPropertiesV1"},
             {"xmlns:msChapV2", "http://www.microsoft.com/provisioning/MsChapV2ConnectionPropertiesV1"}})},
        {{"xmlns", "http://www.microsoft.com/provisioning/EapHostConfig"},
         {"xmlns:eapCommon", "http://www.microsoft.com/provisioning/EapCommon"},
         {"xmlns:baseEap", "http://www.microsoft.com/provisioning/BaseEapMethodConfig"}})})},
        {{"xmlns", "http://www.microsoft.com/networking/OneX/v1"}});
}

// What a profile of a template's layout carries besides its values: its own authentication and
// encryption unless named here, and the SSID's bytes (`ssid` itself unless given).
struct Security {
    const char* authentication = nullptr;
    const char* encryption = nullptr;
    std::optional<std::string> ssidBytes;
};

std::string UpperHex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

Node Expected(Kind kind, const std::string& ssid, const std::string& mode, const std::string& key,
              const Security& security = {}) {
    struct Row { const char* auth; const char* enc; const char* oneX; bool autoSwitch; const char* keyType; bool keyIndex; bool peap; bool mac; };
    Row r{};
    switch (kind) {
    case Kind::Wpa2Personal: r = {"WPA2PSK", "AES", "false", true, "passPhrase", false, false, true}; break;
    case Kind::WpaPersonal: r = {"WPAPSK", "TKIP", "false", true, "passPhrase", false, false, true}; break;
    case Kind::Wpa2Enterprise: r = {"WPA2", "AES", "true", false, nullptr, false, true, false}; break;
    case Kind::WpaEnterprise: r = {"WPA", "TKIP", "true", false, nullptr, false, true, false}; break;
    case Kind::Wep: r = {"open", "WEP", "false", false, "networkKey", true, false, true}; break;
    case Kind::Open: r = {"open", "none", "false", false, nullptr, false, false, true}; break;
    }
    if (security.authentication) r.auth = security.authentication;
    if (security.encryption) r.enc = security.encryption;
    std::vector<Node> msm = {Parent("authEncryption", {Leaf("authentication", r.auth),
                                                       Leaf("encryption", r.enc),
                                                       Leaf("useOneX", r.oneX)})};
    if (r.keyType)
        msm.push_back(Parent("sharedKey", {Leaf("keyType", r.keyType), Leaf("protected", "false"),
                                           Leaf("keyMaterial", key)}));
    if (r.keyIndex) msm.push_back(Leaf("keyIndex", "0"));
    if (r.peap) msm.push_back(Peap());
    const std::string hex = UpperHex(security.ssidBytes.value_or(ssid));
    std::vector<Node> root = {Leaf("name", ssid),
                              Parent("SSIDConfig", {Parent("SSID", {Leaf("hex", hex), Leaf("name", ssid)})}),
                              Leaf("connectionType", "ESS"), Leaf("connectionMode", mode)};
    if (r.autoSwitch) root.push_back(Leaf("autoSwitch", "false"));
    root.push_back(Parent("MSM", {Parent("security", msm)}));
    if (r.mac)
        root.push_back(Parent("MacRandomization", {Leaf("enableRandomization", "false")},
                              {{"xmlns", "http://www.microsoft.com/networking/WLAN/profile/v3"}}));
    return Parent("WLANProfile", root, {{"xmlns", "http://www.microsoft.com/networking/WLAN/profile/v1"}});
}

// ---- The stored profile as the XML parser reads it. The service is given the profile as UTF-16
// text (the simulator keeps it as UTF-8), so it is decoded as such whatever its declaration says.

struct XmlNode {
    enum Kind { kDeclaration, kElement, kText, kOther } kind = kOther;
    std::string name;  // an element's qualified name; for a node of another kind, what it is
    std::vector<std::pair<std::string, std::string>> attributes;  // namespace declarations too
    std::string text;                                             // character data, CDATA too
    std::vector<XmlNode> children;
};

#if defined(_WIN32)
// Read with rapidxml (header-only: Debian's headers build for Windows too). The system's own
// readers misreport the profiles' namespace declarations under Wine 8: XmlLite gives a prefix
// declared again (xmlns:baseEap in Config) the outer element's URI, MSXML lists no default
// namespace declaration (xmlns="...") among the attributes.
XmlNode Read(const rapidxml::xml_node<>& n) {
    XmlNode node;
    switch (n.type()) {
    case rapidxml::node_declaration: node.kind = XmlNode::kDeclaration; break;
    case rapidxml::node_element: node.kind = XmlNode::kElement; break;
    case rapidxml::node_data:
    case rapidxml::node_cdata:
        node.kind = XmlNode::kText;
        node.text.assign(n.value(), n.value_size());
        return node;
    default:
        node.name = "node of type " + std::to_string(n.type());
        return node;
    }
    node.name.assign(n.name(), n.name_size());
    for (auto* a = n.first_attribute(); a; a = a->next_attribute())
        node.attributes.emplace_back(std::string(a->name(), a->name_size()),
                                     std::string(a->value(), a->value_size()));
    for (auto* child = n.first_node(); child; child = child->next_sibling())
        node.children.push_back(Read(*child));
    return node;
}

// The document's top-level nodes; none, with `error` set, when it does not parse. rapidxml
// reports no text of whitespace alone, so that text, between one tag and the next, is checked
// here to be tabs (the indentation): a value of spaces alone is not seen.
std::optional<std::vector<XmlNode>> ParseXml(const std::string& xml, std::string& error) {
    for (size_t end = 0, start; (start = xml.find('>', end)) != std::string::npos;) {
        end = xml.find('<', start);
        if (end == std::string::npos) break;
        std::string_view between(xml.data() + start + 1, end - start - 1);
        if (between.find_first_not_of(" \t\r\n") == std::string_view::npos &&
            between.find_first_not_of('\t') != std::string_view::npos) {
            error = "whitespace other than tabs between tags at offset " + std::to_string(start + 1);
            return std::nullopt;
        }
    }
    std::vector<char> text(xml.begin(), xml.end());
    text.push_back('\0');
    rapidxml::xml_document<> doc;
    try {
        doc.parse<rapidxml::parse_full>(text.data());
    } catch (const rapidxml::parse_error& e) {
        error = std::string(e.what()) + " at offset " + std::to_string(e.where<char>() - text.data());
        return std::nullopt;
    }
    std::vector<XmlNode> top;
    for (auto* n = doc.first_node(); n; n = n->next_sibling()) top.push_back(Read(*n));
    return top;
}
#else
XmlNode Read(const pugi::xml_node& n) {
    XmlNode node;
    switch (n.type()) {
    case pugi::node_declaration: node.kind = XmlNode::kDeclaration; break;
    case pugi::node_element: node.kind = XmlNode::kElement; break;
    case pugi::node_pcdata:
    case pugi::node_cdata:
        node.kind = XmlNode::kText;
        node.text = n.value();
        return node;
    default:
        node.name = "node of type " + std::to_string(n.type());
        return node;
    }
    node.name = n.name();
    for (const auto& a : n.attributes()) node.attributes.emplace_back(a.name(), a.value());
    for (const auto& child : n.children()) node.children.push_back(Read(child));
    return node;
}

// The document's top-level nodes; none, with `error` set, when it does not parse.
std::optional<std::vector<XmlNode>> ParseXml(const std::string& xml, std::string& error) {
    pugi::xml_document doc;
    pugi::xml_parse_result parsed =
        doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata,
                        pugi::encoding_utf8);
    if (!parsed) {
        error = std::string(parsed.description()) + " at " + std::to_string(parsed.offset);
        return std::nullopt;
    }
    std::vector<XmlNode> top;
    for (const auto& n : doc.children()) top.push_back(Read(n));
    return top;
}
#endif

std::string AttributeOf(const XmlNode& node, const std::string& name) {
    for (const auto& [n, value] : node.attributes)
        if (n == name) return value;
    return "(none)";
}

void Compare(const XmlNode& actual, const Node& expected, const std::string& path) {
    std::string here = path + "/" + expected.name;
    EXPECT_EQ(actual.kind, XmlNode::kElement) << here;
    EXPECT_EQ(actual.name, expected.name) << here;
    EXPECT_EQ(actual.attributes, expected.attributes) << here;
    std::vector<const XmlNode*> elements;
    std::string text;
    for (const XmlNode& child : actual.children) {
        if (child.kind == XmlNode::kElement) elements.push_back(&child);
        else if (child.kind == XmlNode::kText) text += child.text;
        else ADD_FAILURE() << here << ": unexpected " << child.name;
    }
    if (expected.children.empty()) {
        EXPECT_EQ(text, expected.text) << here;
    } else {
        EXPECT_EQ(text.find_first_not_of('\t'), std::string::npos) << here << ": text between elements";
    }
    ASSERT_EQ(elements.size(), expected.children.size()) << here;
    for (size_t i = 0; i < elements.size(); ++i) Compare(*elements[i], expected.children[i], here);
}

// The stored profile parses, starts with the declaration, has no line break and matches the
// template element by element.
void ExpectProfile(const std::string& xml, const Node& expected) {
    SCOPED_TRACE(xml);
    EXPECT_EQ(xml.find('\n'), std::string::npos);
    EXPECT_EQ(xml.rfind("<?xml", 0), 0u);
    std::string error;
    std::optional<std::vector<XmlNode>> top = ParseXml(xml, error);
    ASSERT_TRUE(top) << error;
    ASSERT_EQ(top->size(), 2u);
    EXPECT_EQ((*top)[0].kind, XmlNode::kDeclaration);
    EXPECT_EQ(AttributeOf((*top)[0], "version"), "1.0");
    EXPECT_EQ(AttributeOf((*top)[0], "encoding"), "us-ascii");
    Compare((*top)[1], expected, "");
}

std::string Stored(const char* name) { return sim::StoredProfile(kGuid, name).value_or("(none)"); }

OrvStatus Install(const char* ssid, const char* user, const char* password, uint32_t autoConnect = 1) {
    return OrvWifiSetProfile(kGuid, ssid, user, password, autoConnect);
}

// A scenario with one interface that sees `networks` and stores `profiles` (JSON members);
// `extra` adds members to the interface.
std::string WithNetworks(const std::string& networks, const std::string& profiles = "",
                         const std::string& text = "", const std::string& extra = "") {
    return std::string("{") + (text.empty() ? "" : "\"text\":" + text + ",") +
           R"("wlan":{"interfaces":[{"guid":"{6B29FC40-CA47-1067-B31D-00DD010662DA}","networks":[)" +
           networks + "],\"profiles\":{" + profiles + "}" + extra + "}]}}";
}

const std::string kStub =
    R"(<?xml version=\"1.0\"?><WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\"><name>Old</name></WLANProfile>)";

class Profiles : public SimTest {};

TEST_F(Profiles, EveryTemplate) {
    const std::string hex40 = "0123456789ABCDEF0123456789ABCDEF01234567";
    const std::string long63(63, 'x');
    // The authentication follows the network's and the encryption its cipher; each template
    // stands as written for the authentication it was made for.
    struct Case {
        const char* ssid;
        const char* user;
        const char* password;
        uint32_t autoConnect;
        Kind kind;
        const char* mode;
        Security security;
    } cases[] = {
        {"Wpa2Psk", nullptr, "12345678", 1, Kind::Wpa2Personal, "auto", {}},
        {"WpaPsk", nullptr, long63.c_str(), 0, Kind::WpaPersonal, "manual", {}},
        {"Wpa2Corp", "alice", "corporate-secret", 2, Kind::Wpa2Enterprise, "auto", {}},
        // RSNA (WPA2) with TKIP, and WPA (802.1X) with CCMP: 802.1X profiles of their own kind.
        {"WpaCorp", "bob", "another-secret", 0xFFFFFFFF, Kind::WpaEnterprise, "auto", {"WPA2", "TKIP", std::nullopt}},
        {"WpaAes", "carol", "wpa-aes-pass", 0, Kind::Wpa2Enterprise, "manual", {"WPA", "AES", std::nullopt}},
        // WEP networks report 802.11 open or shared authentication: security enabled is enough.
        {"Wep40", nullptr, "0123456789", 1, Kind::Wep, "auto", {}},
        {"Wep104", nullptr, "0123456789ABCDEF0123456789", 1, Kind::Wep, "auto", {}},
        {"WepShared", nullptr, hex40.c_str(), 0, Kind::Wep, "manual", {"shared", "WEP", std::nullopt}},
        {"Open", nullptr, nullptr, 0, Kind::Open, "manual", {}},
        {"Open", "ignored-user", "ignored-pass", 1, Kind::Open, "auto", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ssid);
        Load(ScenarioFile("station-profiles.json"));
        ASSERT_EQ(Install(c.ssid, c.user, c.password, c.autoConnect), ORV_STATUS_SUCCESS);
        bool keyed = c.kind == Kind::Wpa2Personal || c.kind == Kind::WpaPersonal || c.kind == Kind::Wep;
        std::string xml = Stored(c.ssid);
        ExpectProfile(xml, Expected(c.kind, c.ssid, c.mode, keyed ? c.password : "", c.security));
        // Neither the user name nor, outside keyMaterial, the password is written.
        if (c.user) { EXPECT_EQ(xml.find(c.user), std::string::npos); }
        if (!keyed && c.password) { EXPECT_EQ(xml.find(c.password), std::string::npos); }

        auto sets = sim::Trace("WlanSetProfile");
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(sets[0].result, 0);
        EXPECT_EQ(sets[0].Member("InterfaceGuid"), std::string("\"") + kGuid + "\"");
        EXPECT_EQ(sets[0].Member("dwFlags"), "0");
        EXPECT_EQ(sets[0].Member("strAllUserProfileSecurity"), "false");
        EXPECT_EQ(sets[0].Member("bOverwrite"), "1");
        EXPECT_EQ(sets[0].Member("pdwReasonCode"), "65537");
        EXPECT_TRUE(sim::Trace("WlanDeleteProfile").empty());
    }
}

// Networks of the newer kinds, and pairs of authentication and cipher the six templates were not
// written for: the profile names the network's own, and the simulated service accepts it.
TEST_F(Profiles, AuthenticationAndEncryptionFollowTheNetwork) {
    struct Case {
        const char* ssid;
        const char* user;
        const char* password;
        Kind kind;
        Security security;
    } cases[] = {
        {"Sae", nullptr, "sae-passphrase", Kind::Wpa2Personal, {"WPA3SAE", "AES", std::nullopt}},
        {"WpaPskAes", nullptr, "12345678", Kind::Wpa2Personal, {"WPAPSK", "AES", std::nullopt}},
        {"Wpa2PskTkip", nullptr, "12345678", Kind::WpaPersonal, {"WPA2PSK", "TKIP", std::nullopt}},
        // No credential: OWE encrypts without one.
        {"Owe", nullptr, nullptr, Kind::Open, {"OWE", "AES", std::nullopt}},
        {"Owe", "ignored-user", "ignored-pass", Kind::Open, {"OWE", "AES", std::nullopt}},
        // 802.1X: the passphrase checks stand; no user name is asked for beyond WPA and RSNA.
        {"Wpa3Ent", nullptr, "corporate-secret", Kind::Wpa2Enterprise, {"WPA3ENT", "AES", std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ssid);
        Load(ScenarioFile("station-security.json"));
        ASSERT_EQ(Install(c.ssid, c.user, c.password), ORV_STATUS_SUCCESS);
        bool keyed = c.kind == Kind::Wpa2Personal || c.kind == Kind::WpaPersonal;
        ExpectProfile(Stored(c.ssid), Expected(c.kind, c.ssid, "auto", keyed ? c.password : "", c.security));
        ExpectNothingHeld();
    }
    // The passphrase checks hold for SAE and WPA3-Enterprise as for the others.
    for (const char* ssid : {"Sae", "Wpa3Ent"}) {
        Load(ScenarioFile("station-security.json"));
        EXPECT_EQ(Install(ssid, nullptr, "1234567"), ORV_STATUS_ERROR) << ssid;
        EXPECT_EQ(Install(ssid, nullptr, nullptr), ORV_STATUS_ERROR) << ssid;
        EXPECT_TRUE(sim::Trace("WlanSetProfile").empty()) << ssid;
    }
    // WPA3-Enterprise 192-bit takes GCMP-256: the enterprise layout with encryption GCMP256,
    // which the profile schema allows with WPA3ENT192 ("authEncryption (securityType) Element").
    // With CCMP, a pair the schema never allows, it is refused before the service is asked.
    Load(ScenarioFile("station-security.json"));
    ASSERT_EQ(Install("Wpa3Gcmp256", nullptr, "corporate-secret"), ORV_STATUS_SUCCESS);
    ExpectProfile(Stored("Wpa3Gcmp256"),
                  Expected(Kind::Wpa2Enterprise, "Wpa3Gcmp256", "auto", "", {"WPA3ENT192", "GCMP256", std::nullopt}));
    sim::ClearTrace();
    EXPECT_EQ(Install("Wpa3Ent192", nullptr, "corporate-secret"), ORV_STATUS_ERROR);
    EXPECT_TRUE(sim::Trace("WlanSetProfile").empty());
    EXPECT_NE(orv::LastErrorJson().find("GCMP-256"), std::string::npos);
}

// orv profile on a WPA3-SAE network, as a user runs it (the passphrase piped to it): the
// simulated service accepts the WPA3SAE profile.
TEST(ProfileTool, InstallsAWpa3SaeProfile) {
    const std::string trace = ::testing::TempDir() + "orv-profile-trace.jsonl";
    const std::string scenario = std::string(ORV_TEST_SCENARIOS) + "/station-security.json";
    std::remove(trace.c_str());
#if defined(_WIN32)
    _putenv_s("ORV_SIM_SCENARIO", scenario.c_str());
    _putenv_s("ORV_SIM_TRACE", trace.c_str());
    std::string tool = ORV_TOOL;
    for (char& c : tool)  // the command interpreter takes a program's path with backslashes
        if (c == '/') c = '\\';
    const std::string command = tool + " profile " + kGuid + " Sae >NUL";
    FILE* typed = _popen(command.c_str(), "w");
#else
    const std::string command = "ORV_SIM_SCENARIO=" + scenario + " ORV_SIM_TRACE=" + trace + " " +
                                ORV_TOOL + " profile " + kGuid + " Sae >/dev/null";
    FILE* typed = popen(command.c_str(), "w");
#endif
    ASSERT_NE(typed, nullptr) << command;
    std::fputs("sae-passphrase\n", typed);
#if defined(_WIN32)
    EXPECT_EQ(_pclose(typed), 0) << command;
    _putenv_s("ORV_SIM_SCENARIO", "");
    _putenv_s("ORV_SIM_TRACE", "");
#else
    EXPECT_EQ(pclose(typed), 0) << command;
#endif
    const std::string lines = ReadFile(trace).value_or("");
    std::remove(trace.c_str());
    const std::string setCall = R"({"call":"WlanSetProfile",)";
    std::string set;
    for (size_t at = 0; at < lines.size();) {
        size_t end = std::min(lines.find('\n', at), lines.size());
        if (lines.compare(at, setCall.size(), setCall) == 0) set = lines.substr(at, end - at);
        at = end + 1;
    }
    EXPECT_EQ(set.rfind(R"({"call":"WlanSetProfile","result":0,)", 0), 0u) << set;
    EXPECT_NE(set.find("<authentication>WPA3SAE</authentication>"), std::string::npos) << set;
    EXPECT_NE(set.find("<encryption>AES</encryption>"), std::string::npos) << set;
    EXPECT_NE(set.find("<hex>536165</hex>"), std::string::npos) << set;
}

// The profile names the network by its bytes, and a UTF-8 SSID by its UTF-8 reading (on code page
// 1252 too), the name under which the profile and network lists report it.
TEST_F(Profiles, SsidBytesNameTheNetwork) {
    Load(ScenarioFile("station-security.json"));
    ASSERT_EQ(Install("Caf\xC3\xA9", nullptr, "12345678"), ORV_STATUS_SUCCESS);
    const std::string name = "Caf\xC3\xA9";
    ExpectProfile(Stored(name.c_str()), Expected(Kind::Wpa2Personal, name, "auto", "12345678",
                                                 {nullptr, nullptr, name}));
    EXPECT_NE(Stored(name.c_str()).find("<hex>436166C3A9</hex>"), std::string::npos);
}

// Every refusal comes before the service is asked to delete or set anything: a stored profile
// of the network stays as it was.
TEST_F(Profiles, RefusedCredentialsChangeNothing) {
    const std::string long64(64, 'x');
    struct Case {
        const char* ssid;
        const char* user;
        const char* password;
    } cases[] = {
        {"Saved", nullptr, "1234567"},
        {"Saved", nullptr, long64.c_str()},
        {"Saved", nullptr, nullptr},
        {"Saved", nullptr, ""},
        {"Wpa2Corp", "", "corporate-secret"},
        {"Wpa2Corp", nullptr, "corporate-secret"},
        {"WpaCorp", "bob", "short"},
        {"WpaAes", nullptr, "wpa-aes-pass"},        // WPA (802.1X) needs a user name too
        {"Unsecured", nullptr, "12345678"},         // CCMP without security: no password required
        {"Wep40", nullptr, "0123456789abcdef0123456789"},  // lower-case hexadecimal
        {"Wep104", nullptr, "0123456789abcdef0123456789"},
        {"Wep40", nullptr, "abcdefghijklm"},        // a 13-character text key
        {"Wep40", nullptr, "012345678"},
        {"Wep40", nullptr, "0123456789G"},
        {"Wep40", nullptr, "012345678G"},
        {"Wep40", nullptr, ""},
        {"Wep40", nullptr, nullptr},
        {"WepOff", nullptr, "0123456789"},          // security not enabled
        {"Nowhere", nullptr, "12345678"},           // not seen
        {"saved", nullptr, "12345678"},             // SSIDs match byte for byte
        {"Save", nullptr, "12345678"},
    };
    Load(ScenarioFile("station-profiles.json"));
    const std::string before = Stored("Saved");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ssid) + " / " + (c.password ? c.password : "(null)"));
        sim::ClearTrace();
        EXPECT_EQ(Install(c.ssid, c.user, c.password), ORV_STATUS_ERROR);
        EXPECT_TRUE(sim::Trace("WlanDeleteProfile").empty());
        EXPECT_TRUE(sim::Trace("WlanSetProfile").empty());
        EXPECT_EQ(Stored("Saved"), before);
        ExpectNothingHeld();
    }
}

TEST_F(Profiles, PasswordLengthBoundsAreAccepted) {
    for (const std::string& password : {std::string(8, 'p'), std::string(63, 'p')}) {
        Load(ScenarioFile("station-profiles.json"));
        ASSERT_EQ(Install("Wpa2Psk", nullptr, password.c_str()), ORV_STATUS_SUCCESS) << password.size();
        ExpectProfile(Stored("Wpa2Psk"), Expected(Kind::Wpa2Personal, "Wpa2Psk", "auto", password));
    }
}

TEST_F(Profiles, UnsupportedCipherWritesTheDiagnosticAndKeepsTheOldProfile) {
    Load(ScenarioFile("station-profiles.json"));
    const std::string before = Stored("Gcmp");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Install("Gcmp", "user", "12345678"), ORV_STATUS_ERROR);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Profile for selected cipher algorithm is not implemented");
    EXPECT_EQ(Stored("Gcmp"), before);
    EXPECT_TRUE(sim::Trace("WlanDeleteProfile").empty());
    EXPECT_TRUE(sim::Trace("WlanSetProfile").empty());

    for (uint32_t cipher : {3u, 6u, 0x100u, 0x102u, 0x80000000u}) {
        Load(WithNetworks(R"({"ssid":"X","securityEnabled":true,"auth":7,"cipher":)" + std::to_string(cipher) + "}"));
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(Install("X", nullptr, "12345678"), ORV_STATUS_ERROR);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "Profile for selected cipher algorithm is not implemented") << cipher;
    }
    // Other refusals write nothing.
    Load(ScenarioFile("station-profiles.json"));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Install("Wpa2Psk", nullptr, "short"), ORV_STATUS_ERROR);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// The new profile overwrites the old one: nothing is deleted, and a profile the service refuses
// leaves the old one in place.
TEST_F(Profiles, OldProfileIsOverwrittenOnlyOnceTheNewOneIsAccepted) {
    Load(ScenarioFile("station-profiles.json"));
    ASSERT_EQ(Install("Saved", nullptr, "new-passphrase", 0), ORV_STATUS_SUCCESS);
    ExpectProfile(Stored("Saved"), Expected(Kind::Wpa2Personal, "Saved", "manual", "new-passphrase"));
    EXPECT_EQ(sim::Trace("WlanSetProfile").size(), 1u);
    EXPECT_TRUE(sim::Trace("WlanDeleteProfile").empty());

    for (int64_t refusal : {1206, 87, 5}) {
        Load(ScenarioFile("station-profiles.json"));
        const std::string before = Stored("Saved");
        sim::AddFault("WlanSetProfile", refusal);
        EXPECT_EQ(Install("Saved", nullptr, "new-passphrase"), ORV_STATUS_ERROR) << refusal;
        EXPECT_EQ(Stored("Saved"), before) << refusal;
        EXPECT_TRUE(sim::Trace("WlanDeleteProfile").empty());
        ExpectNothingHeld();
    }
}

// The network's profile has another name: it stays, and the SSID's profile is added.
TEST_F(Profiles, ProfileOfAnotherNameStays) {
    Load(ScenarioFile("station-profiles.json"));
    const std::string before = Stored("Another name");
    ASSERT_EQ(Install("SavedElsewhere", nullptr, "12345678"), ORV_STATUS_SUCCESS);
    EXPECT_TRUE(sim::Trace("WlanDeleteProfile").empty());
    EXPECT_EQ(Stored("Another name"), before);
    ExpectProfile(Stored("SavedElsewhere"), Expected(Kind::Wpa2Personal, "SavedElsewhere", "auto", "12345678"));
}

// The service does not overwrite a per-user profile with an all-user one (183): that one is
// deleted and the new one set again. If the service then refuses it, the old one is gone.
TEST_F(Profiles, PerUserProfileOfTheNameIsDeletedFirst) {
    const std::string machine = WithNetworks(
        R"({"ssid":"Mine","securityEnabled":true,"auth":7,"cipher":4,"flags":2,"profileName":"Mine"})",
        R"("Mine":")" + kStub + R"(")", "", R"(,"userProfiles":["Mine"])");
    Load(machine);
    ASSERT_EQ(Install("Mine", nullptr, "12345678"), ORV_STATUS_SUCCESS);
    ExpectProfile(Stored("Mine"), Expected(Kind::Wpa2Personal, "Mine", "auto", "12345678"));
    std::vector<std::pair<std::string, int64_t>> calls;
    for (const auto& e : sim::Trace())
        if (e.call == "WlanDeleteProfile" || e.call == "WlanSetProfile") calls.emplace_back(e.call, e.result);
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, int64_t>>{
                         {"WlanSetProfile", 183}, {"WlanDeleteProfile", 0}, {"WlanSetProfile", 0}}));
    EXPECT_EQ(sim::Trace("WlanDeleteProfile").at(0).Member("strProfileName"), "\"Mine\"");
    for (const auto& set : sim::Trace("WlanSetProfile")) {
        EXPECT_EQ(set.Member("bOverwrite"), "1");
        EXPECT_EQ(set.Member("pdwReasonCode"), "65537");
    }
    // Installed again: now an all-user profile, overwritten at once.
    sim::ClearTrace();
    ASSERT_EQ(Install("Mine", nullptr, "another-one"), ORV_STATUS_SUCCESS);
    EXPECT_EQ(sim::Trace("WlanSetProfile").size(), 1u);
    EXPECT_TRUE(sim::Trace("WlanDeleteProfile").empty());

    Load(machine);
    sim::AddFault("WlanDeleteProfile", 5);
    EXPECT_EQ(Install("Mine", nullptr, "12345678"), ORV_STATUS_ERROR);
    EXPECT_TRUE(sim::StoredProfile(kGuid, "Mine").has_value());
    EXPECT_EQ(sim::Trace("WlanSetProfile").size(), 1u);

    Load(machine);
    sim::AddFault("WlanSetProfile", 1206, 2, 1);
    EXPECT_EQ(Install("Mine", nullptr, "12345678"), ORV_STATUS_ERROR);
    EXPECT_FALSE(sim::StoredProfile(kGuid, "Mine").has_value());
    ExpectNothingHeld();
}

// The first entry with the SSID in the service's order decides, not the ranking.
TEST_F(Profiles, FirstEntryOfADuplicatedSsidDecides) {
    Load(ScenarioFile("station-profiles.json"));
    EXPECT_EQ(Install("Dup", nullptr, nullptr), ORV_STATUS_ERROR);
    ASSERT_EQ(Install("Dup", nullptr, "12345678"), ORV_STATUS_SUCCESS);
    ExpectProfile(Stored("Dup"), Expected(Kind::Wpa2Personal, "Dup", "auto", "12345678"));
}

// Values with markup characters are escaped and come back byte for byte; tab, line feed and
// carriage return come back too.
TEST_F(Profiles, InsertedValuesAreEscaped) {
    struct Case { std::string ssidHex, ssid, password; } cases[] = {
        {"6126623C633E6422652766", "a&b<c>d\"e'f", "p&<>\"'word"},
        {"26616D703B3C213E", "&amp;<!>", "&lt;&#38;]]>--"},
        {"7409720D6E0A", "t\tr\rn\n", "tab\there\r\nline"},
        {"5C5C2F2A", "\\\\/*", "back\\slash!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ssid);
        Load(WithNetworks(R"({"ssidHex":")" + c.ssidHex + R"(","securityEnabled":true,"auth":7,"cipher":4})"));
        ASSERT_EQ(Install(c.ssid.c_str(), nullptr, c.password.c_str()), ORV_STATUS_SUCCESS);
        auto stored = sim::StoredProfile(kGuid, c.ssid);
        ASSERT_TRUE(stored.has_value());
        ExpectProfile(*stored, Expected(Kind::Wpa2Personal, c.ssid, "auto", c.password));
    }
}

// A value XML cannot carry (a control character) is refused before anything is deleted.
TEST_F(Profiles, ControlCharactersAreRefusedBeforeTheOldProfileGoes) {
    const std::string ssid = "a\x01z";
    Load(WithNetworks(R"({"ssidHex":"61017A","securityEnabled":true,"auth":7,"cipher":4,"flags":2})",
                      R"("a\u0001z":")" + kStub + R"(")"));
    const std::optional<std::string> before = sim::StoredProfile(kGuid, ssid);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(Install(ssid.c_str(), nullptr, "12345678"), ORV_STATUS_ERROR);
    EXPECT_EQ(Install("Nothing", nullptr, "12345678"), ORV_STATUS_ERROR);
    Load(WithNetworks(R"({"ssid":"Fine","securityEnabled":true,"auth":7,"cipher":4})"));
    EXPECT_EQ(Install("Fine", nullptr, "pass\x02word"), ORV_STATUS_ERROR);
    EXPECT_TRUE(sim::Trace("WlanSetProfile").empty());
    Load(WithNetworks(R"({"ssidHex":"61017A","securityEnabled":true,"auth":7,"cipher":4,"flags":2})",
                      R"("a\u0001z":")" + kStub + R"(")"));
    EXPECT_EQ(Install(ssid.c_str(), nullptr, "12345678"), ORV_STATUS_ERROR);
    EXPECT_TRUE(sim::Trace("WlanDeleteProfile").empty());
    EXPECT_EQ(sim::StoredProfile(kGuid, ssid), before);
}

// Inserted values are read in the ANSI code page. MB_PRECOMPOSED is passed only when that code
// page is not UTF-8, which refuses the flag.
TEST_F(Profiles, AnsiCodePages) {
    struct Case { const char* codePage; const char* ssidHex; std::string ssid; std::string password; std::string storedSsid; std::string storedKey; int flags; } cases[] = {
        {"1252", "436166E9", "Caf\xE9", "mot de passe \xE9t\xE9", "Caf\xC3\xA9", "mot de passe \xC3\xA9t\xC3\xA9", 1},
        {"65001", "436166C3A9", "Caf\xC3\xA9", "p\xC3\xA4sswort\xE2\x82\xAC\xF0\x9F\x98\x80", "Caf\xC3\xA9", "p\xC3\xA4sswort\xE2\x82\xAC\xF0\x9F\x98\x80", 0},
        {"437", "436166E9", "Caf\xE9", "cl\x82_secr\x8Ate", "Caf\xCE\x98", "cl\xC3\xA9_secr\xC3\xA8te", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        Load(WithNetworks(R"({"ssidHex":")" + std::string(c.ssidHex) + R"(","securityEnabled":true,"auth":7,"cipher":4})",
                          "", std::string(R"({"ansiCodePage":)") + c.codePage + "}"));
        ASSERT_EQ(Install(c.ssid.c_str(), nullptr, c.password.c_str()), ORV_STATUS_SUCCESS);
        auto stored = sim::StoredProfile(kGuid, c.storedSsid);
        ASSERT_TRUE(stored.has_value());
        ExpectProfile(*stored, Expected(Kind::Wpa2Personal, c.storedSsid, "auto", c.storedKey,
                                        {nullptr, nullptr, c.ssid}));
        // The key alone is converted strictly (MB_ERR_INVALID_CHARS), by a size and a fill call.
        int ansi = 0, strict = 0;
        for (const auto& e : sim::Trace("MultiByteToWideChar"))
            if (e.Member("CodePage") == "0") {
                ++ansi;
                std::string flags = e.Member("dwFlags");
                if (flags == std::to_string(c.flags | MB_ERR_INVALID_CHARS)) ++strict;
                else EXPECT_EQ(flags, std::to_string(c.flags));
                EXPECT_EQ(e.result == 0, false);
            }
        // The SSID of code page 65001 is valid UTF-8 and read as such; the others in the ANSI
        // code page.
        EXPECT_GE(ansi, c.flags ? 6 : 2);
        EXPECT_EQ(strict, 2);
    }
}

// A key that is not text of the ANSI code page (invalid UTF-8 under 65001) would become U+FFFD
// and so the same stored key as other keys: it is refused before the old profile goes.
TEST_F(Profiles, KeysThatDoNotConvertExactlyAreRefused) {
    const std::string networks = R"({"ssid":"Shop","securityEnabled":true,"auth":7,"cipher":4,"flags":2})";
    const std::string profiles = R"("Shop":")" + kStub + R"(")";
    for (const char* key : {"pass\xFFword", "\xC3(12345678", "12345678\xC0\xAF", "1234\xED\xA0\x80""5678",
                            "12345678\xE2\x82"}) {
        SCOPED_TRACE(key);
        Load(WithNetworks(networks, profiles, R"({"ansiCodePage":65001})"));
        EXPECT_EQ(Install("Shop", nullptr, key), ORV_STATUS_ERROR);
        EXPECT_TRUE(sim::Trace("WlanDeleteProfile").empty());
        EXPECT_TRUE(sim::Trace("WlanSetProfile").empty());
    }
    // U+FFFD typed as such is a character like any other.
    Load(WithNetworks(networks, profiles, R"({"ansiCodePage":65001})"));
    ASSERT_EQ(Install("Shop", nullptr, "key \xEF\xBF\xBD 1234"), ORV_STATUS_SUCCESS);
    ExpectProfile(Stored("Shop"), Expected(Kind::Wpa2Personal, "Shop", "auto", "key \xEF\xBF\xBD 1234"));
}

TEST_F(Profiles, InterfaceArguments) {
    Load(ScenarioFile("station-profiles.json"));
    // Upper-case text only: the network lookup compares texts.
    EXPECT_EQ(OrvWifiSetProfile("{6b29fc40-ca47-1067-b31d-00dd010662da}", "Wpa2Psk", nullptr, "12345678", 1),
              ORV_STATUS_ERROR);
    EXPECT_EQ(OrvWifiSetProfile("{11111111-2222-3333-4444-555555555555}", "Wpa2Psk", nullptr, "12345678", 1),
              ORV_STATUS_ERROR);
    EXPECT_TRUE(sim::Trace("WlanSetProfile").empty());
    for (const char* guid : {static_cast<const char*>(nullptr), "6B29FC40-CA47-1067-B31D-00DD010662DA", "", "{not a guid}"}) {
        sim::ClearTrace();
        EXPECT_EQ(OrvWifiSetProfile(guid, "Wpa2Psk", nullptr, "12345678", 1), ORV_STATUS_ERROR);
        EXPECT_TRUE(sim::Trace("WlanGetAvailableNetworkList").empty());
        ExpectNothingHeld();
    }
    sim::ClearTrace();
    EXPECT_EQ(OrvWifiSetProfile(kGuid, nullptr, nullptr, "12345678", 1), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(sim::Trace().empty());
    for (const char* scenario : {"{}", R"({"wlan":{"service":false}})"}) {
        Load(scenario);
        EXPECT_EQ(Install("Wpa2Psk", nullptr, "12345678"), ORV_STATUS_ERROR);
    }
}

// The password goes into the profile handed to the service and nowhere else: no other platform
// call sees it and nothing is written to standard output.
TEST_F(Profiles, PasswordReachesOnlyTheProfile) {
    for (const char* ssid : {"Wpa2Psk", "Wep40", "Wpa2Corp"}) {
        SCOPED_TRACE(ssid);
        Load(ScenarioFile("station-profiles.json"));
        const char* password = std::string(ssid) == "Wep40" ? "9876543210" : "Secret-Passphrase-42";
        ::testing::internal::CaptureStdout();
        ASSERT_EQ(Install(ssid, "user-name-7", password), ORV_STATUS_SUCCESS);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        for (const auto& e : sim::Trace()) {
            EXPECT_EQ(e.line.find("user-name-7"), std::string::npos) << e.line;
            if (e.call != "WlanSetProfile") { EXPECT_EQ(e.line.find(password), std::string::npos) << e.line; }
        }
    }
}

// Every platform call failing in turn: nothing held, and the old profile stays unless the new
// one replaced it.
TEST_F(Profiles, EveryFailingCallLeavesNothingHeld) {
    const std::string scenario = ScenarioFile("station-profiles.json");
    Load(scenario);
    const std::string before = Stored("Saved");
    OrvStatus status = 0;
    int runs = SweepCallFailures(scenario, [&] { status = Install("Saved", nullptr, "12345678"); },
                                 [&](const std::string& call) {
        if (call.rfind("Wlan", 0) == 0 || call == "IIDFromString") { EXPECT_EQ(status, ORV_STATUS_ERROR); }
        if (status == ORV_STATUS_SUCCESS) {
            ExpectProfile(Stored("Saved"), Expected(Kind::Wpa2Personal, "Saved", "auto", "12345678"));
        } else {
            EXPECT_EQ(Stored("Saved"), before);
        }
    });
    EXPECT_GT(runs, 10);
}

// The simulated service parses what it is given.
TEST_F(Profiles, ServiceKeepsOnlyWellFormedProfiles) {
    Load(WithNetworks(""));
    DWORD version = 0;
    HANDLE h = nullptr;
    ASSERT_EQ(WlanOpenHandle(2, nullptr, &version, &h), 0u);
    GUID guid{0x6B29FC40, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};
    auto set = [&](const char* xml, BOOL overwrite = TRUE, DWORD* reasonOut = nullptr) {
        std::basic_string<WCHAR> wide;
        for (const char* p = xml; *p; ++p) wide += static_cast<WCHAR>(static_cast<unsigned char>(*p));
        DWORD reason = 0x10001;
        DWORD r = WlanSetProfile(h, &guid, 0, wide.c_str(), nullptr, overwrite, nullptr, &reason);
        if (reasonOut) *reasonOut = reason;
        return r;
    };
    const std::pair<const char*, const char*> good[] = {
        {"<WLANProfile><name>A&amp;B&#x263A;&#65;</name></WLANProfile>", "A&B\xE2\x98\xBA" "A"},
        {"<?xml version=\"1.0\"?><!-- c --><p:WLANProfile xmlns:p=\"urn:x\"><p:other/>"
         "<name><![CDATA[<raw>]]></name><?pi x?></p:WLANProfile> ", "<raw>"},
        {"<WLANProfile a='1' b=\"2\"><x><name>inner</name></x><name>outer</name><name>second</name></WLANProfile>", "outer"},
    };
    for (const auto& [xml, name] : good) {
        EXPECT_EQ(set(xml), 0u) << xml;
        EXPECT_TRUE(sim::StoredProfile(kGuid, name).has_value()) << xml;
    }
    const char* bad[] = {
        "", "plain text", "<a>", "<a></b>", "<a><name>x</name></a><b/>", "text<a><name>x</name></a>",
        "<a x=\"1\" x=\"2\"><name>x</name></a>", "<p:a><name>x</name></p:a>", "<a><name>&unknown;</name></a>",
        "<a><name>&#1;</name></a>", "<a><name>\x01</name></a>", "<a><name>x</name>", "<a><name>x</name></a",
        "<WLANProfile/>", "<WLANProfile><name></name></WLANProfile>", "<a x=1><name>x</name></a>",
        "<a><name>x<</name></a>", "<a><name>a & b</name></a>", "<1a><name>x</name></1a>",
        "<a><name>x</name><!-- -- --></a>",
    };
    for (const char* xml : bad) {
        DWORD reason = 0;
        EXPECT_EQ(set(xml, TRUE, &reason), 1206u) << xml;
        EXPECT_EQ(reason, 0x80001u) << xml;
    }
    // The security it names: a pair of the schema, 802.1X exactly for the enterprise kinds, a key
    // for the personal ones, and an SSID's bytes of 1 to 32.
    auto secured = [](const char* ssid, const char* auth, const char* enc, const char* oneX, const char* key) {
        return std::string("<WLANProfile><name>S</name><SSIDConfig><SSID>") + ssid +
               "</SSID></SSIDConfig><MSM><security><authEncryption><authentication>" + auth +
               "</authentication><encryption>" + enc + "</encryption><useOneX>" + oneX +
               "</useOneX></authEncryption>" + key + "</security></MSM></WLANProfile>";
    };
    const char* passPhrase = "<sharedKey><keyType>passPhrase</keyType><keyMaterial>12345678</keyMaterial></sharedKey>";
    const struct {
        std::string xml;
        DWORD result, reason;
    } checks[] = {
        {secured("<hex>536165</hex>", "WPA3SAE", "AES", "false", passPhrase), 0, 0},
        {secured("<hex>536165</hex>", "OWE", "AES", "false", ""), 0, 0},
        {secured("<name>S</name>", "WPA3ENT", "GCMP256", "true", ""), 0, 0},
        {secured("", "shared", "WEP", "false", ""), 0, 0},
        {secured("", "WPA3SAE", "TKIP", "false", passPhrase), 1206, 0x40009},
        {secured("", "open", "AES", "false", ""), 1206, 0x40009},
        {secured("", "WPA3ENT192", "AES", "true", ""), 1206, 0x40009},
        {secured("", "WPA4", "AES", "false", ""), 1206, 0x80001},
        {secured("", "WPA2", "AES", "false", ""), 1206, 0x80001},
        {secured("", "WPA2PSK", "AES", "true", passPhrase), 1206, 0x80001},
        {secured("", "WPA2PSK", "AES", "false", ""), 1206, 0x80001},
        {secured("<hex>53616</hex>", "open", "none", "false", ""), 1206, 0x80001},
        {secured("<hex>5X</hex>", "open", "none", "false", ""), 1206, 0x80001},
        {secured("<hex></hex>", "open", "none", "false", ""), 1206, 0x80001},
        {secured(("<hex>" + std::string(66, 'A') + "</hex>").c_str(), "open", "none", "false", ""), 1206, 0x80001},
    };
    for (const auto& c : checks) {
        DWORD reason = 1;
        EXPECT_EQ(set(c.xml.c_str(), TRUE, &reason), c.result) << c.xml;
        EXPECT_EQ(reason, c.reason) << c.xml;
    }
    // A name longer than WLAN_MAX_NAME_LENGTH - 1 units would be cut in every list: refused with
    // WLAN_REASON_CODE_INVALID_PROFILE_NAME.
    for (size_t units : {255u, 256u}) {
        DWORD reason = 1;
        const std::string xml = "<WLANProfile><name>" + std::string(units, 'n') + "</name></WLANProfile>";
        EXPECT_EQ(set(xml.c_str(), TRUE, &reason), units == 255 ? 0u : 1206u);
        EXPECT_EQ(reason, units == 255 ? 0u : 0x80003u);
    }
    EXPECT_EQ(set("<WLANProfile><name>outer</name></WLANProfile>", FALSE), 183u);
    EXPECT_EQ(WlanDeleteProfile(h, &guid, ORV_WIDE("outer"), nullptr), 0u);
    EXPECT_EQ(WlanDeleteProfile(h, &guid, ORV_WIDE("outer"), nullptr), 1168u);
    GUID unknown{};
    EXPECT_EQ(WlanDeleteProfile(h, &unknown, ORV_WIDE("x"), nullptr), 87u);
    EXPECT_EQ(WlanCloseHandle(h, nullptr), 0u);
}

}  // namespace
}  // namespace orv::test
