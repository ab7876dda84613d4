// The C control API's frame (include/orv_sim.h), shared by the services' control exports: each
// export runs its body through Guarded, which keeps exceptions inside and records the calling
// thread's last failure, and hands texts over as OrvSimFreeText releases them.
#pragma once

#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "orv_sim.h"
#include "platform/win32.h"

namespace orv::sim {

// The calling thread's last failure of an OrvSim export ("" after a success).
void SetControlError(std::string message);
std::string ControlError();  // throws std::bad_alloc
#if defined(_WIN32)
// Releases the calling thread's failure text (DLL_THREAD_DETACH), and the slot as well when
// OrvSim.dll is unloaded (DLL_PROCESS_DETACH, lpReserved null).
void ReleaseControlError(bool unloading);
#endif

// A failed control call: the status and why.
inline OrvStatus Refuse(OrvStatus status, std::string message) {
    SetControlError(std::move(message));
    return status;
}

// Runs an export's body: its status, with the last failure cleared on success; an exception
// becomes ERROR (an allocation failure) with its message.
template <typename F>
OrvStatus Guarded(F&& body) noexcept {
    try {
        OrvStatus status = body();
        if (status == ORV_STATUS_SUCCESS) SetControlError({});
        return status;
    } catch (const std::bad_alloc&) {
        return Refuse(ORV_STATUS_ERROR, "out of memory");
    } catch (const std::exception& e) {
        return Refuse(ORV_STATUS_ERROR, e.what());
    } catch (...) {
        return Refuse(ORV_STATUS_ERROR, "unexpected failure");
    }
}

// A copy of `text` for the caller, released with OrvSimFreeText; throws std::bad_alloc.
char* NewText(std::string_view text);

// The GUID of a text argument; false (with the failure recorded) for null or a malformed text.
bool GuidArgument(const char* text, GUID& guid);

}  // namespace orv::sim
