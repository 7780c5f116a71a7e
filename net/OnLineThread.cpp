#include "OnLineThread.h"

#include "startup/DebugSink.h"
#include "startup/TickClock.h"

#include <cxxabi.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace tradeshell {

namespace {

// The shortest spacing of two asks to send while a keep-alive stays due (no provider sent one, or
// the interval is 0 or negative): the pace of the original 10 ms polling, never faster.
constexpr uint32_t kMinRetryMs = 10;

// At most 15 bytes, cut at a character boundary.
std::string ThreadNameOf(std::string name)
{
    if (name.size() <= 15) return name;
    size_t end = 15;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    name.resize(end);
    return name;
}

} // namespace

TOnLineThread::TOnLineThread(IKeepAliveLink* link, bool keepTime, std::string threadName)
    : m_link(link), m_keepTime(keepTime), m_threadName(ThreadNameOf(std::move(threadName)))
{
    m_thread = std::thread([this] { Run(); });
}

TOnLineThread::~TOnLineThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_terminated = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void TOnLineThread::Wake()
{
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_changed.notify_all();
}

void TOnLineThread::Run()
{
    if (!m_threadName.empty()) pthread_setname_np(pthread_self(), m_threadName.c_str());
    if (DebugSinkEnabled()) DebugOutput("SYS TOnLineThread ThreadID" + std::to_string(::gettid()));
    if (!m_link) return;

    std::unique_lock lock(m_mutex);
    while (!m_terminated) {
        m_woken = false;
        lock.unlock();
        const TNext next = Check(); // the link is asked without this lock: it may call Wake meanwhile
        lock.lock();
        if (m_terminated) break;
        if (next.again || m_woken) continue;
        const auto changed = [&] { return m_woken || m_terminated; };
        if (next.waitForWake)
            m_changed.wait(lock, changed);
        else
            m_changed.wait_for(lock, std::chrono::milliseconds(next.waitMs), changed);
        // Whatever changed may have made a send possible that just failed to happen.
        if (m_woken) m_attempted = false;
    }
}

TOnLineThread::TNext TOnLineThread::Check()
{
    TNext next;
    if (!m_link->KeepAliveReady()) {
        next.waitForWake = true;
        return next;
    }
    if (!m_everReady) {
        // With KeepTime the first keep-alive goes out one interval after the link first became
        // ready; later reconnections keep the tick of the last keep-alive.
        m_everReady = true;
        m_lastKeepAliveTick = GetTickCount();
    }
    const int32_t keepOnLine = m_link->KeepOnLine();
    const uint32_t interval = keepOnLine > 0 ? uint32_t(keepOnLine) : 0;
    // The base is read before the clock: a send on another thread in between must not make the
    // link look quiet for almost 2^32 ms.
    const uint32_t base = m_keepTime ? m_lastKeepAliveTick : m_link->LastSendTick();
    const uint32_t now = GetTickCount();
    const uint32_t quiet = TicksBetween(base, now);
    if (quiet < interval) {
        next.waitMs = interval - quiet;
        return next;
    }
    // Due. When the last ask sent nothing (no provider, a failure), the next ask waits one interval.
    const uint32_t spacing = std::max(interval, kMinRetryMs);
    if (m_attempted) {
        const uint32_t sinceAttempt = TicksBetween(m_lastAttemptTick, now);
        if (sinceAttempt < spacing) {
            next.waitMs = spacing - sinceAttempt;
            return next;
        }
    }
    try {
        m_link->SendKeepAlivePackets(m_lastKeepAliveTick);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        // A provider that failed ends this round silently.
    }
    m_attempted = true;
    m_lastAttemptTick = now; // not later than the tick the link stores for a send
    next.again = true;
    return next;
}

} // namespace tradeshell
