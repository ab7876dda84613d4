#include "interfaces.h"

#include "common/c_heap.h"
#include "platform/win32.h"
#include "wireless/frame/convert.h"
#include "common/json.h"
#include "wireless/frame/wlan_session.h"

namespace orv {

// Returns string literals, never null, so the result needs no freeing and stays valid for the
// whole run.
const char* InterfaceStateText(uint32_t state) {
    switch (state) {
    case 1: return "interface connected";
    case 3: return "interface disconnecting";
    case 4: return "interface disconnected";
    case 5: return "interface associating";
    case 6: return "interface discovering";
    case 7: return "interface authenticating";
    default: return "interface not ready";  // 0 not ready, 2 ad hoc network formed, unknown
    }
}

// A session that cannot be opened and a list that cannot be read both give an empty vector, the
// same as a machine without interfaces.
std::vector<InterfaceEntry> CollectInterfaces() {
    std::vector<InterfaceEntry> entries;
    WlanSession session = WlanSession::Open();
    if (!session) return entries;
    WlanPtr<WLAN_INTERFACE_INFO_LIST> list = session.EnumInterfaces();
    if (!list) return entries;
    entries.reserve(list->dwNumberOfItems);
    std::string guid;
    for (DWORD i = 0; i < list->dwNumberOfItems; ++i) {
        const WLAN_INTERFACE_INFO& item = list->InterfaceInfo[i];
        InterfaceEntry& e = entries.emplace_back();
        e.index = i;
        // AppendNarrow adds to the end of the buffer; without this the second entry would hold two
        // GUIDs.
        guid.clear();
        AppendNarrow(GuidTextOf(item.InterfaceGuid).text, FileApiCodePage(), guid);
        e.guid = std::string_view(guid);
        AppendNarrow(item.strInterfaceDescription, FileApiCodePage(), e.description);
        e.state = InterfaceStateText(static_cast<uint32_t>(item.isState));
    }
    return entries;
}

// Frees the texts GetInterfaceRecords fills by CopyText; another text field there needs its line
// here.
void DestroyInterfaceRecords(WifiInterfaceInfo* head) {
    DestroyChain(head, [](WifiInterfaceInfo& n) {
        DestroyText(n.guid);
        DestroyText(n.description);
        DestroyText(n.state);
    });
}

WifiInterfaceInfo* GetInterfaceRecords() {
    std::vector<InterfaceEntry> entries = CollectInterfaces();
    ChainBuilder<WifiInterfaceInfo> chain(DestroyInterfaceRecords);
    for (const InterfaceEntry& e : entries) {
        auto* node = NewRecord<WifiInterfaceInfo>();
        // One failed node gives up the whole result, so the caller never gets a shortened list.
        if (!node) return nullptr;
        node->index = e.index;
        node->guid = CopyText(e.guid.c_str());
        node->description = CopyText(e.description);
        node->state = CopyText(e.state);
        chain.Append(node);
    }
    return chain.Release();
}

char* GetInterfaceJson() {
    std::vector<InterfaceEntry> entries = CollectInterfaces();
    // No interfaces gives null rather than an empty JSON array.
    if (entries.empty()) return nullptr;
    JsonDocument doc(entries.size() * 192);  // about 180 bytes an interface
    JsonWriter& w = doc.writer();
    w.StartArray();
    for (const InterfaceEntry& e : entries) {
        w.StartObject();
        WriteKey(w, "index");
        w.Int(static_cast<int32_t>(e.index));
        WriteKeyText(w, "guid", e.guid);
        WriteKeyText(w, "descript", e.description);
        WriteKeyText(w, "state", e.state);
        w.EndObject();
    }
    w.EndArray();
    return doc.Release();
}

}  // namespace orv
