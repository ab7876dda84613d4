// The command-line tool as a user meets it: secrets read from a pipe or a terminal (the terminal
// restored however the prompt ends), names from the radio never driving the terminal, lost
// output and bad arguments reported by the exit status.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim_test.h"

namespace orv::test {
namespace {

constexpr const char* kGuid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";

std::string TempPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/orv-tool-" + std::to_string(::getpid()) + "-" + name;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct ToolRun {
    int status = -1;  // exit status, or -1 when ended by a signal
    std::string out, err;
};

// Runs `orv ARGUMENTS` through the shell with `environment`, standard input from `input`.
ToolRun Tool(const std::string& arguments, const std::string& input = "/dev/null",
         const std::string& environment = "") {
    std::string out = TempPath("out"), err = TempPath("err");
    std::string command = environment + " " + ORV_TOOL + " " + arguments + " <" + input + " >" + out +
                          " 2>" + err;
    int status = std::system(command.c_str());
    ToolRun r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadAll(out);
    r.err = ReadAll(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

// The key that the hosted network was given in a run with the trace at `trace`, or "(none)".
std::string HostedKey(const std::string& trace) {
    std::istringstream lines(ReadAll(trace));
    std::string key = "(none)";
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\"call\":\"WlanHostedNetworkSetSecondaryKey\"") == std::string::npos) continue;
        size_t at = line.find("\"pucKeyData\":\"");
        if (at == std::string::npos) continue;
        std::string hex = line.substr(at + 14, line.find('"', at + 14) - at - 14);
        key.clear();
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            key += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        while (!key.empty() && key.back() == '\0') key.pop_back();
    }
    return key;
}

// A piped secret: one line, the line break and a carriage return before it not part of it; a NUL
// byte in it is refused, never cut at, and nothing is called.
TEST(Tool, PipedSecrets) {
    const std::string input = TempPath("input"), trace = TempPath("trace.jsonl");
    const std::pair<std::string, std::string> accepted[] = {
        {"passphrase-1\n", "passphrase-1"},
        {"passphrase-2\r\nnext line", "passphrase-2"},
        {"passphrase-3", "passphrase-3"},
    };
    for (const auto& [text, key] : accepted) {
        WriteFile(input, text);
        std::remove(trace.c_str());
        ToolRun r = Tool("hosted create Spot", input, "ORV_SIM_TRACE=" + trace);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(HostedKey(trace), key);
    }
    for (const std::string& what : {std::string("hosted create Spot"), std::string("profile ") + kGuid + " FastLane"}) {
        WriteFile(input, std::string("12345678\0" "90abcdef\n", 18));
        std::remove(trace.c_str());
        ToolRun r = Tool(what, input, "ORV_SIM_TRACE=" + trace);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(" contains a NUL byte; nothing was changed\n"), std::string::npos) << r.err;
        std::string calls = ReadAll(trace);
        EXPECT_EQ(calls.find("SecondaryKey"), std::string::npos);
        EXPECT_EQ(calls.find("WlanSetProfile"), std::string::npos);
    }
    std::remove(input.c_str());
    std::remove(trace.c_str());
}

