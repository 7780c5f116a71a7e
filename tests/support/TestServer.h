// A server that a test scripts by hand: a listening socket on 127.0.0.1 whose connections the test
// accepts, reads and writes itself, plus builders of trade and market wire frames.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tradeshell::test {

using namespace std::chrono_literals;

// One accepted connection.
class TTestPeer {
public:
    explicit TTestPeer(int fd) : m_fd(fd) {}
    ~TTestPeer() { Close(); }
    TTestPeer(const TTestPeer&) = delete;
    TTestPeer& operator=(const TTestPeer&) = delete;

    int Fd() const { return m_fd; }

    // Everything or false.
    bool Write(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) {
                if (n < 0 && errno == EINTR) continue;
                return false;
            }
            bytes.remove_prefix(size_t(n));
        }
        return true;
    }

    // Exactly n bytes within the time, or false (closed, reset or too late).
    bool ReadExact(std::string& out, size_t n, std::chrono::milliseconds timeout = 5s)
    {
        out.assign(n, '\0');
        size_t got = 0;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (got < n) {
            if (!WaitReadable(deadline)) return false;
            const ssize_t r = ::recv(m_fd, out.data() + got, n - got, 0);
            if (r <= 0) {
                if (r < 0 && errno == EINTR) continue;
                return false;
            }
            got += size_t(r);
        }
        return true;
    }

    // One trade frame: the 32-byte header (DataSize big-endian) and its body.
    bool ReadTradeFrame(std::string& header, std::string& body, std::chrono::milliseconds timeout = 5s)
    {
        if (!ReadExact(header, 32, timeout)) return false;
        const size_t size = size_t(uint8_t(header[0])) << 8 | uint8_t(header[1]);
        return ReadExact(body, size, timeout);
    }

    // One market frame: the 8-byte header (length little-endian) and its body.
    bool ReadMarketFrame(std::string& header, std::string& body, std::chrono::milliseconds timeout = 5s)
    {
        if (!ReadExact(header, 8, timeout)) return false;
        const size_t size = size_t(uint8_t(header[1])) << 8 | uint8_t(header[0]);
        return ReadExact(body, size, timeout);
    }

    // True when the client closed the connection within the time (anything it sent is skipped).
    bool WaitClosed(std::chrono::milliseconds timeout = 5s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        char buffer[4096];
        for (;;) {
            if (!WaitReadable(deadline)) return false;
            const ssize_t r = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (r == 0 || (r < 0 && errno != EINTR)) return true;
        }
    }

    // An orderly close. Any thread.
    void Close()
    {
        std::lock_guard guard(m_closeMutex);
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

    // Closes with a reset instead of an orderly close. Any thread.
    void Reset()
    {
        std::lock_guard guard(m_closeMutex);
        if (m_fd < 0) return;
        linger l{1, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(m_fd);
        m_fd = -1;
    }

    // Ends the connection both ways without giving up the descriptor, so that a read or write
    // blocked in another thread returns. Any thread.
    void Abort()
    {
        std::lock_guard guard(m_closeMutex);
        if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
    }

private:
    bool WaitReadable(std::chrono::steady_clock::time_point deadline)
    {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() < 0) return false;
            pollfd p{m_fd, POLLIN, 0};
            const int rc = ::poll(&p, 1, int(left.count()) + 1);
            if (rc > 0) return true;
            if (rc == 0) return false;
            if (errno != EINTR) return false;
        }
    }

    std::mutex m_closeMutex; // Close, Reset and Abort may come from another thread
    int m_fd;
};

class TTestServer {
public:
    // Listens on 127.0.0.1 at port (0: a free one) with the given accept queue.
    explicit TTestServer(int backlog = 64, int port = 0) : m_backlog(backlog) { Listen(port); }
    ~TTestServer() { Close(); }
    TTestServer(const TTestServer&) = delete;
    TTestServer& operator=(const TTestServer&) = delete;

    int Port() const { return m_port; }

    // The next connection, or null when none came within the time.
    std::unique_ptr<TTestPeer> Accept(std::chrono::milliseconds timeout = 5s)
    {
        if (m_listener < 0) return nullptr;
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, int(timeout.count())) <= 0) return nullptr;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        return fd < 0 ? nullptr : std::make_unique<TTestPeer>(fd);
    }

    // Stops listening: connects to the port are refused until Reopen.
    void Close()
    {
        if (m_listener >= 0) ::close(m_listener);
        m_listener = -1;
    }

    // Listens again on the same port (a server that restarts).
    void Reopen()
    {
        Close();
        Listen(m_port);
    }

private:
    void Listen(int port)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener < 0) throw std::runtime_error("socket failed");
        const int one = 1;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listener, m_backlog) != 0) {
            ::close(m_listener);
            m_listener = -1;
            throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
        }
        socklen_t length = sizeof a;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &length);
        m_port = ntohs(a.sin_port);
    }

    int m_backlog;
    int m_listener = -1;
    int m_port = 0;
};

// A port on which nothing listens: connects to it are refused.
inline int RefusingPort()
{
    TTestServer server;
    return server.Port();
}

// A listener whose accept queue is full, so that a connect to it never completes its handshake.
class TStalledListener {
public:
    TStalledListener() : m_server(0)
    {
        // A backlog of 0 holds one connection; the next ones wait for a handshake that never comes.
        for (int i = 0; i < 4; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(uint16_t(m_server.Port()));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            (void)::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            m_fillers.push_back(fd);
        }
        ::usleep(50 * 1000);
    }
    ~TStalledListener()
    {
        for (int fd : m_fillers) ::close(fd);
    }
    TStalledListener(const TStalledListener&) = delete;
    TStalledListener& operator=(const TStalledListener&) = delete;

    int Port() const { return m_server.Port(); }

private:
    TTestServer m_server;
    std::vector<int> m_fillers;
};

// A trade frame: the 32-byte header with DataSize and ProtocolID big-endian, then the body.
inline std::string TradeFrame(uint16_t id, std::string_view body, char more = 'N', std::string_view returnCode = "00000")
{
    std::string frame(32, '\0');
    frame[0] = char(body.size() >> 8);
    frame[1] = char(body.size());
    frame[2] = char(id >> 8);
    frame[3] = char(id);
    std::memcpy(frame.data() + 4, returnCode.data(), std::min<size_t>(returnCode.size(), 5));
    frame[9] = more;
    frame[11] = '0';
    frame.append(body);
    return frame;
}

// A market frame: the 8-byte header (length and id little-endian, flags at 5, word at 6), then the body.
inline std::string MarketFrame(uint16_t id, std::string_view body, uint8_t flags = 0, uint16_t word = 0)
{
    std::string frame(8, '\0');
    frame[0] = char(body.size());
    frame[1] = char(body.size() >> 8);
    frame[2] = char(id);
    frame[3] = char(id >> 8);
    frame[5] = char(flags);
    frame[6] = char(word);
    frame[7] = char(word >> 8);
    frame.append(body);
    return frame;
}

// The protocol id of a trade header.
inline uint16_t TradeFrameId(const std::string& header)
{
    return uint16_t(uint8_t(header[2]) << 8 | uint8_t(header[3]));
}

} // namespace tradeshell::test
