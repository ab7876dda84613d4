#include "bss.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "common/format.h"
#include "platform/win32.h"
#include "wireless/frame/convert.h"
#include "common/json.h"
#include "wireless/frame/phy_names.h"
#include "wireless/frame/wlan_session.h"
#include "wireless/wifi/networks.h"

namespace orv {

Channel ChannelOfFrequency(uint32_t mhz) {
    if (mhz == 2484) return {14, "2.4 GHz"};
    if (mhz >= 2412 && mhz <= 2472 && (mhz - 2407) % 5 == 0) return {(mhz - 2407) / 5, "2.4 GHz"};
    // 6 GHz: channel 2 at 5935 MHz, then channels 1 to 233 from 5955 MHz.
    if (mhz == 5935) return {2, "6 GHz"};
    if (mhz >= 5955 && mhz <= 7115 && (mhz - 5950) % 5 == 0) return {(mhz - 5950) / 5, "6 GHz"};
    if (mhz >= 5160 && mhz <= 5885 && (mhz - 5000) % 5 == 0) return {(mhz - 5000) / 5, "5 GHz"};
    return {};
}

namespace {

// A rate in 500 kbit/s units as a JSON number of Mbit/s: a whole number, or one with ".5".
void WriteRate(JsonWriter& w, USHORT rate) {
    unsigned units = rate & 0x7FFFu;  // the high bit marks a basic rate
    ShortText<16> text = FormatShort<16>(units % 2 ? "%u.5" : "%u", units / 2);
    std::string_view t = text.c_str();
    w.RawValue(t.data(), t.size(), rapidjson::kNumberType);
}

void WriteEntry(JsonWriter& w, const WLAN_BSS_ENTRY& e) {
    const uint32_t mhz = e.ulChCenterFrequency / 1000;
    const Channel channel = ChannelOfFrequency(mhz);
    w.StartObject();
    WriteKeyText(w, "bssid", MacText(e.dot11Bssid).c_str());
    WriteKeyText(w, "ssid", SsidText(e.dot11Ssid, SsidBound::Length));
    WriteKeyText(w, "bssType", BssTypeText(static_cast<uint32_t>(e.dot11BssType)).c_str());
    WriteKeyText(w, "phy", PhyTypeName(static_cast<uint32_t>(e.dot11BssPhyType)));
    WriteKey(w, "rssi");
    w.Int(e.lRssi);
    WriteKey(w, "linkQuality");
    w.Uint(e.uLinkQuality);
    WriteKey(w, "frequencyMHz");
    w.Uint(mhz);
    WriteKey(w, "channel");
    w.Uint(channel.number);
    WriteKeyText(w, "band", channel.band);
    WriteKey(w, "beaconPeriod");
    w.Uint(e.usBeaconPeriod);
    WriteKey(w, "capability");
    w.Uint(e.usCapabilityInformation);
    WriteKey(w, "rates");
    w.StartArray();
    ULONG rates = std::min<ULONG>(e.wlanRateSet.uRateSetLength / sizeof(USHORT), DOT11_RATE_SET_MAX_LENGTH);
    for (ULONG r = 0; r < rates; ++r) WriteRate(w, e.wlanRateSet.usRateSet[r]);
    w.EndArray();
    w.EndObject();
}

}  // namespace

char* GetBssJson(const char* interfaceGuid, const char* ssid) {
    WlanSession session = WlanSession::Open();
    if (!session) return nullptr;
    WlanPtr<WLAN_INTERFACE_INFO_LIST> interfaces = session.EnumInterfaces();
    if (!interfaces) return nullptr;
    const WLAN_INTERFACE_INFO* found = FindInterface(*interfaces, interfaceGuid);
    if (!found) {
        NoteCheck("No Wi-Fi interface has this GUID text (upper case, braced).");
        return nullptr;
    }
    // Every network's entries, filtered here: the service's SSID filter would also need the
    // network's BSS type and security, which an SSID alone does not tell.
    WlanPtr<WLAN_BSS_LIST> list;
    if (ORV_WIN32(WlanGetNetworkBssList, session.get(), &found->InterfaceGuid, nullptr,
                  dot11_BSS_type_any, FALSE, nullptr, list.put()) != ERROR_SUCCESS)
        return nullptr;
    std::vector<const WLAN_BSS_ENTRY*> entries;
    for (DWORD k = 0; k < list->dwNumberOfItems; ++k) {
        const WLAN_BSS_ENTRY& e = list->wlanBssEntries[k];
        if (!ssid || SsidText(e.dot11Ssid, SsidBound::Length) == std::string_view(ssid))
            entries.push_back(&e);
    }
    if (entries.empty()) return nullptr;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const WLAN_BSS_ENTRY* a, const WLAN_BSS_ENTRY* b) { return a->lRssi > b->lRssi; });
    JsonDocument doc(entries.size() * 400);
    JsonWriter& w = doc.writer();
    w.StartArray();
    for (const WLAN_BSS_ENTRY* e : entries) WriteEntry(w, *e);
    w.EndArray();
    return doc.Release();
}

}  // namespace orv
