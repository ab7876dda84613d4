// The simulated WLAN service's notifications and scans: registrations per client session,
// delivery on a service thread of the machine's own (one notification at a time, without the
// machine's lock), and scans that complete after their scenario's duration, or when a test says.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "sim/wlanapi/wlan.h"

namespace orv::sim {

namespace {

// Signalled whenever notifications, deliveries or scans change. Waited on with Lock().
std::condition_variable_any& Changed() {
    // Deliberately never destroyed: the detached service thread may still be waiting on it while
    // the process runs its static destructors.
    static auto* cv = new std::condition_variable_any;  // outlives every thread
    return *cv;
}

// Set once by ServiceThread and read by the wait functions, which return at once there. A callback
// that waited for deliveries would be waiting for its own thread.
thread_local bool t_onServiceThread = false;
// The session whose callback the service thread runs now (0: none).
thread_local uintptr_t t_callbackSession = 0;

// Milliseconds on the steady clock, so changes to the system time do not move due times.
// ServiceThread turns these values back into steady_clock time points, so both places must use the
// same clock.
uint64_t NowMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void ServiceThread();

// Starts the thread at the first notification or scan and never again, even with concurrent
// callers. It is detached because its loop has no end.
void StartServiceThread() {
    static std::once_flag started;
    std::call_once(started, [] { std::thread(ServiceThread).detach(); });
}

// Completes a scan: the interface sees the networks found (null: the scan's), then the outcome
// is notified (failReason 0: the scan's own).
void CompleteScan(Machine& m, const GUID& guid, const std::vector<Network>* networks = nullptr,
                  uint32_t failReason = 0) {
    // The interface may have gone since the scan began; the scan then ends without a notification.
    Interface* i = FindInterface(m, &guid);
    if (!i) return;
    // The scenario's own failure applies only if the caller gave neither a list nor a reason. A
    // caller's list therefore makes a scan succeed that the scenario would fail, while a caller's
    // reason wins even over a list given with it.
    if (!networks && !failReason) failReason = i->scan.failReason;
    if (failReason) {
        // The failure code travels as the notification's data, in the form of a WLAN_REASON_CODE.
        std::vector<uint8_t> data(sizeof(WLAN_REASON_CODE));
        WLAN_REASON_CODE reason = failReason;
        std::memcpy(data.data(), &reason, sizeof reason);
        RaiseWlanNotification(m, guid, wlan_notification_acm_scan_fail, std::move(data));
        return;
    }
    // A scan that brings a list of networks refreshes the interface's list, which is notified
    // after the scan's end (wlan_notification_acm_scan_list_refresh, Windows 8 and later).
    if (!networks && i->scan.networks) networks = &*i->scan.networks;
    // The list is replaced before the notifications are queued, so a callback that asks for the
    // networks finds the new ones.
    if (networks) i->networks = *networks;
    RaiseWlanNotification(m, guid, wlan_notification_acm_scan_complete);
    if (networks) RaiseWlanNotification(m, guid, wlan_notification_acm_scan_list_refresh);
}

// Completes the timed scans that are due; returns the time the next one is due (0: none).
uint64_t CompleteDueScans(Machine& m) {
    // The time is read once for the whole pass. At 1000, with timed scans due at 900, 1500 and
    // 1200, the first completes and 1200 is returned.
    uint64_t now = NowMs(), next = 0;
    for (auto it = m.wlan.scans.begin(); it != m.wlan.scans.end();) {
        // Manual scans are passed over whatever their due time; they wait for EndWlanScans.
        if (!it->manual && it->dueMs <= now) {
            // The GUID is copied and the entry erased before the scan is completed, as the erase
            // destroys the entry. CompleteScan does not touch the list of scans, so the iterator
            // stays valid.
            GUID guid = it->interfaceGuid;
            it = m.wlan.scans.erase(it);
            CompleteScan(m, guid);
            continue;
        }
        if (!it->manual && (next == 0 || it->dueMs < next)) next = it->dueMs;
        ++it;
    }
    return next;
}

// The service thread: completes due scans and delivers each raised notification to the
// registrations present when it was raised and still present, one at a time, without the lock.
void ServiceThread() {
    t_onServiceThread = true;
    // Held for the thread's whole life except while it waits or runs a callback, so the code
    // between those points sees a steady machine.
    std::unique_lock lock(Lock());
    for (;;) {
        Machine& m = TheMachine();
        uint64_t next = CompleteDueScans(m);
        // A notification delivered late holds back the ones raised after it.
        const bool due = !m.wlan.notices.empty() && m.wlan.notices.front().dueMs <= NowMs();
        if (!due) {
            // Sleeps until whichever comes first: with a scan due at 5000 and a notification at
            // 4200, until 4200. Waking early does no harm, as the loop works everything out again.
            if (!m.wlan.notices.empty() && (next == 0 || m.wlan.notices.front().dueMs < next))
                next = m.wlan.notices.front().dueMs;
            if (next)
                Changed().wait_until(lock, std::chrono::steady_clock::time_point(
                                               std::chrono::milliseconds(next)));
            else
                Changed().wait(lock);
            continue;
        }
        // Taken out of the queue before any callback runs, because the queue may change while the
        // lock is released.
        WlanNotice notice = std::move(m.wlan.notices.front());
        m.wlan.notices.pop_front();
        const uint64_t generation = m.generation;
        for (uint64_t id : notice.registrations) {
            // The lock was released during the previous callback. If the generation changed
            // meanwhile, the remaining ids belong to an earlier state of the machine and are
            // dropped.
            if (m.generation != generation) break;
            const WlanRegistration* r = nullptr;
            uintptr_t owner = 0;
            // Searched afresh for each id, since an earlier callback may have removed a
            // registration. Matching by id instead of session keeps an old notification from a
            // session's newer registration.
            for (const auto& [session, reg] : m.wlan.registrations)
                if (reg.id == id) {
                    r = &reg;
                    owner = session;
                }
            if (!r || !r->callback) continue;
            // Callback and context are copied while the lock is held; once it is released, the
            // registration behind `r` may be erased.
            WLAN_NOTIFICATION_CALLBACK callback = r->callback;
            PVOID context = r->context;
            std::vector<uint8_t> data = notice.data;  // the callback's own copy
            WLAN_NOTIFICATION_DATA n{};
            n.NotificationSource = notice.source;
            n.NotificationCode = notice.code;
            n.InterfaceGuid = notice.interfaceGuid;
            n.dwDataSize = static_cast<DWORD>(data.size());
            n.pData = data.empty() ? nullptr : data.data();
            // Set before the lock is released, so that WaitForWlanDelivery cannot miss a callback
            // that is about to run.
            m.wlan.delivering = id;
            lock.unlock();
            t_callbackSession = owner;
            callback(&n, context);
            t_callbackSession = 0;
            lock.lock();
            // Cleared under the lock, which stays held until the next id is set. A thread in
            // WaitForWlanNotifications therefore cannot take the gap between two callbacks for the
            // end of delivery.
            m.wlan.delivering = 0;
            Changed().notify_all();
        }
        // Also wakes the waiters when no callback ran, for instance because all the registrations
        // were gone, since the queue has become shorter all the same.
        Changed().notify_all();
    }
}

}  // namespace

// Queues a notification for the service thread; no callback runs in here. The caller must hold the
// machine's lock, as the registrations and the queue are used without taking it.
void RaiseWlanNotification(Machine& m, const GUID& interfaceGuid, DWORD code, std::vector<uint8_t> data,
                           DWORD source, uint32_t delayMs) {
    WlanNotice notice;
    notice.interfaceGuid = interfaceGuid;
    notice.source = source;
    notice.code = code;
    notice.data = std::move(data);
    // 0 means due at once, since it is below any current time.
    notice.dueMs = delayMs ? NowMs() + delayMs : 0;
    // The receivers are fixed now, so a later registration does not get this notification. Sources
    // are bit flags: a registration for ACM (8) and MSM (16) holds 24 and matches either.
    for (const auto& [session, r] : m.wlan.registrations)
        if (r.source & source) notice.registrations.push_back(r.id);
    // With nobody listening, nothing is queued and the service thread is not started on this
    // account.
    if (notice.registrations.empty()) return;
    m.wlan.notices.push_back(std::move(notice));
    StartServiceThread();
    Changed().notify_all();
}

// Sends both radio states of one PHY together, under the MSM source. phyIndex must be a valid
// index into the interface's radios, as it is not checked here.
void NotifyRadioState(Machine& m, const Interface& i, DWORD phyIndex) {
    std::vector<uint8_t> data(sizeof(WLAN_PHY_RADIO_STATE));
    WLAN_PHY_RADIO_STATE state{};
    state.dwPhyIndex = phyIndex;
    state.dot11SoftwareRadioState = i.radio[phyIndex].software ? dot11_radio_state_on : dot11_radio_state_off;
    state.dot11HardwareRadioState = i.radio[phyIndex].hardware ? dot11_radio_state_on : dot11_radio_state_off;
    std::memcpy(data.data(), &state, sizeof state);
    RaiseWlanNotification(m, i.guid, wlan_notification_msm_radio_state_change, std::move(data),
                          WLAN_NOTIFICATION_SOURCE_MSM);
}

void StartWlanScan(Machine& m, const GUID& interfaceGuid) {
    Interface* i = FindInterface(m, &interfaceGuid);
    if (!i) return;
    // The duration and the manual flag are fixed at the start, whereas CompleteScan reads the
    // networks and the failure when the scan ends.
    m.wlan.scans.push_back({interfaceGuid, NowMs() + i->scan.durationMs, i->scan.manual});
    StartServiceThread();
    // Wakes the service thread so that it can shorten its sleep for this scan, and wakes tests in
    // WaitForWlanScan.
    Changed().notify_all();
}

// Returns the removed registration's id, or 0 if there was none. Its callback may still be
// running, so the caller passes the id to WaitForWlanDelivery once the lock is released.
uint64_t DropWlanRegistration(Machine& m, uintptr_t session) {
    auto it = m.wlan.registrations.find(session);
    if (it == m.wlan.registrations.end()) return 0;
    uint64_t id = it->second.id;
    m.wlan.registrations.erase(it);
    return id;
}

void RefuseInsideCallback(const char* call, HANDLE session) {
    // The session is kept per thread, so only code running on the service thread inside a callback
    // can match. A callback may still make these calls for another session.
    if (!t_callbackSession || t_callbackSession != reinterpret_cast<uintptr_t>(session)) return;
    // WlanRegisterNotification, WlanCloseHandle: "If the client is in the middle of a
    // notification callback when [it] is called ..., [it] will wait for the callback to finish
    // ... Calling this function inside a callback function will result in the call never
    // completing." A test that gets here would hang on Windows; it ends here, loudly.
    std::fprintf(stderr,
                 "simulated WLAN service: %s called inside a WLAN notification callback of the same "
                 "session; on Windows that call never completes (it waits for the callback to "
                 "return)\n",
                 call);
    std::fflush(stderr);
    std::abort();
}

void WaitForWlanDelivery(uint64_t id) {
    // On the service thread the wait would never end if the id were the one being delivered, and
    // no other delivery can be under way there.
    if (id == 0 || t_onServiceThread) return;
    std::unique_lock lock(Lock());
    // Waits for this registration alone; callbacks of other registrations do not hold it up.
    Changed().wait(lock, [&] { return TheMachine().wlan.delivering != id; });
}

// Waits until a scan of the interface is pending, not until it completes. Text that is no GUID
// gives false at once, as the timeout does later.
bool WaitForWlanScan(std::string_view interfaceGuidText, uint32_t timeoutMs) {
    GUID guid{};
    if (!ParseGuidText(interfaceGuidText, guid)) return false;
    std::unique_lock lock(Lock());
    return Changed().wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        const auto& scans = TheMachine().wlan.scans;
        return std::any_of(scans.begin(), scans.end(),
                           [&](const WlanPendingScan& s) { return s.interfaceGuid == guid; });
    });
}

