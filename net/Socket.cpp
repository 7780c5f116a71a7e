/*
 * Drives one TCP connection through a small state machine: Connect claims the socket as Opening,
 * resolves the host, tries its addresses in turn and ends as Connected, or falls back to Idle on
 * failure. m_lock guards the state and the shared descriptor but is released around blocking
 * system calls, so another thread can shut the connection down meanwhile. Readers and writers take
 * their own reference to the descriptor first and judge a failure by the state afterwards, which
 * tells a local close from a lost peer. During opening, waits go through poll against one
 * deadline; afterwards the descriptor is blocking.
 */
#include "net/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

namespace tradeshell {

namespace {

using TClock = std::chrono::steady_clock;

[[noreturn]] void RaiseTimeout()
{
    throw ESocketError(TSocketErrorKind::ConnectTimeout, "Connect timed out");
}

// Milliseconds left until the deadline, rounded up so that a wait never spins on 0; -1 without one.
int RemainingMs(const TDeadline& deadline)
{
    if (!deadline) return -1;
    const auto left = *deadline - TClock::now();
    if (left <= TClock::duration::zero()) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    // The cap, about 11.5 days, keeps the value within int. A longer deadline still holds, because
    // WaitFor computes the rest again after each poll.
    return ms > 1000000000 ? 1000000000 : int(ms);
}

std::string LookupErrorText(int rc, int error)
{
    // EAI_SYSTEM only says that errno has the cause, so the saved errno supplies the text.
    return rc == EAI_SYSTEM ? ErrnoText(error) : std::string(gai_strerror(rc));
}

// The answer of one getaddrinfo call. A lookup that outlives the caller's deadline finishes on its
// own thread and frees its answer there.
struct TLookup {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    int rc = 0;
    int error = 0;
    addrinfo* result = nullptr;

    ~TLookup()
    {
        if (result) freeaddrinfo(result);
    }
};

std::shared_ptr<TLookup> Lookup(const std::string& host, const std::string& service, const addrinfo& hints,
                                const TDeadline& deadline)
{
    auto lookup = std::make_shared<TLookup>();
    // Everything is captured by value: after a time-out the caller's strings and hints are gone
    // while the detached thread still uses its copies, and its shared_ptr keeps the record alive.
    auto run = [lookup, host, service, hints] {
        addrinfo* result = nullptr;
        const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &result);
        // Saved at once, before a later call can change errno.
        const int error = errno;
        std::lock_guard guard(lookup->lock);
        lookup->rc = rc;
        lookup->error = error;
        lookup->result = rc == 0 ? result : nullptr;
        lookup->finished = true;
        lookup->done.notify_all();
    };
    if (!deadline) {
        run();
        return lookup;
    }
    try {
        std::thread(run).detach();
    } catch (const std::system_error& e) {
        throw ESocketError(TSocketErrorKind::Socket, std::string("Cannot start the name lookup: ") + e.what(),
                           e.code().value());
    }
    std::unique_lock guard(lookup->lock);
    // The predicate covers a lookup that finished before the wait began as well as spurious
    // wake-ups. Once it holds, the thread writes none of the fields again, so the caller may read
    // them without the lock.
    if (!lookup->done.wait_until(guard, *deadline, [&] { return lookup->finished; })) RaiseTimeout();
    return lookup;
}

} // namespace

const char* SocketErrorKindName(TSocketErrorKind kind) noexcept
{
    switch (kind) {
    case TSocketErrorKind::ConnectTimeout: return "ConnectTimeout";
    case TSocketErrorKind::ConnectFailed: return "ConnectFailed";
    case TSocketErrorKind::NotConnected: return "NotConnected";
    case TSocketErrorKind::Socket: return "Socket";
    case TSocketErrorKind::Closed: return "Closed";
    case TSocketErrorKind::ClosedByPeer: return "ClosedByPeer";
    case TSocketErrorKind::ProxyFailed: return "ProxyFailed";
    }
    return "?";
}

ESocketError::ESocketError(TSocketErrorKind kind, const std::string& message, int sysError)
    : EShellError(message), m_kind(kind), m_sysError(sysError)
{
}

