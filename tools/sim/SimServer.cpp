/*
 * Runs one accept loop over loopback listeners and owns a connection object for each client it
 * takes in. Listen and the setters come before Run, which plans the first outage at its start and
 * then repeats polling, accepting and dropping finished connections. An outage closes the
 * listeners but keeps their entries with Fd at -1, so that the same ports can be opened again. The
 * stop latch is handed to the connections through m_context, and Run leaves it signalled, so one
 * server object serves one Run.
 */
#include "SimServer.h"

#include "SimSocket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

namespace tradeshell::sim {

TSimServer::TSimServer(TScenario scenario, bool verbose) : m_scenario(std::move(scenario))
{
    m_context.Scenario = &m_scenario;
    m_context.Verbose = verbose;
    m_context.StopLatch = MakeLatch();
}

TSimServer::~TSimServer()
{
    // Signal before clearing, so that connections see the stop while they are being destroyed; the
    // latch is closed last because they hold its descriptor.
    SignalLatch(m_context.StopLatch);
    m_connections.clear();
    for (const TListener& l : m_listeners)
        if (l.Fd >= 0) close(l.Fd);
    close(m_context.StopLatch);
}

bool TSimServer::Listen(std::vector<TListener> listeners, std::string& error)
{
    for (size_t i = 0; i < listeners.size(); ++i) {
        std::string why;
        // Kept apart because the call overwrites Port with the bound one; asking for 0 may give
        // 40312.
        const uint16_t asked = listeners[i].Port;
        listeners[i].Fd = ListenOnLoopback(asked, listeners[i].Port, why);
        if (listeners[i].Fd < 0) {
            error = std::string("cannot listen on 127.0.0.1:") + std::to_string(asked) + ": " + why;
            // Entry i has no descriptor after a failure, so only those before it are closed.
            // m_listeners is not touched until all have succeeded.
            for (size_t j = 0; j < i; ++j) close(listeners[j].Fd);
            return false;
        }
    }
    m_listeners = std::move(listeners);
    return true;
}

bool TSimServer::Accept(const TListener& listener)
{
    // Drains the queue until accept4 has nothing more, since one poll wake-up may stand for
    // several clients.
    for (;;) {
        int fd = accept4(listener.Fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return errno != EMFILE && errno != ENFILE; // else EAGAIN, or a client that already left
        // Finished connections go before the count, so that they do not use up places.
        std::erase_if(m_connections, [](const auto& c) { return c->Finished(); });
        if (m_connections.size() >= kMaxConnections) {
            close(fd);
            continue;
        }
        int one = 1;
        // Without this, small frames could be held back until earlier data is acknowledged, which
        // would blur the scenario's timing.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::string name = std::string(FramingName(listener.Framing)) + ":" + std::to_string(listener.Port) + " #" +
                           std::to_string(++m_serial);
        m_connections.push_back(std::make_unique<TSimConnection>(fd, listener.Framing, std::move(name), m_context));
    }
}

void TSimServer::SetOutages(std::chrono::milliseconds every, std::chrono::milliseconds length)
{
    m_outageEvery = every;
    m_outageLength = length;
}

void TSimServer::BeginOutage()
{
    if (m_context.Verbose)
        std::fprintf(stderr, "outage: every connection ends, none is accepted for %lld ms\n",
                     static_cast<long long>(m_outageLength.count()));
    // Listeners first: a client that sees its connection end must find the port closed.
    for (TListener& l : m_listeners) {
        close(l.Fd);
        l.Fd = -1;
    }
    // The objects stay in m_connections until Finished reports true and Run erases them.
    for (const auto& connection : m_connections) connection->End();
}

// Can be called again after a partial failure: listeners that are already open are skipped. Port
// holds the number bound the first time, so even a port first asked for as 0 comes back unchanged.
bool TSimServer::EndOutage()
{
    bool all = true;
    for (TListener& l : m_listeners) {
        if (l.Fd >= 0) continue;
        std::string why;
        uint16_t bound = 0;
        l.Fd = ListenOnLoopback(l.Port, bound, why);
        if (l.Fd < 0) {
            std::fprintf(stderr, "tradeshell-sim: cannot listen on 127.0.0.1:%u again: %s\n", unsigned(l.Port),
                         why.c_str());
            all = false;
        }
    }
    if (all && m_context.Verbose) std::fprintf(stderr, "outage: over\n");
    return all;
}

void TSimServer::Run(int stopFd, std::optional<double> durationSeconds)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto deadline =
        durationSeconds ? start + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(*durationSeconds))
                        : Clock::time_point::max();
    auto nextOutage = m_outageEvery.count() > 0 ? start + m_outageEvery : Clock::time_point::max();
    auto reopen = Clock::time_point::max(); // while an outage lasts
    std::vector<pollfd> waits;
    std::vector<const TListener*> polled;
    for (;;) {
        auto now = Clock::now();
        if (now >= deadline) break;
        if (now >= nextOutage) {
            BeginOutage();
            reopen = now + m_outageLength;
            // Steps from the planned time, not from now, so delays do not add up: every 60 s means
            // 60, 120, 180.
            nextOutage += m_outageEvery;
        }
        if (now >= reopen) reopen = EndOutage() ? Clock::time_point::max() : now + std::chrono::seconds(1);
        // Wake now and then to let finished connections go.
        const auto wake = std::min({deadline, nextOutage, reopen, now + std::chrono::milliseconds(500)});
        // Rounding up keeps a remaining 0.4 ms from becoming a zero timeout that spins. An overdue
        // time is raised to 0, because poll takes a negative timeout as forever.
        const auto wait = std::max(std::chrono::ceil<std::chrono::milliseconds>(wake - now), std::chrono::milliseconds(0));
        waits.clear();
        polled.clear();
        for (const TListener& l : m_listeners) {
            if (l.Fd < 0) continue;
            waits.push_back({l.Fd, POLLIN, 0});
            polled.push_back(&l);
        }
        // The stop descriptor goes last, so that waits[i] and polled[i] name the same listener.
        waits.push_back({stopFd, POLLIN, 0});
        int ready = poll(waits.data(), waits.size(), int(wait.count()));
        if (ready < 0 && errno != EINTR) break;
        if (waits.back().revents) break;
        bool outOfDescriptors = false;
        for (size_t i = 0; i < polled.size(); ++i)
            if ((waits[i].revents & POLLIN) && !Accept(*polled[i])) outOfDescriptors = true;
        std::erase_if(m_connections, [](const auto& c) { return c->Finished(); });
        // The waiting client stays queued; do not spin on it until descriptors are free again.
        if (outOfDescriptors) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    SignalLatch(m_context.StopLatch);
    m_connections.clear();
}

} // namespace tradeshell::sim
