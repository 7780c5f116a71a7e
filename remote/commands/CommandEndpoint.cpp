/*
 * Serves framed commands over a local socket from a single epoll set, without waiting. ServeReady
 * takes a batch of events: new connections go through AcceptPending, others through ReadOn until a
 * message is complete, then Answer checks the sender, runs the handler and hands the reply to
 * FlushAnswer. A connection is either reading, in the handler, or writing its answer, and Watch
 * keeps its epoll registration in step with that. The handler may re-enter ServeReady or call
 * Close, so connections are looked up by id and state is tested again after it returns.
 */
#include "CommandEndpoint.h"

#include "CommandFrame.h"
#include "EndpointName.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace tradeshell {

namespace {

// These ids travel in the epoll event data. Connections count up from 16, so none can be mistaken
// for the listening socket or the timer.
constexpr uint64_t kListenId = 1;
constexpr uint64_t kTimerId = 2;
constexpr uint64_t kFirstConnectionId = 16;
constexpr int kEventBatch = 64;
// Bounds one round of accepting, so a burst of connections cannot hold the owner's thread. The
// listening socket stays readable, and the rest are taken at the next ServeReady.
constexpr int kAcceptBatch = 64;
// Reports are made once per peer process and kind; a flood of processes cannot grow the record.
constexpr size_t kMaxReportedPeers = 1024;

std::string Peer(pid_t pid) { return "进程" + std::to_string(pid); }

} // namespace

// Held by shared_ptr so that the object outlives its map entry when the handler closes the
// endpoint while Answer is still using it.
struct TCommandEndpoint::TConnection {
    uint64_t id = 0;
    TFd fd;
    TPeerCredentials peer;
    TFrameReader reader;
    TClock::time_point deadline;
    bool busy = false;     // its command is in the handler: neither read nor timed out meanwhile
    uint32_t watched = 0;  // the epoll events it is registered for; 0 = not registered
    std::string answer;    // what is left to write of the answer
    // The handle that senderAccepted was decided for; 0 means that none has been checked yet.
    intptr_t checkedSender = 0;
    bool senderAccepted = false;
};

TCommandEndpoint::TCommandEndpoint(TCommandHandler handler, TChannelDiagnostic diagnostic, TChannelLimits limits)
    : m_handler(std::move(handler)), m_diagnostic(std::move(diagnostic)), m_limits(limits),
      m_nextId(kFirstConnectionId)
{
}

TCommandEndpoint::~TCommandEndpoint() { Close(); }

