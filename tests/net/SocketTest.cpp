/*
 * These tests run TSocket against real loopback sockets: connecting, reading, writing, closing,
 * and the TSocketErrorKind that each failure raises. KindOf turns a raised ESocketError into its
 * kind so that it can be compared, and TNoticeCounter counts the disconnect notices. Most servers
 * are a TLoopbackServer with a small handler; the time-out test builds its listener from system
 * calls because it needs a backlog of 0. Where a call blocks on a second thread, the test waits a
 * bounded time, then ends the call by other means and joins, so a failure cannot hang the program.
 */
#include "net/Socket.h"

#include "support/LoopbackServer.h"
#include "support/ProxyPeers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace tradeshell {

// googletest finds this by argument-dependent lookup and then prints the kind's name in failure
// messages. It has to stay in tradeshell itself, because that lookup does not see into the unnamed
// namespace below.
void PrintTo(TSocketErrorKind kind, std::ostream* out)
{
    *out << SocketErrorKindName(kind);
}

namespace {

using test::TLoopbackServer;

// The kind of the ESocketError that f raises; fails the test when it raises none.
template <typename F>
TSocketErrorKind KindOf(F&& f, std::string* message = nullptr)
{
    // Only ESocketError is caught; any other exception passes through to the caller.
    try {
        f();
    } catch (const ESocketError& e) {
        if (message) *message = e.what();
        return e.Kind();
    }
    // The value returned after this is only a filler. The test has already failed here, even if
    // the caller happens to expect Socket.
    ADD_FAILURE() << "no ESocketError raised";
    return TSocketErrorKind::Socket;
}

// Counts the disconnect notices of a socket.
struct TNoticeCounter {
    // The handler captures this, so the counter must stay alive and in place while the socket can
    // still send a notice. The tests using it close the socket before the counter goes out of
    // scope.
    explicit TNoticeCounter(TSocket& socket)
    {
        socket.SetDisconnectHandler([this] { ++count; });
    }
    // Atomic because a test may read on one thread and close on another while the notice is
    // delivered.
    std::atomic<int> count{0};
};

TEST(SocketTest, ExchangesBytesWithIPv4NameAndIPv6)
{
    struct TCase {
        const char* listen;
        const char* connect;
    };
    for (const TCase& c : {TCase{"127.0.0.1", "127.0.0.1"}, TCase{"127.0.0.1", "localhost"}, TCase{"::1", "::1"}}) {
        SCOPED_TRACE(c.connect);
        std::unique_ptr<TLoopbackServer> server;
        try {
            server = std::make_unique<TLoopbackServer>(test::Echo, c.listen);
        } catch (const std::runtime_error&) {
            ASSERT_STREQ(c.listen, "::1") << "cannot listen on 127.0.0.1";
            continue; // a machine without IPv6 loopback
        }
        TSocket socket;
        EXPECT_FALSE(socket.IsConnected());
        socket.Connect(c.connect, server->Port(), 5000);
        EXPECT_TRUE(socket.IsConnected());

        // The pattern repeats only every 256 bytes, because 7 is odd, so lost or reordered bytes
        // show up in the comparison. The size makes it likely that the data travels in several
        // pieces.
        std::string sent(100000, '\0');
        for (size_t i = 0; i < sent.size(); ++i) sent[i] = char(i * 7);
        socket.WriteAll(sent.data(), sent.size());
        std::string received(sent.size(), '\0');
        // ReadSome may return fewer bytes than asked for, but at least one. ReadExact must then
        // continue at exactly that offset, without losing or repeating a byte.
        const size_t first = socket.ReadSome(received.data(), 10);
        EXPECT_GE(first, 1u);
        EXPECT_LE(first, 10u);
        socket.ReadExact(received.data() + first, received.size() - first);
        EXPECT_EQ(received, sent);
    }
}

TEST(SocketTest, ConnectFailures)
{
    const int closedPort = test::FreeLoopbackPort();
    struct TCase {
        const char* host;
        int32_t port;
    };
    // A refused port, an empty host, port 0 and a port above 65535 all give the same kind, so a
    // caller handles bad settings and an absent server alike.
    for (const TCase& c : {TCase{"127.0.0.1", closedPort}, TCase{"", 80}, TCase{"127.0.0.1", 0},
                           TCase{"127.0.0.1", 70000}}) {
        SCOPED_TRACE(std::string(c.host) + ":" + std::to_string(c.port));
        TSocket socket;
        std::string message;
        EXPECT_EQ(KindOf([&] { socket.Connect(c.host, c.port, 2000); }, &message), TSocketErrorKind::ConnectFailed);
        EXPECT_FALSE(message.empty());
        EXPECT_FALSE(socket.IsConnected());
        // After a failed connect the socket counts as never connected, hence NotConnected and not
        // Closed.
        EXPECT_EQ(KindOf([&] { socket.WriteAll("x", 1); }), TSocketErrorKind::NotConnected);
    }
    // The system's reason must be part of the message, as the kind alone does not tell a refusal
    // from a bad host.
    std::string refused;
    TSocket socket;
    KindOf([&] { socket.Connect("127.0.0.1", closedPort, 2000); }, &refused);
    EXPECT_NE(refused.find("Connection refused"), std::string::npos) << refused;
}

// backlog 0 and a few handshakes fill the accept queue; the kernel then drops further SYNs, so
// only the time-out ends the connect.
TEST(SocketTest, ConnectToAFullAcceptQueueTimesOut)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    // The port in the address is still 0, so the kernel picks a free one; getsockname below reads
    // it back for the connects.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // The fillers do not block, since the connects beyond the queue's room would otherwise
        // never return here.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(fd);
    }
    pollfd first{fillers[0], POLLOUT, 0};
    ::poll(&first, 1, 5000); // the first handshake completes into the queue

    // Two different times show that the argument decides and not some fixed limit. Only the lower
    // bound is checked, because a busy machine may well return later.
    for (int timeoutMs : {200, 600}) {
        TSocket socket;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(KindOf([&] { socket.Connect("127.0.0.1", ntohs(a.sin_port), timeoutMs); }),
                  TSocketErrorKind::ConnectTimeout);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(timeoutMs));
        EXPECT_FALSE(socket.IsConnected());
    }

    // Without a time-out of its own, Close from another thread ends the connect.
    TSocket socket;
    // The main thread polls done while the connector runs, so it is atomic. kind is a plain
    // variable and is read only after the join.
    std::atomic<bool> done{false};
    TSocketErrorKind kind = TSocketErrorKind::Socket;
    std::thread connector([&] {
        // A time-out of 0 means no limit, so this connect is ended by Close alone.
        kind = KindOf([&] { socket.Connect("127.0.0.1", ntohs(a.sin_port), 0); });
        done = true;
    });
    // Close is repeated because nothing tells when the connect has begun. 500 rounds of 20 ms give
    // it about ten seconds.
    for (int i = 0; i < 500 && !done; ++i) { // a Close before the connect has begun does nothing
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        socket.Close();
    }
    // This must not be an ASSERT: returning here would destroy a thread that can still be joined,
    // which terminates the program.
    EXPECT_TRUE(done) << "the connect still waits after Close";
    ::close(listener); // the next SYN is refused, which ends a connect that Close did not
    connector.join();
    EXPECT_EQ(kind, TSocketErrorKind::Closed);

    for (int fd : fillers) ::close(fd);
}

