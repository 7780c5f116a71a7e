/*
 * Event flags that threads set and wait for, all guarded by one mutex and one condition variable.
 * A flag stays set until a wait takes it or Reset clears it, so a Set before the wait is not lost,
 * while two Sets in a row count once. Close ends the waits for good, as nothing here reopens the
 * object.
 */
#include "net/LinkEvents.h"

namespace tradeshell {

namespace {

size_t EventIndex(TLinkEvent event) { return size_t(event); }

} // namespace

void TLinkEvents::Set(TLinkEvent event)
{
    std::lock_guard guard(m_mutex);
    m_set[EventIndex(event)] = true;
    // Wakes all waiters, because they may wait for different events and a single wake-up could
    // reach the wrong one.
    m_changed.notify_all();
}

void TLinkEvents::Reset(TLinkEvent event)
{
    std::lock_guard guard(m_mutex);
    m_set[EventIndex(event)] = false;
}

// Call with m_mutex held. The list order is the priority, and only the returned event is cleared.
std::optional<TLinkEvent> TLinkEvents::Take(std::initializer_list<TLinkEvent> events)
{
    for (TLinkEvent event : events) {
        if (m_set[EventIndex(event)]) {
            m_set[EventIndex(event)] = false;
            return event;
        }
    }
    return std::nullopt;
}

std::optional<TLinkEvent> TLinkEvents::WaitAny(std::initializer_list<TLinkEvent> events,
                                               std::chrono::milliseconds timeout)
{
    std::unique_lock guard(m_mutex);
    // A fixed deadline keeps wake-ups for other events from extending the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (std::optional<TLinkEvent> event = Take(events)) return event;
        // Checked after Take, so an event already set is still delivered once closed.
        if (m_closed) return std::nullopt;
        if (m_changed.wait_until(guard, deadline) == std::cv_status::timeout) return Take(events);
    }
}

std::optional<TLinkEvent> TLinkEvents::WaitAny(std::initializer_list<TLinkEvent> events)
{
    std::unique_lock guard(m_mutex);
    for (;;) {
        if (std::optional<TLinkEvent> event = Take(events)) return event;
        if (m_closed) return std::nullopt;
        m_changed.wait(guard);
    }
}

bool TLinkEvents::Sleep(std::chrono::milliseconds duration)
{
    std::unique_lock guard(m_mutex);
    // Events being set do not cut the sleep short; only Close does.
    m_changed.wait_for(guard, duration, [this] { return m_closed; });
    return !m_closed;
}

void TLinkEvents::Close()
{
    std::lock_guard guard(m_mutex);
    m_closed = true;
    m_changed.notify_all();
}

bool TLinkEvents::Closed() const
{
    std::lock_guard guard(m_mutex);
    return m_closed;
}

} // namespace tradeshell
