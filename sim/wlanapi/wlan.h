// The WLAN service's helpers shared by its calls (wlan*.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "sim/core/machine.h"
#include "sim/core/services.h"

namespace orv::sim {

bool IsWlanSession(Machine& m, HANDLE h);
// What a WLAN function answers for its client handle: ERROR_INVALID_PARAMETER for a null one,
// ERROR_INVALID_HANDLE for one that is not an open session, 0 for a session ("WlanCloseHandle",
// "WlanEnumInterfaces": "hClientHandle is NULL or invalid" against "not found in the handle
// table").
DWORD SessionError(Machine& m, HANDLE h);
Interface* FindInterface(Machine& m, const GUID* guid);
// Zero-filled memory that the caller must release with WlanFreeMemory.
void* WlanAllocate(Machine& m, size_t size);

// Raises a notification of `source` (ACM or MSM) for the interface, to be delivered on the
// service thread to the sessions registered for that source now. Lock() held.
void RaiseWlanNotification(Machine& m, const GUID& interfaceGuid, DWORD code,
                           std::vector<uint8_t> data = {},
                           DWORD source = WLAN_NOTIFICATION_SOURCE_ACM);
// The MSM notification of a PHY's radio state (radio_state_change). Lock() held.
void NotifyRadioState(Machine& m, const Interface& i, DWORD phyIndex);
// Starts a scan of the interface. Lock() held.
void StartWlanScan(Machine& m, const GUID& interfaceGuid);
// Removes the session's registration and returns its id (0: none). Lock() held.
uint64_t DropWlanRegistration(Machine& m, uintptr_t session);
// Waits until the service thread is not running the callback of registration `id` (returns at
// once on the service thread itself). Lock() not held.
void WaitForWlanDelivery(uint64_t id);

}  // namespace orv::sim
