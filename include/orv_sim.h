/* OrvSim: the control API of the simulated Windows machine that the libraries talk to on Linux
 * (libOrvSim.so) and, through the stand-ins of the system DLLs, under Wine (OrvSim.dll).
 *
 * A test, a tool or a binding drives the machine from outside through these exports, as the
 * world outside a real laptop would: it loads a scenario, changes an input pin's level, finishes
 * a scan, decides how a connection ends, adds and removes networks, adapters, Bluetooth devices
 * and interfaces, stops the WLAN service, makes a named platform call fail, and reads the trace
 * and what the libraries still hold. The scenario format and the trace are docs/simulator.md's;
 * every JSON text given to an export here is written as a scenario writes it (symbolic names
 * included).
 *
 * Ownership. A text handed back (char** out-arguments) belongs to the caller from the moment the
 * export returns, points into no machine storage, and is released with OrvSimFreeText. Texts
 * given to an export are read during the call only.
 *
 * Statuses (orv_status.h): SUCCESS; INVALID_PARAMETER for a null argument that must be given, a
 * text that is not what the export reads (malformed JSON, an unknown member, a value out of
 * range: OrvSimGetLastError says which and where) and a level or count out of range; NOT_FOUND
 * when the named interface, network, adapter, radio, device or pin is not on the machine (an
 * out-argument is then null); ERROR when the machine cannot do it (a scenario file that cannot be
 * read, a wait that ran out of time, nothing in progress to complete). An export with an
 * out-argument rejects a null one with INVALID_PARAMETER and writes nothing. No export lets an
 * exception escape; an allocation failure gives ERROR.
 *
 * Threads. Every export may be called from any thread, concurrently with the libraries' calls
 * and with each other; each one is one step of the machine (the machine's lock is held for it).
 * Changes raise what the platform would raise (a pin's ValueChanged, a WLAN notification) on the
 * machine's own threads, never on the caller's; the Wait exports wait for those deliveries.
 *
 * Texts are UTF-8. GUID texts are braced, either case. */
#ifndef ORV_SIM_H
#define ORV_SIM_H

#include "orv_status.h"

#if defined(_WIN32) && defined(ORV_SIM_BUILDING)
#  define ORV_SIM_EXPORT __declspec(dllexport)
#elif defined(_WIN32)
#  define ORV_SIM_EXPORT __declspec(dllimport)
#else
#  define ORV_SIM_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Texts and failures */

/* Releases a text handed back by an export of this header; null is accepted. SUCCESS. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimFreeText(char* text);
/* The message of the calling thread's last export of this header that did not succeed (for a
 * scenario, "SOURCE:LINE: MEMBER: what is wrong"), released with OrvSimFreeText. NOT_FOUND with
 * null when it has none. This export and OrvSimFreeText leave it as it is. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimGetLastError(char** message);

/* ---- The scenario */

/* Replaces the machine with the scenario in `json` (source names it in messages; null:
 * "<scenario>"): every session, handle and held resource of the old machine is forgotten, call
 * counts and the trace start again. A scenario that cannot be read gives INVALID_PARAMETER and
 * leaves a machine without any service, as ORV_SIM_SCENARIO does. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimLoadScenario(const char* json, const char* source);
/* The same with the scenario file at `path`; ERROR when the file cannot be read. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimLoadScenarioFile(const char* path);
/* The built-in scenario. SUCCESS. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimLoadDefaultScenario(void);
/* Why the machine has no services: the reader's message for the scenario it was loaded from
 * (ORV_SIM_SCENARIO or a load above), released with OrvSimFreeText. NOT_FOUND with null when
 * that scenario was read. Loads the machine first when nothing has used it yet. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimGetScenarioError(char** message);

/* ---- Services */

