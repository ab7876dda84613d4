// The Bluetooth stack's control exports (include/orv_sim.h): the devices the radios know.
#include "sim/core/control_api.h"
#include "sim/core/machine.h"

namespace orv::sim {

namespace {

// "00-1A-2B-3C-4D-5E" (or with colons) as the 48-bit address the stack keeps; false when not one.
bool ParseAddress(const char* text, uint64_t& address) {
    // A null text becomes an empty one and fails the length test. 17 characters are six pairs of
    // digits with five separators between them.
    std::string_view t = text ? text : "";
    if (t.size() != 17) return false;
    address = 0;
    for (size_t i = 0; i < 17; i += 3) {
        // The first pair ends up in the highest byte: after "00-1A-2B" the value is 0x001A2B. On a
        // bad character `address` is left half built, so callers use it only after true.
        int hi = HexDigit(t[i]), lo = HexDigit(t[i + 1]);
        // The last pair starts at 15 and has no separator after it, so `i + 2 < 17` keeps the test
        // from reading t[17]. Hyphens and colons may be mixed.
        if (hi < 0 || lo < 0 || (i + 2 < 17 && t[i + 2] != '-' && t[i + 2] != ':')) return false;
        address = (address << 8) | static_cast<uint64_t>(hi * 16 + lo);
    }
    return true;
}

// The radio and index of the device with `address`, or false.
bool FindDevice(Machine& m, uint64_t address, size_t& radio, size_t& device) {
    // The out-parameters are the loop counters themselves, so they name a device only when the
    // result is true. The caller holds the machine's lock, since the lists are read here and the
    // positions stay good only while nobody changes them.
    if (!m.scenario.bluetooth) return false;
    auto& radios = m.scenario.bluetooth->radios;
    for (radio = 0; radio < radios.size(); ++radio)
        for (device = 0; device < radios[radio].devices.size(); ++device)
            if (radios[radio].devices[device].address == address) return true;
    return false;
}

}  // namespace

}  // namespace orv::sim

using namespace orv::sim;
#if !defined(_WIN32)
using namespace orv::win32;  // the platform's types (GUID)
#endif

extern "C" {

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimAddBluetoothDevice(const char* radioAddress, const char* deviceJson) {
    return Guarded([&] {
        if (!deviceJson) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no device");
        uint64_t radioAt = 0;
        // A null radio address is allowed and selects the machine's first radio; a text that is
        // present has to parse.
        if (radioAddress && !ParseAddress(radioAddress, radioAt))
            return Refuse(ORV_STATUS_INVALID_PARAMETER, "expected a radio address such as 00-1A-7D-DA-71-13");
        BtDevice item;
        std::string error;
        // The JSON is read before the lock is taken, so a malformed device is refused without
        // touching the machine.
        if (!ParseBtDevice(deviceJson, "<device>", item, error)) return Refuse(ORV_STATUS_INVALID_PARAMETER, error);
        std::lock_guard lock(Lock());
        Machine& m = TheMachine();
        BtRadio* radio = nullptr;
        if (m.scenario.bluetooth)
            for (BtRadio& r : m.scenario.bluetooth->radios)
                if (!radio && (!radioAddress || r.address == radioAt)) radio = &r;
        if (!radio) return Refuse(ORV_STATUS_NOT_FOUND, "the machine has no such Bluetooth radio");
        size_t r, d;
        // The search covers every radio, not just the chosen one: FindDevice stops at the first
        // match, so an address must be unique for the change and remove calls to reach the right
        // device.
        if (FindDevice(m, item.address, r, d))
            return Refuse(ORV_STATUS_INVALID_PARAMETER, "a radio knows a device of that address");
        // Appending leaves the positions of the devices already listed as they were, so open
        // device searches need no adjustment here, unlike on removal.
        radio->devices.push_back(std::move(item));
        return ORV_STATUS_SUCCESS;
    });
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimChangeBluetoothDevice(const char* deviceAddress, const char* deviceJson) {
    return Guarded([&] {
        uint64_t address = 0;
        if (!ParseAddress(deviceAddress, address))
            return Refuse(ORV_STATUS_INVALID_PARAMETER, "expected a device address such as 00-1B-66-00-00-01");
        if (!deviceJson) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no device");
        std::lock_guard lock(Lock());
        Machine& m = TheMachine();
        size_t r, d;
        if (!FindDevice(m, address, r, d)) return Refuse(ORV_STATUS_NOT_FOUND, std::string("no device ") + deviceAddress);
        // The JSON is read into a copy, so a refusal below leaves the stored device unchanged.
        // Copying needs the lock, which is why it is taken before parsing here.
        BtDevice changed = m.scenario.bluetooth->radios[r].devices[d];
        std::string error;
        if (!ParseBtDevice(deviceJson, "<device>", changed, error)) return Refuse(ORV_STATUS_INVALID_PARAMETER, error);
        size_t r2, d2;
        // An unchanged address is not looked up, as the search would find the device being changed
        // and refuse it.
        if (changed.address != address && FindDevice(m, changed.address, r2, d2))
            return Refuse(ORV_STATUS_INVALID_PARAMETER, "a radio knows a device of that address");
        // The device keeps its radio and index, so positions held by open searches still refer to
        // it, even under a new address.
        m.scenario.bluetooth->radios[r].devices[d] = std::move(changed);
        return ORV_STATUS_SUCCESS;
    });
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimRemoveBluetoothDevice(const char* deviceAddress) {
    return Guarded([&] {
        uint64_t address = 0;
        if (!ParseAddress(deviceAddress, address))
            return Refuse(ORV_STATUS_INVALID_PARAMETER, "expected a device address such as 00-1B-66-00-00-01");
        std::lock_guard lock(Lock());
        Machine& m = TheMachine();
        size_t r, d;
        if (!FindDevice(m, address, r, d)) return Refuse(ORV_STATUS_NOT_FOUND, std::string("no device ") + deviceAddress);
        auto& devices = m.scenario.bluetooth->radios[r].devices;
        devices.erase(devices.begin() + static_cast<std::ptrdiff_t>(d));
        // Open device searches hold positions in the radios' lists: the removed device leaves
        // them (it is not handed out any more), the later ones move up.
        for (auto& [handle, h] : m.bluetooth.handles) {
            // Radio and radio search handles hold radio indexes, which removing a device does not
            // shift.
            if (h.kind != BluetoothHandle::Kind::DeviceSearch) continue;
            std::vector<std::pair<size_t, size_t>> kept;
            size_t next = h.next;
            for (size_t k = 0; k < h.devices.size(); ++k) {
                auto [kr, kd] = h.devices[k];
                if (kr == r && kd == d) {
                    // The comparison uses the old h.next, since k counts positions in the old
                    // list. With three devices found, next 2 and the one at k = 1 removed, next
                    // becomes 1, which is where the third device now stands.
                    if (k < h.next) --next;
                    continue;
                }
                // Later devices of the same radio move down by one, as the erase did: with d = 1,
                // (r, 2) becomes (r, 1). Positions on other radios stay.
                kept.emplace_back(kr, kr == r && kd > d ? kd - 1 : kd);
            }
            h.devices = std::move(kept);
            h.next = next;
        }
        return ORV_STATUS_SUCCESS;
    });
}

}  // extern "C"
