// One run of the probe: the installation read as the shell reads it, the link of one kind opened
// through the real link classes, the packets of the command line sent, and what happens printed.
#pragma once

#include "ProbeOptions.h"
#include "ProbeOutput.h"

#include <tradeshell/records.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tradeshell {

class TTCPService;
struct TRaceHostRecord;

class TProbeSession {
public:
    // Exit statuses.
    static constexpr int kConnected = 0;
    static constexpr int kNotConnected = 1;
    static constexpr int kConfigurationError = 2;

    TProbeSession(const TProbeOptions& options, TProbeOutput& output, std::FILE* errors);

    // The main thread becomes the GUI thread of the process mailbox for the run. Configuration
    // errors go to errors in the system's words.
    int Run();

    // The line of one connect race.
    static TJson RaceLine(const TServerItem& entry, const std::vector<TRaceHostRecord>& race);

private:
    void SendPackets(TTCPService& link);

    const TProbeOptions& m_options;
    TProbeOutput& m_output;
    std::FILE* m_errors;
};

} // namespace tradeshell
