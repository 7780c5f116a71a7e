// The simulator's soak mode: every connection gets numbered pushes at a steady rate and an echo of
// each numbered packet it sends, while at random (seeded) intervals one connection is reset, stalled
// (neither read nor written for a while) or sent a hostile burst. Each misbehaviour is announced as
// one JSON line on standard output, so that the client can count them.
#pragma once

#include "SimPacket.h"
#include "SimSender.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace tradeshell::sim {

struct TSoakSettings {
    uint64_t Seed = 1;
    uint32_t PushRate = 200;    // numbered pushes per second on each connection
    uint32_t ChaosMs = 3000;    // mean time between two misbehaviours
    uint32_t StallMs = 4000;    // longest stall
    uint32_t FloodPackets = 5000; // most packets in one flood
};

// The time until which a connection is neither read nor written (steady clock ticks; 0 = none).
using TStallClock = std::atomic<TSimClock::rep>;

class TSoakChaos {
public:
    explicit TSoakChaos(const TSoakSettings& settings);
    ~TSoakChaos();
    TSoakChaos(const TSoakChaos&) = delete;
    TSoakChaos& operator=(const TSoakChaos&) = delete;

    // A connection starts and ends being served; sender and stall stay valid until Detach. The latch
    // is signalled to end a connection that does not read what it is sent.
    uint64_t Attach(TFraming framing, TSimSender& sender, int connectionLatch, TStallClock& stall);
    void Detach(uint64_t peer);
    void Receive(uint64_t peer, const TSimPacket& request);

private:
    struct TPeer {
        TFraming Framing = TFraming::Trade;
        TSimSender* Sender = nullptr;
        int Latch = -1;
        TStallClock* Stall = nullptr;
        uint64_t Connection = 0; // the id the bodies carry
        uint64_t Pushed = 0;     // the last pushed sequence number
        TSimClock::time_point NextPush;
    };

    void RunClock();
    void Push(TPeer& peer, TSimClock::time_point now);
    void Misbehave(TSimClock::time_point now);
    void Burst(TPeer& peer);
    // Schedules without waiting; a client that leaves too much unread is cut off.
    void Transmit(TPeer& peer, TOutgoing outgoing);
    static void Announce(const std::string& line);

    const TSoakSettings m_settings;
    const uint64_t m_instance; // keeps connection ids of two runs of the program apart
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::mt19937_64 m_random;
    std::map<uint64_t, TPeer> m_peers;
    uint64_t m_nextPeer = 1;
    std::thread m_clock; // last: starts once everything above is ready
};

} // namespace tradeshell::sim