std::string ErrnoText(int error)
{
    char buffer[256];
    // This is the GNU form of strerror_r, which may return a static string and leave buffer
    // untouched, so the returned pointer is what counts.
    return strerror_r(error, buffer, sizeof buffer);
}

TDeadline DeadlineAfter(int timeoutMs)
{
    if (timeoutMs <= 0) return std::nullopt;
    return TClock::now() + std::chrono::milliseconds(timeoutMs);
}

std::string TSocketAddress::Text() const
{
    char host[INET6_ADDRSTRLEN] = "?";
    char text[INET6_ADDRSTRLEN + 16];
    if (Family() == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&storage);
        inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
        std::snprintf(text, sizeof text, "[%s]:%u", host, unsigned(ntohs(a->sin6_port)));
    } else {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&storage);
        inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
        std::snprintf(text, sizeof text, "%s:%u", host, unsigned(ntohs(a->sin_port)));
    }
    return text;
}

std::vector<TSocketAddress> ResolveHost(const std::string& host, int32_t port, int family, const TDeadline& deadline)
{
    if (port < 1 || port > 65535)
        throw ESocketError(TSocketErrorKind::ConnectFailed, "Invalid port " + std::to_string(port));
    if (host.empty()) throw ESocketError(TSocketErrorKind::ConnectFailed, "No host name to connect to");

    const std::string service = std::to_string(port);
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    // AI_NUMERICHOST makes a name fail here without any query, so a numeric address needs neither
    // a lookup thread nor the deadline.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;

    addrinfo* numeric = nullptr;
    std::shared_ptr<TLookup> lookup;
    const addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &numeric) == 0) {
        result = numeric;
    } else {
        hints.ai_flags = AI_NUMERICSERV;
        lookup = Lookup(host, service, hints, deadline);
        if (lookup->rc != 0)
            throw ESocketError(TSocketErrorKind::ConnectFailed,
                               "Cannot resolve host name " + host + ": " + LookupErrorText(lookup->rc, lookup->error));
        result = lookup->result;
    }

    std::vector<TSocketAddress> addresses;
    for (const addrinfo* a = result; a; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
        TSocketAddress address;
        std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
        address.length = a->ai_addrlen;
        addresses.push_back(address);
    }
    // The addresses are copied by now. A list from Lookup belongs to its TLookup, which frees it;
    // only the numeric one is freed here.
    if (numeric) freeaddrinfo(numeric);
    if (addresses.empty())
        throw ESocketError(TSocketErrorKind::ConnectFailed, "Cannot resolve host name " + host + ": no address");
    return addresses;
}

TSocket::TDescriptor::~TDescriptor()
{
    ::close(fd);
}

TSocket::~TSocket()
{
    Close();
}

void TSocket::Connect(const std::string& host, int32_t port, int timeoutMs)
{
    {
        std::lock_guard guard(m_lock);
        if (m_state == TState::Opening || m_state == TState::Connected)
            throw ESocketError(TSocketErrorKind::Socket, "Already connected");
        m_state = TState::Opening;
        m_descriptor.reset();
    }
    m_deadline = DeadlineAfter(timeoutMs);
    try {
        OpenConnection(host, port);
    } catch (...) {
        EndOpening(false);
        throw;
    }
    EndOpening(true);
}

// Settles the result of OpenConnection under the lock. A Close that came in between wins even over
// a successful opening, and its Closed state is kept; otherwise success becomes Connected and
// failure goes back to Idle, ready for another Connect.
void TSocket::EndOpening(bool connected)
{
    m_deadline.reset();
    std::lock_guard guard(m_lock);
    if (m_state != TState::Opening) {
        // Closed while opening: the descriptor is already shut down.
        if (connected) RaiseUnusable();
        return;
    }
    if (connected && m_descriptor) {
        m_state = TState::Connected;
        return;
    }
    m_state = TState::Idle;
    m_descriptor.reset();
    if (connected) throw ESocketError(TSocketErrorKind::NotConnected, "Not connected");
}

void TSocket::OpenConnection(const std::string& host, int32_t port)
{
    OpenTcp(host, port);
}