/* Starts (running non-zero) or stops the WLAN service: stopped, WlanOpenHandle fails with
 * ERROR_SERVICE_NOT_ACTIVE; sessions already open stay open. NOT_FOUND on a machine without a
 * WLAN service in its scenario. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimSetWlanService(int32_t running);
/* The process's standing with the WLAN service (the scenario's wlan.elevated and
 * wlan.locationAccess, docs/simulator.md): elevated 0, the privileged hosted network functions
 * (the enable property, ForceStart) refuse it with ERROR_ACCESS_DENIED; location access 0, the
 * calls that reveal networks (WlanScan, the network and BSS lists, the current connection) do.
 * SUCCESS. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimSetElevated(int32_t elevated);
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimSetLocationAccess(int32_t on);

/* ---- GPIO */

/* Sets a pin's level as the world outside would (level 0 or 1; another value is
 * INVALID_PARAMETER). A change raises ValueChanged on a runtime thread, with the edge, exactly
 * as the runtime delivers one; the same level raises nothing. NOT_FOUND for a pin the
 * controller lacks. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimSetPinLevel(int32_t pinNumber, int32_t level);
/* A pin as the machine sees it, as JSON released with OrvSimFreeText:
 * {"pin": 4, "level": 0, "driveMode": 0, "debounceTimeout": 0, "open": false,
 *  "registrations": 0} (debounceTimeout in 100-ns units; registrations: the ValueChanged
 * handlers added and not removed). NOT_FOUND with null for a pin the controller lacks. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimGetPinJSON(int32_t pinNumber, char** json);
/* Waits until the runtime's threads have delivered every level change raised so far and have
 * returned from every handler. Returns at once on one of those threads. SUCCESS. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimWaitForGpioEvents(void);

/* ---- WLAN scans and connections */

/* Waits, at most timeoutMs, until a scan of the interface is in progress (WlanScan accepted it
 * and it has not ended). ERROR when none started in that time. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimWaitForScan(const char* interfaceGuid, uint32_t timeoutMs);
/* Ends the interface's scans in progress, manual ones included: the interface then sees
 * `networksJson` (a JSON array of networks as a scenario writes them; null: the scenario's scan
 * networks, or the list as it is) and the service notifies scan-complete. ERROR when no scan
 * was in progress. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimCompleteScan(const char* interfaceGuid, const char* networksJson);
/* Ends the interface's scans in progress with the failure reasonCode (a WLAN_REASON_CODE, not
 * 0): the list stays as it is and the service notifies scan-fail. ERROR when none was. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimFailScan(const char* interfaceGuid, uint32_t reasonCode);
/* How the interface's next connection by profile ends: reasonCode 0 connects, any other value
 * fails with that WLAN_REASON_CODE (e.g. 0x48014, the key mismatch). Each call queues one
 * outcome; a connection that WlanConnect accepts takes the first one queued, and with none
 * queued the scenario's connectFailures decide. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimQueueConnectOutcome(const char* interfaceGuid, uint32_t reasonCode);
/* From now on, connections by `profileName` on the interface fail with reasonCode (0: they
 * succeed again), as the scenario's connectFailures say. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimSetConnectFailure(const char* interfaceGuid, const char* profileName,
                                                          uint32_t reasonCode);
/* Holds (hold non-zero) the interface's connections: one that WlanConnect accepts is notified
 * as started and stays pending until OrvSimCompleteConnect decides it. hold 0 goes back to
 * deciding them at once (pending ones stay pending). */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimHoldConnects(const char* interfaceGuid, int32_t hold);
