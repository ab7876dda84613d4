// Hosted network control: allow and configure, start, stop.
#pragma once

namespace orv {

// True on success. The arguments have passed the export's checks.
bool CreateHostedNetwork(const char* ssid, const char* key);
bool StartHostedNetwork();
void StopHostedNetwork();

}  // namespace orv