// The secret is read past the C library's buffers, byte by byte up to its line break: what
// follows it on standard input is left unread, so no buffer of the tool ever held more than the
// line, and none holds a copy of it.
TEST(Tool, SecretIsReadUnbuffered) {
    const std::string input = TempPath("input");
    WriteFile(input, "secret-passphrase\n" + std::string(10000, 'x'));
    int fd = ::open(input.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(fd, 0);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(ORV_TOOL, ORV_TOOL, "hosted", "create", "Spot", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 18);  // the shared offset: the line and its break
    ::close(fd);
    std::remove(input.c_str());
}

// A value out of range is a usage error (2), as a malformed one is.
TEST(Tool, GpioModeOutOfRangeIsAUsageError) {
    for (const char* mode : {"8", "-1", "4294967296", "Sideways", ""}) {
        ToolRun r = Tool(std::string("gpio mode 1 '") + mode + "'");
        EXPECT_EQ(r.status, 2) << mode;
        EXPECT_EQ(r.err.rfind("usage: orv gpio ", 0), 0u) << r.err;
    }
    EXPECT_EQ(Tool("gpio mode 1 7").status, Tool("gpio mode 1 OutputOpenSourcePullDown").status);
}

// Output that cannot be written fails the tool, with a message; the text and JSON forms alike.
TEST(Tool, LostOutputIsAFailure) {
    for (const char* arguments : {"interfaces", "interfaces --json", "bluetooth", "", "--help"}) {
        std::string err = TempPath("err");
        std::string command = std::string(ORV_TOOL) + " " + arguments + " >/dev/full 2>" + err;
        int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << arguments;
        EXPECT_EQ(ReadAll(err), "orv: the output could not be written: No space left on device\n") << arguments;
        std::remove(err.c_str());
    }
}

// ---- In a terminal.

// The tool in a pseudo-terminal of its own, as a shell's foreground job: a session leader that
// stays behind (so that the job can be stopped, as a shell's can) reports the job's pid and what
// becomes of it on a pipe.
class Terminal {
public:
    Terminal(const std::vector<std::string>& arguments, const std::string& trace,
             const std::string& scenario = "") {
        int events[2];
        if (::pipe(events) != 0) return;
        pid_t leader = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (leader == 0) {
            ::close(events[0]);
            pid_t job = ::fork();
            if (job == 0) {
                ::setpgid(0, 0);
                ::signal(SIGTTOU, SIG_IGN);
                ::tcsetpgrp(0, ::getpid());
                ::signal(SIGTTOU, SIG_DFL);
                ::setenv("ORV_SIM_TRACE", trace.c_str(), 1);
                if (!scenario.empty()) ::setenv("ORV_SIM_SCENARIO", scenario.c_str(), 1);
                std::vector<char*> argv{const_cast<char*>(ORV_TOOL)};
                for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
                argv.push_back(nullptr);
                ::execv(ORV_TOOL, argv.data());
                ::_exit(127);
            }
            Report(events[1], "pid " + std::to_string(job));
            for (int status; ::waitpid(job, &status, WUNTRACED | WCONTINUED) == job;) {
                if (WIFSTOPPED(status)) Report(events[1], "stopped");
                else if (WIFCONTINUED(status)) Report(events[1], "continued");
                else if (WIFEXITED(status)) Report(events[1], "exit " + std::to_string(WEXITSTATUS(status)));
                else Report(events[1], "signal " + std::to_string(WTERMSIG(status)));
                if (!WIFSTOPPED(status) && !WIFCONTINUED(status)) break;
            }
            ::_exit(0);
        }
        ::close(events[1]);
        events_ = events[0];
        leader_ = leader;
        job_ = std::stoi(NextEvent().substr(4));
    }
    ~Terminal() {
        if (job_ > 0) ::kill(job_, SIGKILL);
        if (leader_ > 0) ::waitpid(leader_, nullptr, 0);
        if (master_ >= 0) ::close(master_);
        if (events_ >= 0) ::close(events_);
    }

    pid_t job() const { return job_; }
    // What the terminal has shown so far, after waiting until it shows `text`.
    const std::string& WaitFor(const std::string& text) {
        auto start = std::chrono::steady_clock::now();
        while (output_.find(text) == std::string::npos && Pump(start)) {}
        return output_;
    }
    // Waits until the job is blocked reading its terminal (system call 0, read, of descriptor 0).
    // A signal that comes before, while the prompt is being shown, is held back by
    // ThreadSanitizer until the job's next intercepted call, and the read would wait for ever.
    void WaitUntilReading() {
        const std::string path = "/proc/" + std::to_string(job_) + "/syscall";
        auto start = std::chrono::steady_clock::now();
        for (std::string call; std::chrono::steady_clock::now() - start < std::chrono::seconds(60);
             ::usleep(1000)) {
            call = ReadAll(path);
            if (call.empty() || call.rfind("0 0x0 ", 0) == 0) return;  // unreadable: nothing to wait for
        }
    }
    void Type(const std::string& keys) { (void)!::write(master_, keys.data(), keys.size()); }
    bool Echo() {
        termios t{};
        ::tcgetattr(master_, &t);
        return (t.c_lflag & ECHO) != 0;
    }
    // The next thing that became of the job ("stopped", "continued", "exit N", "signal N").
    std::string NextEvent() {
        std::string event;
        auto start = std::chrono::steady_clock::now();
        for (char c; std::chrono::steady_clock::now() - start < std::chrono::seconds(60);) {
            pollfd p[2] = {{events_, POLLIN, 0}, {master_, POLLIN, 0}};
            ::poll(p, 2, 100);
            if (p[1].revents & POLLIN) Drain();
            if (!(p[0].revents & (POLLIN | POLLHUP))) continue;
            if (::read(events_, &c, 1) != 1) break;
            if (c == '\n') return event;
            event += c;
        }
        return event.empty() ? "(no event)" : event;
    }

private:
    static void Report(int fd, const std::string& event) {
        std::string line = event + "\n";
        (void)!::write(fd, line.data(), line.size());
    }
    void Drain() {
        char buffer[4096];
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) output_.append(buffer, static_cast<size_t>(n));
    }
    bool Pump(std::chrono::steady_clock::time_point start) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) return false;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            if (!(p.revents & POLLIN)) return false;
            Drain();
        }
        return true;
    }

    int master_ = -1, events_ = -1;
    pid_t leader_ = -1, job_ = -1;
    std::string output_;
};