// The addresses share one deadline. With 5000 ms and a first address that stays silent, the wait
// ends in ConnectTimeout, which is rethrown, and the second is not tried; a refusal after 10 ms
// leaves it about 4990 ms.
void TSocket::OpenTcp(const std::string& host, int32_t port)
{
    const std::vector<TSocketAddress> addresses = ResolveHost(host, port, AF_UNSPEC, m_deadline);
    for (size_t i = 0; i < addresses.size(); ++i) {
        try {
            ConnectAddress(addresses[i]);
            return;
        } catch (const ESocketError& e) {
            // The next address may answer; the last one's error is the one reported.
            if (e.Kind() != TSocketErrorKind::ConnectFailed || i + 1 == addresses.size()) throw;
        }
    }
}

void TSocket::ConnectAddress(const TSocketAddress& address)
{
    // Non-blocking, so that connect returns at once and the wait for its outcome can be bounded by
    // poll.
    const int fd = ::socket(address.Family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0) {
        const int error = errno;
        throw ESocketError(TSocketErrorKind::Socket, "Cannot create a socket: " + ErrnoText(error), error);
    }
    auto descriptor = std::make_shared<TDescriptor>(fd);
    {
        std::lock_guard guard(m_lock);
        // Close may have run during name resolution, when there was no descriptor to shut down.
        // Checking and publishing under one lock means that Close either is noticed here or finds
        // the descriptor.
        if (m_state != TState::Opening) RaiseUnusable();
        m_descriptor = descriptor;
    }
    auto failed = [&](int error) {
        std::lock_guard guard(m_lock);
        if (m_state != TState::Opening) RaiseUnusable();
        m_descriptor.reset();
        throw ESocketError(TSocketErrorKind::ConnectFailed,
                           "Cannot connect to " + address.Text() + ": " + ErrnoText(error), error);
    };

    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0) {
        const int error = errno;
        // An interrupted connect carries on in the background, just like one in progress, so both
        // wait for the outcome instead of calling connect again.
        if (error != EINPROGRESS && error != EINTR) failed(error);
        WaitFor(fd, POLLOUT);
        // Writability only means that the attempt has ended; SO_ERROR tells whether it succeeded.
        int soError = 0;
        socklen_t length = sizeof soError;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) != 0) soError = errno;
        {
            std::lock_guard guard(m_lock);
            // A Close from another thread also wakes the poll, so the state is checked before
            // soError is believed.
            if (m_state != TState::Opening) RaiseUnusable();
        }
        if (soError != 0) failed(soError);
    }
    // Later reads and writes rely on recv and send blocking by themselves once the socket is
    // Connected.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        const int error = errno;
        throw ESocketError(TSocketErrorKind::Socket, "Cannot set blocking mode: " + ErrnoText(error), error);
    }
}

void TSocket::WaitFor(int fd, short events) const
{
    for (;;) {
        // Computed anew on each pass, so interruptions don't extend the wait. When poll itself
        // times out, the next pass finds 0 left and raises.
        const int timeout = RemainingMs(m_deadline);
        if (timeout == 0) RaiseTimeout();
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, timeout);
        // An error or hang-up counts as ready too; the caller's next system call reports it.
        if (rc > 0) return;
        if (rc < 0 && errno != EINTR) {
            const int error = errno;
            throw ESocketError(TSocketErrorKind::Socket, "Wait failed: " + ErrnoText(error), error);
        }
    }
}

bool TSocket::IsConnected() const
{
    std::lock_guard guard(m_lock);
    return m_state == TState::Connected;
}

TSocket::TUse TSocket::BeginUse() const
{
    std::lock_guard guard(m_lock);
    if ((m_state != TState::Opening && m_state != TState::Connected) || !m_descriptor) RaiseUnusable();
    // The copied shared_ptr keeps the descriptor number from being closed, and reused by the
    // system for something else, while the call is still working with it.
    return TUse{m_descriptor, m_state == TState::Opening};
}

void TSocket::RaiseUnusable() const
{
    switch (m_state) {
    case TState::Closed: throw ESocketError(TSocketErrorKind::Closed, "Connection closed");
    case TState::PeerClosed: throw ESocketError(TSocketErrorKind::ClosedByPeer, "Connection closed by peer");
    default: throw ESocketError(TSocketErrorKind::NotConnected, "Not connected");
    }
}

