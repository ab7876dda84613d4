// Bluetooth radios and their known devices: the record tree, the JSON document, the calls made
// to the Bluetooth API, and the simulated Bluetooth stack itself.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "orv_wireless.h"
#include "platform/win32.h"
#include "sim_test.h"

namespace orv::test {
namespace {

// Two radios with their own devices: one device without a name and never used, names outside
// ASCII, a class of device of more than six digits.
constexpr const char* kTwoRadios = R"({ "bluetooth": { "radios": [
  { "name": "Radio A", "address": "00-1A-7D-DA-71-13", "devices": [
    { "name": "Headset", "address": "00-1b-66-00-00-01", "classOfDevice": "0x240404",
      "connected": false, "remembered": true, "authenticated": true,
      "lastSeen": "2026-12-01 10:20:30", "lastUsed": "2026-12-01 09:05:00" },
    { "address": "A4:C3:F0:85:AC:2D", "classOfDevice": 0,
      "lastSeen": null, "lastUsed": null } ] },
  { "name": "Zo\u00eb's radio \u2713", "address": "AA-BB-CC-DD-EE-FF", "devices": [
    { "name": "Clavier \u00e9\u20ac \ud83c\udfb9", "address": "00-1B-66-00-00-02",
      "classOfDevice": "0x1002540", "connected": true, "remembered": true,
      "authenticated": false, "lastSeen": "1999-01-02 03:04:05", "lastUsed": "2000-02-29 23:59:59" } ] }
] } })";

// A radio whose information cannot be read between two good ones; the last has no device.
constexpr const char* kMiddleRadioFails = R"({ "bluetooth": { "radios": [
  { "name": "First", "address": "00-00-00-00-00-01", "devices": [
    { "name": "Mouse", "address": "00-00-00-00-10-01", "classOfDevice": "0x002580",
      "remembered": true, "lastSeen": "2026-01-01 00:00:00", "lastUsed": "2026-01-01 00:00:00" } ] },
  { "name": "Broken", "address": "00-00-00-00-00-02", "infoFails": true, "devices": [
    { "name": "Hidden", "address": "00-00-00-00-20-01" } ] },
  { "address": "00-00-00-00-00-03" }
] } })";


// Follows the next links to the end; a null list, as a radio without devices has, counts as 0.
size_t Count(const BTDeviceInfo* d) {
    size_t n = 0;
    for (; d; d = d->next) ++n;
    return n;
}

// The Bluetooth calls of the trace (and CloseHandle), in order.
std::vector<std::string> BluetoothCalls() {
    // A nonzero result is appended after an equals sign, so a successful call appears as its bare
    // name and an exhausted search as "BluetoothFindNextDevice=259" (ERROR_NO_MORE_ITEMS).
    // CloseHandle is included because radio handles are closed with it, not with a Bluetooth
    // function.
    std::vector<std::string> calls;
    for (const auto& e : sim::Trace())
        if (e.call.rfind("Bluetooth", 0) == 0 || e.call == "CloseHandle")
            calls.push_back(e.result ? e.call + "=" + std::to_string(e.result) : e.call);
    return calls;
}

class Bluetooth : public SimTest {};

