// One client connection of the simulator: a reading thread that decodes the client's frames and
// follows the scenario, and the sender thread that writes the answers.
#pragma once

#include "Scenario.h"
#include "SimPacket.h"
#include "SimSender.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace tradeshell::sim {

class TDemoExchange;
class TSoakChaos;

// What every connection of a server shares.
struct TSimContext {
    const TScenario* Scenario = nullptr;
    TDemoExchange* Demo = nullptr; // set in demo mode, which replaces the scenario
    TSoakChaos* Soak = nullptr;    // set in soak mode, which replaces the scenario
    bool Verbose = false;
    int StopLatch = -1; // signalled once when the server stops
};

class TSimConnection {
public:
    // Takes over fd and starts serving at once.
    TSimConnection(int fd, TFraming framing, std::string name, const TSimContext& context);
    ~TSimConnection(); // waits for the connection to end; stop the server first to make it end
    TSimConnection(const TSimConnection&) = delete;
    TSimConnection& operator=(const TSimConnection&) = delete;

    bool Finished() const { return m_finished.load(); }
    // Ends the connection from outside, as an outage does.
    void End();

private:
    void Serve();
    void HandleFrames(std::string& input);
    void RunRules(TTrigger trigger, const TSimPacket* request);
    void Perform(const TSimAction& action, const TSimPacket* request);
    std::vector<TSimPacket> BuildAnswer(const TSimAction& action, const TSimPacket* request) const;
    void DrainAfterClose();
    // Soak mode: waits out a stall; false when the connection ends meanwhile.
    bool WaitOutStall();
    void Trace(const char* what, const std::string& text) const;

    const int m_fd;
    const int m_latch; // signalled by the side that ends the connection first
    const TFraming m_framing;
    const std::string m_name;
    const TSimContext& m_context;
    TSimSender m_sender;
    std::thread m_senderThread;
    std::atomic<bool> m_finished{false};
    uint64_t m_demoPeer = 0;
    uint64_t m_soakPeer = 0;
    std::atomic<std::chrono::steady_clock::rep> m_stalledUntil{0};
    std::thread m_thread; // last: starts after everything above is ready
};

} // namespace tradeshell::sim
