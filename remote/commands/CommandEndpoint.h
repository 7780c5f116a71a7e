// TCommandEndpoint: a main window's end of the local command channel, where host and companion
// programs deliver their XML commands (on Windows, WM_COPYDATA to the window). One Unix-domain
// socket in the per-user runtime folder, named by the display and the window's published handle
// (EndpointName.h), framed as CommandFrame.h says.
//
// Everything runs on the owner's thread without ever blocking it: the endpoint exposes one
// descriptor (an epoll set holding the listening socket, the connections and a timer for their
// time-outs) for the owner's event loop to watch, and ServeReady does whatever is pending.
//
// A command reaches the handler only from a verified sender, as the kernel tells it: the
// connection's peer must be this user, and the sender handle named in the message must be the
// handle of an endpoint on this display that the same process listens on. Commands from any other
// sender are answered 0 all the same, as a window answers a message it ignores, so a sender learns
// nothing from the answer; each such peer process is reported once to the diagnostic callback.
// A connection of another user is closed at once.
//
// Bounds: a length above kMaxCommandLength closes the connection without reading on; a connection
// that does not complete a message (and take its answer) within the time-out is closed; beyond the
// connection limit new connections are closed at accept. So an endpoint never holds more than
// about maxConnections * kMaxCommandLength bytes.
//
// Not thread-safe: one owner thread opens, serves and closes it. The handler may call SendCopyData
// (also to this endpoint) and Close, but must not destroy the endpoint.
#pragma once

#include "EndpointClaim.h"
#include "LocalSocket.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace tradeshell {

inline constexpr int kCommandTimeoutMs = 5000;
inline constexpr size_t kMaxCommandConnections = 32;

struct TChannelLimits {
    int messageTimeoutMs = kCommandTimeoutMs;
    size_t maxConnections = kMaxCommandConnections;
};

// The text is the command's bytes as sent (GBK), without the NUL.
using TCommandHandler = std::function<void(intptr_t senderHandle, std::string_view text)>;
// One line for the log.
using TChannelDiagnostic = std::function<void(const std::string& message)>;

class TCommandEndpoint {
public:
    explicit TCommandEndpoint(TCommandHandler handler, TChannelDiagnostic diagnostic = {},
                              TChannelLimits limits = {});
    ~TCommandEndpoint();
    TCommandEndpoint(const TCommandEndpoint&) = delete;
    TCommandEndpoint& operator=(const TCommandEndpoint&) = delete;

    // Opens <folder>cmd-<display>-<handle>. false, with error in the system's words, when the name
    // is taken by a live endpoint, is something other than this user's socket, or is too long.
    bool Open(std::string_view folder, std::string_view display, intptr_t handle, std::string& error);
    // Closes every connection and removes the socket file if it is still the one Open made.
    void Close();

    bool IsOpen() const { return m_epoll.Valid(); }
    // Readable whenever ServeReady has work; -1 while closed.
    int Descriptor() const { return m_epoll.Get(); }
    // Accepts, reads, runs the handler for complete messages, writes answers, closes expired
    // connections, then returns; never waits.
    void ServeReady();

    intptr_t Handle() const { return m_handle; }
    const std::string& Path() const { return m_path; }
    // The endpoint of another window on the same display in the same folder; empty with error set
    // when there can be none.
    std::string PeerPath(intptr_t handle, std::string& error) const;

private:
    using TClock = std::chrono::steady_clock;
    struct TConnection;
    enum class TReport { Dropped, ForeignUser, TooMany, TooLong, TimedOut, HandlerFailed };

    void AcceptPending();
    void ServeConnection(uint64_t id);
    void ReadOn(const std::shared_ptr<TConnection>& connection);
    void Answer(const std::shared_ptr<TConnection>& connection);
    void FlushAnswer(const std::shared_ptr<TConnection>& connection);
    bool IsVerified(TConnection& connection);
    bool CheckSender(pid_t peer, intptr_t senderHandle, std::string& reason) const;
    void Watch(TConnection& connection, uint32_t events);
    void Drop(uint64_t id);
    void CloseExpired();
    void ArmTimer();
    void Report(pid_t peer, TReport kind, const std::string& message);

    TCommandHandler m_handler;
    TChannelDiagnostic m_diagnostic;
    TChannelLimits m_limits;

    std::string m_folder;
    std::string m_display;
    intptr_t m_handle = 0;
    std::string m_path;
    TFileIdentity m_identity;
    TFd m_listen;
    TFd m_timer;
    TFd m_epoll;

    uint64_t m_nextId;
    std::map<uint64_t, std::shared_ptr<TConnection>> m_connections;
    std::set<std::pair<pid_t, TReport>> m_reported;
};

} // namespace tradeshell