// The scenario mixes lower-case hex digits, colons and dashes in its addresses and writes dates
// with dashes. The tree must hold one form: upper-case addresses with dashes and dates with
// slashes, with radios and devices in scenario order.
TEST_F(Bluetooth, TwoRadiosAsRecordTree) {
    Load(kTwoRadios);
    BTRadioInfo* tree = nullptr;
    ASSERT_EQ(OrvGetBTInfo(&tree), ORV_STATUS_SUCCESS);
    ASSERT_NE(tree, nullptr);
    EXPECT_STREQ(tree->name, "Radio A");
    EXPECT_STREQ(tree->address, "00-1A-7D-DA-71-13");
    // Must be an ASSERT: the headset and the record after it are dereferenced below.
    ASSERT_EQ(Count(tree->devices), 2u);
    const BTDeviceInfo* headset = tree->devices;
    EXPECT_STREQ(headset->name, "Headset");
    EXPECT_STREQ(headset->address, "00-1B-66-00-00-01");
    EXPECT_STREQ(headset->classOfDevice, "0x240404");
    EXPECT_STREQ(headset->lastSeen, "2026/12/01 10:20:30");
    EXPECT_STREQ(headset->lastUsed, "2026/12/01 09:05:00");
    EXPECT_EQ(headset->connected, 0);
    EXPECT_EQ(headset->remembered, 1);
    EXPECT_EQ(headset->authenticated, 1);
    const BTDeviceInfo* unnamed = headset->next;
    EXPECT_EQ(unnamed->name, nullptr);  // empty text: null
    EXPECT_STREQ(unnamed->address, "A4-C3-F0-85-AC-2D");
    // The class is padded to at least six hex digits, so 0 gives "0x000000"; a larger value keeps
    // all its digits, as the seven of "0x1002540" below show.
    EXPECT_STREQ(unnamed->classOfDevice, "0x000000");
    // A null time becomes a text of zeros, not a null pointer, so only the missing name is null in
    // this record.
    EXPECT_STREQ(unnamed->lastSeen, "0000/00/00 00:00:00");
    EXPECT_STREQ(unnamed->lastUsed, "0000/00/00 00:00:00");
    // The scenario gives this device no flags, and absent flags read as 0; one sum covers the
    // three.
    EXPECT_EQ(unnamed->connected + unnamed->remembered + unnamed->authenticated, 0);

    const BTRadioInfo* second = tree->next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->next, nullptr);
    // Names arrive as UTF-16 and are returned as UTF-8: U+00EB becomes C3 AB and U+2713 becomes E2
    // 9C 93.
    EXPECT_STREQ(second->name, "Zo\xC3\xAB's radio \xE2\x9C\x93");
    EXPECT_STREQ(second->address, "AA-BB-CC-DD-EE-FF");
    ASSERT_EQ(Count(second->devices), 1u);
    const BTDeviceInfo* keyboard = second->devices;
    // The surrogate pair D83C DFB9 must be joined into the one character U+1F3B9, four bytes in
    // UTF-8; converting each half alone would give different bytes.
    EXPECT_STREQ(keyboard->name, "Clavier \xC3\xA9\xE2\x82\xAC \xF0\x9F\x8E\xB9");
    EXPECT_STREQ(keyboard->classOfDevice, "0x1002540");
    EXPECT_STREQ(keyboard->lastSeen, "1999/01/02 03:04:05");
    EXPECT_STREQ(keyboard->lastUsed, "2000/02/29 23:59:59");
    EXPECT_EQ(keyboard->connected, 1);
    EXPECT_EQ(keyboard->remembered, 1);
    EXPECT_EQ(keyboard->authenticated, 0);
    FreeBluetoothTree(tree);  // LeakSanitizer proves this frees everything
}

// Compares the whole document, so the four-space indentation, the order of the members and the
// spelling "classofDevice" are all fixed by this test. A device without a name has an empty string
// here, where the tree has a null pointer.
TEST_F(Bluetooth, TwoRadiosAsJsonText) {
    Load(kTwoRadios);
    char* json = nullptr;
    ASSERT_EQ(OrvGetBTJSONInfo(&json), ORV_STATUS_SUCCESS);
    EXPECT_STREQ(json,
                 "[\n"
                 "    {\n"
                 "        \"radio_name\": \"Radio A\",\n"
                 "        \"radio_address\": \"00-1A-7D-DA-71-13\",\n"
                 "        \"device_info\": [\n"
                 "            {\n"
                 "                \"name\": \"Headset\",\n"
                 "                \"address\": \"00-1B-66-00-00-01\",\n"
                 "                \"classofDevice\": \"0x240404\",\n"
                 "                \"lastSeen\": \"2026/12/01 10:20:30\",\n"
                 "                \"lastUsed\": \"2026/12/01 09:05:00\",\n"
                 "                \"authenticated\": true,\n"
                 "                \"connected\": false,\n"
                 "                \"remembered\": true\n"
                 "            },\n"
                 "            {\n"
                 "                \"name\": \"\",\n"
                 "                \"address\": \"A4-C3-F0-85-AC-2D\",\n"
                 "                \"classofDevice\": \"0x000000\",\n"
                 "                \"lastSeen\": \"0000/00/00 00:00:00\",\n"
                 "                \"lastUsed\": \"0000/00/00 00:00:00\",\n"
                 "                \"authenticated\": false,\n"
                 "                \"connected\": false,\n"
                 "                \"remembered\": false\n"
                 "            }\n"
                 "        ]\n"
                 "    },\n"
                 "    {\n"
                 "        \"radio_name\": \"Zo\xC3\xAB's radio \xE2\x9C\x93\",\n"
                 "        \"radio_address\": \"AA-BB-CC-DD-EE-FF\",\n"
                 "        \"device_info\": [\n"
                 "            {\n"
                 "                \"name\": \"Clavier \xC3\xA9\xE2\x82\xAC \xF0\x9F\x8E\xB9\",\n"
                 "                \"address\": \"00-1B-66-00-00-02\",\n"
                 "                \"classofDevice\": \"0x1002540\",\n"
                 "                \"lastSeen\": \"1999/01/02 03:04:05\",\n"
                 "                \"lastUsed\": \"2000/02/29 23:59:59\",\n"
                 "                \"authenticated\": false,\n"
                 "                \"connected\": true,\n"
                 "                \"remembered\": true\n"
                 "            }\n"
                 "        ]\n"
                 "    }\n"
                 "]");
    // The text belongs to the caller, who gives it back through this function rather than through
    // free.
    EXPECT_EQ(OrvFreeWirelessJsonBuffer(json), ORV_STATUS_SUCCESS);
}

