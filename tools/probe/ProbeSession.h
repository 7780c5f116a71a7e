// One run of the probe: the installation read as the shell reads it, the link of one kind opened
// through the real link classes, the actions of the command line run, and what happens printed.
#pragma once

#include "ProbeOptions.h"
#include "ProbeOutput.h"

#include <tradeshell/records.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tradeshell {

class TPortTexts;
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

    // The line of one connect race; retry is the link's retry counter after it.
    static TJson RaceLine(const TServerItem& entry, const std::vector<TRaceHostRecord>& race,
                          const TPortTexts& ports, int32_t retry);
    // The first line: the chosen entry as configured.
    static TJson LinkLine(const TServerItem& entry, const std::string& defaultWay, const TPortTexts& ports);

private:
    const TProbeOptions& m_options;
    TProbeOutput& m_output;
    std::FILE* m_errors;
};

} // namespace tradeshell
