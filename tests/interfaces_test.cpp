// The Wi-Fi interface list, the JSON conventions every document shares, and the export frame.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "orv_wireless.h"
#include "platform/win32.h"
#include "sim_test.h"

namespace orv::test {
namespace {

// The two adapters differ in every field, so a swapped or repeated record shows up in the checks.
// The second has an empty description, which the record form and the JSON form report differently.
constexpr const char* kTwoInterfaces = R"({
  "wlan": { "interfaces": [
    { "guid": "{0A1B2C3D-0405-0607-0809-0A0B0C0D0E0F}", "description": "First adapter", "state": 4 },
    { "guid": "{FFFFFFFF-ABCD-EF01-2345-6789ABCDEF01}", "description": "", "state": 2 } ] }
})";

class Interfaces : public SimTest {};

TEST_F(Interfaces, TwoInterfacesInServiceOrderAsRecords) {
    Load(kTwoInterfaces);
    WifiInterfaceInfo* list = nullptr;
    ASSERT_EQ(OrvGetWifiInterfaceInfo(&list), ORV_STATUS_SUCCESS);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->index, 0u);
    EXPECT_STREQ(list->guid, "{0A1B2C3D-0405-0607-0809-0A0B0C0D0E0F}");
    EXPECT_STREQ(list->description, "First adapter");
    EXPECT_STREQ(list->state, "interface disconnected");
    WifiInterfaceInfo* second = list->next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->index, 1u);
    EXPECT_STREQ(second->guid, "{FFFFFFFF-ABCD-EF01-2345-6789ABCDEF01}");
    EXPECT_EQ(second->description, nullptr);  // empty text: null
    EXPECT_STREQ(second->state, "interface not ready");
    EXPECT_EQ(second->next, nullptr);
    EXPECT_EQ(OrvWifiDestroyInterfaceInfoObject(list), ORV_STATUS_SUCCESS);
}

// The same machine as in the record test, with one difference in the result: the empty description
// is written as "" here, while the record holds a null pointer.
TEST_F(Interfaces, TwoInterfacesAsJsonText) {
    Load(kTwoInterfaces);
    char* json = nullptr;
    ASSERT_EQ(OrvGetWifiInterfaceJasonInfo(&json), ORV_STATUS_SUCCESS);
    // The whole document is compared byte for byte, so key order, the four-space indent, the key
    // spelling "descript" and the lack of a final newline are all fixed for callers.
    EXPECT_STREQ(json,
                 "[\n"
                 "    {\n"
                 "        \"index\": 0,\n"
                 "        \"guid\": \"{0A1B2C3D-0405-0607-0809-0A0B0C0D0E0F}\",\n"
                 "        \"descript\": \"First adapter\",\n"
                 "        \"state\": \"interface disconnected\"\n"
                 "    },\n"
                 "    {\n"
                 "        \"index\": 1,\n"
                 "        \"guid\": \"{FFFFFFFF-ABCD-EF01-2345-6789ABCDEF01}\",\n"
                 "        \"descript\": \"\",\n"
                 "        \"state\": \"interface not ready\"\n"
                 "    }\n"
                 "]");
    EXPECT_EQ(OrvFreeWirelessJsonBuffer(json), ORV_STATUS_SUCCESS);
}

TEST_F(Interfaces, StateTexts) {
    // 0 to 7 are the values of WLAN_INTERFACE_STATE. State 2, an ad hoc network formed, has no
    // text of its own and shares the one for 0; 8 and 1000 lie outside the enumeration and must
    // fall back to that text too.
    const std::pair<int, const char*> cases[] = {
        {0, "interface not ready"},        {1, "interface connected"},
        {2, "interface not ready"},        {3, "interface disconnecting"},
        {4, "interface disconnected"},     {5, "interface associating"},
        {6, "interface discovering"},      {7, "interface authenticating"},
        {8, "interface not ready"},        {1000, "interface not ready"},
    };
    for (const auto& [state, text] : cases) {
        // Each row loads a fresh machine whose scenario ends in the number under test, for example
        // "state":3}]}} for the fourth row.
        Load(R"({"wlan":{"interfaces":[{"guid":"{6B29FC40-CA47-1067-B31D-00DD010662DA}","state":)" +
             std::to_string(state) + "}]}}");
        WifiInterfaceInfo* list = nullptr;
        ASSERT_EQ(OrvGetWifiInterfaceInfo(&list), ORV_STATUS_SUCCESS);
        EXPECT_STREQ(list->state, text) << "state " << state;
        OrvWifiDestroyInterfaceInfoObject(list);
    }
}

