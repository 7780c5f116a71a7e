/*
 * Runs one connect attempt on its own thread and publishes how it ended. Execute publishes the
 * connection under m_mutex before connecting, so that Finish can close it from another thread,
 * then stores the outcome, raises a race counter and sets m_done last. Finish marks the link as
 * ended, cuts the attempt short unless the link was chosen, and waits for the thread. The counters
 * and the server entry belong to the caller and must outlive the thread.
 */
#include "net/LinkThread.h"

#include "net/HostAddress.h"
#include "net/ProxyClient.h"
#include "startup/DebugSink.h"
#include "startup/TickClock.h"

#include <unistd.h>

#include <chrono>

namespace tradeshell {

TLinkThread::TLinkThread(const TServerItem& entry, int32_t hostIndex, int32_t ordinal, TRaceCounters counters,
                         std::string programDir)
    : TWorkerThread("connect " + std::to_string(ordinal)), m_host(entry.Hosts[hostIndex]), m_hostIndex(hostIndex),
      m_ordinal(ordinal), m_counters(counters), m_programDir(std::move(programDir))
{
}

TLinkThread::~TLinkThread()
{
    // A running attempt uses the members, so it has to end before they are destroyed.
    Finish(false);
}

std::string TLinkThread::ErrorText() const
{
    std::lock_guard guard(m_mutex);
    return m_error;
}

std::string TLinkThread::CauseText() const
{
    std::lock_guard guard(m_mutex);
    return m_cause;
}

void TLinkThread::Execute()
{
    if (DebugSinkEnabled()) DebugOutput("SYS TLinkThread ThreadID" + std::to_string(long(gettid())));
    const uint32_t start = GetTickCount();
    std::shared_ptr<TProxyTCPClient> connection;
    std::string error, cause;
    try {
        connection = m_programDir.empty() ? std::make_shared<TProxyTCPClient>(TSocksParam{})
                                          : std::make_shared<TProxyTCPClient>(m_programDir);
        bool finished;
        {
            // One lock covers both steps: either Finish finds the connection and closes it, or
            // this thread sees m_finished and does not connect.
            std::lock_guard guard(m_mutex);
            finished = m_finished;
            if (!finished) m_connection = connection;
        }
        if (finished) throw ESocketError(TSocketErrorKind::Closed, "Connection closed");
        std::string name;
        int32_t port = 0;
        HostAddress(m_host, name, port);
        connection->Connect(name, port, m_host.ConnectTimeOut);
    } catch (const ESocketError& e) {
        error = e.Kind() == TSocketErrorKind::ConnectTimeout ? kTextTimedOut : kTextNoConnection;
        cause = e.what();
    } catch (const std::exception& e) {
        error = kTextNoConnection;
        cause = e.what();
    }

    const bool connected = error.empty() && connection && connection->IsConnected();
    // The duration first: whoever sees the outcome finds it.
    m_duration.store(TicksBetween(start, GetTickCount()), std::memory_order_relaxed);
    m_connected.store(connected, std::memory_order_release);
    if (connected) {
        // The ordinal first: whoever sees the counter rise finds an ordinal of this race.
        std::atomic_ref<int32_t>(*m_counters.lastConnected).exchange(m_ordinal);
        std::atomic_ref<int32_t>(*m_counters.connected).fetch_add(1);
    } else {
        if (error.empty()) error = kTextNoConnection;
        std::atomic_ref<int32_t>(*m_counters.failed).fetch_add(1);
    }
    // The counters have risen by now, so a race that reacts to them may still read an empty
    // ErrorText until this block has run.
    std::lock_guard guard(m_mutex);
    m_error = error;
    m_cause = cause;
    m_done = true;
    m_doneChanged.notify_all();
}

std::shared_ptr<TProxyTCPClient> TLinkThread::Finish(bool chosen)
{
    std::shared_ptr<TProxyTCPClient> connection;
    {
        std::unique_lock guard(m_mutex);
        if (m_finished && !chosen) return {};
        m_finished = true;
        // A close that comes before the connect has begun does not stop it: close again until
        // the thread is done.
        while (!chosen && Started() && !m_done) {
            // The copy keeps the connection alive while the lock is dropped for Close; Execute
            // needs that lock to set m_done.
            std::shared_ptr<TProxyTCPClient> pending = m_connection;
            guard.unlock();
            if (pending) pending->Close();
            guard.lock();
            m_doneChanged.wait_for(guard, std::chrono::milliseconds(20), [this] { return m_done; });
        }
        connection = chosen ? m_connection : nullptr;
        if (!chosen) m_connection.reset();
    }
    WaitFor();
    return connection;
}

} // namespace tradeshell
