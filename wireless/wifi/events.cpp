#include "events.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "common/failure.h"
#include "wireless/frame/convert.h"
#include "wireless/frame/json.h"
#include "wireless/frame/last_error.h"
#include "wireless/frame/wlan_session.h"

namespace orv {

namespace {

struct EventHub;

// A registered pair. `running` and `cancelled` are guarded by the hub's mutex.
struct Subscriber {
    OrvWifiEventCallback callback;
    void* context;
    int running = 0;  // calls of the callback in progress
    bool cancelled = false;
};

// The context the WLAN service hands to OnNotification: the hub, and which session it was
// registered for, so that a session on its way out (or kept by an unload) calls nobody.
struct Listener {
    EventHub* hub;
};

// Everything the events keep, guarded by `mutex`, which is never held while a callback runs or
// while the session is closed (closing waits for the service's delivery in progress, which may
// be waiting for the mutex).
struct EventHub {
    std::mutex mutex;
    std::condition_variable idle;  // a call of a callback ended
    std::vector<std::shared_ptr<Subscriber>> subscribers;
    WlanSession session;           // registered for ACM and MSM notifications
    Listener* listener = nullptr;  // the session's; freed once the session is closed
    bool unloading = false;
    // The threads inside a callback of this library now, once per delivery they are in.
    std::vector<std::thread::id> delivering;

