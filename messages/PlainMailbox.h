// TPlainMailbox: the mailbox of core tests and command-line tools, a loop of its own without any
// toolkit. The thread that creates it is its GUI thread; messages and tasks run only while that
// thread is inside Run, RunFor, RunUntil or ProcessPending, and a Send from another thread waits
// until then. The loops sleep on a condition variable until something arrives.
#pragma once

#include "Mailbox.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace tradeshell {

class TPlainMailbox final : public TQueuedMailbox {
public:
    TPlainMailbox();
    // GUI thread. A Send still waiting returns 0; what is still queued is dropped.
    ~TPlainMailbox() override;
    TPlainMailbox(const TPlainMailbox&) = delete;
    TPlainMailbox& operator=(const TPlainMailbox&) = delete;

    void ProcessPending() override { Queue().DispatchPending(); }

    // The loops run on the GUI thread only (std::logic_error elsewhere); each also ends at a Quit.
    void Run();
    // Runs what arrives for the given time.
    void RunFor(std::chrono::milliseconds duration);
    // Runs what arrives until done() is true (checked after every batch) or the budget is used up;
    // returns done()'s last answer. done() changes through the handlers it waits for: a thread that
    // changes it otherwise posts something to wake the loop.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds budget);
    // Any thread, also from inside a handler. Queued like a task, so that what was queued before it
    // still runs; it ends the loop that runs it (the next one, when none is running).
    void Quit();

private:
    using TClock = std::chrono::steady_clock;

    // Returns whether done() became true; false when quit or out of time.
    bool Loop(const std::function<bool()>* done, std::optional<TClock::time_point> deadline);
    void Wake();

    std::mutex m_wakeMutex;
    std::condition_variable m_wakeCondition;
    bool m_woken = false;
    bool m_quit = false; // GUI thread only
};

} // namespace tradeshell
