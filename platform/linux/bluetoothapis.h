// Linux subset: bluetoothapis (declared inside namespace orv::win32 by win32.h).
#pragma once
