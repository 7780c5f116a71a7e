/*
 * Writes everything one connection sends from a single thread, the one in Run. Other threads hand
 * over finished blocks with a due time, or producers that generate bytes on demand; one mutex
 * guards the handover. Each round collects what is due, lets the producers add theirs and writes
 * it all in one go outside the lock. The first close request ends the output, and EndOutput
 * records it and signals the connection's latch so that the reading side ends as well.
 */
#include "SimSender.h"

#include "SimSocket.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>

namespace tradeshell::sim {
namespace {

// Output gathered for one write; large enough for thousands of small frames.
constexpr size_t kRoundBytes = 1 << 20;
// Output that may wait for a client that does not read.
constexpr size_t kMaxPendingBytes = 16 << 20;
// Paced streams are written at most this often: a batch per interval keeps a fast stream from costing
// a system call per packet. Each packet still carries the time it was really sent.
constexpr auto kBatchInterval = std::chrono::microseconds(100);
// Longest sleep, so that a stop of the server is noticed even without a wake-up.
constexpr auto kLongestWait = std::chrono::milliseconds(100);

void PutLittleEndian64(char* at, uint64_t value)
{
    for (int i = 0; i < 8; ++i) at[i] = char(value >> (8 * i));
}

} // namespace

// Builds the whole frame once; Produce copies it for each packet and fills in the stamps. The size
// is narrowed to 16 bits for the header, so BodySize must not exceed 65535.
std::unique_ptr<TProducer> TProducer::Stream(TFraming framing, const TStreamSettings& settings,
                                             TSimClock::time_point start)
{
    std::unique_ptr<TProducer> p(new TProducer);
    TSimPacket packet(settings.ProtocolID);
    p->m_frame = WireHeader(framing, packet, uint16_t(settings.BodySize));
    p->m_bodyOffset = p->m_frame.size();
    p->m_frame.append(settings.BodySize, '\0');
    p->m_stamped = true;
    p->m_rate = settings.Rate;
    p->m_count = settings.Count;
    p->m_start = start;
    p->m_traceLine = DescribePacket(framing, packet, settings.BodySize);
    return p;
}

std::unique_ptr<TProducer> TProducer::EndlessParts(TFraming framing, uint16_t protocolID, uint32_t bodySize,
                                                   double rate, TSimClock::time_point start)
{
    std::unique_ptr<TProducer> p(new TProducer);
    TSimPacket packet(protocolID);
    // Every part says that more follow, so the client never sees a last one.
    packet.SetMoreFollows('Y');
    packet.Body = PatternBytes(bodySize);
    AppendFrame(framing, packet, p->m_frame);
    p->m_rate = rate;
    p->m_start = start;
    p->m_traceLine = DescribePacket(framing, packet, bodySize);
    return p;
}

// For this kind the count and m_sent are in bytes, not packets. A count of 0 runs without end and
// so asks for no close.
std::unique_ptr<TProducer> TProducer::RandomBytes(uint64_t bytes, uint64_t seed, TSimClock::time_point start)
{
    std::unique_ptr<TProducer> p(new TProducer);
    p->m_kind = TKind::Random;
    p->m_count = bytes;
    p->m_start = start;
    p->m_random.seed(seed);
    p->m_closeWhenDone = bytes ? TCloseManner::Close : TCloseManner::None;
    return p;
}

// Packet k, counted from 0, is due k / rate seconds after the start: at 4 per second with 3 sent,
// the next is due at 750 ms. Unpaced producers return their start, which keeps them due once it
// has passed; finished ones return the maximum and so never shorten a wait.
TSimClock::time_point TProducer::NextDue() const
{
    if (Done()) return TSimClock::time_point::max();
    if (m_rate <= 0) return m_start;
    // Rounded up, so that at the due time the count below has really reached the next packet.
    return m_start + std::chrono::ceil<TSimClock::duration>(std::chrono::duration<double>(m_sent / m_rate));
}

void TProducer::Produce(TSimClock::time_point now, size_t budget, std::string& out, std::vector<std::string>* trace)
{
    if (now < m_start || Done()) return;
    uint64_t left = m_count ? m_count - m_sent : UINT64_MAX;
    if (m_kind == TKind::Random) {
        const size_t n = size_t(std::min<uint64_t>(left, budget));
        const size_t at = out.size();
        out.resize(at + n);
        // Each draw fills 8 bytes. Run's budget is a multiple of 8, so only the final draw of a
        // limited run is cut, and the byte sequence does not depend on how the rounds fall.
        for (size_t i = 0; i < n; i += 8) {
            uint64_t r = m_random();
            std::memcpy(out.data() + at + i, &r, std::min<size_t>(8, n - i));
        }
        m_sent += n;
        if (trace) trace->push_back("random bytes: " + std::to_string(n));
        return;
    }
    uint64_t due = left;
    if (m_rate > 0) {
        const double elapsed = std::chrono::duration<double>(now - m_start).count();
        // The 1 is added because the first packet is due at time 0, and the small term absorbs
        // rounding errors. At 10 per second, 0.25 s gives floor(2.5) + 1 = 3, so with 1 sent 2 are
        // due. A late round thus catches up on what it missed.
        const uint64_t reached = uint64_t(std::floor(elapsed * m_rate + 1e-6)) + 1;
        due = reached > m_sent ? reached - m_sent : 0;
    }
    // At least one frame is allowed even if it is larger than the budget; otherwise such a
    // producer would make no progress.
    const uint64_t n = std::min({due, left, uint64_t(std::max<size_t>(1, budget / m_frame.size()))});
    const uint64_t stamp =
        uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count());
    const size_t bodySize = m_frame.size() - m_bodyOffset;
    for (uint64_t i = 0; i < n; ++i) {
        const size_t at = out.size();
        out += m_frame;
        ++m_sent;
        if (m_stamped) {
            // Bodies under 8 bytes stay unstamped, 8 to 15 carry the time only, and from 16 on the
            // sequence number follows. It starts at 1, as m_sent has already been raised.
            if (bodySize >= 8) PutLittleEndian64(out.data() + at + m_bodyOffset, stamp);
            if (bodySize >= 16) PutLittleEndian64(out.data() + at + m_bodyOffset + 8, m_sent);
        }
        if (trace) trace->push_back(m_traceLine + (m_stamped ? " seq=" + std::to_string(m_sent) : std::string()));
    }
}

