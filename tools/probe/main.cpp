// tradeshell-probe: opens one server link of an installation through the shell's own link classes
// and prints, one JSON object per line, the connect race, the state changes, the packets that
// arrive and the answers to what it sends. For support staff checking a link from the command line.
#include "ProbeOptions.h"
#include "ProbeOutput.h"
#include "ProbeSession.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    tradeshell::TProbeOptions options;
    std::string error;
    if (!tradeshell::ParseProbeOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "tradeshell-probe: %s\nRun \"tradeshell-probe --help\" for the options.\n",
                     error.c_str());
        return tradeshell::TProbeSession::kConfigurationError;
    }
    if (options.Help) {
        std::fputs(tradeshell::ProbeUsage().c_str(), stdout);
        return 0;
    }
    tradeshell::TProbeOutput output(stdout);
    tradeshell::TProbeSession session(options, output, stderr);
    return session.Run();
}
