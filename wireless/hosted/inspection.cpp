#include "inspection.h"

#include <cstring>

#include "accesspoint.h"
#include "common/c_heap.h"
#include "common/failure.h"
#include "common/unique_handle.h"
#include "platform/win32.h"
#include "wireless/connections/conn_info.h"
#include "wireless/frame/algorithms.h"
#include "wireless/frame/convert.h"
#include "wireless/frame/json.h"
#include "wireless/frame/phy_names.h"
#include "wireless/frame/wlan_session.h"

namespace orv {

namespace {

// One hosted network property, or null when the query fails or gives less than `minSize` bytes.
WlanPtr<void> QueryProperty(const HostedNetworkApi& api, const WlanSession& session,
                            WLAN_HOSTED_NETWORK_OPCODE opcode, DWORD minSize) {
    return QueryBlock("WlanHostedNetworkQueryProperty", minSize,
                      [&](DWORD* size, PVOID* data, PWLAN_OPCODE_VALUE_TYPE type) {
        return api.QueryProperty(session.get(), opcode, size, data, type, nullptr);
    });
}

// Serves a finished record's peer list as well as the ChainBuilder that is still collecting one.
void DestroyPeers(HostedNetworkPeer* head) {
    DestroyChain(head, [](HostedNetworkPeer& p) {
        DestroyText(p.macAddress);
        DestroyText(p.peerAuthState);
    });
}

}  // namespace

std::string PeerAuthStateName(uint32_t state) {
    switch (state) {
    case wlan_hosted_network_peer_state_invalid: return "invalid";
    case wlan_hosted_network_peer_state_authenticated: return "authenticated";
    default: return std::string(OtherValueName(state).view());
    }
}

std::optional<HostedNetworkSnapshot> TakeHostedNetworkSnapshot() {
    HostedNetworkSnapshot snapshot;
    const HostedNetworkApi* api = RequireHostedNetworkFunctions();
    if (!api) return std::nullopt;
    WlanSession session = WlanSession::Open();
    if (!session) return std::nullopt;
    std::string state;
    if (!QueryHostedNetworkState(session, state)) return std::nullopt;
    if (state == "unavailable") {
        snapshot.state = state;
        return snapshot;
    }

    // Until an SSID is set the service has no connection settings: it answers
    // ERROR_BAD_CONFIGURATION (WlanHostedNetworkQueryProperty), and the network is reported
    // with an empty SSID.
    DWORD settingsResult = ERROR_SUCCESS;
    WlanPtr<void> settingsData = QueryBlock(
        nullptr, sizeof(WLAN_HOSTED_NETWORK_CONNECTION_SETTINGS),
        [&](DWORD* size, PVOID* data, PWLAN_OPCODE_VALUE_TYPE type) {
            return settingsResult = api->QueryProperty(session.get(), wlan_hosted_network_opcode_connection_settings,
                                                       size, data, type, nullptr);
        });
    const bool configured = settingsResult != ERROR_BAD_CONFIGURATION;
    if (configured) RecordWin32("WlanHostedNetworkQueryProperty", settingsResult);
    if (configured && !settingsData) return std::nullopt;
    WlanPtr<void> securityData = QueryProperty(*api, session, wlan_hosted_network_opcode_security_settings,
                                               sizeof(WLAN_HOSTED_NETWORK_SECURITY_SETTINGS));
    if (!securityData) return std::nullopt;
    // The enable property is read as a BOOL, so it must hold one.
    WlanPtr<void> enableData =
        QueryProperty(*api, session, wlan_hosted_network_opcode_enable, sizeof(BOOL));
    if (!enableData) return std::nullopt;
    WlanPtr<WLAN_HOSTED_NETWORK_STATUS> status;
    DWORD result = api->QueryStatus(session.get(), status.put(), nullptr);
    if (RecordWin32("WlanHostedNetworkQueryStatus", result) != ERROR_SUCCESS || !status) return std::nullopt;

    const auto* settings = static_cast<const WLAN_HOSTED_NETWORK_CONNECTION_SETTINGS*>(settingsData.get());
    const auto* security = static_cast<const WLAN_HOSTED_NETWORK_SECURITY_SETTINGS*>(securityData.get());
    BOOL enabled = FALSE;
    std::memcpy(&enabled, enableData.get(), sizeof enabled);

    snapshot.strGuid = ToNarrow(GuidText(status->IPDeviceID).c_str(), FileApiCodePage());
    snapshot.isAllowed = enabled != FALSE;
    if (settings) snapshot.ssid = SsidText(settings->hostedNetworkSSID, SsidBound::Field);
    uint32_t rawState = static_cast<uint32_t>(status->HostedNetworkState);
    snapshot.state = HostedNetworkStateName(rawState);
    snapshot.numPeers = static_cast<int32_t>(status->dwNumberOfPeers);
    if (rawState == wlan_hosted_network_active) {
        for (int32_t i = 0; i < snapshot.numPeers; ++i) {
            const WLAN_HOSTED_NETWORK_PEER_STATE& peer = status->PeerList[i];
            snapshot.peerList.push_back({MacText(peer.PeerMacAddress),
                                         PeerAuthStateName(static_cast<uint32_t>(peer.PeerAuthState))});
        }
        snapshot.phyType = PhyTypeName(static_cast<uint32_t>(status->dot11PhyType));
    } else {
        snapshot.phyType = "uknown";
    }
    snapshot.bssid = MacText(status->wlanHostedNetworkBSSID);
    snapshot.channelFrequency = status->ulChannelFrequency;
    snapshot.authAlgorithm = AuthAlgorithmName(static_cast<uint32_t>(security->dot11AuthAlgo));
    snapshot.cipherAlgorithm = CipherAlgorithmName(static_cast<uint32_t>(security->dot11CipherAlgo));
    return snapshot;
}

// Accepts null. The texts and lists go first, because the pointers to them are in the record that
// is freed last.
void DestroyHostedNetworkRecord(HostedNetworkInfo* info) {
    if (!info) return;
    DestroyText(info->state);
    DestroyText(info->strGuid);
    DestroyText(info->ssid);
    DestroyText(info->bssid);
    DestroyText(info->key);
    DestroyText(info->phyType);
    DestroyPeers(info->peerList);
    DestroyConnInfo(info->connInfo);
    DestroyText(info->authAlgorithm);
    DestroyText(info->cipherAlgorithm);
    free(static_cast<void*>(info));
}

HostedNetworkInfo* GetHostedNetworkRecord() {
    std::optional<HostedNetworkSnapshot> snapshot = TakeHostedNetworkSnapshot();
    if (!snapshot) return nullptr;
    const HostedNetworkSnapshot& s = *snapshot;
    // The handle owns the record until release() at the end, so an exception in between destroys
    // it with what it holds.
    UniqueHandle<HostedNetworkInfo*, DestroyHostedNetworkRecord> info(NewRecord<HostedNetworkInfo>());
    if (!info) return nullptr;
    info->isAllowed = s.isAllowed ? 1 : 0;
    info->state = CopyText(s.state);
    info->strGuid = CopyText(s.strGuid);
    info->ssid = CopyText(s.ssid);
    info->bssid = CopyText(s.bssid);
    info->key = nullptr;  // never handed out
    info->phyType = CopyText(s.phyType);
    info->channelFrequency = s.channelFrequency;
    info->numPeers = s.numPeers;
    info->authAlgorithm = CopyText(s.authAlgorithm);
    info->cipherAlgorithm = CopyText(s.cipherAlgorithm);

    ChainBuilder<HostedNetworkPeer> peers(DestroyPeers);
    for (const HostedNetworkPeerEntry& e : s.peerList) {
        auto* node = NewRecord<HostedNetworkPeer>();
        if (!node) {  // the peer chain is dropped, the record is still handed out
            // numPeers is already set and keeps its value, so a reader of the record must follow
            // the list and not the count.
            peers.Discard();
            break;
        }
        node->macAddress = CopyText(e.macAddress.c_str());
        node->peerAuthState = CopyText(e.peerAuthState);
        peers.Append(node);
    }
    // The chain now belongs to the record and is freed with it.
    info->peerList = peers.Release();

    // An unavailable network has no device: the empty GUID text would take every adapter, so
    // the record names none, as the JSON form does.
    if (!s.strGuid.empty()) info->connInfo = BuildConnInfo(s.strGuid);
    return info.release();
}

// The result is an array holding one object. The document's size estimate grows with the peers: 3
// of them give 2048 + 3 * 128 = 2432 bytes. Each key must be followed by its value, and each Start
// call needs its End call, so a new field goes in as a whole pair.
char* GetHostedNetworkJson() {
    std::optional<HostedNetworkSnapshot> snapshot = TakeHostedNetworkSnapshot();
    if (!snapshot) return nullptr;
    const HostedNetworkSnapshot& s = *snapshot;
    // About 1,900 bytes, with the adapter's connection object, and 120 a peer.
    JsonDocument doc(2048 + s.peerList.size() * 128);
    JsonWriter& w = doc.writer();
    w.StartArray();
    w.StartObject();
    WriteKey(w, "is_allowed");
    w.Bool(s.isAllowed);
    WriteKeyText(w, "state", s.state);
    WriteKeyText(w, "strGuid", s.strGuid);
    WriteKeyText(w, "ssid", s.ssid);
    WriteKeyText(w, "bssid", s.bssid);
    WriteKeyText(w, "phy_type", s.phyType);
    WriteKey(w, "channel_frequency");
    w.Uint(s.channelFrequency);
    WriteKey(w, "num_peers");
    w.Int(s.numPeers);
    // Without peers the key is left out altogether, not written as an empty array, while num_peers
    // is written either way.
    if (!s.peerList.empty()) {
        WriteKey(w, "peer_list");
        w.StartArray();
        for (const HostedNetworkPeerEntry& e : s.peerList) {
            w.StartObject();
            WriteKeyText(w, "mac_address", e.macAddress);
            WriteKeyText(w, "peer_auth_state", e.peerAuthState);
            w.EndObject();
        }
        w.EndArray();
    }
    WriteKeyText(w, "auth_algorithm", s.authAlgorithm);
    WriteKeyText(w, "cipher_algorithm", s.cipherAlgorithm);
    // Unlike peer_list, this key is always written, even when its array stays empty.
    WriteKey(w, "ConnInfo");
    w.StartArray();
    WriteConnObjects(w, s.strGuid);  // an adapter list that cannot be read leaves it empty
    w.EndArray();
    w.EndObject();
    w.EndArray();
    return doc.Release();
}

}  // namespace orv
