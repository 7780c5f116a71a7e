// One sample of this process's resources, read from /proc/self, and the packet objects alive.
#pragma once

#include <cstdint>

namespace tradeshell::soak {

struct TProcessSample {
    int64_t Descriptors = 0;
    int64_t Threads = 0;
    int64_t ResidentKiB = 0;
    int64_t LivePackets = 0;
};

TProcessSample SampleProcess();

} // namespace tradeshell::soak
