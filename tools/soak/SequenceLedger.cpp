/*
 * Sorts each packet into the current connection, a remembered old one or a new one, and only the
 * first and last can add losses.
 */
#include "SequenceLedger.h"

#include <cstddef>

namespace tradeshell::soak {
namespace {

constexpr size_t kRememberedConnections = 4096;

} // namespace

void TSequenceLedger::LeaveCurrent()
{
    // The set and the queue hold the same ids; the queue tells which is oldest.
    if (!m_open) return;
    m_left.insert(m_connection);
    m_leftOrder.push_back(m_connection);
    if (m_leftOrder.size() > kRememberedConnections) {
        m_left.erase(m_leftOrder.front());
        m_leftOrder.pop_front();
    }
}

void TSequenceLedger::Observe(uint64_t connection, uint64_t sequence)
{
    ++m_received;
    if (m_open && connection == m_connection) {
        if (sequence <= m_last) {
            ++m_duplicated;
            return;
        }
        // After 5, an 8 adds 2 losses.
        m_lost += sequence - m_last - 1;
        m_last = sequence;
        return;
    }
    if (m_left.count(connection)) {
        ++m_outOfOrder;
        return;
    }
    LeaveCurrent();
    m_open = true;
    m_connection = connection;
    ++m_connections;
    if (m_start == TStart::FromOne && sequence > 1) m_lost += sequence - 1;
    m_last = sequence;
}

} // namespace tradeshell::soak
