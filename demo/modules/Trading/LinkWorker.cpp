/*
 * Jobs queue up in m_jobs and the thread in Run takes them in order; m_mutex guards the queue and
 * m_stopping, and the destructor has to run on another thread, since it joins.
 */
#include "LinkWorker.h"

namespace tradeshell::demo {

TLinkWorker::TLinkWorker(std::function<void()> interrupt) : m_interrupt(std::move(interrupt)) {}

TLinkWorker::~TLinkWorker()
{
    {
        std::lock_guard guard(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    if (!m_thread.joinable()) return;
    if (m_interrupt) m_interrupt();
    m_thread.join();
}

void TLinkWorker::Post(std::function<void()> job)
{
    std::lock_guard guard(m_mutex);
    if (m_stopping) return;
    m_jobs.push_back(std::move(job));
    if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
    m_wake.notify_one();
}

void TLinkWorker::Run()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
        if (m_stopping) return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // The job runs without the lock, so Post stays quick during a long request and a job may
        // itself Post.
        lock.unlock();
        job();
        lock.lock();
    }
}

} // namespace tradeshell::demo