// The radio whose information cannot be read is left out (its devices are not searched) and
// the radios after it are still listed; a radio without devices has null devices and an empty
// "device_info" array; a radio without a name a null name and an empty "radio_name".
TEST_F(Bluetooth, UnreadableRadioIsLeftOutAndRadioWithoutDevices) {
    Load(kMiddleRadioFails);
    BTRadioInfo* tree = nullptr;
    ASSERT_EQ(OrvGetBTInfo(&tree), ORV_STATUS_SUCCESS);
    ASSERT_NE(tree, nullptr);
    EXPECT_STREQ(tree->name, "First");
    EXPECT_EQ(Count(tree->devices), 1u);
    ASSERT_NE(tree->next, nullptr);
    EXPECT_EQ(tree->next->name, nullptr);
    EXPECT_STREQ(tree->next->address, "00-00-00-00-00-03");
    EXPECT_EQ(tree->next->devices, nullptr);
    EXPECT_EQ(tree->next->next, nullptr);
    FreeBluetoothTree(tree);

    // Drops the calls made for the tree, so that the list compared at the end covers the JSON call
    // alone.
    sim::ClearTrace();
    char* json = nullptr;
    ASSERT_EQ(OrvGetBTJSONInfo(&json), ORV_STATUS_SUCCESS);
    // Copied so that the buffer can be released at once while the checks and their failure
    // messages still have the text.
    std::string text = json;
    OrvFreeWirelessJsonBuffer(json);
    EXPECT_NE(text.find("\"radio_name\": \"First\""), std::string::npos) << text;
    EXPECT_EQ(text.find("Broken"), std::string::npos) << text;
    EXPECT_EQ(text.find("Hidden"), std::string::npos) << text;
    // The pattern runs to the closing bracket of the document, so it also proves that the nameless
    // radio is the last entry.
    EXPECT_NE(text.find("    {\n"
                        "        \"radio_name\": \"\",\n"
                        "        \"radio_address\": \"00-00-00-00-00-03\",\n"
                        "        \"device_info\": []\n"
                        "    }\n"
                        "]"),
              std::string::npos)
        << text;
    // Every radio handle is closed, the unreadable one too; one device search per listed radio.
    EXPECT_EQ(BluetoothCalls(), (std::vector<std::string>{
                                    "BluetoothFindFirstRadio",
                                    "BluetoothGetRadioInfo",
                                    "BluetoothFindFirstDevice",
                                    "BluetoothFindNextDevice=259",
                                    "BluetoothFindDeviceClose",
                                    "CloseHandle",
                                    "BluetoothFindNextRadio",
                                    "BluetoothGetRadioInfo=31",
                                    "CloseHandle",
                                    "BluetoothFindNextRadio",
                                    "BluetoothGetRadioInfo",
                                    "BluetoothFindFirstDevice=259",
                                    "CloseHandle",
                                    "BluetoothFindNextRadio=259",
                                    "BluetoothFindRadioClose",
                                }));
}