const char* const kPrompt = "Passphrase (8 to 63 characters): ";

// At the prompt the echo is off, and it is on again however the prompt ends: Enter, Ctrl-C,
// SIGTERM, a stop (Ctrl-Z: on while stopped, off again when continued). Ending it calls nothing.
TEST(Tool, TerminalIsRestoredOnEveryWayOutOfThePrompt) {
    const std::string trace = TempPath("trace.jsonl");
    {
        std::remove(trace.c_str());
        Terminal t({"hosted", "create", "Spot"}, trace);
        t.WaitFor(kPrompt);
        EXPECT_FALSE(t.Echo());
        t.Type("hidden-passphrase\r");
        EXPECT_EQ(t.NextEvent(), "exit 0");
        EXPECT_TRUE(t.Echo());
        EXPECT_EQ(t.WaitFor("configured").find("hidden-passphrase"), std::string::npos);
        EXPECT_EQ(HostedKey(trace), "hidden-passphrase");
    }
    for (const char* ending : {"Ctrl-C", "SIGTERM"}) {
        SCOPED_TRACE(ending);
        std::remove(trace.c_str());
        Terminal t({"hosted", "create", "Spot"}, trace);
        t.WaitFor(kPrompt);
        ASSERT_FALSE(t.Echo());
        t.WaitUntilReading();
        t.Type("half-typ");
        if (std::string(ending) == "Ctrl-C") t.Type("\x03");
        else ::kill(t.job(), SIGTERM);
        EXPECT_EQ(t.NextEvent(), std::string("signal ") + std::to_string(std::string(ending) == "Ctrl-C" ? SIGINT : SIGTERM));
        EXPECT_TRUE(t.Echo());
        EXPECT_EQ(HostedKey(trace), "(none)");
    }
    {
        std::remove(trace.c_str());
        Terminal t({"hosted", "create", "Spot"}, trace);
        t.WaitFor(kPrompt);
        t.WaitUntilReading();
        t.Type("first-");
        t.Type("\x1A");  // Ctrl-Z: the terminal also discards the line typed so far
        EXPECT_EQ(t.NextEvent(), "stopped");
        EXPECT_TRUE(t.Echo());
        ::kill(t.job(), SIGCONT);
        EXPECT_EQ(t.NextEvent(), "continued");
        // The job hides the echo again before it reads on; wait for that, then type.
        auto start = std::chrono::steady_clock::now();
        while (t.Echo() && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
            ::usleep(10000);
        EXPECT_FALSE(t.Echo());
        t.Type("second-part\r");
        EXPECT_EQ(t.NextEvent(), "exit 0");
        EXPECT_TRUE(t.Echo());
        EXPECT_EQ(HostedKey(trace), "second-part");
    }
    std::remove(trace.c_str());
}

// Names from the radio (SSIDs, profile, device, adapter and interface names, descriptions) reach
// the terminal with their control characters escaped, in every text output; the JSON output is
// the library's document, unchanged.
TEST(Tool, NamesCannotDriveTheTerminal) {
    const std::string scenario = TempPath("scenario.json"), trace = TempPath("trace.jsonl");
    // ESC [2J clears the screen; OSC 52 writes the clipboard; U+009B is a one-character CSI.
    const std::string bad = R"(\u001b[2J\u001b]52;c;SGVsbG8=\u0007\u009b31m)";
    WriteFile(scenario, R"({
      "wlan": { "interfaces": [ { "guid": "{6B29FC40-CA47-1067-B31D-00DD010662DA}", "description": "if)" + bad + R"(",
                  "networks": [ { "ssid": "net)" + bad + R"(", "profileName": "prof)" + bad + R"(", "flags": 3 } ],
                  "connection": { "state": 1, "profileName": "prof)" + bad + R"(", "ssid": "net)" + bad + R"(" } } ],
                "hosted": { "state": 2, "enabled": true, "settings": { "ssid": "ap)" + bad + R"(" },
                            "deviceGuid": "{3C1D5E7A-9B2F-4A6C-8D0E-1F2A3B4C5D6E}" } },
      "ipHelper": { "adapters": [ { "adapterName": "{6B29FC40-CA47-1067-B31D-00DD010662DA}", "ifIndex": 7, "ifType": 71, "operStatus": 1,
                                    "friendlyName": "adapter)" + bad + R"(", "description": "desc)" + bad + R"(" },
                                  { "adapterName": "{3C1D5E7A-9B2F-4A6C-8D0E-1F2A3B4C5D6E}", "ifIndex": 9, "ifType": 71,
                                    "friendlyName": "hosted)" + bad + R"(" } ] },
      "bluetooth": { "radios": [ { "name": "radio)" + bad + R"(", "address": "00-1A-7D-DA-71-13",
                                   "devices": [ { "name": "device)" + bad + R"(", "address": "00-1A-7D-DA-71-14" } ] } ] }
    })");
    const std::string environment = "ORV_SIM_SCENARIO=" + scenario;
    const std::vector<std::string> commands = {
        "", "interfaces", std::string("networks ") + kGuid, "connections", "bluetooth", "hosted info",
    };
    // (The interface list is in the file-API code page, 1252, which has no U+009B: "?" there.)
    const std::string escaped = "\\x1B[2J\\x1B]52;c;SGVsbG8=\\x07";
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        ToolRun r = Tool(command, "/dev/null", environment);
        EXPECT_EQ(r.err, "");
        for (char c : r.out) ASSERT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << r.out;
        EXPECT_EQ(r.out.find("\xC2\x9B"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(escaped), std::string::npos) << r.out;
    }
    // In a terminal too: nothing of the names arrives raw.
    Terminal t({"bluetooth"}, trace, scenario);
    EXPECT_EQ(t.NextEvent(), "exit 0");
    EXPECT_EQ(t.WaitFor("device").find('\x1B'), std::string::npos);
    // JSON is left as the library writes it (its escapes are JSON's own).
    ToolRun json = Tool("bluetooth --json", "/dev/null", environment);
    const std::string document = R"("name": "device\u001B[2J\u001B]52;c;SGVsbG8=\u0007)" "\xC2\x9B" "31m\"";
    EXPECT_NE(json.out.find(document), std::string::npos) << json.out;
    std::remove(scenario.c_str());
    std::remove(trace.c_str());
}

}  // namespace
}  // namespace orv::test
