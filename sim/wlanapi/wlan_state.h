// What the simulated WLAN service keeps while the machine runs: client sessions, the memory it
// handed out, the hosted network's secondary key, notification registrations and the
// notifications and scans in progress. A member of Machine, guarded by the machine's lock.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace orv::sim {

// A WLAN client session's notification registration (wlan_notify.cpp), and a raised
// notification waiting for the service thread: the registrations present when it was raised.
struct WlanRegistration {
    uint64_t id = 0;
    DWORD source = 0;
    WLAN_NOTIFICATION_CALLBACK callback = nullptr;
    PVOID context = nullptr;
};
struct WlanNotice {
    GUID interfaceGuid{};
    DWORD source = 0;
    DWORD code = 0;
    std::vector<uint8_t> data;
    std::vector<uint64_t> registrations;
    uint64_t dueMs = 0;  // not delivered before this time on the machine's steady clock
};
struct WlanPendingScan {
    GUID interfaceGuid{};
    uint64_t dueMs = 0;  // on the machine's steady clock; unused for a manual scan
    bool manual = false;
};

// How an interface's connections end, as the control API decides them: outcomes queued for the
// next connections (0 connects, else the reason code), whether connections are held pending,
// and the pending ones (by profile name).
struct WlanConnectDecisions {
    GUID interfaceGuid{};
    std::deque<uint32_t> queued;
    bool hold = false;
    std::deque<std::string> pending;
};

struct WlanState {
    std::set<uintptr_t> sessions;
    std::set<const void*> memory;
    // The process's standing with the service, from the scenario's wlan members and changed by
    // the control API: elevated (the privileged hosted network functions answer), location
    // access for desktop apps on (the calls that reveal networks answer).
    bool elevated = true;
    bool locationAccess = true;
    // Hosted network (wlan_hosted.cpp): its state and settings live in the scenario's
    // wlan->hosted; the secondary key as last set (none once a one-time key is used up); the
    // sessions whose WlanHostedNetworkStartUsing keeps it running, and whether it was
    // force-started (tied to no session).
    std::string hostedKey;
    bool hostedKeyIsPassPhrase = false;
    bool hostedKeyPersistent = false;
    std::set<uintptr_t> hostedStartedBy;
    bool hostedForced = false;
    // Notifications (wlan_notify.cpp): registrations by session, raised notifications not yet
    // delivered, the registration whose callback the service thread is running (0: none), and
    // the scans in progress.
    std::map<uintptr_t, WlanRegistration> registrations;
    uint64_t nextRegistration = 1;
    std::deque<WlanNotice> notices;
    uint64_t delivering = 0;
    std::vector<WlanPendingScan> scans;
    std::vector<WlanConnectDecisions> connects;
};

}  // namespace orv::sim
