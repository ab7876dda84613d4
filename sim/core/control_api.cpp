// The C control API's frame and its exports for the machine as a whole: texts, failures, the
// scenario, faults, the trace and what is held (include/orv_sim.h).
#include "sim/core/control_api.h"

#include <cstdlib>
#include <cstring>

#include "sim/core/encoding.h"
#include "sim/core/machine.h"

namespace orv::sim {

namespace {
#if defined(_WIN32)
// A string per thread through a slot of the system's thread-local storage, released when its
// thread ends or OrvSim.dll is unloaded (ReleaseControlError, from its DllMain): a thread_local
// with a destructor would hang the end of a process (machine.h, Lock()).
const DWORD g_errorSlot = TlsAlloc();

// Null means either that the system gave no slot or that this thread has recorded no failure yet;
// readers treat both as "no failure".
std::string* ThreadControlError() {
    if (g_errorSlot == TLS_OUT_OF_INDEXES) return nullptr;
    return static_cast<std::string*>(TlsGetValue(g_errorSlot));
}
#else
thread_local std::string t_controlError;
#endif
}  // namespace

#if defined(_WIN32)
// Without the memory for the thread's string the failure is not recorded: "" stays.
void SetControlError(std::string message) {
    // A thread's string is allocated once and then reused, so later messages replace its content.
    if (std::string* error = ThreadControlError()) {
        *error = std::move(message);
        return;
    }
    // An empty message needs no string, as a missing one already reads as "". This spares threads
    // whose calls succeed the allocation.
    if (message.empty() || g_errorSlot == TLS_OUT_OF_INDEXES) return;
    auto* error = new (std::nothrow) std::string(std::move(message));
    // If the slot does not take the pointer, nothing else would own the string, so it is deleted
    // here.
    if (error && !TlsSetValue(g_errorSlot, error)) delete error;
}

std::string ControlError() {
    const std::string* error = ThreadControlError();
    return error ? *error : std::string();
}

// Has to run on the thread whose text is released, because the slot gives each thread its own
// pointer.
void ReleaseControlError(bool unloading) {
    if (g_errorSlot == TLS_OUT_OF_INDEXES) return;
    delete ThreadControlError();
    // The slot is cleared after the delete, so a later call on this thread sees no string instead
    // of a dangling pointer.
    TlsSetValue(g_errorSlot, nullptr);
    if (unloading) TlsFree(g_errorSlot);
}
#else
void SetControlError(std::string message) { t_controlError = std::move(message); }
std::string ControlError() { return t_controlError; }
#endif

char* NewText(std::string_view text) {
    // The block comes from malloc because OrvSimFreeText releases it with free. "abc" takes 4
    // bytes, the last for the terminator.
    auto* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (!out) throw std::bad_alloc();
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = 0;
    return out;
}

bool GuidArgument(const char* text, GUID& guid) {
    // The comma expression records the failure and then yields false, dropping the status. A
    // caller inside Guarded must return a failure status itself, since a success would clear the
    // recorded message.
    if (!text) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no interface GUID"), false;
    if (!ParseGuidText(text, guid))
        return Refuse(ORV_STATUS_INVALID_PARAMETER,
                      "expected a braced GUID text such as {6B29FC40-CA47-1067-B31D-00DD010662DA}"),
               false;
    return true;
}

}  // namespace orv::sim

using namespace orv::sim;
#if !defined(_WIN32)
using namespace orv::win32;  // the platform's types (GUID)
#endif

