// The caller-visible records keep their 64-bit layouts: members in order, natural alignment.
#include <gtest/gtest.h>

#include <cstddef>

#include "orv_wireless.h"
#include "vorsk.h"

namespace {

// One row of the layout table: a label for the failure message, the value the compiler computed
// and the value the binary interface requires. Offsets and sizes share this form, so a single loop
// can check both.
struct Field {
    const char* name;
    size_t actual;
    size_t expected;
};

// A macro because a member name cannot be passed to a function. The # turns each argument into
// text and neighbouring literals join, so AT(ConnInfo, mtu, 12) becomes Field{"ConnInfo.mtu",
// offsetof(ConnInfo, mtu), 12}.
#define AT(type, member, offset) Field{#type "." #member, offsetof(type, member), offset}
// The size catches what offsets cannot, such as a member added at the end or changed padding
// there. BTDeviceInfo has its last listed member at 50 but is 56 bytes long, rounded up to a
// multiple of 8.
#define SIZE(type, size) Field{"sizeof " #type, sizeof(type), size}

TEST(Layout, RecordsKeepTheir64BitOffsets) {
    // Programs built against the header read these records by offset, so moving a member breaks
    // them without any compile error. The numbers assume 8-byte pointers and include the gaps
    // alignment makes: in ConnWifiInfo, oneXEnabled at 49 is followed by rxRate at 52. Reserved
    // members hold their places too: without reserved1 and reserved2, unicastAddresses in ConnInfo
    // would move from 80 to 64. A change to a record in the header must leave the numbers here as
    // they are.
    const Field fields[] = {
        AT(WifiInterfaceInfo, next, 0), AT(WifiInterfaceInfo, index, 8),
        AT(WifiInterfaceInfo, guid, 16), AT(WifiInterfaceInfo, description, 24),
        AT(WifiInterfaceInfo, state, 32), SIZE(WifiInterfaceInfo, 40),

        AT(WifiNetworkInfo, next, 0), AT(WifiNetworkInfo, profileName, 8),
        AT(WifiNetworkInfo, ssid, 16), AT(WifiNetworkInfo, reservedText, 24),
        AT(WifiNetworkInfo, bssType, 32), AT(WifiNetworkInfo, numBssids, 40),
        AT(WifiNetworkInfo, reservedValue, 44), AT(WifiNetworkInfo, networkConnectable, 48),
        AT(WifiNetworkInfo, signalStrength, 52), AT(WifiNetworkInfo, signalQuality, 56),
        AT(WifiNetworkInfo, securityEnabled, 60), AT(WifiNetworkInfo, authAlgorithm, 64),
        AT(WifiNetworkInfo, cipherAlgorithm, 72), AT(WifiNetworkInfo, reservedPointer, 80),
        AT(WifiNetworkInfo, hasProfile, 88), AT(WifiNetworkInfo, isConnected, 89),
        AT(WifiNetworkInfo, isPwRequired, 90), AT(WifiNetworkInfo, isUsernameRequired, 91),
        AT(WifiNetworkInfo, profileInfo, 96), SIZE(WifiNetworkInfo, 104),

        AT(ConnAddress, next, 0), AT(ConnAddress, family, 8), AT(ConnAddress, text, 16),
        SIZE(ConnAddress, 24),

        AT(ConnWifiInfo, connected, 0), AT(ConnWifiInfo, profileName, 8),
        AT(ConnWifiInfo, ssid, 16), AT(ConnWifiInfo, bssid, 24), AT(ConnWifiInfo, bssType, 32),
        AT(ConnWifiInfo, channel, 36), AT(ConnWifiInfo, signalStrength, 40),
        AT(ConnWifiInfo, signalQuality, 44), AT(ConnWifiInfo, securityEnabled, 48),
        AT(ConnWifiInfo, oneXEnabled, 49), AT(ConnWifiInfo, rxRate, 52),
        AT(ConnWifiInfo, txRate, 56), AT(ConnWifiInfo, authAlgorithm, 64),
        AT(ConnWifiInfo, cipherAlgorithm, 72), AT(ConnWifiInfo, phyType, 80),
        AT(ConnWifiInfo, frequencyBand, 88), AT(ConnWifiInfo, reserved, 96),
        SIZE(ConnWifiInfo, 104),

        AT(ConnInfo, next, 0), AT(ConnInfo, index, 8), AT(ConnInfo, mtu, 12),
        AT(ConnInfo, flags, 16), AT(ConnInfo, type, 20), AT(ConnInfo, operStatus, 24),
        AT(ConnInfo, connected, 28), AT(ConnInfo, isDefault, 29), AT(ConnInfo, dhcpEnabled, 30),
        AT(ConnInfo, uuid, 32), AT(ConnInfo, friendlyName, 40), AT(ConnInfo, description, 48),
        AT(ConnInfo, macAddress, 56), AT(ConnInfo, reserved1, 64), AT(ConnInfo, reserved2, 72),
        AT(ConnInfo, unicastAddresses, 80), AT(ConnInfo, gatewayAddresses, 88),
        AT(ConnInfo, dnsServers, 96), AT(ConnInfo, netmask, 104), AT(ConnInfo, wifi, 112),
        AT(ConnInfo, reserved3, 120), AT(ConnInfo, reserved4, 128), SIZE(ConnInfo, 136),

        AT(HostedNetworkPeer, next, 0), AT(HostedNetworkPeer, macAddress, 8),
        AT(HostedNetworkPeer, peerAuthState, 16), SIZE(HostedNetworkPeer, 24),

        AT(HostedNetworkInfo, isAllowed, 0), AT(HostedNetworkInfo, state, 8),
        AT(HostedNetworkInfo, strGuid, 16), AT(HostedNetworkInfo, ssid, 24),
        AT(HostedNetworkInfo, bssid, 32), AT(HostedNetworkInfo, key, 40),
        AT(HostedNetworkInfo, phyType, 48), AT(HostedNetworkInfo, channelFrequency, 56),
        AT(HostedNetworkInfo, numPeers, 60), AT(HostedNetworkInfo, peerList, 64),
        AT(HostedNetworkInfo, connInfo, 72), AT(HostedNetworkInfo, authAlgorithm, 80),
        AT(HostedNetworkInfo, cipherAlgorithm, 88), SIZE(HostedNetworkInfo, 96),

        AT(BTRadioInfo, next, 0), AT(BTRadioInfo, name, 8), AT(BTRadioInfo, address, 16),
        AT(BTRadioInfo, devices, 24), SIZE(BTRadioInfo, 32),

        AT(BTDeviceInfo, next, 0), AT(BTDeviceInfo, name, 8), AT(BTDeviceInfo, address, 16),
        AT(BTDeviceInfo, classOfDevice, 24), AT(BTDeviceInfo, lastSeen, 32),
        AT(BTDeviceInfo, lastUsed, 40), AT(BTDeviceInfo, connected, 48),
        AT(BTDeviceInfo, remembered, 49), AT(BTDeviceInfo, authenticated, 50),
        SIZE(BTDeviceInfo, 56),

        SIZE(OrvStatus, 4),
    };
    // EXPECT lets the loop go on, so one run reports all mismatches. A member that grew usually
    // shifts those behind it as well; the first name reported within a record is then the place to
    // look.
    for (const Field& f : fields) EXPECT_EQ(f.actual, f.expected) << f.name;
}

// Callers may have these numbers compiled in, so they are written out here and not taken from the
// header. Each failure has the top bit set and would be negative as a signed 32-bit number:
// 0xFFFFFEFF is -257 and 0xFFFFFFFF is -1. Code that tests for failure should compare with
// ORV_STATUS_SUCCESS, because "less than zero" is never true for an unsigned value.
TEST(Layout, StatusValues) {
    EXPECT_EQ(ORV_STATUS_SUCCESS, 0u);
    EXPECT_EQ(ORV_STATUS_INVALID_PARAMETER, 0xFFFFFEFFu);
    EXPECT_EQ(ORV_STATUS_UNSUPPORTED, 0xFFFFFCFFu);
    EXPECT_EQ(ORV_STATUS_NOT_FOUND, 0xFFFFFBFFu);
    EXPECT_EQ(ORV_STATUS_ERROR, 0xFFFFF0FFu);
    EXPECT_EQ(ORV_STATUS_NOT_INITIALIZED, 0xFFFFFFFFu);
}

}  // namespace
