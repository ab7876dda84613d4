/* Prints the version resource of each named file as Windows' file properties read it:
 *   NAME file A.B.C.D product A.B.C.D FileVersion TEXT ProductVersion TEXT */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

/* Loads the version resource of each file into a heap buffer and prints its binary version numbers
   beside the matching text strings, ending with status 1 at the first file it cannot read. Text
   returns pointers into that buffer, so the buffer must stay allocated until the line is printed. */
static const wchar_t* Text(void* data, const wchar_t* name) {
    wchar_t path[128];
    void* value = NULL;
    UINT size = 0;
    swprintf(path, 128, L"\\StringFileInfo\\040904B0\\%ls", name);
    return VerQueryValueW(data, path, &value, &size) && size ? (const wchar_t*)value : L"(none)";
}

int wmain(int argc, wchar_t** argv) {
    for (int i = 1; i < argc; ++i) {
        DWORD ignored = 0;
        DWORD size = GetFileVersionInfoSizeW(argv[i], &ignored);
        /* A size of 0 leaves data null, so the check below reports the file without trying to read
           it. */
        void* data = size ? malloc(size) : NULL;
        VS_FIXEDFILEINFO* fixed = NULL;
        UINT fixedSize = 0;
        if (!data || !GetFileVersionInfoW(argv[i], 0, size, data) ||
            !VerQueryValueW(data, L"\\", (void**)&fixed, &fixedSize) || !fixed) {
            wprintf(L"%ls: no version resource (error %lu)\n", argv[i], GetLastError());
            return 1;
        }
        /* Each 32-bit half packs two numbers: a dwFileVersionMS of 0x00010002 prints as 1.2. */
        wprintf(L"%ls file %u.%u.%u.%u product %u.%u.%u.%u FileVersion %ls ProductVersion %ls\n",
                argv[i], HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS),
                HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
                HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS),
                Text(data, L"FileVersion"), Text(data, L"ProductVersion"));
        free(data);
    }
    return 0;
}
