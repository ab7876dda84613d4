// Platform declarations that mingw-w64's SDK headers lack, written from the public API
// documentation. Included by win32.h: at global scope on Windows, inside orv::win32 elsewhere,
// so nothing here includes a header or names a namespace of the platform.
#pragma once
