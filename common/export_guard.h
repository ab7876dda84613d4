// The export guard: no exception crosses an export. Each export body runs inside one of these,
// which turns any exception (std::bad_alloc included) into the export's "no result" status.
#pragma once

#include "orv_status.h"

namespace orv {

// For an export with an out-argument: null out is INVALID_PARAMETER and nothing is written;
// otherwise the result of `produce` (or null) is stored, SUCCESS for a result, NOT_FOUND for null.
template <typename T, typename F>
OrvStatus ProduceInto(T** out, F&& produce) noexcept {
    if (!out) return ORV_STATUS_INVALID_PARAMETER;
    *out = nullptr;
    try {
        *out = produce();
    } catch (...) {
        *out = nullptr;
    }
    return *out ? ORV_STATUS_SUCCESS : ORV_STATUS_NOT_FOUND;
}

// For an export without a result: `run` gives the status; an exception gives `onException`.
template <typename F>
OrvStatus Guarded(OrvStatus onException, F&& run) noexcept {
    try {
        return run();
    } catch (...) {
        return onException;
    }
}

}  // namespace orv
