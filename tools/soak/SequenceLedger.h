// Counts one series of numbered packets that arrive over a link, connection by connection. Within
// one connection the numbers must rise by one: a gap is a loss, a number seen before a duplicate.
// Whatever a connection still had in flight when it ended is not counted, since nothing past its
// last packet is expected; a packet of a connection that was already left behind is out of order.
#pragma once

#include <cstdint>
#include <deque>
#include <unordered_set>

namespace tradeshell::soak {

class TSequenceLedger {
public:
    // FromOne: every connection numbers from 1, so numbers missing before its first packet are lost.
    // FromFirstSeen: a connection starts wherever the sender's numbers stood (the echoes).
    enum class TStart { FromOne, FromFirstSeen };

    explicit TSequenceLedger(TStart start) : m_start(start) {}

    void Observe(uint64_t connection, uint64_t sequence);

    uint64_t Received() const { return m_received; }
    uint64_t Lost() const { return m_lost; }
    uint64_t Duplicated() const { return m_duplicated; }
    uint64_t OutOfOrder() const { return m_outOfOrder; }
    uint64_t Connections() const { return m_connections; }

private:
    void LeaveCurrent();

    const TStart m_start;
    bool m_open = false;
    uint64_t m_connection = 0;
    uint64_t m_last = 0;
    uint64_t m_received = 0;
    uint64_t m_lost = 0;
    uint64_t m_duplicated = 0;
    uint64_t m_outOfOrder = 0;
    uint64_t m_connections = 0;
    // The connections left behind, the latest ones only, so that a day's run keeps a fixed size.
    std::unordered_set<uint64_t> m_left;
    std::deque<uint64_t> m_leftOrder;
};

} // namespace tradeshell::soak
