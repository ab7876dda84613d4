// A library loaded and unloaded at run time: dlopen and dlclose, LoadLibrary and FreeLibrary on
// Windows.
#pragma once

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace orv::test {

class LoadedLibrary {
public:
    explicit LoadedLibrary(const char* path) {
#if defined(_WIN32)
        handle_ = LoadLibraryA(path);
#else
        handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    ~LoadedLibrary() { Unload(); }

    bool loaded() const { return handle_ != nullptr; }
    template <typename F>
    F* Get(const char* name) const {
#if defined(_WIN32)
        return reinterpret_cast<F*>(reinterpret_cast<void*>(
            GetProcAddress(static_cast<HMODULE>(handle_), name)));
#else
        return reinterpret_cast<F*>(dlsym(handle_, name));
#endif
    }
    // Unloads it; true when the system reported success.
    bool Unload() {
        if (!handle_) return true;
        void* h = handle_;
        handle_ = nullptr;
#if defined(_WIN32)
        return FreeLibrary(static_cast<HMODULE>(h)) != FALSE;
#else
        return dlclose(h) == 0;
#endif
    }
    // Leaves the library loaded to the end of the process.
    void Keep() { handle_ = nullptr; }
    // Why loading failed.
    static std::string Error() {
#if defined(_WIN32)
        return "error " + std::to_string(GetLastError());
#else
        const char* e = dlerror();
        return e ? e : "";
#endif
    }

private:
    void* handle_ = nullptr;
};

}  // namespace orv::test