// Works on local variables and fills the members only once everything has succeeded, so a failed
// Open leaves the endpoint closed and its members as they were.
bool TCommandEndpoint::Open(std::string_view folder, std::string_view display, intptr_t handle, std::string& error)
{
    if (IsOpen()) {
        error = "命令通道[" + m_path + "]已打开";
        return false;
    }
    const std::string path = EndpointPath(folder, display, handle, error);
    if (path.empty()) return false;
    TFileIdentity identity;
    TFd listen = ClaimEndpointName(path, identity, error);
    if (!listen.Valid()) return false;

    TFd epoll(::epoll_create1(EPOLL_CLOEXEC));
    TFd timer(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    epoll_event listenEvent {EPOLLIN, {.u64 = kListenId}};
    epoll_event timerEvent {EPOLLIN, {.u64 = kTimerId}};
    if (!epoll.Valid() || !timer.Valid() || ::epoll_ctl(epoll.Get(), EPOLL_CTL_ADD, listen.Get(), &listenEvent) != 0 ||
        ::epoll_ctl(epoll.Get(), EPOLL_CTL_ADD, timer.Get(), &timerEvent) != 0) {
        // The text is built before the name is released, since that call may change errno.
        error = "命令通道[" + path + "]无法等待连接:" + std::strerror(errno);
        ReleaseEndpointName(path, identity);
        return false;
    }
    m_folder = std::string(folder);
    m_display = std::string(display);
    m_handle = handle;
    m_path = path;
    m_identity = identity;
    m_listen = std::move(listen);
    m_timer = std::move(timer);
    // IsOpen looks at this descriptor alone, so it is set last.
    m_epoll = std::move(epoll);
    return true;
}

void TCommandEndpoint::Close()
{
    if (!IsOpen()) return;
    // Closed explicitly, because a caller up the stack may still hold the connection, and clearing
    // the map alone would then leave its descriptor open.
    for (auto& [id, connection] : m_connections) connection->fd.Reset();
    m_connections.clear();
    ReleaseEndpointName(m_path, m_identity);
    m_listen.Reset();
    m_timer.Reset();
    m_epoll.Reset();
}

std::string TCommandEndpoint::PeerPath(intptr_t handle, std::string& error) const
{
    return EndpointPath(m_folder, m_display, handle, error);
}

void TCommandEndpoint::ServeReady()
{
    if (!IsOpen()) return;
    epoll_event events[kEventBatch];
    int count;
    do count = ::epoll_wait(m_epoll.Get(), events, kEventBatch, 0);
    while (count < 0 && errno == EINTR);
    // A handler run by an earlier event may have closed the endpoint, so this is tested before
    // each event.
    for (int i = 0; i < count && IsOpen(); ++i) {
        const uint64_t id = events[i].data.u64;
        if (id == kListenId) {
            AcceptPending();
        } else if (id == kTimerId) {
            uint64_t expirations;
            // Reading clears the timer's readiness; otherwise the epoll descriptor would stay
            // readable and wake the owner's loop again and again. The count is not needed, as
            // CloseExpired below runs after any wake-up.
            [[maybe_unused]] const ssize_t n = ::read(m_timer.Get(), &expirations, sizeof expirations);
        } else {
            ServeConnection(id);
        }
    }
    if (!IsOpen()) return;
    CloseExpired();
    // Comes after the expired connections are gone, so the timer is set for the earliest deadline
    // among those that remain.
    ArmTimer();
}

void TCommandEndpoint::AcceptPending()
{
    for (int i = 0; i < kAcceptBatch; ++i) {
        TFd fd(::accept4(m_listen.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.Valid()) return; // EAGAIN, or an error the next readiness retries
        const auto peer = PeerCredentials(fd.Get());
        if (!peer || peer->uid != ::geteuid()) {
            const pid_t pid = peer ? peer->pid : 0;
            Report(pid, TReport::ForeignUser, "命令通道:已关闭其他用户的" + Peer(pid) + "的连接");
            continue;
        }
        if (m_connections.size() >= m_limits.maxConnections) {
            Report(peer->pid, TReport::TooMany,
                   "命令通道:连接已达" + std::to_string(m_limits.maxConnections) + "个,已关闭" + Peer(peer->pid) +
                       "的新连接");
            continue;
        }
        auto connection = std::make_shared<TConnection>();
        // Ids are not reused, even after Close and another Open, so an event left over in a batch
        // cannot reach a newer connection, as it could with descriptor numbers.
        connection->id = m_nextId++;
        connection->fd = std::move(fd);
        connection->peer = *peer;
        connection->deadline = TClock::now() + std::chrono::milliseconds(m_limits.messageTimeoutMs);
        m_connections.emplace(connection->id, connection);
        Watch(*connection, EPOLLIN);
    }
}

void TCommandEndpoint::ServeConnection(uint64_t id)
{
    const auto found = m_connections.find(id);
    // An event may name a connection that was dropped earlier in the same batch.
    if (found == m_connections.end()) return;
    const std::shared_ptr<TConnection> connection = found->second;
    if (connection->busy) return;
    if (!connection->answer.empty())
        FlushAnswer(connection);
    else
        ReadOn(connection);
}

void TCommandEndpoint::ReadOn(const std::shared_ptr<TConnection>& connection)
{
    // Only up to the end of one message: a peer that sends several gets them answered in turn.
    for (;;) {
        const std::span<char> space = connection->reader.Space();
        const ssize_t n = ::recv(connection->fd.Get(), space.data(), space.size(), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) { // closed by the peer, or broken
            Drop(connection->id);
            return;
        }
        switch (connection->reader.Advance(size_t(n))) {
        // Goes round the loop for more bytes. When the socket runs dry, the part received so far
        // stays in the reader and the next readiness continues from there.
        case TFrameReader::TStep::NeedMore: continue;
        case TFrameReader::TStep::TooLong:
            Report(connection->peer.pid, TReport::TooLong,
                   "命令通道:" + Peer(connection->peer.pid) + "发来的命令长度" +
                       std::to_string(connection->reader.Length()) + "超过上限" + std::to_string(kMaxCommandLength) +
                       "字节,连接已关闭");
            Drop(connection->id);
            return;
        case TFrameReader::TStep::Complete: Answer(connection); return;
        }
    }
}

// An unverified sender skips the handler but gets the same 0 at the same place. The reader is
// reset only after the handler, which works on the text taken from it.
void TCommandEndpoint::Answer(const std::shared_ptr<TConnection>& connection)
{
    if (IsVerified(*connection) && m_handler) {
        // Out of the epoll set while the handler runs, so that a nested ServeReady (the handler
        // sending a command itself) neither reads this connection nor spins on it.
        connection->busy = true;
        Watch(*connection, 0);
        try {
            m_handler(connection->reader.SenderHandle(), connection->reader.Text());
        } catch (const std::exception& e) {
            // Exceptions stop here, so they do not pass through ServeReady into the event loop,
            // and the peer still gets its answer.
            Report(connection->peer.pid, TReport::HandlerFailed, std::string("命令通道:处理命令时出错:") + e.what());
        } catch (...) {
            Report(connection->peer.pid, TReport::HandlerFailed, "命令通道:处理命令时出错");
        }
        connection->busy = false;
        // The handler may have called Close, or Close and Open. In the second case IsOpen is true
        // again, but the old id is not in the map.
        if (!IsOpen() || !m_connections.contains(connection->id)) return;
    }
    connection->reader.Reset();
    connection->answer = EncodeCommandAnswer(0);
    // Counted from now, so the handler's own time is not charged to the peer: after a handler of 8
    // s it still has the full 5000 ms by default to take the answer.
    connection->deadline = TClock::now() + std::chrono::milliseconds(m_limits.messageTimeoutMs);
    FlushAnswer(connection);
}

void TCommandEndpoint::FlushAnswer(const std::shared_ptr<TConnection>& connection)
{
    const long sent = SendSome(connection->fd.Get(), connection->answer.data(), connection->answer.size());
    // A full socket buffer is no failure: the answer stays whole and is waited for with EPOLLOUT
    // below. A partial write removes just the bytes sent.
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        Drop(connection->id);
        return;
    }
    if (sent > 0) connection->answer.erase(0, size_t(sent));
    if (!connection->answer.empty()) {
        Watch(*connection, EPOLLOUT); // read nothing more until the peer took its answer
        return;
    }
    // The time for the next message starts here, so a connection that stays idle after its answer
    // is closed as well.
    connection->deadline = TClock::now() + std::chrono::milliseconds(m_limits.messageTimeoutMs);
    Watch(*connection, EPOLLIN);
}

bool TCommandEndpoint::IsVerified(TConnection& connection)
{
    const intptr_t sender = connection.reader.SenderHandle();
    // The verdict, good or bad, is kept for the connection and reused while the same handle is
    // named; another handle is checked afresh.
    if (connection.checkedSender != 0 && connection.checkedSender == sender) return connection.senderAccepted;
    std::string reason;
    connection.senderAccepted = CheckSender(connection.peer.pid, sender, reason);
    connection.checkedSender = sender;
    if (!connection.senderAccepted)
        Report(connection.peer.pid, TReport::Dropped,
               "命令通道:已忽略" + Peer(connection.peer.pid) + "以窗口句柄" + std::to_string(sender) + "发来的命令(" +
                   reason + ")");
    return connection.senderAccepted;
}

// Connects to the endpoint the handle names and asks who listens there. If process 4100 names a
// handle whose endpoint belongs to process 4200, the command is refused. The probe sends no data,
// and on a local stream socket connecting does not need the other side to accept first, so a
// process can even be checked against itself.
bool TCommandEndpoint::CheckSender(pid_t peer, intptr_t senderHandle, std::string& reason) const
{
    const std::string path = PeerPath(senderHandle, reason);
    if (path.empty()) return false;
    TFd probe = NewLocalSocket();
    if (!probe.Valid()) {
        reason = std::strerror(errno);
        return false;
    }
    const int result = ConnectLocal(probe.Get(), path);
    if (result != 0) {
        reason = result == ENOENT ? "该句柄没有命令通道" : std::string("无法连接该句柄的命令通道:") + std::strerror(result);
        return false;
    }
    const auto owner = PeerCredentials(probe.Get());
    if (!owner || owner->uid != ::geteuid() || owner->pid != peer) {
        reason = owner ? "该句柄的命令通道属于" + Peer(owner->pid) : "无法确定该句柄的命令通道属于哪个进程";
        return false;
    }
    return true;
}

void TCommandEndpoint::Watch(TConnection& connection, uint32_t events)
{
    if (events == connection.watched) return;
    epoll_event event {events, {.u64 = connection.id}};
    // From 0 to EPOLLIN adds, EPOLLIN to EPOLLOUT modifies, and a change to 0 deletes. An empty
    // mask would not do for the last, since epoll reports errors and hang-ups regardless of the
    // mask.
    const int operation = events == 0 ? EPOLL_CTL_DEL : connection.watched == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
    ::epoll_ctl(m_epoll.Get(), operation, connection.fd.Get(), &event);
    connection.watched = events;
}

void TCommandEndpoint::Drop(uint64_t id)
{
    const auto found = m_connections.find(id);
    if (found == m_connections.end()) return;
    // Has to precede closing, as epoll_ctl needs an open descriptor.
    Watch(*found->second, 0);
    found->second->fd.Reset();
    m_connections.erase(found);
}

void TCommandEndpoint::CloseExpired()
{
    const TClock::time_point now = TClock::now();
    // Collected first, because Drop erases from the map and would invalidate the iterator of the
    // loop over it.
    std::vector<std::pair<uint64_t, pid_t>> expired;
    for (const auto& [id, connection] : m_connections)
        if (!connection->busy && connection->deadline <= now) expired.emplace_back(id, connection->peer.pid);
    for (const auto& [id, pid] : expired) {
        Report(pid, TReport::TimedOut,
               "命令通道:" + Peer(pid) + "的连接在" + std::to_string(m_limits.messageTimeoutMs) +
                   "毫秒内未送完一条命令,已关闭");
        Drop(id);
    }
}

void TCommandEndpoint::ArmTimer()
{
    std::optional<TClock::time_point> earliest;
    // A busy connection is left out, as in CloseExpired: its passed deadline would fire the timer
    // at once on each nested ServeReady, with nothing to close.
    for (const auto& [id, connection] : m_connections)
        if (!connection->busy && (!earliest || connection->deadline < *earliest)) earliest = connection->deadline;
    // Left at zero when no connection is waiting, which disarms the timer.
    itimerspec spec {};
    if (earliest) {
        // steady_clock is CLOCK_MONOTONIC; a zero time would disarm, so never less than 1 ns.
        const auto ns = std::max<int64_t>(
            1, std::chrono::duration_cast<std::chrono::nanoseconds>(earliest->time_since_epoch()).count());
        // A deadline 12.5 s into the clock is 12500000000 ns, giving 12 s and 500000000 ns. Being
        // absolute, a deadline already passed fires at once.
        spec.it_value.tv_sec = time_t(ns / 1000000000);
        spec.it_value.tv_nsec = long(ns % 1000000000);
    }
    ::timerfd_settime(m_timer.Get(), TFD_TIMER_ABSTIME, &spec, nullptr);
}

void TCommandEndpoint::Report(pid_t peer, TReport kind, const std::string& message)
{
    if (m_reported.contains({peer, kind})) return;
    // The full record is emptied as a whole, so a peer reported before may be reported once more.
    if (m_reported.size() >= kMaxReportedPeers) m_reported.clear();
    // Recorded before the callback runs, so one that throws is not called again for the same peer
    // and kind.
    m_reported.emplace(peer, kind);
    if (!m_diagnostic) return;
    try {
        m_diagnostic(message);
    } catch (...) {
    }
}

} // namespace tradeshell