TEST_F(Bluetooth, NoRadioIsNotFoundWithNullStored) {
    // The first three scenarios have no radio at all; the last has one that cannot be read, and
    // leaving it out empties the list. The caller cannot tell these cases apart, as each gives
    // ORV_STATUS_NOT_FOUND.
    for (const char* scenario : {"{}", R"({"bluetooth":{}})", R"({"bluetooth":{"radios":[]}})",
                                 R"({"bluetooth":{"radios":[{"infoFails":true}]}})"}) {
        Load(scenario);
        // The value 1 only marks the pointer as not null and is never dereferenced. Finding null
        // afterwards proves that the function stored it on failure too, so a caller that ignores
        // the status does not use a stale pointer.
        BTRadioInfo* tree = reinterpret_cast<BTRadioInfo*>(1);
        char* json = reinterpret_cast<char*>(1);
        EXPECT_EQ(OrvGetBTInfo(&tree), ORV_STATUS_NOT_FOUND) << scenario;
        EXPECT_EQ(tree, nullptr);
        EXPECT_EQ(OrvGetBTJSONInfo(&json), ORV_STATUS_NOT_FOUND) << scenario;
        EXPECT_EQ(json, nullptr);
        ExpectNothingHeld();
    }
}

// The searches are made with the specified sizes and parameters, and no inquiry.
TEST_F(Bluetooth, SearchParameters) {
    Load(kTwoRadios);
    char* json = nullptr;
    ASSERT_EQ(OrvGetBTJSONInfo(&json), ORV_STATUS_SUCCESS);
    OrvFreeWirelessJsonBuffer(json);
    auto radios = sim::Trace("BluetoothFindFirstRadio");
    ASSERT_EQ(radios.size(), 1u);
    // The sizes checked here are those of the 64-bit Windows structures. The 40 bytes of the
    // device search parameters, for example, are 25 bytes of fields, padding up to 32, and an
    // 8-byte handle.
    EXPECT_EQ(radios[0].Member("dwSize"), "4");
    for (const auto& e : sim::Trace("BluetoothGetRadioInfo")) EXPECT_EQ(e.Member("dwSize"), "520");
    auto searches = sim::Trace("BluetoothFindFirstDevice");
    ASSERT_EQ(searches.size(), 2u);
    for (const auto& e : searches) {
        EXPECT_EQ(e.Member("dwSize"), "40");
        EXPECT_EQ(e.Member("pbtdi.dwSize"), "560");
        EXPECT_EQ(e.Member("fReturnAuthenticated"), "1");
        EXPECT_EQ(e.Member("fReturnRemembered"), "1");
        EXPECT_EQ(e.Member("fReturnUnknown"), "1");
        // Leaving this category out loses no device: unknown covers whatever is neither remembered
        // nor authenticated, so the three flags above already take in every device, connected or
        // not.
        EXPECT_EQ(e.Member("fReturnConnected"), "0");
        EXPECT_EQ(e.Member("fIssueInquiry"), "0");
        EXPECT_EQ(e.Member("cTimeoutMultiplier"), "30");
        // The search has to name its radio. With a null handle it would cover every radio, and
        // each radio would list the devices of the others.
        EXPECT_EQ(e.Member("hRadio"), "true");
    }
    for (const auto& e : sim::Trace("BluetoothFindNextDevice")) EXPECT_EQ(e.Member("dwSize"), "560");
}

// A name that fills the whole 248-unit field keeps its first 247 units.
TEST_F(Bluetooth, LongNamesAreCutToTheField) {
    // The simulated field holds 248 UTF-16 units including the terminator, so 247 of these 300
    // letters remain. The same name serves the radio and its device, which have separate name
    // fields.
    std::string name(300, 'n');
    Load(R"({"bluetooth":{"radios":[{"name":")" + name + R"(","devices":[{"name":")" + name +
         R"("}]}]}})");
    BTRadioInfo* tree = nullptr;
    ASSERT_EQ(OrvGetBTInfo(&tree), ORV_STATUS_SUCCESS);
    EXPECT_EQ(std::string(tree->name), name.substr(0, 247));
    EXPECT_EQ(std::string(tree->devices->name), name.substr(0, 247));
    FreeBluetoothTree(tree);
}

