#include "conn_info.h"

namespace orv {

// Not built yet.
ConnInfo* BuildConnInfo(std::string_view) { return nullptr; }
void DestroyConnInfo(ConnInfo*) {}
char* GetConnJson(const char*) { return nullptr; }
char* GetAllConnJson() { return nullptr; }

}  // namespace orv
