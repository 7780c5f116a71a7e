/*
 * One mutex decides whether the countdown or Disarm comes first.
 */
#include "WaitCanceller.h"

namespace tradeshell {

TWaitCanceller::TWaitCanceller(ITCP_Service& link, std::chrono::milliseconds after)
{
    m_thread = std::thread([this, &link, after] {
        std::unique_lock guard(m_mutex);
        // The predicate also covers a Disarm that ran before this wait began.
        if (m_changed.wait_for(guard, after, [this] { return m_disarmed; })) return;
        m_cancelled = true;
        // Released so that Disarm need not wait for CancelWait to return.
        guard.unlock();
        link.CancelWait();
    });
}

TWaitCanceller::~TWaitCanceller()
{
    Disarm();
    m_thread.join();
}

bool TWaitCanceller::Disarm()
{
    std::lock_guard guard(m_mutex);
    m_disarmed = true;
    m_changed.notify_all();
    return m_cancelled;
}

} // namespace tradeshell