TEST_F(Bluetooth, AllocationFailures) {
    // Records are allocated radio A, its two devices, radio B, its device.
    BTRadioInfo* tree = nullptr;
    // The lambda may run more than once, so it first frees the tree of the run before. The last
    // tree is kept, because its records are looked up below.
    RunOnceMore(kTwoRadios, [&] {
        if (tree) FreeBluetoothTree(tree);
        ASSERT_EQ(OrvGetBTInfo(&tree), ORV_STATUS_SUCCESS);
    });
    ASSERT_TRUE(tree && tree->devices && tree->devices->next && tree->next && tree->next->devices);
    // MallocCallOf turns a record's address into the number of the malloc call that made it, which
    // is what AddFault takes below. Looking the numbers up keeps the test independent of how many
    // other blocks, such as texts, are allocated between the records.
    const uint64_t radioA = sim::MallocCallOf(tree), headset = sim::MallocCallOf(tree->devices),
                   secondDevice = sim::MallocCallOf(tree->devices->next),
                   radioB = sim::MallocCallOf(tree->next),
                   keyboard = sim::MallocCallOf(tree->next->devices);
    // Freed only now, since the lookups above need the addresses of the live records.
    FreeBluetoothTree(tree);
    EXPECT_TRUE(0 < radioA && radioA < headset && headset < secondDevice && secondDevice < radioB &&
                radioB < keyboard)
        << radioA << " " << headset << " " << secondDevice << " " << radioB << " " << keyboard;

    // The second radio record fails: everything built so far is released and nothing is returned.
    Load(kTwoRadios);
    sim::AddFault("malloc", 0, radioB, 1);
    // Set to a non-null marker again, so that the null check below shows a store made by the
    // failing call.
    tree = reinterpret_cast<BTRadioInfo*>(1);
    EXPECT_EQ(OrvGetBTInfo(&tree), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(tree, nullptr);
    Load(kTwoRadios);
    sim::AddFault("malloc", 0, radioA, 1);  // the first radio record
    EXPECT_EQ(OrvGetBTInfo(&tree), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(tree, nullptr);

    // The second device of radio A fails: radio A stays with no devices, radio B is complete.
    Load(kTwoRadios);
    // The two kinds of record fail differently. Losing a radio record gives up the whole result,
    // as above; losing a device record gives up only that radio's list. The headset was already
    // built at this point, yet the list is null and not a list of one.
    sim::AddFault("malloc", 0, secondDevice, 1);
    ASSERT_EQ(OrvGetBTInfo(&tree), ORV_STATUS_SUCCESS);
    ASSERT_NE(tree, nullptr);
    EXPECT_STREQ(tree->name, "Radio A");
    EXPECT_EQ(tree->devices, nullptr);
    ASSERT_NE(tree->next, nullptr);
    EXPECT_EQ(Count(tree->next->devices), 1u);
    FreeBluetoothTree(tree);

    // A text that cannot be copied stays null; its record stays in the tree.
    sim::ClearFaults();
    // Only this one copy fails: the headset's address, copied after its name, is still there. The
    // resulting null name looks the same to the caller as a device that has no name.
    sim::AddFault("_strdup", 0, 3, 1);  // radio A name, address, then the headset's name
    ASSERT_EQ(OrvGetBTInfo(&tree), ORV_STATUS_SUCCESS);
    EXPECT_EQ(tree->devices->name, nullptr);
    EXPECT_STREQ(tree->devices->address, "00-1B-66-00-00-01");
    FreeBluetoothTree(tree);

    // The JSON text that cannot be copied for the caller.
    sim::ClearFaults();
    // In the JSON call the first _strdup is the copy of the finished document, so nothing is left
    // to return. The failure is reported as ORV_STATUS_NOT_FOUND, the same status as for a machine
    // without radios.
    sim::AddFault("_strdup", 0, 1, 1);
    char* json = reinterpret_cast<char*>(1);
    EXPECT_EQ(OrvGetBTJSONInfo(&json), ORV_STATUS_NOT_FOUND);
    EXPECT_EQ(json, nullptr);
}

// Every Bluetooth call (and every text conversion) failed in turn, once and from then on: the
// outcome stays consistent and every search and radio handle is closed.
TEST_F(Bluetooth, EveryFailingCallLeavesNothingHeld) {
    for (bool asJson : {false, true}) {
        // These three are written by run and read by the check after it, and both lambdas capture
        // them by reference. They must therefore outlive the sweep and be set afresh on every run.
        OrvStatus status = 0;
        bool result = false;
        size_t radios = 0;
        auto run = [&] {
            radios = 0;
            if (asJson) {
                char* json = nullptr;
                status = OrvGetBTJSONInfo(&json);
                result = json != nullptr;
                // Counts radios by the "radio_name" key, which appears once in each radio object.
                // Stepping one character past a match keeps strstr from finding the same one
                // again, and a null json ends the loop at once with 0.
                for (const char* at = json; at && (at = std::strstr(at, "radio_name")); ++at) ++radios;
                // Also reached with a null json after a failed run, as FreeBluetoothTree below is
                // with a null tree; both have to accept that.
                OrvFreeWirelessJsonBuffer(json);
            } else {
                BTRadioInfo* tree = nullptr;
                status = OrvGetBTInfo(&tree);
                result = tree != nullptr;
                radios = tree ? (tree->next ? 2 : 1) : 0;
                FreeBluetoothTree(tree);
            }
        };
        int runs = SweepCallFailures(kTwoRadios, run, [&](const std::string& call) {
            // Success and a stored result must go together: neither success with null nor an error
            // with a result is allowed.
            EXPECT_EQ(status == ORV_STATUS_SUCCESS, result);
            EXPECT_TRUE(status == ORV_STATUS_SUCCESS || status == ORV_STATUS_NOT_FOUND);
            if (call == "BluetoothFindFirstRadio") {
                // Without the first radio there is no search to continue, so no result is
                // possible.
                EXPECT_EQ(status, ORV_STATUS_NOT_FOUND);
            } else if (call == "BluetoothGetRadioInfo") {
                // One failure leaves one of the two radios, and failing from the first call on
                // leaves none.
                EXPECT_LE(radios, 1u);  // the radio whose information failed is left out
            } else if (call == "BluetoothFindNextRadio") {
                // The first radio came from BluetoothFindFirstRadio, before this call. If the
                // failure hits the call that would have ended the search anyway, both radios are
                // there, so 1 is only the lower bound.
                EXPECT_GE(radios, 1u);  // the radios before it are kept
            } else {
                EXPECT_EQ(radios, 2u);  // a failing device search or conversion loses no radio
            }
        });
        // Guards against a sweep that fails nothing and so passes without having run the checks
        // above.
        EXPECT_GT(runs, 10);
    }
}

// ---- The simulated Bluetooth stack, called directly.

using namespace orv::win32;

// Each device name spells out its own flags, so the expected lists below can be read directly.
// "conn" and "none" are the two that count as unknown. The one device of radio Two shows whether a
// search stays within its radio.
constexpr const char* kCategories = R"({ "bluetooth": { "radios": [
  { "name": "One", "devices": [
    { "name": "auth", "authenticated": true },
    { "name": "rem", "remembered": true },
    { "name": "conn", "connected": true },
    { "name": "none" },
    { "name": "rem+conn", "remembered": true, "connected": true } ] },
  { "name": "Two", "devices": [ { "name": "other", "remembered": true } ] }
] } })";

