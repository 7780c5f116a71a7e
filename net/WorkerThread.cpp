/*
 * Runs a derived class's Execute on a named std::thread and ends it by request: Terminate raises a
 * flag and calls OnTerminate, and WaitFor joins under a mutex. After that join Start does nothing
 * more, so an object serves for one run.
 */
#include "net/WorkerThread.h"

#include <pthread.h>

#include <algorithm>

namespace tradeshell {

TWorkerThread::TWorkerThread(std::string name) : m_name(std::move(name)) {}

TWorkerThread::~TWorkerThread()
{
    Terminate();
    WaitFor();
}

void TWorkerThread::Start()
{
    if (m_thread.joinable() || m_joined) return;
    m_thread = std::thread([this] {
        SetCurrentThreadName(m_name);
        Execute();
    });
}

void TWorkerThread::Terminate()
{
    m_terminated.store(true, std::memory_order_release);
    OnTerminate();
}

void TWorkerThread::WaitFor()
{
    std::lock_guard guard(m_joinMutex);
    // A thread joining itself would deadlock, so it returns here, as does a call before Start or
    // after the join.
    if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id()) return;
    m_thread.join();
    m_joined = true;
}

void TWorkerThread::SetCurrentThreadName(std::string_view name)
{
    size_t length = std::min<size_t>(name.size(), 15);
    // Never cut a UTF-8 character in two.
    while (length > 0 && length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    std::string text(name.substr(0, length));
    pthread_setname_np(pthread_self(), text.c_str());
}

} // namespace tradeshell