    bool InsideCallback() const {
        return std::find(delivering.begin(), delivering.end(), std::this_thread::get_id()) != delivering.end();
    }
};

// Made at the first registration; replaced after an unload that kept the module (RenewEvents).
std::atomic<EventHub*> g_hub{nullptr};

EventHub& Hub() {
    EventHub* hub = g_hub.load(std::memory_order_acquire);
    if (hub) return *hub;
    auto* fresh = new EventHub;
    if (g_hub.compare_exchange_strong(hub, fresh, std::memory_order_acq_rel)) return *fresh;
    delete fresh;
    return *hub;
}

// Closes a session taken out of the hub, then frees its listener: once WlanCloseHandle has
// returned, the service runs none of its callbacks any more.
void CloseSession(WlanSession session, Listener* listener) {
    if (session)
        WlanRegisterNotification(session.get(), WLAN_NOTIFICATION_SOURCE_NONE, TRUE, nullptr, nullptr,
                                 nullptr, nullptr);
    session.reset();
    delete listener;
}

std::string ProfileNameText(const WCHAR (&field)[WLAN_MAX_NAME_LENGTH]) {
    // A name that fills the field has no terminator.
    WCHAR name[WLAN_MAX_NAME_LENGTH + 1] = {};
    std::copy(field, field + WLAN_MAX_NAME_LENGTH, name);
    return ToNarrow(name, CP_UTF8);
}

// Writes the event of one notification; false for a notification that is no event of ours, or
// that lacks the data its event needs.
bool WriteEvent(JsonWriter& w, const WLAN_NOTIFICATION_DATA& n) {
    const char* name = nullptr;
    const WLAN_CONNECTION_NOTIFICATION_DATA* connection = nullptr;
    bool hasReason = false, hasQuality = false;
    DWORD reason = 0;
    ULONG quality = 0;
    auto connectionData = [&] {
        if (!n.pData || n.dwDataSize < sizeof(WLAN_CONNECTION_NOTIFICATION_DATA)) return false;
        connection = static_cast<const WLAN_CONNECTION_NOTIFICATION_DATA*>(n.pData);
        reason = connection->wlanReasonCode;
        return true;
    };
    if (n.NotificationSource == WLAN_NOTIFICATION_SOURCE_ACM) {
        switch (n.NotificationCode) {
        case wlan_notification_acm_scan_complete: name = "scan_complete"; break;
        case wlan_notification_acm_scan_fail:
            name = "scan_failed";
            hasReason = true;
            reason = WLAN_REASON_CODE_UNKNOWN;
            if (n.pData && n.dwDataSize >= sizeof(WLAN_REASON_CODE))
                std::memcpy(&reason, n.pData, sizeof reason);
            break;
        case wlan_notification_acm_connection_start:
            if (!connectionData()) return false;
            name = "connecting";
            break;
        case wlan_notification_acm_connection_complete:
            if (!connectionData()) return false;
            name = reason == WLAN_REASON_CODE_SUCCESS ? "connected" : "connection_failed";
            hasReason = reason != WLAN_REASON_CODE_SUCCESS;
            break;
        case wlan_notification_acm_disconnected:
            if (!connectionData()) return false;
            name = "disconnected";
            hasReason = reason != WLAN_REASON_CODE_SUCCESS;
            break;
        case wlan_notification_acm_scan_list_refresh: name = "network_list_changed"; break;
        case wlan_notification_acm_interface_arrival: name = "interface_added"; break;
        case wlan_notification_acm_interface_removal: name = "interface_removed"; break;
        default: return false;
        }
    } else if (n.NotificationSource == WLAN_NOTIFICATION_SOURCE_MSM &&
               n.NotificationCode == wlan_notification_msm_signal_quality_change) {
        if (!n.pData || n.dwDataSize < sizeof(ULONG)) return false;
        std::memcpy(&quality, n.pData, sizeof quality);
        name = "signal_quality";
        hasQuality = true;
    } else {
        return false;
    }
    w.StartObject();
    WriteKeyText(w, "interfaceGuid", ToNarrow(GuidText(n.InterfaceGuid).c_str(), CP_UTF8));
    WriteKeyText(w, "event", name);
    if (connection) {
        WriteKeyText(w, "profile", ProfileNameText(connection->strProfileName));
        WriteKeyText(w, "ssid", SsidText(connection->dot11Ssid, SsidBound::Length));
    }
    if (hasReason) {
        WriteKey(w, "reason");
        w.Uint(reason);
        WriteKeyText(w, "message", WlanReasonText(reason));
    }
    if (hasQuality) {
        WriteKey(w, "signalQuality");
        w.Uint(quality);
    }
    w.EndObject();
    return true;
}

// The service's callback: one event, lent to each callback registered now, one after the other,
// on the service's thread and without the hub's lock.
VOID WINAPI OnNotification(PWLAN_NOTIFICATION_DATA data, PVOID context) noexcept {
    auto* listener = static_cast<Listener*>(context);
    if (!data || !listener) return;
    EventHub& hub = *listener->hub;
    try {
        JsonDocument doc(256);
        if (!WriteEvent(doc.writer(), *data)) return;
        // On Windows a thread the C++ runtime did not start gets its identity at its first use,
        // an allocation: without one it could not be found again.
        const std::thread::id self = std::this_thread::get_id();
        if (self == std::thread::id()) return;
        std::vector<std::shared_ptr<Subscriber>> subscribers;
        {
            std::lock_guard lock(hub.mutex);
            if (hub.unloading || hub.listener != listener) return;
            subscribers = hub.subscribers;
            hub.delivering.push_back(self);
        }
        struct Leave {
            EventHub& hub;
            std::thread::id self;
            ~Leave() {
                std::lock_guard lock(hub.mutex);
                hub.delivering.erase(std::find(hub.delivering.begin(), hub.delivering.end(), self));
            }
        } leave{hub, self};
        for (const std::shared_ptr<Subscriber>& s : subscribers) {
            {
                std::lock_guard lock(hub.mutex);
                if (s->cancelled) continue;
                ++s->running;
            }
            struct Done {
                EventHub& hub;
                Subscriber& s;
                ~Done() {
                    std::lock_guard lock(hub.mutex);
                    --s.running;
                    hub.idle.notify_all();
                }
            } done{hub, *s};
            s->callback(doc.text(), s->context);
        }
    } catch (...) {  // no exception goes back into the service
    }
}

}  // namespace

OrvStatus RegisterEventCallback(OrvWifiEventCallback callback, void* context) {
    if (!callback) {
        NoteCheck("The callback is null.");
        return ORV_STATUS_INVALID_PARAMETER;
    }
    EventHub& hub = Hub();
    std::lock_guard lock(hub.mutex);
    for (const auto& s : hub.subscribers)
        if (s->callback == callback && s->context == context) {
            NoteCheck("This callback is registered with this context already.");
            return ORV_STATUS_ERROR;
        }
    auto subscriber = std::make_shared<Subscriber>(Subscriber{callback, context});
    hub.subscribers.reserve(hub.subscribers.size() + 1);  // nothing below can fail once registered
    if (!hub.session) {
        // Neither call waits for a delivery, so the lock may be held.
        WlanSession session = WlanSession::Open();
        if (!session) return ORV_STATUS_ERROR;
        auto listener = std::make_unique<Listener>(Listener{&hub});
        if (ORV_WIN32(WlanRegisterNotification, session.get(),
                      WLAN_NOTIFICATION_SOURCE_ACM | WLAN_NOTIFICATION_SOURCE_MSM, TRUE, &OnNotification,
                      listener.get(), nullptr, nullptr) != ERROR_SUCCESS)
            return ORV_STATUS_ERROR;  // nothing was registered, so closing waits for nothing
        hub.session = std::move(session);
        hub.listener = listener.release();
    }
    hub.subscribers.push_back(std::move(subscriber));
    return ORV_STATUS_SUCCESS;
}

OrvStatus UnregisterEventCallback(OrvWifiEventCallback callback, void* context) {
    EventHub& hub = Hub();
    std::shared_ptr<Subscriber> removed;
    WlanSession closing;
    Listener* listener = nullptr;
    {
        std::unique_lock lock(hub.mutex);
        const bool inside = hub.InsideCallback();
        auto it = std::find_if(hub.subscribers.begin(), hub.subscribers.end(), [&](const auto& s) {
            return s->callback == callback && s->context == context;
        });
        if (it != hub.subscribers.end()) {
            removed = std::move(*it);
            hub.subscribers.erase(it);
            removed->cancelled = true;
        }
        // Inside a callback neither waiting nor closing can be done: the call in progress may be
        // the caller's own, and the service does not let a session be closed from its callback.
        // The session, idle, is then closed by the next call from outside (or the unload).
        if (!inside) {
            if (removed) hub.idle.wait(lock, [&] { return removed->running == 0; });
            if (hub.subscribers.empty() && hub.session) {
                closing = std::move(hub.session);
                listener = std::exchange(hub.listener, nullptr);
            }
        }
    }
    CloseSession(std::move(closing), listener);
    if (!removed) {
        NoteCheck("This callback is not registered with this context.");
        return ORV_STATUS_NOT_FOUND;
    }
    return ORV_STATUS_SUCCESS;
}

bool ReleaseEvents(bool wait) {
    EventHub* hub = g_hub.load(std::memory_order_acquire);
    if (!hub) return true;
    WlanSession closing;
    Listener* listener = nullptr;
    {
        std::unique_lock lock(hub->mutex);
        hub->unloading = true;
        std::vector<std::shared_ptr<Subscriber>> subscribers = std::move(hub->subscribers);
        hub->subscribers.clear();
        for (const auto& s : subscribers) s->cancelled = true;
        auto idle = [&] {
            return std::all_of(subscribers.begin(), subscribers.end(), [](const auto& s) { return s->running == 0; });
        };
        if (wait) hub->idle.wait(lock, idle);
        else if (!idle()) return false;
        closing = std::move(hub->session);
        listener = std::exchange(hub->listener, nullptr);
    }
    CloseSession(std::move(closing), listener);
    delete g_hub.exchange(nullptr, std::memory_order_acq_rel);
    return true;
}

void RenewEvents() {
    EventHub* hub = g_hub.load(std::memory_order_acquire);
    if (!hub) return;
    bool unloaded;
    {
        std::lock_guard lock(hub->mutex);
        unloaded = hub->unloading;
    }
    // The kept state stays for the callbacks and the session that may still use it.
    if (unloaded) g_hub.store(nullptr, std::memory_order_release);
}

}  // namespace orv