// Opens the radio search and every radio it yields for the length of a test. The search handle and
// the radio handles are separate resources, so the destructor closes each of them, and does so
// even when a failed ASSERT leaves the test early.
struct OpenRadios {
    HBLUETOOTH_RADIO_FIND find = nullptr;
    std::vector<HANDLE> radios;
    OpenRadios() {
        BLUETOOTH_FIND_RADIO_PARAMS p{};
        p.dwSize = sizeof p;
        HANDLE r = nullptr;
        find = BluetoothFindFirstRadio(&p, &r);
        while (r) {
            radios.push_back(r);
            // Cleared before each call, so that a call which stores no handle ends the loop
            // instead of adding the previous radio a second time.
            r = nullptr;
            BluetoothFindNextRadio(find, &r);
        }
    }
    ~OpenRadios() {
        // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
        // in a destructor.
        for (HANDLE r : radios) EXPECT_TRUE(CloseHandle(r));
        EXPECT_TRUE(BluetoothFindRadioClose(find));
    }
};

// The names a device search returns, or the error of BluetoothFindFirstDevice.
std::string Search(BLUETOOTH_DEVICE_SEARCH_PARAMS p) {
    // The size of the device record is set correctly here, so an error returned by this helper
    // comes from the parameters the caller passed.
    BLUETOOTH_DEVICE_INFO info{};
    info.dwSize = sizeof info;
    HBLUETOOTH_DEVICE_FIND find = BluetoothFindFirstDevice(&p, &info);
    // The first call must deliver a device to succeed, so a search without matches ends here with
    // "error 259" and has no handle to close.
    if (!find) return "error " + std::to_string(GetLastError());
    std::string names;
    // The first device is already in info when the loop starts, hence the test at the end.
    do {
        std::u16string wide(reinterpret_cast<const char16_t*>(info.szName));
        if (!names.empty()) names += ',';
        // Narrows each UTF-16 unit to one char, which is right only for ASCII names such as those
        // in kCategories.
        names.append(wide.begin(), wide.end());
    } while (BluetoothFindNextDevice(find, &info));
    // The loop stops on any failure, and only this error means that the devices ran out. It is
    // read before the close call, which could replace it.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    EXPECT_TRUE(BluetoothFindDeviceClose(find));
    return names;
}