TSimSender::TSimSender(int fd, int connectionLatch, int stopLatch, bool trace, std::string tracePrefix)
    : m_fd(fd), m_connectionLatch(connectionLatch), m_stopLatch(stopLatch), m_trace(trace),
      m_tracePrefix(std::move(tracePrefix))
{
}

// Blocks the caller while the queue is full. If the server stops meanwhile, the item is dropped
// without notice.
void TSimSender::Schedule(TOutgoing outgoing)
{
    std::unique_lock lock(m_mutex);
    while (Full(outgoing.Bytes.size())) {
        m_room.wait_for(lock, kLongestWait);
        if (IsSignalled(m_stopLatch)) return;
    }
    Enqueue(std::move(outgoing));
}

// False means only that the queue is full. True does not promise delivery, since Enqueue drops
// items once the sender has ended or stopped.
bool TSimSender::TrySchedule(TOutgoing outgoing)
{
    std::lock_guard lock(m_mutex);
    if (Full(outgoing.Bytes.size())) return false;
    Enqueue(std::move(outgoing));
    return true;
}

// Call with the mutex held. An empty queue takes an item of any size, or one above the limit would
// wait forever. An ended or stopped sender never counts as full, which releases waiting callers.
bool TSimSender::Full(size_t more) const
{
    return !m_ended && !m_stopped && !m_queue.empty() && m_pendingBytes + more > kMaxPendingBytes;
}

void TSimSender::Enqueue(TOutgoing outgoing)
{
    if (m_ended || m_stopped) return;
    m_pendingBytes += outgoing.Bytes.size();
    // The running number keeps items with the same due time in the order they were scheduled.
    const auto key = std::make_pair(outgoing.Due, m_order++);
    m_queue.emplace(key, std::move(outgoing));
    m_work.notify_one();
}

void TSimSender::Add(std::unique_ptr<TProducer> producer)
{
    std::lock_guard lock(m_mutex);
    if (m_ended || m_stopped) return;
    // Parked in a separate list because Run walks m_producers without the lock; WaitForWork moves
    // them over.
    m_added.push_back(std::move(producer));
    m_work.notify_one();
}

