#include "profiles.h"

namespace orv {

// Not built yet.
bool InstallProfile(const char*, const char*, const char*, const char*, uint32_t) { return false; }

}  // namespace orv
