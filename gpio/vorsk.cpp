// The nine exports of Vorsk.
#include "vorsk.h"

extern "C" {

// Not built yet: no controller is ever found.
OrvStatus ORV_CALL VorskInitialize(void) { return ORV_STATUS_UNSUPPORTED; }
OrvStatus ORV_CALL VorskUnInitialize(void) { return ORV_STATUS_SUCCESS; }

OrvStatus ORV_CALL VorskGetPinCount(int32_t* count) {
    if (!count) return ORV_STATUS_INVALID_PARAMETER;
    *count = 0;
    return ORV_STATUS_NOT_INITIALIZED;
}

OrvStatus ORV_CALL VorskGetLevel(int32_t, int32_t* level) {
    return level ? ORV_STATUS_ERROR : ORV_STATUS_INVALID_PARAMETER;
}

OrvStatus ORV_CALL VorskSetLevel(int32_t, int32_t) { return ORV_STATUS_ERROR; }

OrvStatus ORV_CALL VorskGetDirection(int32_t, int32_t* direction) {
    return direction ? ORV_STATUS_ERROR : ORV_STATUS_INVALID_PARAMETER;
}

OrvStatus ORV_CALL VorskSetDirection(int32_t, uint32_t direction) {
    return direction > 7 ? ORV_STATUS_INVALID_PARAMETER : ORV_STATUS_ERROR;
}

OrvStatus ORV_CALL VorskRegValueChangedCallback(int32_t, VorskValueChangedCallback callback, void*) {
    return callback ? ORV_STATUS_ERROR : ORV_STATUS_INVALID_PARAMETER;
}

OrvStatus ORV_CALL VorskUnRegValueChangedCallback(int32_t) { return ORV_STATUS_ERROR; }

}  // extern "C"
