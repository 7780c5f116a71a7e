// tradeshell-soak: runs the shell's trade and market links and a module against a misbehaving
// tradeshell-sim for a given time, samples the process every second and fails when a resource
// keeps growing or a packet is lost or duplicated on a connection that stayed up.
#include "SoakOptions.h"
#include "SoakRun.h"

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    tradeshell::soak::TSoakOptions options;
    options.SimProgram = TRADESHELL_SOAK_SIM;
    options.ModuleFile = TRADESHELL_SOAK_MODULE;
    std::string error;
    if (!tradeshell::soak::ParseSoakOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "tradeshell-soak: %s\n%s", error.c_str(), tradeshell::soak::SoakUsage());
        return tradeshell::soak::TSoakRun::kSetUpError;
    }
    if (options.Help) {
        std::fputs(tradeshell::soak::SoakUsage(), stdout);
        return 0;
    }
    std::signal(SIGPIPE, SIG_IGN);
    return tradeshell::soak::TSoakRun(options, stdout, stderr).Run();
}