// Starts a scan without a client session, so WlanScan's session and location checks do not apply.
bool RequestWlanScan(std::string_view interfaceGuidText) {
    GUID guid{};
    if (!ParseGuidText(interfaceGuidText, guid)) return false;
    std::lock_guard lock(Lock());
    Machine& m = TheMachine();
    if (!FindInterface(m, &guid)) return false;
    StartWlanScan(m, guid);
    return true;
}

// Ends every pending scan of the interface, timed or manual, with a single outcome: two pending
// scans give one completion. Returns false if there was none, and then nothing is notified to
// clients. The caller holds the lock.
bool EndWlanScans(Machine& m, const GUID& guid, const std::vector<Network>* networks, uint32_t failReason) {
    bool any = false;
    for (auto it = m.wlan.scans.begin(); it != m.wlan.scans.end();) {
        if (it->interfaceGuid == guid) {
            it = m.wlan.scans.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    if (any) CompleteScan(m, guid, networks, failReason);
    Changed().notify_all();
    return any;
}

// Counts from the next privileged call on; a network that is already active stays so.
void SetWlanElevated(bool elevated) {
    std::lock_guard lock(Lock());
    TheMachine().wlan.elevated = elevated;
}

// Read when WlanScan is called, so scans already pending still complete.
void SetWlanLocationAccess(bool on) {
    std::lock_guard lock(Lock());
    TheMachine().wlan.locationAccess = on;
}

bool RemoveWlanInterface(std::string_view interfaceGuidText) {
    GUID guid{};
    if (!ParseGuidText(interfaceGuidText, guid)) return false;
    std::lock_guard lock(Lock());
    Machine& m = TheMachine();
    if (!m.scenario.wlan) return false;
    auto& interfaces = m.scenario.wlan->interfaces;
    auto it = std::find_if(interfaces.begin(), interfaces.end(), [&](const Interface& i) { return i.guid == guid; });
    if (it == interfaces.end()) return false;
    interfaces.erase(it);
    // Pending scans go with the interface and send no completion; clients are told only of the
    // removal.
    m.wlan.scans.erase(std::remove_if(m.wlan.scans.begin(), m.wlan.scans.end(),
                                      [&](const WlanPendingScan& s) { return s.interfaceGuid == guid; }),
                       m.wlan.scans.end());
    RaiseWlanNotification(m, guid, wlan_notification_acm_interface_removal);
    return true;
}

bool CompleteWlanScan(std::string_view interfaceGuidText) {
    GUID guid{};
    if (!ParseGuidText(interfaceGuidText, guid)) return false;
    std::lock_guard lock(Lock());
    // No list and no reason, so the scan ends with its scenario's own outcome. A timed scan can be
    // ended early this way too.
    return EndWlanScans(TheMachine(), guid, nullptr, 0);
}

// Finds the interface's entry or adds an empty one, so callers need not handle a missing entry.
WlanConnectDecisions& ConnectDecisions(Machine& m, const GUID& guid) {
    for (auto& d : m.wlan.connects)
        if (d.interfaceGuid == guid) return d;
    m.wlan.connects.push_back({});
    m.wlan.connects.back().interfaceGuid = guid;
    return m.wlan.connects.back();
}

// True once a connect is pending for the interface, false on timeout. The check itself creates the
// interface's entry if there is none yet.
bool WaitForPendingConnect(const GUID& guid, uint32_t timeoutMs) {
    std::unique_lock lock(Lock());
    return Changed().wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return !ConnectDecisions(TheMachine(), guid).pending.empty();
    });
}

