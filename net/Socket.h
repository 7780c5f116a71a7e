// TSocket: a blocking TCP client connection over POSIX sockets.
//
// Connect is bounded by a time-out; reads block until data arrives; writes send everything or
// fail. One thread connects and reads, any other may write, and any thread may Close: Close shuts
// the connection down first, so that a read blocked in another thread wakes at once, and the
// descriptor itself is released only when the last call using it has returned. Every descriptor is
// close-on-exec and writes never raise SIGPIPE.
//
// Failures are ESocketError exceptions whose kind tells the link what happened.
#pragma once

#include "startup/Errors.h"

#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tradeshell {

enum class TSocketErrorKind : uint8_t {
    ConnectTimeout, // the connect, including a proxy's negotiation, did not finish in time
    ConnectFailed,  // refused, unreachable, a name that does not resolve, an invalid address
    NotConnected,   // used before any connection was made
    Socket,         // any other system error (the errno is kept)
    Closed,         // closed on our side, also while another thread was waiting in it
    ClosedByPeer,   // the peer closed the connection in an orderly way
    ProxyFailed,    // the proxy refused or broke off the negotiation
};

// The kind's name as written above ("ConnectTimeout", ...), for traces and test output.
const char* SocketErrorKindName(TSocketErrorKind kind) noexcept;

class ESocketError : public EShellError {
public:
    ESocketError(TSocketErrorKind kind, const std::string& message, int sysError = 0);

    TSocketErrorKind Kind() const noexcept { return m_kind; }
    int SysError() const noexcept { return m_sysError; } // errno, 0 when there is none

private:
    TSocketErrorKind m_kind;
    int m_sysError;
};

// The text of an errno value ("Connection refused").
std::string ErrnoText(int error);

// A point in time that bounds a connect; empty means no bound of our own.
using TDeadline = std::optional<std::chrono::steady_clock::time_point>;
// timeoutMs from now; empty when timeoutMs <= 0.
TDeadline DeadlineAfter(int timeoutMs);

struct TSocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    int Family() const { return storage.ss_family; }
    // "127.0.0.1:80" or "[::1]:80".
    std::string Text() const;
};

// The addresses of a host name or numeric address for a port, in the resolver's order of
// preference. family is AF_UNSPEC (both), AF_INET or AF_INET6. Numeric addresses are taken as they
// are; a name lookup is bounded by the deadline (ConnectTimeout). A name that does not resolve, or
// a port outside 1..65535, raises ConnectFailed.
std::vector<TSocketAddress> ResolveHost(const std::string& host, int32_t port, int family, const TDeadline& deadline);

class TSocket {
public:
    using TDisconnectHandler = std::function<void()>;

    TSocket() = default;
    // Closes the connection (running the disconnect notice when it was connected).
    virtual ~TSocket();

    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;

    // Opens the connection to host:port (a name or a numeric IPv4 or IPv6 address; every address
    // of a name is tried in turn), bounded as a whole by timeoutMs (<= 0: no bound of our own).
    // A socket that was closed may connect again. Raises ConnectTimeout, ConnectFailed, Closed
    // (Close was called meanwhile), ProxyFailed (see TProxyTCPClient) or Socket.
    // Not concurrent with another Connect or with reads and writes of this socket.
    void Connect(const std::string& host, int32_t port, int timeoutMs);

    // Connected: Connect succeeded and nobody has closed the connection since. Any thread.
    bool IsConnected() const;

    // Reads exactly size bytes, or raises (ClosedByPeer when the peer closes first).
    void ReadExact(void* buffer, size_t size);
    // Reads what is there, at least one byte and at most capacity, waiting until something arrives.
    size_t ReadSome(void* buffer, size_t capacity);
    // Writes every byte or raises. Any thread, one writer at a time.
    void WriteAll(const void* data, size_t size);

    // Closes the connection; a read or write blocked in another thread fails with Closed. Runs the
    // disconnect notice when the connection was open. Any thread; closing twice does nothing.
    void Close();

    // Called once when an open connection closes: by Close, by the destructor, or when a read finds
    // that the peer closed it (on that reading thread). It runs outside the socket's lock and may
    // call SetDisconnectHandler. Any thread.
    void SetDisconnectHandler(TDisconnectHandler handler);

protected:
    // Makes the connection for Connect; a subclass may negotiate with a proxy here. While it runs,
    // reads and writes work and are bounded by ConnectDeadline(), but IsConnected is false and a
    // closing peer runs no notice. The default opens TCP to host:port.
    virtual void OpenConnection(const std::string& host, int32_t port);

    // Opens the TCP connection to host:port within ConnectDeadline(). Only inside OpenConnection.
    void OpenTcp(const std::string& host, int32_t port);
    const TDeadline& ConnectDeadline() const { return m_deadline; }

private:
    enum class TState : uint8_t { Idle, Opening, Connected, Closed, PeerClosed };

    // Owns the descriptor; it is closed when the last call using it lets go.
    struct TDescriptor {
        explicit TDescriptor(int fd) : fd(fd) {}
        ~TDescriptor();
        TDescriptor(const TDescriptor&) = delete;
        TDescriptor& operator=(const TDescriptor&) = delete;
        const int fd;
    };

    struct TUse {
        std::shared_ptr<TDescriptor> descriptor;
        bool opening = false; // bounded by the connect deadline
    };

    TUse BeginUse() const;           // raises when there is no usable connection
    [[noreturn]] void RaiseUnusable() const; // the error for the current state, m_lock held
    [[noreturn]] void RaiseIoError(const char* what, int error);
    // The peer ended the connection: closes an open one and runs the notice, then raises.
    [[noreturn]] void PeerClosed(bool opening);
    void ConnectAddress(const TSocketAddress& address); // one address, within the deadline
    void WaitFor(int fd, short events) const;           // until ready or the deadline passes
    void EndOpening(bool connected);

    mutable std::mutex m_lock; // guards the members below except m_deadline
    TState m_state = TState::Idle;
    std::shared_ptr<TDescriptor> m_descriptor;
    TDisconnectHandler m_handler;
    TDeadline m_deadline; // only the connecting thread uses it, while Opening
};

} // namespace tradeshell
