// The sending side of one simulated connection: answers scheduled for a due time, streams paced by
// the clock and hostile generators, all written by one thread so that nothing interleaves inside a
// frame. Frames due together go out in one write.
#pragma once

#include "Scenario.h"
#include "SimPacket.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tradeshell::sim {

using TSimClock = std::chrono::steady_clock;

// Bytes that go out at a due time, optionally followed by the end of the connection.
struct TOutgoing {
    TSimClock::time_point Due;
    std::string Bytes;
    TCloseManner Close = TCloseManner::None;
    std::vector<std::string> Trace; // one line per packet, printed when written
};

// A source of frames that the sender asks for more whenever its clock says so.
class TProducer {
public:
    static std::unique_ptr<TProducer> Stream(TFraming framing, const TStreamSettings& settings,
                                             TSimClock::time_point start);
    static std::unique_ptr<TProducer> EndlessParts(TFraming framing, uint16_t protocolID, uint32_t bodySize,
                                                   double rate, TSimClock::time_point start);
    static std::unique_ptr<TProducer> RandomBytes(uint64_t bytes, uint64_t seed, TSimClock::time_point start);

    TSimClock::time_point NextDue() const;
    // Appends what is due at now, at most about budget bytes. Trace lines are added when trace is given.
    void Produce(TSimClock::time_point now, size_t budget, std::string& out, std::vector<std::string>* trace);
    bool Done() const { return m_count != 0 && m_sent >= m_count; }
    bool Paced() const { return m_rate > 0; }
    // What the connection does once the producer is done.
    TCloseManner CloseWhenDone() const { return m_closeWhenDone; }

private:
    enum class TKind { Frames, Random };
    TProducer() = default;

    TKind m_kind = TKind::Frames;
    TSimClock::time_point m_start;
    double m_rate = 0;     // units per second, 0 = unpaced
    uint64_t m_count = 0;  // frames or bytes in all, 0 = endless
    uint64_t m_sent = 0;
    std::string m_frame;   // the frame every packet starts from
    size_t m_bodyOffset = 0;
    bool m_stamped = false;
    std::string m_traceLine;
    std::mt19937_64 m_random;
    TCloseManner m_closeWhenDone = TCloseManner::None;
};

class TSimSender {
public:
    // fd stays owned by the caller. connectionLatch is signalled by whoever ends the connection first;
    // stopLatch by the server when it stops.
    TSimSender(int fd, int connectionLatch, int stopLatch, bool trace, std::string tracePrefix);

    // Blocks while too much output is pending (a client that does not read cannot grow memory).
    void Schedule(TOutgoing outgoing);
    // The same without waiting: false, and nothing scheduled, when too much output is pending.
    bool TrySchedule(TOutgoing outgoing);
    void Add(std::unique_ptr<TProducer> producer);
    // The client has closed its side: send what is scheduled, drop the producers, then end.
    void Finish();
    // End now.
    void Stop();

    // The thread body; returns when the connection's output ends.
    void Run();
    // How the sender ended the connection (None when it did not).
    TCloseManner CloseRequested() const;

private:
    // Both under m_mutex.
    bool Full(size_t more) const;
    void Enqueue(TOutgoing outgoing);
    bool WaitForWork(std::unique_lock<std::mutex>& lock, std::vector<TOutgoing>& due);
    void EndOutput(TCloseManner close);

    const int m_fd;
    const int m_connectionLatch;
    const int m_stopLatch;
    const bool m_trace;
    const std::string m_tracePrefix;

    mutable std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_room;
    std::map<std::pair<TSimClock::time_point, uint64_t>, TOutgoing> m_queue; // by due time, then order
    uint64_t m_order = 0;
    size_t m_pendingBytes = 0;
    std::vector<std::unique_ptr<TProducer>> m_added;
    bool m_finishing = false;
    bool m_stopped = false;
    bool m_ended = false;
    TCloseManner m_closeRequested = TCloseManner::None;

    // Sender thread only.
    std::vector<std::unique_ptr<TProducer>> m_producers;
    TSimClock::time_point m_lastWrite;
};

} // namespace tradeshell::sim