TEST(SocketTest, CloseFromAnotherThreadWakesABlockedRead)
{
    TLoopbackServer server(test::Silent);
    TSocket socket;
    TNoticeCounter notices(socket);
    socket.Connect("127.0.0.1", server.Port(), 5000);

    // reading tells the main thread that the reader has started, done that its read has returned.
    // kind needs no protection, as it is looked at only after the join.
    std::atomic<bool> reading{false}, done{false};
    TSocketErrorKind kind = TSocketErrorKind::Socket;
    std::thread reader([&] {
        char buffer[4];
        reading = true;
        kind = KindOf([&] { socket.ReadExact(buffer, sizeof buffer); });
        done = true;
    });
    while (!reading) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // most likely blocked by now; either way it must end
    socket.Close();
    // Waits up to ten seconds for the read to end, 1000 rounds of 10 ms, in place of a join that
    // might never return.
    for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(done) << "the read still blocks after Close";
    server.Stop(); // ends a read that Close did not
    reader.join();

    EXPECT_EQ(kind, TSocketErrorKind::Closed);
    EXPECT_FALSE(socket.IsConnected());
    // Close and the woken read both notice the end of the connection, yet only one notice may
    // come, and a second Close adds none.
    EXPECT_EQ(notices.count, 1);
    socket.Close();
    EXPECT_EQ(notices.count, 1);
    EXPECT_EQ(KindOf([&] { socket.WriteAll("x", 1); }), TSocketErrorKind::Closed);
}