// Lets waiters check their conditions again. Make the change under the lock before calling this,
// or a waiter that has just checked may sleep through it.
void NoteWlanChange() { Changed().notify_all(); }

void WaitForWlanNotifications() {
    if (t_onServiceThread) return;
    std::unique_lock lock(Lock());
    // Both parts are needed, as a notification leaves the queue before its callbacks run. Delayed
    // notifications are waited for as well, pending scans are not.
    Changed().wait(lock, [] {
        Machine& m = TheMachine();
        return m.wlan.notices.empty() && m.wlan.delivering == 0;
    });
}

}  // namespace orv::sim

ORV_SIM_PLATFORM_BEGIN

using orv::sim::Call;

DWORD WlanRegisterNotification(HANDLE hClientHandle, DWORD dwNotifSource, BOOL bIgnoreDuplicate,
                               WLAN_NOTIFICATION_CALLBACK funcCallback, PVOID pCallbackContext,
                               PVOID pReserved, PDWORD pdwPrevNotifSource) {
    // Stays 0 when nothing was replaced or the call fails, and WaitForWlanDelivery then returns at
    // once.
    uint64_t dropped = 0;
    DWORD result;
    {
        // Comes before the Call object, so a call that would hang on Windows ends the process
        // before anything else is done.
        orv::sim::RefuseInsideCallback("WlanRegisterNotification", hClientHandle);
        Call call("WlanRegisterNotification");
        call.Num("dwNotifSource", dwNotifSource)
            .Num("bIgnoreDuplicate", bIgnoreDuplicate)
            .Bool("funcCallback", funcCallback != nullptr);
        if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
        auto& m = call.machine();
        if (pReserved) return call.Return(ERROR_INVALID_PARAMETER);
        if (DWORD e = orv::sim::SessionError(m, hClientHandle)) return call.Return(e);
        if (dwNotifSource != WLAN_NOTIFICATION_SOURCE_NONE && !funcCallback)
            return call.Return(ERROR_INVALID_PARAMETER);
        uintptr_t session = reinterpret_cast<uintptr_t>(hClientHandle);
        auto it = m.wlan.registrations.find(session);
        if (pdwPrevNotifSource) *pdwPrevNotifSource = it == m.wlan.registrations.end() ? 0 : it->second.source;
        // A new registration replaces the old one under a fresh id, so notifications queued for
        // the old callback never reach the new one. Source NONE only removes.
        dropped = orv::sim::DropWlanRegistration(m, session);
        if (dwNotifSource != WLAN_NOTIFICATION_SOURCE_NONE) {
            orv::sim::WlanRegistration r;
            r.id = m.wlan.nextRegistration++;
            r.source = dwNotifSource;
            r.callback = funcCallback;
            r.context = pCallbackContext;
            m.wlan.registrations[session] = r;
        }
        // The result is kept so that the Call object ends with this block. The wait below takes
        // the lock itself and must come after it.
        result = call.Return(ERROR_SUCCESS);
    }
    // Once unregistered, the old callback is not running on the service thread any more.
    orv::sim::WaitForWlanDelivery(dropped);
    return result;
}

