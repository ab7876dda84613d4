// The import address table of a loaded module, read by imported name (Windows only): where the
// loader put the address of each function the module imports.
#pragma once

#if defined(_WIN32)

#include "platform/win32.h"

namespace orv {

// Calls `visit(name, slot)` for each function `module` imports by name, in table order, with the
// slot the loader filled for it; stops once `visit` returns true. Descriptors that do not name
// their imports (no OriginalFirstThunk) and imports by ordinal are skipped.
template <typename Visit>
void ForEachNamedImport(HMODULE module, Visit&& visit) {
    auto* base = reinterpret_cast<BYTE*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return;
    auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
    for (; d->Name; ++d) {
        if (!d->OriginalFirstThunk) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (visit(reinterpret_cast<const char*>(byName->Name), &slots->u1.Function)) return;
        }
    }
}

}  // namespace orv

#endif
