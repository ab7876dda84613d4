// The Windows.Devices.Gpio ABI (interfaces, IIDs, enumerations), written from the Windows
// metadata. Shared by the Windows and Linux builds.
#pragma once
