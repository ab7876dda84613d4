/* Status codes shared by Orv_wireless and Vorsk. */
#ifndef ORV_STATUS_H
#define ORV_STATUS_H

#include <stdint.h>

/* Every export of both libraries returns one of these values. */
typedef uint32_t OrvStatus;

#define ORV_STATUS_SUCCESS           ((OrvStatus)0x00000000u)
#define ORV_STATUS_INVALID_PARAMETER ((OrvStatus)0xFFFFFEFFu)
#define ORV_STATUS_UNSUPPORTED       ((OrvStatus)0xFFFFFCFFu)
#define ORV_STATUS_NOT_FOUND         ((OrvStatus)0xFFFFFBFFu)
#define ORV_STATUS_ERROR             ((OrvStatus)0xFFFFF0FFu)
#define ORV_STATUS_NOT_INITIALIZED   ((OrvStatus)0xFFFFFFFFu)

/* Plain C exports, the platform's C calling convention. */
#if defined(_WIN32)
#  define ORV_CALL __cdecl
#  define ORV_EXPORT
#else
#  define ORV_CALL
#  define ORV_EXPORT __attribute__((visibility("default")))
#endif

#endif
