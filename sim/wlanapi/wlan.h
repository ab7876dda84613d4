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

// The hosted network stops (wlan_hosted.cpp): an active one goes idle, no start holds it any
// more, a one-time key is used up. Lock() held.
void StopHostedNetwork(Machine& m);
// A session that closes gives up the hosted network start it made with StartUsing; the last one
// to go stops a network that was not force-started. Lock() held.
void EndHostedStart(Machine& m, uintptr_t session);

// Raises a notification of `source` (ACM or MSM) for the interface, to be delivered on the
// service thread to the sessions registered for that source now, not before `delayMs` have
// passed. Lock() held.
void RaiseWlanNotification(Machine& m, const GUID& interfaceGuid, DWORD code,
                           std::vector<uint8_t> data = {},
                           DWORD source = WLAN_NOTIFICATION_SOURCE_ACM, uint32_t delayMs = 0);
// The MSM notification of a PHY's radio state (radio_state_change). Lock() held.
void NotifyRadioState(Machine& m, const Interface& i, DWORD phyIndex);
// Starts a scan of the interface. Lock() held.
void StartWlanScan(Machine& m, const GUID& interfaceGuid);
// Ends the interface's scans in progress: with `failReason` 0 the interface then sees
// `networks` (null: the scenario's scan networks, or the list as it is) and scan-complete is
// notified, else scan-fail with that reason. False when none was in progress. Lock() held.
bool EndWlanScans(Machine& m, const GUID& interfaceGuid, const std::vector<Network>* networks,
                  uint32_t failReason);
// The interface's connection decisions, made when first asked for. Lock() held.
WlanConnectDecisions& ConnectDecisions(Machine& m, const GUID& interfaceGuid);
// Decides the interface's oldest pending connection (0 connects, else the reason code); false
// when none is pending. Lock() held.
bool CompletePendingConnect(Machine& m, const GUID& interfaceGuid, uint32_t reason);
// Waits, at most timeoutMs, until the interface has a pending connection. Lock() not held.
bool WaitForPendingConnect(const GUID& interfaceGuid, uint32_t timeoutMs);
// Wakes the waits of the control API after a change of the WLAN state. Lock() held.
void NoteWlanChange();
// Removes the session's registration and returns its id (0: none). Lock() held.
uint64_t DropWlanRegistration(Machine& m, uintptr_t session);
// Ends the process with a message when called inside a notification callback of `session`, on
// the service thread: `call` for that session would wait for that very callback, and never
// complete, on Windows. Lock() not held.
void RefuseInsideCallback(const char* call, HANDLE session);
// Waits until the service thread is not running the callback of registration `id` (returns at
// once on the service thread itself). Lock() not held.
void WaitForWlanDelivery(uint64_t id);

}  // namespace orv::sim
