// Linux subset: winrt (declared inside namespace orv::win32 by win32.h).
#pragma once
