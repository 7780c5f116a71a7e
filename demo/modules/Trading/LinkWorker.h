// One thread that runs a module's link requests one after another. SendAndWait blocks its caller
// until the answer comes, and a link waits for one answer at a time (a second wait would take over
// the first one's protocol id), so every request of the module goes through this one queue and the
// GUI thread never waits for the server.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tradeshell::demo {

class TLinkWorker {
public:
    // interrupt ends a request that is still waiting when the worker stops (ITCP_Service::CancelWait).
    explicit TLinkWorker(std::function<void()> interrupt = {});
    // Drops the requests that have not started, interrupts the running one and waits for it.
    ~TLinkWorker();
    TLinkWorker(const TLinkWorker&) = delete;
    TLinkWorker& operator=(const TLinkWorker&) = delete;

    // Runs job on the worker thread after the ones posted before it.
    void Post(std::function<void()> job);

private:
    void Run();

    std::function<void()> m_interrupt;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread; // started by the first Post
};

} // namespace tradeshell::demo
