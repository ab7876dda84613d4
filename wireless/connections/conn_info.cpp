#include "conn_info.h"

namespace orv {

// Not built yet.
ConnInfo* BuildConnInfo(std::string_view) { return nullptr; }
void DestroyConnInfo(ConnInfo*) {}
void WriteConnObjects(JsonWriter&, std::string_view) {}
char* GetConnJson(const char*) { return nullptr; }
char* GetAllConnJson() { return nullptr; }

}  // namespace orv