// A device is returned when it is in one of the requested categories; unknown means neither
// remembered nor authenticated. A null hRadio searches every radio.
TEST_F(Bluetooth, StackReturnsTheRequestedCategories) {
    Load(kCategories);
    OpenRadios open;
    ASSERT_EQ(open.radios.size(), 2u);
    struct Case {
        BOOL authenticated, remembered, unknown, connected;
        const char* names;
    };
    // The third row shows that being connected does not make a device known: "conn" is returned as
    // unknown. In the fifth row each device matches at least one category and is still listed
    // once, in scenario order. With no category requested, nothing matches and the search ends
    // with 259.
    const Case cases[] = {
        {1, 0, 0, 0, "auth"},
        {0, 1, 0, 0, "rem,rem+conn"},
        {0, 0, 1, 0, "conn,none"},
        {0, 0, 0, 1, "conn,rem+conn"},
        {1, 1, 1, 0, "auth,rem,conn,none,rem+conn"},
        {0, 0, 0, 0, "error 259"},
    };
    for (const Case& c : cases) {
        BLUETOOTH_DEVICE_SEARCH_PARAMS p{};
        p.dwSize = sizeof p;
        p.fReturnAuthenticated = c.authenticated;
        p.fReturnRemembered = c.remembered;
        p.fReturnUnknown = c.unknown;
        p.fReturnConnected = c.connected;
        p.hRadio = open.radios[0];
        EXPECT_EQ(Search(p), c.names) << c.authenticated << c.remembered << c.unknown << c.connected;
    }
    // hRadio stays null here, so "other" from radio Two follows the devices of radio One.
    BLUETOOTH_DEVICE_SEARCH_PARAMS all{};
    all.dwSize = sizeof all;
    all.fReturnRemembered = TRUE;
    EXPECT_EQ(Search(all), "rem,rem+conn,other");
    all.hRadio = open.radios[1];
    all.fIssueInquiry = TRUE;
    // 48 is the highest multiplier accepted; 49 fails with 87 (ERROR_INVALID_PARAMETER) although
    // the rest of the search is unchanged.
    all.cTimeoutMultiplier = 48;
    EXPECT_EQ(Search(all), "other");
    all.cTimeoutMultiplier = 49;
    EXPECT_EQ(Search(all), "error 87");
}