// Only starts the scan; success says nothing about its outcome. Scans are refused without location
// access, and that is tested after the arguments, session and interface.
DWORD WlanScan(HANDLE hClientHandle, const GUID* pInterfaceGuid, const PDOT11_SSID pDot11Ssid,
               const PWLAN_RAW_DATA pIeData, PVOID pReserved) {
    Call call("WlanScan");
    call.Guid("InterfaceGuid", pInterfaceGuid)
        .Bool("pDot11Ssid", pDot11Ssid != nullptr)
        .Bool("pIeData", pIeData != nullptr);
    if (auto f = call.Fault()) return call.Return(static_cast<DWORD>(*f));
    auto& m = call.machine();
    if (pReserved || !pInterfaceGuid) return call.Return(ERROR_INVALID_PARAMETER);
    if (DWORD e = orv::sim::SessionError(m, hClientHandle)) return call.Return(e);
    if (!orv::sim::FindInterface(m, pInterfaceGuid)) return call.Return(ERROR_INVALID_PARAMETER);
    if (!m.wlan.locationAccess) return call.Return(ERROR_ACCESS_DENIED);  // reveals networks nearby
    orv::sim::StartWlanScan(m, *pInterfaceGuid);
    return call.Return(ERROR_SUCCESS);  // the outcome is notified when the scan ends
}

ORV_SIM_PLATFORM_END
