/*
 * Fills one sample from the /proc entries of the calling process and the count of live packets.
 */
#include "ProcessSample.h"

#include "net/SocketPacket.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>

namespace tradeshell::soak {
namespace {

// The descriptors open now, the one that lists them not counted.
int64_t CountDescriptors()
{
    // With 0, 1 and 2 open the folder also lists its own descriptor: four entries, result 3. A
    // failure gives -1.
    DIR* folder = opendir("/proc/self/fd");
    if (!folder) return -1;
    int64_t count = 0;
    while (const dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.') ++count;
    closedir(folder);
    return count - 1;
}

} // namespace

TProcessSample SampleProcess()
{
    TProcessSample sample;
    // Counted before the status file is opened, which would add one.
    sample.Descriptors = CountDescriptors();
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0) sample.Threads = std::atoll(line.c_str() + 8);
        else if (line.rfind("VmRSS:", 0) == 0) sample.ResidentKiB = std::atoll(line.c_str() + 6);
    }
    sample.LivePackets = TSocketPacket::LiveCount();
    return sample;
}

} // namespace tradeshell::soak
