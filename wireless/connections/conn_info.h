// Connection records and documents of the machine's network adapters. The hosted network
// inspection hands out the carrying adapter's records and objects with its own.
#pragma once

#include <string_view>

#include "orv_wireless.h"
#include "wireless/frame/json.h"

namespace orv {

// The chain for the adapter whose GUID text is `name`, or for every adapter when it is empty;
// null when nothing can be reported.
ConnInfo* BuildConnInfo(std::string_view name);
void DestroyConnInfo(ConnInfo* head);
// Writes, into the array `w` has open, one connection object for every adapter whose GUID text
// equals `name` (byte for byte), from a fresh adapter snapshot. False, with nothing written,
// when the snapshot cannot be taken.
bool WriteConnObjects(JsonWriter& w, std::string_view name);

// The single-adapter and the all-Wi-Fi-adapters documents; null when the adapter snapshot
// cannot be taken or the copy fails.
char* GetConnJson(const char* adapterUuid);
char* GetAllConnJson();

}  // namespace orv
