// The simulator as a child process of the soak: started in soak mode, read for its listener lines
// and then for the misbehaviour it announces, killed and started again on the same ports.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace tradeshell::soak {

struct TSimCounts {
    std::atomic<uint64_t> Resets{0};
    std::atomic<uint64_t> Stalls{0};
    std::atomic<uint64_t> Bursts{0};
};

class TSimProcess {
public:
    // program: the tradeshell-sim binary; options: what follows --soak, --trade and --market.
    TSimProcess(std::string program, std::vector<std::string> options, TSimCounts& counts);
    ~TSimProcess(); // kills a running child
    TSimProcess(const TSimProcess&) = delete;
    TSimProcess& operator=(const TSimProcess&) = delete;

    // Starts the child (ports 0 the first time, then the ports it had) and waits for its listener
    // lines; false with the reason after a few seconds of trying.
    bool Start(uint64_t seed, std::string& error);
    // SIGKILL, then waits for the child.
    void Kill();

    uint16_t TradePort() const { return m_tradePort; }
    uint16_t MarketPort() const { return m_marketPort; }

private:
    bool StartOnce(uint64_t seed, std::string& error);
    // The reading thread: counts the announced misbehaviour until the child's output ends.
    void ReadEvents(int fd, std::string pending);

    const std::string m_program;
    const std::vector<std::string> m_options;
    TSimCounts& m_counts;
    pid_t m_pid = -1;
    uint16_t m_tradePort = 0;
    uint16_t m_marketPort = 0;
    std::thread m_reader;
};

// One line of the simulator's standard output: counts a misbehaviour it announces.
void CountSimEvent(const std::string& line, TSimCounts& counts);

} // namespace tradeshell::soak
