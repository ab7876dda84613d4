#include "radio.h"

#include <algorithm>
#include <cstddef>

#include "common/failure.h"
#include "common/json.h"
#include "wireless/frame/wlan_session.h"

namespace orv {

namespace {

const char* RadioStateText(DOT11_RADIO_STATE state) {
    if (state == dot11_radio_state_on) return "on";
    if (state == dot11_radio_state_off) return "off";
    return "unknown";
}

// The interface's radio state, with the number of PHYs it holds (at most WLAN_MAX_PHY_INDEX);
// null when it cannot be read.
struct RadioState {
    WlanPtr<void> block;
    DWORD phys = 0;
    const WLAN_PHY_RADIO_STATE& operator[](DWORD k) const {
        return static_cast<const WLAN_RADIO_STATE*>(block.get())->PhyRadioState[k];
    }
};

RadioState QueryRadioState(const WlanSession& session, const GUID& interfaceGuid) {
    RadioState state;
    state.block = QueryBlock("WlanQueryInterface", sizeof(WLAN_RADIO_STATE),
                             [&](DWORD* size, PVOID* data, PWLAN_OPCODE_VALUE_TYPE type) {
                                 return WlanQueryInterface(session.get(), &interfaceGuid,
                                                           wlan_intf_opcode_radio_state, nullptr,
                                                           size, data, type);
                             });
    if (state.block)
        state.phys = std::min<DWORD>(static_cast<const WLAN_RADIO_STATE*>(state.block.get())->dwNumberOfPhys,
                                     WLAN_MAX_PHY_INDEX);
    return state;
}

}  // namespace

char* GetRadioStateJson(const GUID& interfaceGuid) {
    WlanSession session = WlanSession::Open();
    if (!session) return nullptr;
    RadioState state = QueryRadioState(session, interfaceGuid);
    if (state.phys == 0) return nullptr;
    JsonDocument doc(state.phys * 96);
    JsonWriter& w = doc.writer();
    w.StartArray();
    for (DWORD k = 0; k < state.phys; ++k) {
        w.StartObject();
        WriteKey(w, "phyIndex");
        w.Uint(state[k].dwPhyIndex);
        WriteKeyText(w, "software", RadioStateText(state[k].dot11SoftwareRadioState));
        WriteKeyText(w, "hardware", RadioStateText(state[k].dot11HardwareRadioState));
        w.EndObject();
    }
    w.EndArray();
    return doc.Release();
}

OrvStatus SetRadioState(const GUID& interfaceGuid, bool on) {
    WlanSession session = WlanSession::Open();
    if (!session) return ORV_STATUS_ERROR;
    RadioState state = QueryRadioState(session, interfaceGuid);
    if (state.phys == 0) {
        if (state.block) NoteCheck("The interface reports no PHY.");
        return ORV_STATUS_ERROR;
    }
    bool switchedOff = false;
    for (DWORD k = 0; k < state.phys; ++k) {
        // Only the software state can be set; the service ignores the hardware state given.
        WLAN_PHY_RADIO_STATE phy = state[k];
        phy.dot11SoftwareRadioState = on ? dot11_radio_state_on : dot11_radio_state_off;
        if (ORV_WIN32(WlanSetInterface, session.get(), &interfaceGuid, wlan_intf_opcode_radio_state,
                      static_cast<DWORD>(sizeof phy), &phy, nullptr) != ERROR_SUCCESS)
            return ORV_STATUS_ERROR;
        switchedOff |= phy.dot11HardwareRadioState == dot11_radio_state_off;
    }
    if (on && switchedOff) {
        NoteCheck("The radio's hardware switch is off: the radio comes on once it is switched on.");
        return ORV_STATUS_ERROR;
    }
    return ORV_STATUS_SUCCESS;
}

}  // namespace orv
