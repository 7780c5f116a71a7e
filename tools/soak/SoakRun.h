// One soak run: the module service with the soak module, the network service's trade and market
// links, and the simulator as a child process that misbehaves and is restarted; sampled every
// second until the time is up, then summed up.
#pragma once

#include "SoakOptions.h"

#include <cstdio>

namespace tradeshell::soak {

class TSoakRun {
public:
    static constexpr int kPassed = 0;
    static constexpr int kFailed = 1;
    static constexpr int kSetUpError = 2;

    TSoakRun(const TSoakOptions& options, std::FILE* out, std::FILE* errors);
    // The main thread is the GUI thread of the process mailbox for the run.
    int Run();

private:
    const TSoakOptions& m_options;
    std::FILE* m_out;
    std::FILE* m_errors;
};

} // namespace tradeshell::soak
