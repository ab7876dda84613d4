// What one subsystem of the library takes from another, declared here so that the subsystem
// folders depend on the frame and not on each other: the Wi-Fi interface list
// (wifi/interfaces.cpp), which the all-adapters document filters by, and an adapter's
// connection records and objects (connections/conn_info.cpp), which the hosted network
// inspection hands out with its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orv_wireless.h"
#include "wireless/frame/convert.h"
#include "wireless/frame/json.h"

namespace orv {

struct InterfaceEntry {
    uint32_t index = 0;       // position in the service's list
    ShortText<40> guid;       // GUID text, in the file-API code page (38 ASCII characters in all)
    std::string description;  // in the file-API code page
    const char* state = "";   // InterfaceStateText
};

// One entry per interface in the service's order; empty when there is none or the service
// cannot be reached.
std::vector<InterfaceEntry> CollectInterfaces();

// The chain for the adapter whose GUID text is `name`, or for every adapter when it is empty;
// null when nothing can be reported.
ConnInfo* BuildConnInfo(std::string_view name);
void DestroyConnInfo(ConnInfo* head);
// Writes, into the array `w` has open, one connection object for every adapter whose GUID text
// equals `name` (byte for byte), from a fresh adapter snapshot. False, with nothing written,
// when the snapshot cannot be taken.
bool WriteConnObjects(JsonWriter& w, std::string_view name);

}  // namespace orv
