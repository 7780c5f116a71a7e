// tradeshell-doctor: reads an installation folder exactly as the shell does at start, loads no module,
// opens no window, and reports what it found and every problem that would stop the start.
#include "Inspection.h"
#include "Report.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: tradeshell-doctor [PROGRAM_DIR] [--json] [-- ARG1 .. ARG6]\n"
    "  PROGRAM_DIR  the installation folder (default: the current folder)\n"
    "  --json       print one JSON object instead of the readable report\n"
    "  -- ARG..     up to six command-line parameters as the shell would get them\n"
    "exit status: 0 the installation would start, 1 a problem stops it, 2 usage error\n";

// The message and the usage text go to stderr, so stdout carries nothing but a report or the text
// asked for with --help.
int UsageError(const std::string& why)
{
    std::fprintf(stderr, "tradeshell-doctor: %s\n%s", why.c_str(), kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string programDir;
    bool json = false;
    std::vector<std::string> parameters;
    // A lone "-" is taken as a folder name, because an option needs at least two characters.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            // The inner loop moves the same index on to the end, so what follows "--" is kept as
            // it stands, even "--json" or a second "--".
            for (++i; i < argc; ++i) parameters.push_back(argv[i]);
            break;
        }
        if (arg == "--json") {
            json = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError(std::string("unknown option ").append(arg));
        } else if (programDir.empty()) {
            programDir = arg;
        } else {
            return UsageError("more than one program folder given");
        }
    }
    // Six parameters pass and a seventh ends with status 2 before the folder is looked at.
    if (parameters.size() > 6) return UsageError("the shell takes at most six parameters");
    if (programDir.empty()) programDir.push_back('.');
    std::error_code ec;
    // With an error code given, a folder that cannot be examined counts as absent instead of
    // throwing.
    if (!std::filesystem::is_directory(programDir, ec))
        return UsageError(std::string("no such folder: ").append(programDir));
    // "/opt/app" gains its slash below, while "." becomes the current folder's path, already
    // ending in one.
    std::string dir = std::filesystem::absolute(programDir, ec).lexically_normal().string();
    if (dir.empty() || dir.back() != '/') dir += '/';

    tradeshell::TInstallation installation(dir, parameters);
    std::string report = json ? tradeshell::JsonReport(installation) : tradeshell::TextReport(installation);
    std::fwrite(report.data(), 1, report.size(), stdout);
    return installation.Problems().empty() ? 0 : 1;
}
