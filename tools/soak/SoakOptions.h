// The command line of tradeshell-soak.
#pragma once

#include <cstdint>
#include <string>

namespace tradeshell::soak {

struct TSoakOptions {
    double Seconds = 60;
    uint64_t Seed = 1;
    std::string SimProgram;   // defaults to the tradeshell-sim built beside the soak
    std::string ModuleFile;   // defaults to the SoakModule.so built beside the soak
    std::string CsvFile = "soak.csv";
    uint32_t SendRate = 200;  // numbered packets per second on each link
    uint32_t PushRate = 200;  // numbered pushes per second on each connection
    uint32_t ChaosMs = 2000;  // mean time between two misbehaviours of the simulator
    double RestartSeconds = 20; // mean time between two restarts of the simulator
    double WarmUpSeconds = 5; // the sample at this time is the base the bounds are counted from
    // How far each series may grow past that base.
    int64_t MaxDescriptorGrowth = 32;
    int64_t MaxThreadGrowth = 16;
    int64_t MaxResidentGrowthMiB = 64;
    int64_t MaxPacketGrowth = 20000;
    bool Help = false;
};

// False with the reason on a bad command line.
bool ParseSoakOptions(int argc, char** argv, TSoakOptions& options, std::string& error);
const char* SoakUsage();

} // namespace tradeshell::soak