void TSocket::RaiseIoError(const char* what, int error)
{
    std::lock_guard guard(m_lock);
    // A local Close makes a blocked call fail with some system error; the state is checked first
    // so that the caller sees Closed and not that side effect.
    if (m_state == TState::Closed || m_state == TState::PeerClosed) RaiseUnusable();
    throw ESocketError(TSocketErrorKind::Socket, std::string(what) + ": " + ErrnoText(error), error);
}

// A read result of 0 also follows our own shutdown, so only a Connected state is taken as the
// peer's doing. Changing the state under the lock lets just one of PeerClosed and Close take the
// handler. While opening, the state is left for EndOpening to settle.
void TSocket::PeerClosed(bool opening)
{
    TDisconnectHandler handler;
    {
        std::lock_guard guard(m_lock);
        if (m_state == TState::Connected && !opening) {
            m_state = TState::PeerClosed;
            ::shutdown(m_descriptor->fd, SHUT_RDWR);
            m_descriptor.reset();
            handler = m_handler;
        } else if (m_state != TState::Opening) {
            RaiseUnusable();
        }
    }
    if (handler) handler();
    throw ESocketError(TSocketErrorKind::ClosedByPeer, "Connection closed by peer");
}

size_t TSocket::ReadSome(void* buffer, size_t capacity)
{
    const TUse use = BeginUse();
    // A recv of 0 bytes would return 0 and be mistaken for a closing peer.
    if (capacity == 0) return 0;
    const int fd = use.descriptor->fd;
    for (;;) {
        if (use.opening) WaitFor(fd, POLLIN);
        // Readiness from poll is no guarantee, and the descriptor may already be blocking during a
        // proxy's negotiation; MSG_DONTWAIT keeps recv from outlasting the deadline.
        const ssize_t n = ::recv(fd, buffer, capacity, use.opening ? MSG_DONTWAIT : 0);
        if (n > 0) return size_t(n);
        if (n == 0) PeerClosed(use.opening);
        if (errno == EINTR || (use.opening && (errno == EAGAIN || errno == EWOULDBLOCK))) continue;
        RaiseIoError("Read failed", errno);
    }
}

void TSocket::ReadExact(void* buffer, size_t size)
{
    auto* at = static_cast<char*>(buffer);
    if (size == 0) BeginUse(); // a closed socket fails even for nothing
    while (size > 0) {
        // With size 10 and 4 bytes arriving first, the next call asks for the remaining 6.
        // ReadSome returns at least 1 here, so the loop advances.
        const size_t n = ReadSome(at, size);
        at += n;
        size -= n;
    }
}

// Sends through one descriptor reference for the whole loop. An error can come after part of the
// data has gone out, and the exception doesn't tell how much.
void TSocket::WriteAll(const void* data, size_t size)
{
    const TUse use = BeginUse();
    const int fd = use.descriptor->fd;
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        int flags = MSG_NOSIGNAL;
        if (use.opening) {
            WaitFor(fd, POLLOUT);
            flags |= MSG_DONTWAIT;
        }
        const ssize_t n = ::send(fd, at, size, flags);
        if (n > 0) {
            at += n;
            size -= size_t(n);
            continue;
        }
        if (n < 0 && (errno == EINTR || (use.opening && (errno == EAGAIN || errno == EWOULDBLOCK)))) continue;
        // A send that returns 0 leaves no errno of its own, so it is reported as EPIPE instead of
        // being retried endlessly.
        RaiseIoError("Write failed", n < 0 ? errno : EPIPE);
    }
}

void TSocket::Close()
{
    TDisconnectHandler handler;
    {
        std::lock_guard guard(m_lock);
        if (m_state != TState::Opening && m_state != TState::Connected) return;
        if (m_state == TState::Connected) handler = m_handler;
        m_state = TState::Closed;
        if (m_descriptor) {
            ::shutdown(m_descriptor->fd, SHUT_RDWR);
            // This drops only the socket's own reference; a blocked reader holds another, which is
            // why the shutdown has to come first to wake it.
            m_descriptor.reset();
        }
    }
    if (handler) handler();
}

void TSocket::SetDisconnectHandler(TDisconnectHandler handler)
{
    std::lock_guard guard(m_lock);
    // A handler that Close or PeerClosed has already copied still runs after being replaced here.
    m_handler = std::move(handler);
}

} // namespace tradeshell