// Wrong size fields fail with ERROR_REVISION_MISMATCH; each handle closes only with its own
// function; a radio handle outlives its search.
TEST_F(Bluetooth, StackChecksSizesAndHandleKinds) {
    Load(kCategories);
    BLUETOOTH_FIND_RADIO_PARAMS rp{};
    rp.dwSize = 5;
    HANDLE radio = nullptr;
    EXPECT_EQ(BluetoothFindFirstRadio(&rp, &radio), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_REVISION_MISMATCH);
    rp.dwSize = 4;
    HBLUETOOTH_RADIO_FIND find = BluetoothFindFirstRadio(&rp, &radio);
    ASSERT_NE(find, nullptr);
    ASSERT_NE(radio, nullptr);
    // One successful call opens two handles, the search and its first radio, and the failed call
    // before it must have left none.
    EXPECT_EQ(sim::HeldResources().bluetoothHandles, 2);

    BLUETOOTH_RADIO_INFO info{};
    info.dwSize = 519;
    // This function returns its error code directly, while the find functions return null or false
    // and leave the code to GetLastError.
    EXPECT_EQ(BluetoothGetRadioInfo(radio, &info), ERROR_REVISION_MISMATCH);
    info.dwSize = sizeof info;
    // The handle is open but belongs to a radio search, so the kind of a handle is checked and not
    // just whether it is open.
    EXPECT_EQ(BluetoothGetRadioInfo(find, &info), ERROR_INVALID_HANDLE);
    EXPECT_EQ(BluetoothGetRadioInfo(radio, &info), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.szName)), u"One");

    BLUETOOTH_DEVICE_SEARCH_PARAMS sp{};
    sp.dwSize = 39;
    sp.fReturnRemembered = TRUE;
    sp.hRadio = radio;
    // 1306 is ERROR_REVISION_MISMATCH. The search parameters and the device record each carry a
    // size; this call has only the first one wrong, the next call only the second.
    EXPECT_EQ(Search(sp), "error 1306");
    sp.dwSize = sizeof sp;
    BLUETOOTH_DEVICE_INFO device{};
    device.dwSize = 559;
    EXPECT_EQ(BluetoothFindFirstDevice(&sp, &device), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_REVISION_MISMATCH);
    device.dwSize = sizeof device;
    HBLUETOOTH_DEVICE_FIND devices = BluetoothFindFirstDevice(&sp, &device);
    ASSERT_NE(devices, nullptr);
    // The size is checked again on every step, not just on the first. The failed step leaves the
    // search open, which is why it is still counted and closed below.
    device.dwSize = 0;
    EXPECT_FALSE(BluetoothFindNextDevice(devices, &device));
    EXPECT_EQ(GetLastError(), ERROR_REVISION_MISMATCH);
    sp.hRadio = find;  // not a radio
    EXPECT_EQ(Search(sp), "error 6");

    // Each kind closes only with its own function.
    EXPECT_FALSE(CloseHandle(devices));
    EXPECT_FALSE(CloseHandle(find));
    EXPECT_FALSE(BluetoothFindRadioClose(radio));
    EXPECT_FALSE(BluetoothFindDeviceClose(radio));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // The radio search, the radio and the device search are all still held, so the refused closes
    // released nothing.
    EXPECT_EQ(sim::HeldResources().bluetoothHandles, 3);
    EXPECT_TRUE(BluetoothFindDeviceClose(devices));
    EXPECT_TRUE(BluetoothFindRadioClose(find));
    EXPECT_EQ(BluetoothGetRadioInfo(radio, &info), ERROR_SUCCESS);  // still open
    EXPECT_TRUE(CloseHandle(radio));
    EXPECT_FALSE(CloseHandle(radio));
    auto closes = sim::Trace("CloseHandle");
    ASSERT_FALSE(closes.empty());
    // A refused close is traced with its error as the result. In the list made by BluetoothCalls
    // it would read "CloseHandle=6", so closing a radio twice would not pass unnoticed there.
    EXPECT_EQ(closes.back().result, ERROR_INVALID_HANDLE);
}

// Times reach the caller as the stack reports them, with the day of the week filled in but
// not used.
TEST_F(Bluetooth, StackReportsTimesAsGiven) {
    Load(kTwoRadios);
    OpenRadios open;
    BLUETOOTH_DEVICE_SEARCH_PARAMS p{};
    p.dwSize = sizeof p;
    // Selects the headset alone, since the other device of this radio is not remembered.
    p.fReturnRemembered = TRUE;
    p.hRadio = open.radios[0];
    BLUETOOTH_DEVICE_INFO info{};
    info.dwSize = sizeof info;
    HBLUETOOTH_DEVICE_FIND find = BluetoothFindFirstDevice(&p, &info);
    ASSERT_NE(find, nullptr);
    // The first pair of the written address is the most significant byte: 00-1B-66-00-00-01
    // becomes 0x001B66000001.
    EXPECT_EQ(info.Address.ullLong, 0x001B66000001ull);
    EXPECT_EQ(info.ulClassofDevice, 0x240404u);
    EXPECT_EQ(info.stLastSeen.wYear, 2026);
    EXPECT_EQ(info.stLastSeen.wMonth, 12);
    EXPECT_EQ(info.stLastSeen.wDay, 1);
    // SYSTEMTIME counts the days of the week from Sunday as 0. The scenario gives only the date,
    // so the stack has to work this value out.
    EXPECT_EQ(info.stLastSeen.wDayOfWeek, 2);  // a Tuesday
    EXPECT_EQ(info.stLastUsed.wMinute, 5);
    EXPECT_TRUE(BluetoothFindDeviceClose(find));
}

}  // namespace
}  // namespace orv::test