// Escaping by the writer's rules: quote, backslash, the named control characters, \u00XX for
// the rest below 0x20, and every byte from 0x7F up copied unchanged (here a 1252 description).
TEST_F(Interfaces, JsonEscapingAndBytesOfTheFileApiCodePage) {
    Load(R"({"wlan":{"interfaces":[{"guid":"{6B29FC40-CA47-1067-B31D-00DD010662DA}",
             "description":"q\" b\\ \b\t\n\f\r \u0001\u001f \u007f caf\u00e9 \u20ac"}]}})");
    char* json = nullptr;
    ASSERT_EQ(OrvGetWifiInterfaceJasonInfo(&json), ORV_STATUS_SUCCESS);
    // Copied so that the library's buffer can be released before the checks, which still print the
    // text when they fail.
    std::string text = json;
    OrvFreeWirelessJsonBuffer(json);
    EXPECT_NE(text.find("\"descript\": \"q\\\" b\\\\ \\b\\t\\n\\f\\r \\u0001\\u001F \x7F caf\xE9 \x80\",\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.back(), '\n');
}

// The characters have no best fit in either code page (Windows writes "a" for a-macron, where the
// simulator writes "?"): both write "?" for the one a code page lacks.
TEST_F(Interfaces, FileApiCodePageIsAskedAtEveryCall) {
    // Both code pages are fixed by the scenario, so the expected bytes do not depend on the
    // machine that runs the test.
    Load(R"({"text":{"ansiCodePage":1252,"oemCodePage":437},
             "wlan":{"interfaces":[{"guid":"{6B29FC40-CA47-1067-B31D-00DD010662DA}",
             "description":"\u00e9\u20ac\u4e00"}]}})");
    // A missing list or description becomes an empty string, so a failure shows as a mismatch
    // instead of a null read. The text is copied before the list that owns it is destroyed.
    auto description = [] {
        WifiInterfaceInfo* list = nullptr;
        EXPECT_EQ(OrvGetWifiInterfaceInfo(&list), ORV_STATUS_SUCCESS);
        std::string d = list && list->description ? list->description : "";
        OrvWifiDestroyInterfaceInfoObject(list);
        return d;
    };
    EXPECT_EQ(description(), "\xE9\x80?");  // 1252 lacks the ideograph
    // Nothing is reloaded between the switch and the next query, so a code page remembered from
    // the first call would give the 1252 bytes again and fail.
    SetFileApisToOEM();
    EXPECT_EQ(description(), "\x82??");  // 437 lacks the euro sign too
    // Switching back shows that the change works in both directions, and leaves the file API
    // setting at ANSI when the test ends.
    SetFileApisToANSI();
    EXPECT_EQ(description(), "\xE9\x80?");
}

TEST_F(Interfaces, Utf8AnsiCodePageGivesMultiByteSequences) {
    // Code page 65001 is UTF-8. The five characters of this description need eight bytes (two for
    // the e with diaeresis, three for the euro sign), so a buffer sized by character count would
    // cut the text short.
    Load(R"({"text":{"ansiCodePage":65001},
             "wlan":{"interfaces":[{"guid":"{6B29FC40-CA47-1067-B31D-00DD010662DA}",
             "description":"Zo\u00eb \u20ac"}]}})");
    WifiInterfaceInfo* list = nullptr;
    ASSERT_EQ(OrvGetWifiInterfaceInfo(&list), ORV_STATUS_SUCCESS);
    EXPECT_STREQ(list->description, "Zo\xC3\xAB \xE2\x82\xAC");
    OrvWifiDestroyInterfaceInfoObject(list);
}

// A GUID that cannot be formatted gives no text, never what the buffer held before (here the
// first interface's GUID, formatted in the same place a moment earlier).
TEST_F(Interfaces, UnformattableGuidIsNoText) {
    Load(kTwoInterfaces);
    // Makes the second StringFromGUID2 call, and only that one, return 0, the function's own
    // failure value. The first call has by then formatted the first interface's GUID.
    sim::AddFault("StringFromGUID2", 0, 2, 1);
    WifiInterfaceInfo* list = nullptr;
    // One GUID without text does not fail the export: the list still has both nodes, and only the
    // affected member is null.
    ASSERT_EQ(OrvGetWifiInterfaceInfo(&list), ORV_STATUS_SUCCESS);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->guid, "{0A1B2C3D-0405-0607-0809-0A0B0C0D0E0F}");
    ASSERT_NE(list->next, nullptr);
    EXPECT_EQ(list->next->guid, nullptr) << list->next->guid;  // empty text: null
    OrvWifiDestroyInterfaceInfoObject(list);
}

