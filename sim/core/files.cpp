/*
 * Loads the scenario text whole into memory, up to a size limit, and opens the trace file for
 * appending, with one way of doing so on Windows and another elsewhere. Each failure is returned
 * as a phrase in `error` that leaves out the path, so the caller has to name it. The trace file is
 * checked through the descriptor that was opened, not through the path, so the checks hold for the
 * very file that is written.
 */
#include "sim/core/files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace orv::sim {

// C stdio rather than a file stream: in the Windows build (UCRT headers) the streams' mbstate_t
// is not the one the MinGW C++ library was built with.
bool ReadScenarioFile(const char* path, std::string& text, std::string& error) {
    // A stat that fails is not reported here: the open that follows fails for the same path and
    // gives its reason.
    struct stat st {};
    if (::stat(path, &st) == 0 && (st.st_mode & S_IFMT) == S_IFDIR) {
        error = "is a directory, not a scenario file";
        return false;
    }
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    text.clear();
    char buffer[1 << 16];
    bool tooLong = false;
    for (size_t n; !tooLong && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        // Tested before the append, so `text` never grows past the limit: 1024 full buffers of
        // 65536 bytes make exactly 64 MiB and are accepted, and one byte more is refused.
        tooLong = text.size() + n > kMaxScenarioBytes;
        if (!tooLong) text.append(buffer, n);
    }
    // Taken before fclose, which may set errno itself.
    int readError = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (tooLong) {
        error = "longer than " + std::to_string(kMaxScenarioBytes >> 20) +
                " MiB, the most a scenario file may hold";
    } else if (readError) {
        error = std::string("cannot be read: ") + std::strerror(readError);
    }
    if (tooLong || readError) text.clear();
    return !tooLong && !readError;
}

#if defined(_WIN32)

FILE* OpenTraceFile(const char* path, std::string& error) {
    int fd = _open(path, _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        error = std::string("cannot be opened for writing: ") + std::strerror(errno);
        return nullptr;
    }
    struct _stat64 st {};
    if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
        _close(fd);
        error = "is not a regular file";
        return nullptr;
    }
    // From here the stream owns the descriptor; only when _fdopen fails is it still ours to close.
    FILE* file = _fdopen(fd, "ab");
    if (!file) {
        error = std::string("cannot be opened for writing: ") + std::strerror(errno);
        _close(fd);
    }
    return file;
}

#else

FILE* OpenTraceFile(const char* path, std::string& error) {
    // Non-blocking while it is opened, so that a FIFO without a reader is refused, not waited on.
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    bool created = true;
    // O_EXCL tells a file made by this call, whose mode is set below, from one that was there,
    // whose mode is only checked.
    int fd = ::open(path, flags | O_CREAT | O_EXCL, 0600);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::open(path, flags);
    }
    if (fd < 0) {
        if (errno == ELOOP) error = "is a symbolic link";
        else if (errno == ENXIO) error = "is not a regular file";
        else error = std::string("cannot be opened for writing: ") + std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    std::string refusal;
    if (::fstat(fd, &st) != 0) {
        refusal = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        refusal = "is not a regular file";
    } else if (st.st_uid != ::geteuid()) {
        refusal = "belongs to another user";
    } else if (created) {
        if (::fchmod(fd, 0600) != 0) refusal = std::strerror(errno);  // whatever the umask took away
    } else if ((st.st_mode & 07777) != 0600) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        refusal = std::string("has mode ") + mode + ", not 0600";
    }
    // The flag served the open alone; writes to the stream are to block as usual.
    if (refusal.empty() && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        refusal = std::strerror(errno);
    FILE* file = refusal.empty() ? ::fdopen(fd, "a") : nullptr;
    if (!file) {
        if (refusal.empty()) refusal = std::strerror(errno);
        ::close(fd);
        error = refusal +
                " (the trace carries passphrases and keys: it is written only to a regular file of "
                "this user with mode 0600)";
    }
    return file;
}

#endif

}  // namespace orv::sim
