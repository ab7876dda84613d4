// orv: the machine's wireless hardware and GPIO pins through the Orv_wireless and Vorsk libraries.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#if defined(_WIN32)
#include <conio.h>
#include <io.h>
#include <windows.h>
#define isatty _isatty
#define read _read
#define STDIN_FILENO 0
#else
#include <signal.h>
#include <termios.h>
#include <unistd.h>
#endif

#include "cli.h"

namespace orv::cli {

namespace {

std::vector<Command>& Commands() {
    static std::vector<Command> commands;
    return commands;
}

void Help() {
    std::printf("usage: orv [COMMAND [ARGS]]\n\n"
                "Without a command, prints an overview of the machine.\n\ncommands:\n");
    for (const Command& c : Commands()) {
        std::string synopsis = std::string(c.name) + (*c.usage ? " " : "") + c.usage;
        std::printf("  %-38s %s\n", synopsis.c_str(), c.summary);
    }
    std::printf("  %-38s %s\n", "--help", "this text");
    std::printf("\nThe exit status is 0 when the call succeeded, 1 when it did not, 2 for a usage error.\n");
}

}  // namespace

bool Register(const Command& command) {
    auto& commands = Commands();
    commands.push_back(command);
    std::stable_sort(commands.begin(), commands.end(),
                     [](const Command& a, const Command& b) { return a.order < b.order; });
    return true;
}

int Exit(OrvStatus status, const char* what) {
    if (status == ORV_STATUS_SUCCESS) return 0;
    std::fprintf(stderr, "orv: %s: %s\n", what, StatusName(status));
    return 1;
}

std::string Printable(const char* text, const char* absent) {
    if (!text) return absent;
    std::string out;
    for (const char* p = text; *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        auto next = static_cast<unsigned char>(p[1]);
        bool c1 = c == 0xC2 && next >= 0x80 && next <= 0x9F;  // U+0080..U+009F
        if (c == '\\' || c < 0x20 || c == 0x7F || c1) {
            char hex[16];
            if (c1) std::snprintf(hex, sizeof hex, "\\x%02X\\x%02X", c, next), ++p;
            else std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += c == '\\' ? "\\\\" : hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool HasFlag(const Args& args, const char* flag) {
    return std::find(args.begin(), args.end(), flag) != args.end();
}

int Usage(const char* name) {
    for (const Command& c : Commands())
        if (std::strcmp(c.name, name) == 0) {
            std::fprintf(stderr, "usage: orv %s %s\n", c.name, c.usage);
            return 2;
        }
    std::fprintf(stderr, "orv: unknown command '%s' (see orv --help)\n", Printable(name).c_str());
    return 2;
}

void WipeSecret(std::string& secret) {
    secret.resize(secret.capacity());
    volatile char* p = secret.data();
    for (size_t i = 0; i < secret.size(); ++i) p[i] = 0;
    secret.clear();
}

namespace {

// The longest secret read; room for it is reserved at once, so the text never moves and leaves
// no copy behind.
constexpr size_t kMaxSecret = 1024;

#if !defined(_WIN32)
// While the prompt hides the echo, the signals that end or stop the tool restore the terminal
// first; a stopped tool hides the echo again when it continues in the foreground.
termios g_terminal;
volatile sig_atomic_t g_echoHidden = 0;
constexpr int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};
struct sigaction g_previous[std::size(kRestoringSignals)];

void HideEcho() {
    termios quiet = g_terminal;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
}

void RestoreOnSignal(int signal) {
    int savedErrno = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &g_terminal);
    (void)!write(STDERR_FILENO, "\n", 1);
    // The signal's own action, now: ends or stops the tool.
    struct sigaction handler{}, byDefault{};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, &handler);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    // Continued after a stop.
    sigprocmask(SIG_BLOCK, &only, nullptr);
    sigaction(signal, &handler, nullptr);
    if (g_echoHidden && tcgetpgrp(STDIN_FILENO) == getpgrp()) HideEcho();
    errno = savedErrno;
}

class HiddenEcho {
public:
    HiddenEcho() {
        if (tcgetattr(STDIN_FILENO, &g_terminal) != 0) return;
        struct sigaction handler{};
        handler.sa_handler = RestoreOnSignal;
        sigemptyset(&handler.sa_mask);
        for (int s : kRestoringSignals) sigaddset(&handler.sa_mask, s);
        for (size_t i = 0; i < std::size(kRestoringSignals); ++i)
            sigaction(kRestoringSignals[i], &handler, &g_previous[i]);
        g_echoHidden = 1;
        HideEcho();
    }
    ~HiddenEcho() {
        if (!g_echoHidden) return;
        tcsetattr(STDIN_FILENO, TCSANOW, &g_terminal);
        g_echoHidden = 0;
        for (size_t i = 0; i < std::size(kRestoringSignals); ++i)
            sigaction(kRestoringSignals[i], &g_previous[i], nullptr);
    }
    HiddenEcho(const HiddenEcho&) = delete;
    HiddenEcho& operator=(const HiddenEcho&) = delete;
};
#endif

// One line of standard input, read a byte at a time past the C library's buffers; false when
// the line is longer than kMaxSecret.
bool ReadLine(std::string& line) {
    bool fits = true;
    for (char c; ;) {
        auto n = read(STDIN_FILENO, &c, 1);
#if !defined(_WIN32)
        if (n < 0 && errno == EINTR) continue;  // a stop and a continue at the prompt
#endif
        if (n != 1 || c == '\n') break;
        if (line.size() < kMaxSecret) line += c;
        else fits = false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return fits;
}

#if defined(_WIN32)
// Ctrl-C or Ctrl-Break that the console turns into a control event (rather than a key, as
// under Wine's terminal console): the tool ends at once, without a call.
BOOL WINAPI CancelPrompt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    static const char message[] = "\norv: cancelled, nothing was changed\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), message, sizeof message - 1, &written, nullptr);
    ExitProcess(1);
}

// Keys at a console prompt: Enter ends it, Backspace deletes the last character, Ctrl-C cancels;
// other control keys, and the function and arrow keys (a 0x00 or 0xE0 prefix and a code), are
// dropped. False when cancelled.
bool ReadKeys(std::string& secret) {
    struct CtrlHandler {
        CtrlHandler() { SetConsoleCtrlHandler(CancelPrompt, TRUE); }
        ~CtrlHandler() { SetConsoleCtrlHandler(CancelPrompt, FALSE); }
    } cancels;
    bool utf8 = GetConsoleCP() == CP_UTF8;
    for (;;) {
        int c = _getch();
        if (c == '\r' || c == '\n' || c == EOF) return true;
        if (c == 3) return false;
        if (c == 0 || c == 0xE0) {
            _getch();
        } else if (c == '\b') {
            // A whole character: in UTF-8, its continuation bytes and its lead byte.
            while (utf8 && !secret.empty() && (static_cast<unsigned char>(secret.back()) & 0xC0) == 0x80)
                secret.pop_back();
            if (!secret.empty()) secret.pop_back();
        } else if (c >= 0x20 && c != 0x7F && secret.size() < kMaxSecret) {
            secret += static_cast<char>(c);
        }
    }
}
#endif

}  // namespace

std::optional<std::string> ReadSecret(const char* prompt, const char* what) {
    std::string secret;
    secret.reserve(kMaxSecret + 1);
    bool terminal = isatty(STDIN_FILENO);
    bool fits = true;
    if (terminal) {
#if defined(_WIN32)
        std::fprintf(stderr, "%s", prompt);
        std::fflush(stderr);
        bool entered = ReadKeys(secret);
        std::fprintf(stderr, "\n");
        if (!entered) {
            WipeSecret(secret);
            std::fprintf(stderr, "orv: cancelled, nothing was changed\n");
            return std::nullopt;
        }
#else
        {
            HiddenEcho hidden;  // before the prompt shows, so that nothing typed is echoed
            std::fprintf(stderr, "%s", prompt);
            std::fflush(stderr);
            fits = ReadLine(secret);
        }
        std::fprintf(stderr, "\n");
#endif
    } else {
        fits = ReadLine(secret);
    }
    const char* refusal = !fits ? "is longer than 1024 bytes"
                          : secret.find('\0') != std::string::npos ? "contains a NUL byte"
                                                                    : nullptr;
    if (refusal) {
        WipeSecret(secret);
        std::fprintf(stderr, "orv: the %s %s; nothing was changed\n", what, refusal);
        return std::nullopt;
    }
    return secret;
}

}  // namespace orv::cli

namespace {

int RunCommand(int argc, char** argv) {
    using namespace orv::cli;
    if (argc < 2) {
        for (const Command& c : Commands())
            if (c.overview) c.overview();
        return 0;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        Help();
        return 0;
    }
    for (const Command& c : Commands())
        if (name == c.name) return c.run(Args(argv + 2, argv + argc));
    std::fprintf(stderr, "orv: unknown command '%s' (see orv --help)\n", Printable(name.c_str()).c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int status = RunCommand(argc, argv);
    // Output that was lost (a full disk, a closed pipe) is a failure, not a success.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "orv: the output could not be written%s%s\n", errno ? ": " : "",
                     errno ? std::strerror(errno) : "");
        return 1;
    }
    return status;
}
