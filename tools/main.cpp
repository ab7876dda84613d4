// orv: the machine's wireless hardware and GPIO pins through the Orv_wireless and Vorsk libraries.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "cli.h"
#include "vorsk.h"

namespace orv::cli {

namespace {

std::vector<Command>& Commands() {
    static std::vector<Command> commands;
    return commands;
}

const Command* Find(const std::string& name) {
    for (const Command& c : Commands())
        if (name == c.name) return &c;
    return nullptr;
}

std::string Synopsis(const Command& c) { return std::string(c.name) + (*c.usage ? " " : "") + c.usage; }

constexpr const char* kExitStatuses =
    "exit status:\n"
    "  0  success\n"
    "  1  the call failed or was refused, or the output could not be written\n"
    "  2  usage: the command line is not one the command takes\n"
    "  3  not found: what was asked for is not there (no such interface, adapter, profile...)\n"
    "  4  timed out: a wait ran out of time\n";

void Help() {
    std::printf("usage: orv [--json]\n"
                "       orv COMMAND [ARGS] [--json]\n"
                "       orv COMMAND --help\n"
                "       orv --version\n\n"
                "Without a command, prints an overview of the machine. --json prints one JSON document\n"
                "instead of text (a watch: one JSON object per line); orv COMMAND --help tells more.\n\n"
                "commands:\n");
    for (const Command& c : Commands()) {
        std::string synopsis = Synopsis(c);
        if (synopsis.size() > 38) std::printf("  %s\n  %-38s %s\n", synopsis.c_str(), "", c.summary);
        else std::printf("  %-38s %s\n", synopsis.c_str(), c.summary);
    }
    std::printf("  %-38s %s\n", "--help", "this text");
    std::printf("  %-38s %s\n", "--version", "the version of orv and of each library it uses");
    std::printf("\n%s", kExitStatuses);
}

void CommandHelp(const Command& c) {
    std::printf("usage: orv %s [--json]\n\n%s.\n", Synopsis(c).c_str(), c.summary);
    if (c.help && *c.help) std::printf("\n%s", c.help);
    std::printf("\n%s", kExitStatuses);
}

// The version of the library that holds `function`: on Windows its DLL's version resource (the
// file version, as the file's properties show it), elsewhere the version its file name carries
// after the soname (libOrv_wireless.so.0.1.0: 0.1.0).
std::string LibraryVersion(const void* function) {
#if defined(_WIN32)
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(function), &module))
        return "unknown (its module cannot be found)";
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH) return "unknown (its file name cannot be read)";
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    std::string data(size, '\0');
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (size == 0 || !GetFileVersionInfoW(path, 0, size, data.data()) ||
        !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) || !fixed ||
        fixedSize < sizeof *fixed)
        return "unknown (no version resource)";
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) +
           "." + std::to_string(HIWORD(fixed->dwFileVersionLS));
#else
    Dl_info info{};
    if (!dladdr(function, &info) || !info.dli_fname) return "unknown (its file cannot be found)";
    char* real = realpath(info.dli_fname, nullptr);
    std::string file = real ? real : info.dli_fname;
    std::free(real);
    file = file.substr(file.rfind('/') + 1);
    size_t so = file.find(".so.");
    if (so == std::string::npos) return "unknown (" + file + " carries no version)";
    return file.substr(so + 4);
#endif
}

void Version() {
    std::printf("orv %s\n", ORV_VERSION);
    std::printf("Orv_wireless %s\n", LibraryVersion(reinterpret_cast<const void*>(&OrvGetWifiInterfaceInfo)).c_str());
    std::printf("Vorsk %s\n", LibraryVersion(reinterpret_cast<const void*>(&VorskInitialize)).c_str());
}

}  // namespace

int Overview(bool json) {
    Json document;
    for (const Command& c : Commands())
        if (c.overview) c.overview(json ? &document : nullptr);
    if (json) document.Print();
    return kSuccess;
}

bool Register(const Command& command) {
    auto& commands = Commands();
    commands.push_back(command);
    std::stable_sort(commands.begin(), commands.end(),
                     [](const Command& a, const Command& b) { return a.order < b.order; });
    return true;
}

int Usage(const char* name) {
    if (const Command* c = Find(name)) {
        std::fprintf(stderr, "usage: orv %s [--json]\n(orv %s --help tells more)\n", Synopsis(*c).c_str(), c->name);
        return kUsage;
    }
    std::fprintf(stderr, "orv: unknown command '%s' (see orv --help)\n", Printable(name).c_str());
    return kUsage;
}

}  // namespace orv::cli

namespace {

int RunCommand(int argc, char** argv) {
    using namespace orv::cli;
    Args args(argv + 1, argv + argc);
    // A simulated machine whose scenario could not be read has no services: every command would
    // report only that symptom, so each one stops with the cause instead. doctor names it in its
    // report, sim check reads a scenario of its own, and the help and version need no machine.
    const std::string first = args.empty() ? "" : args[0];
    const bool ownScenario = first == "sim" && args.size() > 1 && args[1] == "check";
    const bool noMachine = first == "--help" || first == "-h" || first == "help" || first == "--version" ||
                           std::find(args.begin(), args.end(), "--help") != args.end() ||
                           std::find(args.begin(), args.end(), "-h") != args.end();
    if (first != "doctor" && !ownScenario && !noMachine) {
        if (auto error = SimulatedScenarioError()) {
            std::fprintf(stderr, "orv: %s\n", Printable(error->c_str()).c_str());
            return kUsage;
        }
    }
    if (args.empty() || (args.size() == 1 && args[0] == "--json")) return Overview(!args.empty());
    const std::string name = args[0];
    args.erase(args.begin());
    if (name == "--version" && args.empty()) {
        Version();
        return kSuccess;
    }
    if ((name == "--help" || name == "-h" || name == "help") && args.empty()) {
        Help();
        return kSuccess;
    }
    const Command* command = Find(name);
    if (!command) {
        std::fprintf(stderr, "orv: unknown command '%s' (see orv --help)\n", Printable(name.c_str()).c_str());
        return kUsage;
    }
    if (std::find(args.begin(), args.end(), "--help") != args.end() ||
        std::find(args.begin(), args.end(), "-h") != args.end()) {
        CommandHelp(*command);
        return kSuccess;
    }
    auto json = std::remove(args.begin(), args.end(), "--json");
    bool wantsJson = json != args.end();
    args.erase(json, args.end());
    return command->run(args, wantsJson);
}

}  // namespace

int main(int argc, char** argv) {
    int status = RunCommand(argc, argv);
    // Output that was lost (a full disk, a closed pipe) is a failure, not a success.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "orv: the output could not be written%s%s\n", errno ? ": " : "",
                     errno ? std::strerror(errno) : "");
        return orv::cli::kFailure;
    }
    return status;
}