void TSimSender::Finish()
{
    std::lock_guard lock(m_mutex);
    m_finishing = true;
    m_work.notify_one();
}

void TSimSender::Stop()
{
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_work.notify_one();
}

TCloseManner TSimSender::CloseRequested() const
{
    std::lock_guard lock(m_mutex);
    return m_closeRequested;
}

// Returns true when there are due items or a producer is ready, in which case the list may be
// empty, and false when the output should end. The lock is held on entry and on return.
bool TSimSender::WaitForWork(std::unique_lock<std::mutex>& lock, std::vector<TOutgoing>& due)
{
    for (;;) {
        // The reading thread watches the stop latch, except once the client has closed its side.
        if (m_stopped || (m_finishing && IsSignalled(m_stopLatch))) return false;
        for (auto& p : m_added) m_producers.push_back(std::move(p));
        m_added.clear();
        // Once the client has closed, only queued items still go out; an endless producer would
        // keep the connection from ever finishing.
        if (m_finishing) m_producers.clear();

        const auto now = TSimClock::now();
        while (!m_queue.empty() && m_queue.begin()->first.first <= now) {
            m_pendingBytes -= m_queue.begin()->second.Bytes.size();
            due.push_back(std::move(m_queue.begin()->second));
            m_queue.erase(m_queue.begin());
        }
        if (!due.empty()) {
            m_room.notify_all();
            return true;
        }
        // Paced producers are also held back until the batch interval since the last write is
        // over: at a million packets per second, each write then carries about 100.
        auto next = TSimClock::time_point::max();
        for (const auto& p : m_producers)
            next = std::min(next, p->Paced() ? std::max(p->NextDue(), m_lastWrite + kBatchInterval) : p->NextDue());
        if (next <= now) return true;
        if (!m_queue.empty()) next = std::min(next, m_queue.begin()->first.first);
        else if (m_finishing) return false;
        m_work.wait_until(lock, std::min(next, now + kLongestWait));
    }
}

void TSimSender::Run()
{
    std::string out;
    std::vector<TOutgoing> due;
    std::vector<std::string> trace;
    for (;;) {
        due.clear();
        {
            std::unique_lock lock(m_mutex);
            if (!WaitForWork(lock, due)) break;
        }
        out.clear();
        trace.clear();
        const auto now = TSimClock::now();
        TCloseManner close = TCloseManner::None;
        // Runs without the lock, as only this thread touches m_producers. If a producer finishes
        // with a close, the due items of this round are dropped.
        for (auto& p : m_producers) {
            if (p->NextDue() <= now) p->Produce(now, kRoundBytes, out, m_trace ? &trace : nullptr);
            if (p->Done() && close == TCloseManner::None) close = p->CloseWhenDone();
        }
        std::erase_if(m_producers, [](const auto& p) { return p->Done(); });
        for (auto& item : due) {
            if (close != TCloseManner::None) break; // nothing follows the end of the connection
            out += item.Bytes;
            if (m_trace) trace.insert(trace.end(), item.Trace.begin(), item.Trace.end());
            close = item.Close;
        }
        if (!out.empty()) {
            if (!WriteAll(m_fd, out.data(), out.size(), {m_connectionLatch, m_stopLatch})) break;
            // Takes the time from before the write, so a slow write counts towards the batch
            // interval.
            m_lastWrite = now;
        }
        // Printed after the write, so output whose write failed leaves no trace line.
        for (const auto& line : trace) std::fprintf(stderr, "%s send %s\n", m_tracePrefix.c_str(), line.c_str());
        if (close != TCloseManner::None) {
            EndOutput(close);
            return;
        }
    }
    EndOutput(TCloseManner::None);
}

void TSimSender::EndOutput(TCloseManner close)
{
    {
        std::lock_guard lock(m_mutex);
        // From here on Enqueue and Add drop what they are given, and the notification below frees
        // callers blocked in Schedule.
        m_ended = true;
        m_closeRequested = close;
        m_room.notify_all();
    }
    // Ends only the sending direction, so that the reading thread can still drain the client's
    // input. A reset is left to that thread, which owns the final close.
    if (close == TCloseManner::Close) shutdown(m_fd, SHUT_WR);
    SignalLatch(m_connectionLatch);
}

} // namespace tradeshell::sim
