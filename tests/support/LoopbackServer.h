// A TCP server inside the test on a free loopback port: each accepted connection runs the handler
// on its own thread with a blocking descriptor. Stop (and the destructor) shuts down every open
// connection, so that handlers blocked in a read return, and joins the threads.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tradeshell::test {

// Small blocking helpers for handlers.
inline void SendText(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        text.remove_prefix(size_t(n));
    }
}

// Reads up to and including the first "\r\n\r\n" (or until the peer stops sending), byte by byte.
inline std::string ReadRequestHeader(int fd)
{
    std::string header;
    char c;
    while (header.size() < 65536 && ::recv(fd, &c, 1, 0) == 1) {
        header += c;
        if (header.size() >= 4 && header.compare(header.size() - 4, 4, "\r\n\r\n") == 0) break;
    }
    return header;
}

// Sends back whatever arrives until the peer closes.
inline void Echo(int fd)
{
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        SendText(fd, std::string_view(buffer, size_t(n)));
    }
}

// Waits until the peer closes, saying nothing.
inline void Silent(int fd)
{
    char buffer[256];
    while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
}

class TLoopbackServer {
public:
    using THandler = std::function<void(int fd)>;

    // address "127.0.0.1" or "::1"; throws std::runtime_error when it cannot listen there.
    explicit TLoopbackServer(THandler handler, const std::string& address = "127.0.0.1")
        : m_handler(std::move(handler))
    {
        const bool v6 = address.find(':') != std::string::npos;
        m_listener = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener < 0) throw std::runtime_error("socket failed");
        const int one = 1;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_storage storage{};
        socklen_t length;
        if (v6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
            a->sin6_family = AF_INET6;
            inet_pton(AF_INET6, address.c_str(), &a->sin6_addr);
            length = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&storage);
            a->sin_family = AF_INET;
            inet_pton(AF_INET, address.c_str(), &a->sin_addr);
            length = sizeof *a;
        }
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(m_listener, 16) != 0) {
            ::close(m_listener);
            throw std::runtime_error("cannot listen on " + address);
        }
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&storage), &length);
        m_port = v6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port)
                    : ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
        if (::pipe2(m_wake, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        m_acceptor = std::thread([this] { AcceptLoop(); });
    }

    ~TLoopbackServer() { Stop(); }

    TLoopbackServer(const TLoopbackServer&) = delete;
    TLoopbackServer& operator=(const TLoopbackServer&) = delete;

    int Port() const { return m_port; }

    void Stop()
    {
        if (!m_acceptor.joinable()) return;
        const char c = 0;
        (void)!::write(m_wake[1], &c, 1);
        m_acceptor.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard guard(m_lock);
            for (int fd : m_connections) ::shutdown(fd, SHUT_RDWR);
            workers.swap(m_workers);
        }
        for (auto& t : workers) t.join();
        ::close(m_listener);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }

private:
    void AcceptLoop()
    {
        for (;;) {
            pollfd p[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (p[1].revents) return;
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard guard(m_lock);
            m_connections.push_back(fd);
            m_workers.emplace_back([this, fd] {
                m_handler(fd);
                std::lock_guard inner(m_lock);
                ::shutdown(fd, SHUT_RDWR);
                std::erase(m_connections, fd);
                ::close(fd);
            });
        }
    }

    THandler m_handler;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::thread m_acceptor;
    std::mutex m_lock; // guards the members below
    std::vector<int> m_connections;
    std::vector<std::thread> m_workers;
};

} // namespace tradeshell::test