TEST(SocketTest, PeerCloseEndsTheConnectionWithOneNotice)
{
    // The handler sends three bytes and returns, which ends the connection while the client still
    // waits for two of its five.
    TLoopbackServer server([](int fd) { test::SendText(fd, "abc"); });
    TSocket socket;
    TNoticeCounter notices(socket);
    socket.Connect("127.0.0.1", server.Port(), 5000);

    char buffer[5];
    EXPECT_EQ(KindOf([&] { socket.ReadExact(buffer, sizeof buffer); }), TSocketErrorKind::ClosedByPeer);
    // The bytes that arrived before the close stay in the buffer, although ReadExact raised an
    // error.
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_FALSE(socket.IsConnected());
    EXPECT_EQ(notices.count, 1);
    // The socket remembers why it ended: later reads still say ClosedByPeer, not NotConnected.
    EXPECT_EQ(KindOf([&] { socket.ReadSome(buffer, 1); }), TSocketErrorKind::ClosedByPeer);
    socket.Close();
    EXPECT_EQ(notices.count, 1);

    // The same object connects again, and its notice comes again for the new connection.
    socket.Connect("127.0.0.1", server.Port(), 5000);
    EXPECT_TRUE(socket.IsConnected());
    // Connecting again without a Close in between is an error of kind Socket, and it sends no
    // notice of its own: the count below is 2, one for each connection.
    EXPECT_EQ(KindOf([&] { socket.Connect("127.0.0.1", server.Port(), 5000); }), TSocketErrorKind::Socket);
    socket.Close();
    EXPECT_EQ(notices.count, 2);
}

TEST(SocketTest, WritingToAClosedPeerRaisesNoSignal)
{
    TLoopbackServer server([](int) {});
    TSocket socket;
    socket.Connect("127.0.0.1", server.Port(), 5000);
    const std::string block(65536, 'x');
    // The first writes may still land in the kernel's buffer; the peer's reset ends them. A
    // SIGPIPE would end the test program instead.
    TSocketErrorKind kind = KindOf([&] {
        // The loop has an upper bound so that a write that never fails ends in KindOf's own
        // failure. The short sleep gives the peer's reset time to arrive between writes.
        for (int i = 0; i < 10000; ++i) {
            socket.WriteAll(block.data(), block.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Which of the two kinds comes depends on how the system reports the dead connection to that
    // write, so both are accepted.
    EXPECT_TRUE(kind == TSocketErrorKind::Socket || kind == TSocketErrorKind::ClosedByPeer) << SocketErrorKindName(kind);
}

TEST(SocketTest, DescriptorsAreNotInherited)
{
    TLoopbackServer server(test::Silent);
    TSocket socket;
    socket.Connect("127.0.0.1", server.Port(), 5000);
    // The child of popen keeps every descriptor that is not marked close-on-exec. Sockets appear
    // in this listing as links to "socket:[number]", so one leaked by the server or the client is
    // found by that text.
    FILE* child = popen("ls -l /proc/self/fd", "r");
    ASSERT_NE(child, nullptr);
    std::string listing;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, child)) listing += buffer;
    pclose(child);
    EXPECT_EQ(listing.find("socket:"), std::string::npos) << listing;
}

TEST(SocketTest, UnusedSocketIsNotConnected)
{
    TSocket socket;
    char c;
    EXPECT_EQ(KindOf([&] { socket.ReadSome(&c, 1); }), TSocketErrorKind::NotConnected);
    // Even a read of zero bytes checks the connection first and does not simply succeed.
    EXPECT_EQ(KindOf([&] { socket.ReadExact(&c, 0); }), TSocketErrorKind::NotConnected);
    socket.Close(); // nothing to close
    EXPECT_FALSE(socket.IsConnected());
}

} // namespace
} // namespace tradeshell
