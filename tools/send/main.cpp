// tradeshell-send: speaks the shell's local command channel from the command line. Sends one
// XML command to a main window, announces itself as the window's peer, prints what the shell sends
// back, plays a host program that a shell embeds itself in, or lists the open endpoints.
#include "SendOptions.h"
#include "SendSession.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    tradeshell::TSendOptions options;
    std::string error;
    if (!tradeshell::ParseSendOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "tradeshell-send: %s\nRun \"tradeshell-send --help\" for the options.\n", error.c_str());
        return tradeshell::kSendUsage;
    }
    if (options.Help) {
        std::fputs(tradeshell::SendUsage().c_str(), stdout);
        return 0;
    }
    tradeshell::TSendSession session(options, stdout, stderr);
    return session.Run();
}
