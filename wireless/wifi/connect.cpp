#include "connect.h"

namespace orv {

// Not built yet.
bool Connect(const char*, const char*) { return false; }
bool Disconnect(const char*) { return false; }

}  // namespace orv
