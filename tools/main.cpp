// orv: the machine's wireless hardware and GPIO pins through the Orv_wireless and Vorsk libraries.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#if defined(_WIN32)
#include <conio.h>
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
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
    std::printf("  %-38s %s\n", "--version", "the version of orv and the libraries it ships with");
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

const char* Show(const char* text) { return text ? text : "(none)"; }

bool HasFlag(const Args& args, const char* flag) {
    return std::find(args.begin(), args.end(), flag) != args.end();
}

int Usage(const char* name) {
    for (const Command& c : Commands())
        if (std::strcmp(c.name, name) == 0) {
            std::fprintf(stderr, "usage: orv %s %s\n", c.name, c.usage);
            return 2;
        }
    std::fprintf(stderr, "orv: unknown command '%s' (see orv --help)\n", name);
    return 2;
}

std::string ReadSecret(const char* prompt) {
    std::string secret;
    bool terminal = isatty(fileno(stdin));
    if (terminal) {
        std::fprintf(stderr, "%s", prompt);
        std::fflush(stderr);
    }
#if !defined(_WIN32)
    termios saved{};
    bool hidden = terminal && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (hidden) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::getline(std::cin, secret);
    if (hidden) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
#else
    if (terminal) {
        for (int c = _getch(); c != '\r' && c != '\n' && c != EOF; c = _getch()) secret += static_cast<char>(c);
    } else {
        std::getline(std::cin, secret);
    }
#endif
    if (terminal) std::fprintf(stderr, "\n");
    if (!secret.empty() && secret.back() == '\r') secret.pop_back();
    return secret;
}

}  // namespace orv::cli

int main(int argc, char** argv) {
    using namespace orv::cli;
    if (argc < 2) {
        for (const Command& c : Commands())
            if (c.overview) c.overview();
        return 0;
    }
    std::string name = argv[1];
    if (name == "--version") {
        std::printf("orv %s\n", ORV_VERSION);
        return 0;
    }
    if (name == "--help" || name == "-h" || name == "help") {
        Help();
        return 0;
    }
    for (const Command& c : Commands())
        if (name == c.name) return c.run(Args(argv + 2, argv + argc));
    std::fprintf(stderr, "orv: unknown command '%s' (see orv --help)\n", name.c_str());
    return 2;
}
