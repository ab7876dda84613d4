// The IP Helper's control exports (include/orv_sim.h): the network adapters.
#include <algorithm>

#include "sim/core/control_api.h"
#include "sim/core/machine.h"

namespace orv::sim {

namespace {

// The pointer aims into the adapters vector, so adding or erasing an adapter invalidates it. The
// exports below take Lock() before calling this and hold it until they are done with the result.
// Null covers both a machine with no IP Helper section and a name that matches no adapter exactly.
Adapter* FindAdapter(Machine& m, std::string_view name) {
    if (!m.scenario.ipHelper) return nullptr;
    for (Adapter& a : m.scenario.ipHelper->adapters)
        if (a.adapterName == name) return &a;
    return nullptr;
}

}  // namespace

}  // namespace orv::sim

using namespace orv::sim;
#if !defined(_WIN32)
using namespace orv::win32;  // the platform's types (GUID)
#endif

extern "C" {

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimAddAdapter(const char* adapterJson) {
    return Guarded([&] {
        if (!adapterJson) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no adapter");
        Adapter item;
        std::string error;
        // Parsing needs nothing from the machine, so it runs before the lock is taken.
        if (!ParseAdapter(adapterJson, "<adapter>", item, error)) return Refuse(ORV_STATUS_INVALID_PARAMETER, error);
        std::lock_guard lock(Lock());
        Machine& m = TheMachine();
        if (FindAdapter(m, item.adapterName))
            return Refuse(ORV_STATUS_INVALID_PARAMETER, "the machine has an adapter " + item.adapterName);
        // The section is optional, and the first adapter added brings it into being.
        if (!m.scenario.ipHelper) m.scenario.ipHelper.emplace();
        m.scenario.ipHelper->adapters.push_back(std::move(item));
        return ORV_STATUS_SUCCESS;
    });
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimChangeAdapter(const char* adapterName, const char* adapterJson) {
    return Guarded([&] {
        if (!adapterName || !adapterJson) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no adapter name or no adapter");
        std::lock_guard lock(Lock());
        Machine& m = TheMachine();
        Adapter* a = FindAdapter(m, adapterName);
        if (!a) return Refuse(ORV_STATUS_NOT_FOUND, std::string("no adapter ") + adapterName);
        // The text is parsed into a copy, so a refusal here or at the name check below leaves the
        // listed adapter as it was.
        Adapter changed = *a;
        std::string error;
        if (!ParseAdapter(adapterJson, "<adapter>", changed, error)) return Refuse(ORV_STATUS_INVALID_PARAMETER, error);
        // An unchanged name skips the lookup, which would otherwise find the adapter itself and
        // refuse it as a duplicate.
        if (changed.adapterName != a->adapterName && FindAdapter(m, changed.adapterName))
            return Refuse(ORV_STATUS_INVALID_PARAMETER, "the machine has an adapter " + changed.adapterName);
        *a = std::move(changed);
        return ORV_STATUS_SUCCESS;
    });
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimRemoveAdapter(const char* adapterName) {
    return Guarded([&] {
        if (!adapterName) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no adapter name");
        std::lock_guard lock(Lock());
        Machine& m = TheMachine();
        Adapter* a = FindAdapter(m, adapterName);
        if (!a) return Refuse(ORV_STATUS_NOT_FOUND, std::string("no adapter ") + adapterName);
        // No check of ipHelper is needed, as FindAdapter has just returned an element of its list.
        auto& list = m.scenario.ipHelper->adapters;
        // The pointer's distance from the start of the vector gives the iterator to erase; the
        // remaining adapters keep their order.
        list.erase(list.begin() + (a - list.data()));
        return ORV_STATUS_SUCCESS;
    });
}

}  // extern "C"