extern "C" {

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimFreeText(char* text) {
    std::free(text);
    return ORV_STATUS_SUCCESS;
}

// Does not go through Guarded, which would clear the failure on success and replace it on an
// error. The message therefore stays and can be read again.
ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimGetLastError(char** message) {
    if (!message) return ORV_STATUS_INVALID_PARAMETER;  // leaves the last failure as it is
    *message = nullptr;
    try {
        const std::string error = ControlError();
        if (error.empty()) return ORV_STATUS_NOT_FOUND;
        *message = NewText(error);
        return ORV_STATUS_SUCCESS;
    } catch (...) {
        return ORV_STATUS_ERROR;
    }
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimLoadScenario(const char* json, const char* source) {
    return Guarded([&] {
        if (!json) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no scenario text");
        std::string error;
        // Failure is reported after the old machine is gone: a malformed scenario leaves a machine
        // without any service. A null `source` gets the default name.
        if (!LoadScenario(json, &error, source ? source : "<scenario>"))
            return Refuse(ORV_STATUS_INVALID_PARAMETER, error);
        return ORV_STATUS_SUCCESS;
    });
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimLoadScenarioFile(const char* path) {
    return Guarded([&] {
        if (!path) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no scenario path");
        std::string error;
        // A file that cannot be read and one with a malformed scenario both give ERROR, whereas
        // the text form above answers a malformed scenario with INVALID_PARAMETER.
        if (!LoadScenarioFile(path, &error)) return Refuse(ORV_STATUS_ERROR, error);
        return ORV_STATUS_SUCCESS;
    });
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimLoadDefaultScenario(void) {
    return Guarded([&] {
        LoadDefaultScenario();
        return ORV_STATUS_SUCCESS;
    });
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimGetScenarioError(char** message) {
    if (!message) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no out-argument");
    *message = nullptr;
    return Guarded([&] {
        std::string error = ScenarioError();
        // Having no scenario error is reported as NOT_FOUND with a null message, and this refusal
        // itself becomes the thread's last failure.
        if (error.empty()) return Refuse(ORV_STATUS_NOT_FOUND, "the machine's scenario was read");
        *message = NewText(error);
        return ORV_STATUS_SUCCESS;
    });
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimAddFault(const char* call, int64_t result, uint64_t from, uint64_t count) {
    return Guarded([&] {
        if (!call || !*call) return Refuse(ORV_STATUS_INVALID_PARAMETER, "a fault needs the name of a call");
        // Zero is refused because the count starts at the next call: from 1 and count 2 fail the
        // next two calls.
        if (from == 0) return Refuse(ORV_STATUS_INVALID_PARAMETER, "from counts from 1 (the next call)");
        AddFault(call, result, from, count);
        return ORV_STATUS_SUCCESS;
    });
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimClearFaults(void) {
    return Guarded([&] {
        ClearFaults();
        return ORV_STATUS_SUCCESS;
    });
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimGetCallCount(const char* call, uint64_t* count) {
    // The out-argument is checked and zeroed before the body runs, so the caller reads 0 when the
    // call is refused or throws.
    if (!count) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no out-argument");
    *count = 0;
    return Guarded([&] {
        if (!call) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no call name");
        *count = CallCount(call);
        return ORV_STATUS_SUCCESS;
    });
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimKeepTrace(int32_t keep) {
    return Guarded([&] {
        KeepTrace(keep != 0);
        return ORV_STATUS_SUCCESS;
    });
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimGetTrace(char** lines) {
    if (!lines) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no out-argument");
    *lines = nullptr;
    return Guarded([&] {
        std::string text;
        // The entries come as a copy from Trace(), joined with a newline after each one. An empty
        // trace gives an empty text and success, not NOT_FOUND, and that text too must be
        // released.
        for (const TraceEntry& e : Trace()) text += e.line + "\n";
        *lines = NewText(text);
        return ORV_STATUS_SUCCESS;
    });
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimClearTrace(void) {
    return Guarded([&] {
        ClearTrace();
        return ORV_STATUS_SUCCESS;
    });
}

ORV_SIM_EXPORT OrvStatus ORV_CALL OrvSimGetHeldJSON(char** json) {
    if (!json) return Refuse(ORV_STATUS_INVALID_PARAMETER, "no out-argument");
    *json = nullptr;
    return Guarded([&] {
        // One snapshot supplies the four numbers. They are integers, so the JSON can be put
        // together by hand without any escaping.
        Held h = HeldResources();
        *json = NewText("{\"wlanSessions\":" + std::to_string(h.wlanSessions) +
                        ",\"wlanMemory\":" + std::to_string(h.wlanMemory) +
                        ",\"bluetoothHandles\":" + std::to_string(h.bluetoothHandles) +
                        ",\"runtimeReferences\":" + std::to_string(h.runtimeReferences) + "}");
        return ORV_STATUS_SUCCESS;
    });
}

}  // extern "C"
