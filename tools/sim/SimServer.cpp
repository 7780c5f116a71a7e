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
    SignalLatch(m_context.StopLatch);
    m_connections.clear();
    for (const TListener& l : m_listeners) close(l.Fd);
    close(m_context.StopLatch);
}

bool TSimServer::Listen(std::vector<TListener> listeners, std::string& error)
{
    for (size_t i = 0; i < listeners.size(); ++i) {
        std::string why;
        const uint16_t asked = listeners[i].Port;
        listeners[i].Fd = ListenOnLoopback(asked, listeners[i].Port, why);
        if (listeners[i].Fd < 0) {
            error = std::string("cannot listen on 127.0.0.1:") + std::to_string(asked) + ": " + why;
            for (size_t j = 0; j < i; ++j) close(listeners[j].Fd);
            return false;
        }
    }
    m_listeners = std::move(listeners);
    return true;
}

bool TSimServer::Accept(const TListener& listener)
{
    for (;;) {
        int fd = accept4(listener.Fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return errno != EMFILE && errno != ENFILE; // else EAGAIN, or a client that already left
        std::erase_if(m_connections, [](const auto& c) { return c->Finished(); });
        if (m_connections.size() >= kMaxConnections) {
            close(fd);
            continue;
        }
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::string name = std::string(FramingName(listener.Framing)) + ":" + std::to_string(listener.Port) + " #" +
                           std::to_string(++m_serial);
        m_connections.push_back(std::make_unique<TSimConnection>(fd, listener.Framing, std::move(name), m_context));
    }
}

void TSimServer::Run(int stopFd, std::optional<double> durationSeconds)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline =
        durationSeconds ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(*durationSeconds))
                        : Clock::time_point::max();
    std::vector<pollfd> waits;
    for (const TListener& l : m_listeners) waits.push_back({l.Fd, POLLIN, 0});
    waits.push_back({stopFd, POLLIN, 0});
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline) break;
        // Wake now and then to let finished connections go.
        auto wait = std::chrono::milliseconds(500);
        if (deadline - now < wait) wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                                          std::chrono::milliseconds(1);
        int ready = poll(waits.data(), waits.size(), int(wait.count()));
        if (ready < 0 && errno != EINTR) break;
        if (waits.back().revents) break;
        bool outOfDescriptors = false;
        for (size_t i = 0; i < m_listeners.size(); ++i)
            if ((waits[i].revents & POLLIN) && !Accept(m_listeners[i])) outOfDescriptors = true;
        std::erase_if(m_connections, [](const auto& c) { return c->Finished(); });
        // The waiting client stays queued; do not spin on it until descriptors are free again.
        if (outOfDescriptors) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    SignalLatch(m_context.StopLatch);
    m_connections.clear();
}

} // namespace tradeshell::sim
