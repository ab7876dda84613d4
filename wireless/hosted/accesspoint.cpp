#include "accesspoint.h"

namespace orv {

// Not built yet.
bool CreateHostedNetwork(const char*, const char*) { return false; }
bool StartHostedNetwork() { return false; }
void StopHostedNetwork() {}

}  // namespace orv