TEST_F(Interfaces, NoInterfaceOrNoServiceIsNotFound) {
    // Three different causes give one status: a service with no interfaces, a service that is off,
    // and a scenario with no wlan section.
    for (const char* scenario : {R"({"wlan":{"interfaces":[]}})", R"({"wlan":{"service":false}})", "{}"}) {
        Load(scenario);
        // The pointers start out non-null, so the null checks below pass only if the export itself
        // stores null on failure.
        WifiInterfaceInfo* list = reinterpret_cast<WifiInterfaceInfo*>(1);
        char* json = reinterpret_cast<char*>(1);
        EXPECT_EQ(OrvGetWifiInterfaceInfo(&list), ORV_STATUS_NOT_FOUND) << scenario;
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(OrvGetWifiInterfaceJasonInfo(&json), ORV_STATUS_NOT_FOUND) << scenario;
        EXPECT_EQ(json, nullptr);
        ExpectNothingHeld();
    }
}

TEST_F(Interfaces, SessionPatternAndClientVersion) {
    Load(kTwoInterfaces);
    WifiInterfaceInfo* list = nullptr;
    ASSERT_EQ(OrvGetWifiInterfaceInfo(&list), ORV_STATUS_SUCCESS);
    OrvWifiDestroyInterfaceInfoObject(list);
    // The export ran once, so each count below is one session: open, enumerate, free the service's
    // list, close. They are read after the records were destroyed, so destroying adds no second
    // WlanFreeMemory.
    auto opens = sim::Trace("WlanOpenHandle");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].Member("dwClientVersion"), "2");
    EXPECT_EQ(sim::Trace("WlanEnumInterfaces").size(), 1u);
    EXPECT_EQ(sim::Trace("WlanFreeMemory").size(), 1u);
    EXPECT_EQ(sim::Trace("WlanCloseHandle").size(), 1u);
}

TEST_F(Interfaces, EveryFailingCallLeavesNothingHeld) {
    for (bool asJson : {false, true}) {
        OrvStatus status = 0;
        void* result = nullptr;
        // The result is released inside the run, so whatever is still held afterwards was left by
        // the export. The saved pointer is dangling by then and may only be compared with null.
        auto run = [&] {
            if (asJson) {
                char* json = nullptr;
                status = OrvGetWifiInterfaceJasonInfo(&json);
                result = json;
                OrvFreeWirelessJsonBuffer(json);
            } else {
                WifiInterfaceInfo* list = nullptr;
                status = OrvGetWifiInterfaceInfo(&list);
                result = list;
                OrvWifiDestroyInterfaceInfoObject(list);
            }
        };
        int runs = SweepCallFailures(kTwoInterfaces, run, [&](const std::string& call) {
            // Without a session or an interface list there is nothing to return. Other failures
            // may cost no more than one text, as with StringFromGUID2, so either status is
            // accepted for them.
            if (call == "WlanOpenHandle" || call == "WlanEnumInterfaces")
                EXPECT_EQ(status, ORV_STATUS_NOT_FOUND);
            else
                EXPECT_TRUE(status == ORV_STATUS_SUCCESS || status == ORV_STATUS_NOT_FOUND);
            // Status and pointer must agree in both directions: no success without a result, and
            // no result alongside a failure.
            EXPECT_EQ(status == ORV_STATUS_SUCCESS, result != nullptr);
        });
        // Guards against a sweep that hardly failed anything, which would pass without having
        // checked much.
        EXPECT_GT(runs, 8);
    }
}