/* Waits, at most timeoutMs, until a connection of the interface is pending. ERROR when none. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimWaitForConnect(const char* interfaceGuid, uint32_t timeoutMs);
/* Decides the interface's oldest pending connection: reasonCode 0 connects, another value
 * fails with it. ERROR when none is pending. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimCompleteConnect(const char* interfaceGuid, uint32_t reasonCode);
/* Changes the system itself would make, each notified as Windows notifies it (docs/simulator.md,
 * the notification table): a scan of the interface as WlanScan starts it (the scenario's scan
 * says how it ends), a connection by one of its stored profiles and a disconnect as WlanConnect
 * and WlanDisconnect make them, a change of its connection's signal quality (0 to 100), a PHY's
 * hardware radio switch turned on (on non-zero) or off. NOT_FOUND for an unknown interface,
 * profile or PHY. (Adding or removing an interface is notified as its arrival or removal, and a
 * change of the networks it sees as a refreshed list.) */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimStartScan(const char* interfaceGuid);
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimConnect(const char* interfaceGuid, const char* profileName);
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimDisconnect(const char* interfaceGuid);
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimSetSignalQuality(const char* interfaceGuid, uint32_t quality);
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimSetHardwareRadio(const char* interfaceGuid, uint32_t phyIndex, int32_t on);
/* Waits until the service thread has delivered every notification raised so far and has
 * returned from every callback. Returns at once on the service thread. SUCCESS. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimWaitForWlanNotifications(void);
/* The XML of the profile stored under `profileName` on the interface, as the service stores it
 * (keys in the clear), released with OrvSimFreeText. NOT_FOUND with null when none is. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimGetProfile(const char* interfaceGuid, const char* profileName,
                                                   char** xml);
/* The hosted network as the service holds it, as JSON released with OrvSimFreeText:
 * {"state": 1, "enabled": true, "ssid": "Shop", "maxPeers": 100, "keyLength": 12,
 *  "keyIsPassPhrase": true, "keyPersistent": true} (ssid: the bytes as text; the key itself is
 * not given). NOT_FOUND with null on a machine without a WLAN service. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimGetHostedNetworkJSON(char** json);

/* ---- Interfaces, networks, adapters, Bluetooth devices
 *
 * An item is given as a scenario writes it (docs/simulator.md). Add appends it at the end of its
 * list; Change sets the members the text names and keeps the others (an array member, such as an
 * interface's networks, is replaced whole); Remove takes it away. Items are named by their key:
 * an interface by its guid, a network by its SSID text (the first item with that SSID; Remove
 * takes every one), an adapter by its adapterName, a Bluetooth device by its address, a radio
 * by its address (null: the first radio). A change is seen by the next platform call: a list a
 * caller holds stays as it was handed out. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimAddInterface(const char* interfaceJson);
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimChangeInterface(const char* interfaceGuid, const char* interfaceJson);
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimRemoveInterface(const char* interfaceGuid);
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimAddNetwork(const char* interfaceGuid, const char* networkJson);
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimChangeNetwork(const char* interfaceGuid, const char* ssid,
                                                      const char* networkJson);
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimRemoveNetwork(const char* interfaceGuid, const char* ssid);
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimAddAdapter(const char* adapterJson);
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimChangeAdapter(const char* adapterName, const char* adapterJson);
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimRemoveAdapter(const char* adapterName);
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimAddBluetoothDevice(const char* radioAddress, const char* deviceJson);
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimChangeBluetoothDevice(const char* deviceAddress, const char* deviceJson);
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimRemoveBluetoothDevice(const char* deviceAddress);

/* ---- Faults, trace and what is held */

/* From the `from`-th call of `call` counted from now (1 = the next one), for `count` calls
 * (UINT64_MAX: every later one), the call fails with `result`: an HRESULT for runtime members
 * ("GpioPin.Read"), a Win32 error otherwise; calls that return a handle, a pointer or a BOOL fail
 * in their own form and set that error. from 0 is INVALID_PARAMETER. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimAddFault(const char* call, int64_t result, uint64_t from, uint64_t count);
/* Removes every fault, the scenario's included. SUCCESS. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimClearFaults(void);
/* How many times `call` has been made since the scenario was loaded. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimGetCallCount(const char* call, uint64_t* count);
/* Keeps (keep non-zero) the trace in memory from now on, or stops keeping it and forgets it.
 * It starts off, and outlives a new scenario. SUCCESS. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimKeepTrace(int32_t keep);
/* The trace kept so far: the trace file's lines, each ending in a line break ("" when none),
 * released with OrvSimFreeText. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimGetTrace(char** lines);
/* Forgets the trace kept so far. SUCCESS. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimClearTrace(void);
/* What callers still hold, as JSON released with OrvSimFreeText: the trace's exit line's
 * {"wlanSessions": 0, "wlanMemory": 0, "bluetoothHandles": 0, "runtimeReferences": 0}. */
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimGetHeldJSON(char** json);

#ifdef __cplusplus
}
#endif

#endif
