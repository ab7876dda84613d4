// Linux subset: iphlpapi (declared inside namespace orv::win32 by win32.h).
#pragma once
