// Secrets (Wi-Fi passwords and keys, the hosted network's passphrase): read from standard input
// or a prompt without echo, never from the command line, where other users of the machine could
// read them.
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <string>

#if defined(_WIN32)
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
#if defined(_WIN32)
constexpr size_t kMaxSecretBytes = 3 * kMaxSecret;  // typed characters in UTF-8 at most
#endif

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

// One line of standard input, read a byte at a time past the C library's buffers; false as
// soon as the line is longer than kMaxSecret (a carriage return before its break counted): the
// rest is left unread, however long it is (an endless input has no line break).
bool ReadLine(std::string& line) {
    for (char c; ;) {
        auto n = read(STDIN_FILENO, &c, 1);
#if !defined(_WIN32)
        if (n < 0 && errno == EINTR) continue;  // a stop and a continue at the prompt
#endif
        if (n != 1 || c == '\n') break;
        if (line.size() == kMaxSecret + 1) return false;  // room for one more byte: '\r'
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line.size() <= kMaxSecret;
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

// Keys at a console prompt, read as the console's key events: Enter ends it, Backspace deletes
// the last character, Ctrl-C cancels; other control keys and the keys that type no character
// (function and arrow keys) are dropped. Read as UTF-16 key events rather than with _getch, whose
// 0x00/0xE0 prefixes of those keys cannot be told from a typed U+00E0 or code page byte 0xE0.
// False when cancelled.
bool ReadKeys(std::wstring& typed) {
    struct CtrlHandler {
        CtrlHandler() { SetConsoleCtrlHandler(CancelPrompt, TRUE); }
        ~CtrlHandler() { SetConsoleCtrlHandler(CancelPrompt, FALSE); }
    } cancels;
    // Ctrl-C as a key, no echo, one key at a time; the console as it was afterwards.
    struct RawConsole {
        HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
        DWORD mode = 0;
        bool saved = GetConsoleMode(in, &mode) != 0;
        RawConsole() {
            if (saved)
                SetConsoleMode(in, mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                              ENABLE_PROCESSED_INPUT));
        }
        ~RawConsole() {
            if (saved) SetConsoleMode(in, mode);
        }
    } console;
    for (;;) {
        INPUT_RECORD record{};
        DWORD count = 0;
        if (!ReadConsoleInputW(console.in, &record, 1, &count) || count != 1) return true;
        if (record.EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        wchar_t c = key.uChar.UnicodeChar;
        // A character comes with its key going down, or one composed with Alt and the keypad
        // with Alt going up.
        if (!key.bKeyDown && !(key.wVirtualKeyCode == VK_MENU && c)) continue;
        for (WORD n = key.wRepeatCount ? key.wRepeatCount : 1; n; --n) {
            if (c == L'\r' || c == L'\n') return true;
            if (c == 3) return false;
            if (c == L'\b') {
                // A whole character: a surrogate pair is one.
                if (!typed.empty() && typed.back() >= 0xDC00 && typed.back() < 0xE000) typed.pop_back();
                if (!typed.empty()) typed.pop_back();
            } else if (c >= 0x20 && c != 0x7F && typed.size() <= kMaxSecret) {  // one more: too long
                typed += c;
            }
        }
    }
}

// The typed characters in the ANSI code page, in which the library reads a secret; false when
// one has no exact form there.
bool ToAnsiCodePage(std::wstring& typed, std::string& secret) {
    if (typed.empty()) return true;
    UINT ansi = GetACP();
    BOOL lost = FALSE;
    DWORD flags = ansi == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL* lostArgument = ansi == CP_UTF8 ? nullptr : &lost;
    int units = static_cast<int>(typed.size());
    int bytes = WideCharToMultiByte(CP_ACP, flags, typed.data(), units, nullptr, 0, nullptr, lostArgument);
    if (bytes <= 0 || static_cast<size_t>(bytes) > secret.capacity() || lost) return false;
    secret.resize(static_cast<size_t>(bytes));
    return WideCharToMultiByte(CP_ACP, flags, typed.data(), units, secret.data(), bytes, nullptr,
                               lostArgument) == bytes && !lost;
}
#endif

}  // namespace

std::optional<std::string> ReadSecret(const char* prompt, const char* what) {
    std::string secret;
#if defined(_WIN32)
    secret.reserve(kMaxSecretBytes + 1);
#else
    secret.reserve(kMaxSecret + 1);
#endif
    bool terminal = isatty(STDIN_FILENO);
    bool fits = true;
    if (terminal) {
#if defined(_WIN32)
        std::fprintf(stderr, "%s", prompt);
        std::fflush(stderr);
        std::wstring typed;
        typed.reserve(kMaxSecret + 1);
        bool entered = ReadKeys(typed);
        std::fprintf(stderr, "\n");
        fits = typed.size() <= kMaxSecret;
        bool converted = entered && fits && ToAnsiCodePage(typed, secret);
        for (wchar_t& c : typed) *static_cast<volatile wchar_t*>(&c) = 0;
        if (!converted) {
            WipeSecret(secret);
            if (!entered)
                std::fprintf(stderr, "orv: cancelled, nothing was changed\n");
            else if (!fits)
                std::fprintf(stderr, "orv: the %s is longer than 1024 characters; nothing was changed\n", what);
            else
                std::fprintf(stderr, "orv: the %s has characters that the ANSI code page lacks; nothing was changed\n", what);
            return std::nullopt;
        }
#else
        {
            HiddenEcho hidden;  // before the prompt shows, so that nothing typed is echoed
            std::fprintf(stderr, "%s", prompt);
            std::fflush(stderr);
            fits = ReadLine(secret);
            // A line refused before its end: what the terminal still holds of it is discarded,
            // so that the shell does not read it as a command.
            if (!fits) tcflush(STDIN_FILENO, TCIFLUSH);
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