TEST_F(Interfaces, AllocationFailures) {
    WifiInterfaceInfo* list = nullptr;
    RunOnceMore(kTwoInterfaces, [&] {
        // Releases the list from the previous run, so the body can be repeated without a leak; on
        // the first run the pointer is null, which the export accepts.
        OrvWifiDestroyInterfaceInfoObject(list);
        ASSERT_EQ(OrvGetWifiInterfaceInfo(&list), ORV_STATUS_SUCCESS);
    });
    ASSERT_TRUE(list && list->next);
    // The number of the allocation is looked up from the node's address instead of being written
    // down, so it follows changes in how many allocations come before it. It must be read while
    // the node is still alive.
    const uint64_t second = sim::MallocCallOf(list->next);
    ASSERT_NE(second, 0u);
    OrvWifiDestroyInterfaceInfoObject(list);
    // The second node cannot be allocated: the first is released, nothing is returned.
    Load(kTwoInterfaces);
    sim::AddFault("malloc", 0, second, 1);
    list = reinterpret_cast<WifiInterfaceInfo*>(1);
    EXPECT_EQ(OrvGetWifiInterfaceInfo(&list), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(list, nullptr);
    // A text copy that cannot be made leaves its member null.
    sim::ClearFaults();
    // The first text copied is the first interface's GUID, so that member alone goes null while
    // the description after it is still copied.
    sim::AddFault("_strdup", 0, 1, 1);
    ASSERT_EQ(OrvGetWifiInterfaceInfo(&list), ORV_STATUS_SUCCESS);
    EXPECT_EQ(list->guid, nullptr);
    EXPECT_STREQ(list->description, "First adapter");
    OrvWifiDestroyInterfaceInfoObject(list);
    // The JSON text that cannot be copied for the caller.
    sim::AddFault("_strdup", 0, 1, 1);
    char* json = reinterpret_cast<char*>(1);
    // The document is a single copied text, so the same fault that cost the record form one member
    // costs the JSON form everything.
    EXPECT_EQ(OrvGetWifiInterfaceJasonInfo(&json), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(json, nullptr);
}

// Every export with an out-argument rejects a null one before any platform call; the destroy
// exports and the JSON release accept null.
TEST_F(Interfaces, NullOutArgumentsAndNullHeads) {
    // The built-in machine is loaded so that a missing service cannot be what makes these calls
    // fail.
    sim::LoadDefaultScenario();
    // Some rows also pass a null or empty text argument; the status must be the same as for the
    // null out-argument alone.
    const std::pair<const char*, std::function<OrvStatus()>> calls[] = {
        {"OrvGetWifiInterfaceInfo", [] { return OrvGetWifiInterfaceInfo(nullptr); }},
        {"OrvGetWifiInterfaceJasonInfo", [] { return OrvGetWifiInterfaceJasonInfo(nullptr); }},
        {"OrvWifiGetNetworkListInfo", [] { return OrvWifiGetNetworkListInfo("{6B29FC40-CA47-1067-B31D-00DD010662DA}", nullptr); }},
        {"OrvWifiGetNetworkListJSONInfo", [] { return OrvWifiGetNetworkListJSONInfo(nullptr, nullptr); }},
        {"OrvWifiGetConnInfo", [] { return OrvWifiGetConnInfo("", nullptr); }},
        {"OrvWifiGetConnJSONInfo", [] { return OrvWifiGetConnJSONInfo(nullptr, nullptr); }},
        {"OrvWifiGetAllConnJSONInfo", [] { return OrvWifiGetAllConnJSONInfo(nullptr); }},
        {"OrvHostedNetworkGetInfo", [] { return OrvHostedNetworkGetInfo(nullptr); }},
        {"OrvHostedNetworkGetJSONInfo", [] { return OrvHostedNetworkGetJSONInfo(nullptr); }},
        {"OrvHostedNetworkGetStartKind", [] { return OrvHostedNetworkGetStartKind(nullptr); }},
        {"OrvGetBTInfo", [] { return OrvGetBTInfo(nullptr); }},
        {"OrvGetBTJSONInfo", [] { return OrvGetBTJSONInfo(nullptr); }},
    };
    for (const auto& [name, call] : calls) {
        // Cleared for each row, so that any call found in the trace belongs to the export named in
        // the message.
        sim::ClearTrace();
        EXPECT_EQ(call(), ORV_STATUS_INVALID_PARAMETER) << name;
        EXPECT_TRUE(sim::Trace().empty()) << name << " made a platform call";
    }
    EXPECT_EQ(OrvFreeWirelessJsonBuffer(nullptr), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvWifiDestroyInterfaceInfoObject(nullptr), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvWifiDestroyNetworkInfoListObject(nullptr), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvWifiDestroyInfoObject(nullptr), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvHostedNetworkDestroyInfoObject(nullptr), ORV_STATUS_SUCCESS);
    EXPECT_EQ(OrvHostedNetworkShareNet(), ORV_STATUS_SUCCESS);
}

// A null text argument is refused with null stored, never read.
TEST_F(Interfaces, NullTextArgumentsStoreNull) {
    sim::LoadDefaultScenario();
    WifiNetworkInfo* networks = reinterpret_cast<WifiNetworkInfo*>(1);
    EXPECT_EQ(OrvWifiGetNetworkListInfo(nullptr, &networks), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(networks, nullptr);
    char* json = reinterpret_cast<char*>(1);
    EXPECT_EQ(OrvWifiGetNetworkListJSONInfo(nullptr, &json), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(json, nullptr);
    ConnInfo* conn = reinterpret_cast<ConnInfo*>(1);
    EXPECT_EQ(OrvWifiGetConnInfo(nullptr, &conn), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(conn, nullptr);
    // Set to non-null again because the JSON call above stored null; otherwise the next null check
    // would pass whatever the export did.
    json = reinterpret_cast<char*>(1);
    EXPECT_EQ(OrvWifiGetConnJSONInfo(nullptr, &json), ORV_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(json, nullptr);
    // This export has no out-argument to reset, so only the status is checked. The GUID is well
    // formed, so the refusal comes from the null arguments after it.
    EXPECT_EQ(OrvWifiSetProfile("{6B29FC40-CA47-1067-B31D-00DD010662DA}", nullptr, nullptr, nullptr, 0),
              ORV_STATUS_INVALID_PARAMETER);
}

}  // namespace
}  // namespace orv::test
