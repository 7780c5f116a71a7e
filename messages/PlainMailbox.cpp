/*
 * Runs the mailbox's queue on the creating thread and sleeps between batches. Arrivals call Wake,
 * which sets a flag and signals the condition; Loop dispatches, checks for quit, completion and
 * time-out, then waits for that flag.
 */
#include "PlainMailbox.h"

#include <stdexcept>

namespace tradeshell {

TPlainMailbox::TPlainMailbox() : TQueuedMailbox([this] { Wake(); }) {}

// Closed here because the mutex and condition that Wake uses are destroyed before the base class.
TPlainMailbox::~TPlainMailbox() { Queue().Close(); }

void TPlainMailbox::Wake()
{
    {
        // Setting the flag under the mutex keeps a wake-up from being lost between the loop's test
        // and its sleep.
        std::lock_guard guard(m_wakeMutex);
        m_woken = true;
    }
    m_wakeCondition.notify_one();
}

void TPlainMailbox::Quit()
{
    Queue().PostTask([this] { m_quit = true; });
}

void TPlainMailbox::Run() { Loop(nullptr, std::nullopt); }

void TPlainMailbox::RunFor(std::chrono::milliseconds duration) { Loop(nullptr, TClock::now() + duration); }

bool TPlainMailbox::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds budget)
{
    return Loop(&done, TClock::now() + budget);
}

bool TPlainMailbox::Loop(const std::function<bool()>* done, std::optional<TClock::time_point> deadline)
{
    if (!IsGuiThread()) throw std::logic_error("TPlainMailbox: the loop runs on the mailbox's own thread only");
    for (;;) {
        Queue().DispatchPending();
        if (m_quit) {
            // Cleared so that the next loop does not end at once.
            m_quit = false;
            return false;
        }
        if (done && (*done)()) return true;
        // Checked before every wait, so that a steady stream of messages cannot hold the loop past
        // its time.
        if (deadline && TClock::now() >= *deadline) return false;
        std::unique_lock lock(m_wakeMutex);
        if (deadline)
            m_wakeCondition.wait_until(lock, *deadline, [this] { return m_woken; });
        else
            m_wakeCondition.wait(lock, [this] { return m_woken; });
        // Cleared before the next dispatch; anything arriving later sets it again.
        m_woken = false;
    }
}

} // namespace tradeshell
