/*
 * Drives TProxyTCPClient over loopback connections through SOCKS 4, 4A, 5 and HTTP CONNECT
 * proxies. The ProxyClientTest fixture starts real proxy programs and an echo server once for its
 * suite; its tests either send data through the tunnel or expect an ESocketError of a certain
 * kind. The other suites run against servers inside the test process: TFakeHttpProxy plays back a
 * fixed HTTP answer, and a silent server provokes the time-out. ProxyAt builds the settings,
 * ConnectError turns the expected exception into a value to inspect, and ExpectEcho checks that an
 * open tunnel carries data both ways.
 */
#include "net/ProxyClient.h"

#include "support/LoopbackServer.h"
#include "support/ProxyPeers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace tradeshell {

// gtest finds PrintTo through the namespace of the printed type, so this declaration has to stand
// in tradeshell itself. Inside the unnamed namespace below it would declare a different function.
void PrintTo(TSocketErrorKind kind, std::ostream* out);

namespace {

using test::TLoopbackServer;
using test::TProxyPeer;

TSocksParam ProxyAt(int32_t type, int32_t port, const std::string& user = "", const std::string& password = "")
{
    TSocksParam p;
    p.UseSocks = true;
    p.SocksType = type;
    p.SocksHost = "127.0.0.1";
    p.SocksPort = port;
    // Authentication depends on the user name alone: a password without a user is stored but
    // leaves it off. The time-out test relies on this when it passes a password for every proxy
    // type.
    p.SocksAuth = !user.empty();
    p.SocksUsername = user;
    p.SocksPassword = password;
    return p;
}

// The error of a connect that must fail.
ESocketError ConnectError(TProxyTCPClient& client, const std::string& host, int32_t port, int timeoutMs = 5000)
{
    try {
        client.Connect(host, port, timeoutMs);
    } catch (const ESocketError& e) {
        // Other exception types are not caught, so they leave the helper and fail the test.
        return e;
    }
    // ADD_FAILURE records the failure but does not leave the function, so an error still has to be
    // returned. Its kind, Socket, is one that no caller expects.
    ADD_FAILURE() << "connected to " << host << ":" << port;
    return ESocketError(TSocketErrorKind::Socket, "connected");
}

// Also shows that the handshake consumed the proxy's whole reply: a byte left unread would arrive
// ahead of the echo and spoil the comparison. The array has no terminating zero, hence the
// explicit length.
void ExpectEcho(TSocket& socket)
{
    socket.WriteAll("ping", 4);
    char answer[4];
    socket.ReadExact(answer, sizeof answer);
    EXPECT_EQ(std::string(answer, 4), "ping");
}

// The real peers, started once for the suite.
class ProxyClientTest : public ::testing::Test {
protected:
    // A proxy program together with the result of starting it; an empty error means that it
    // started. Keeping the text lets each case assert it under its own name before using the peer.
    struct TPeer {
        std::unique_ptr<TProxyPeer> peer = std::make_unique<TProxyPeer>();
        std::string error;
    };

    static void SetUpTestSuite()
    {
        s_target = std::make_unique<TLoopbackServer>(test::Echo);
        // Fresh peers each time, so that the suite also runs under --gtest_repeat.
        for (TPeer* p : {&s_dante, &s_microsocks, &s_microsocksAuth, &s_tinyproxy, &s_tinyproxyAuth, &s_perl})
            p->peer = std::make_unique<TProxyPeer>();
        // A failed start only fills in the error text, and set-up goes on with the next peer. The
        // user names and passwords given here have to agree with those in the case tables of the
        // tests.
        s_dante.error = s_dante.peer->StartDante();
        s_microsocks.error = s_microsocks.peer->StartMicrosocks();
        s_microsocksAuth.error = s_microsocksAuth.peer->StartMicrosocks("alice", "s3cret");
        s_tinyproxy.error = s_tinyproxy.peer->StartTinyproxy();
        s_tinyproxyAuth.error = s_tinyproxyAuth.peer->StartTinyproxy("bob", "pw");
        s_perl.error = s_perl.peer->StartPerlSocks();
    }
    static void TearDownTestSuite()
    {
        // The members are static and would otherwise last until the program exits. Resetting them
        // leaves null pointers, which is why set-up creates new objects instead of restarting old
        // ones.
        for (TPeer* p : {&s_dante, &s_microsocks, &s_microsocksAuth, &s_tinyproxy, &s_tinyproxyAuth, &s_perl})
            p->peer.reset();
        s_target.reset();
    }

    // Valid only between suite set-up and tear-down, since s_target is null outside that time.
    static int TargetPort() { return s_target->Port(); }

    static std::unique_ptr<TLoopbackServer> s_target;
    static TPeer s_dante, s_microsocks, s_microsocksAuth, s_tinyproxy, s_tinyproxyAuth, s_perl;
};

std::unique_ptr<TLoopbackServer> ProxyClientTest::s_target;
ProxyClientTest::TPeer ProxyClientTest::s_dante, ProxyClientTest::s_microsocks, ProxyClientTest::s_microsocksAuth,
    ProxyClientTest::s_tinyproxy, ProxyClientTest::s_tinyproxyAuth, ProxyClientTest::s_perl;

TEST_F(ProxyClientTest, TunnelsThroughEveryRealProxy)
{
    struct TCase {
        const char* name;
        TPeer* peer;
        int32_t type;
        const char* target;
        const char* user;
        const char* password;
        const char* logged; // what the logging peer must have seen, or nullptr
    };
    const TCase cases[] = {
        {"dante SOCKS 4", &s_dante, kSocks4, "127.0.0.1", "", "", nullptr},
        {"dante SOCKS 4, name resolved here", &s_dante, kSocks4, "localhost", "", "", nullptr},
        {"dante SOCKS 5", &s_dante, kSocks5, "127.0.0.1", "", "", nullptr},
        {"microsocks SOCKS 5 with a name", &s_microsocks, kSocks5, "localhost", "", "", nullptr},
        {"microsocks SOCKS 5 with credentials", &s_microsocksAuth, kSocks5, "127.0.0.1", "alice", "s3cret", nullptr},
        {"perl SOCKS 4A sends the name", &s_perl, kSocks4A, "localhost", "", "", "version=4 type=3 host=localhost"},
        {"perl SOCKS 4A with an address", &s_perl, kSocks4A, "127.0.0.1", "", "", "version=4 type=1 host=127.0.0.1"},
        {"perl SOCKS 4 sends an address", &s_perl, kSocks4, "localhost", "", "", "version=4 type=1 host=127.0.0.1"},
        {"perl SOCKS 5 sends the name", &s_perl, kSocks5, "localhost", "", "", "version=5 type=3 host=localhost"},
        {"tinyproxy HTTP tunnel", &s_tinyproxy, kHttpTunnel, "127.0.0.1", "", "", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // ASSERT leaves the whole test, so a peer that did not start also skips the rows after it.
        ASSERT_EQ(c.peer->error, "");
        TProxyTCPClient client(ProxyAt(c.type, c.peer->peer->Port(), c.user, c.password));
        client.Connect(c.target, TargetPort(), 5000);
        EXPECT_TRUE(client.IsConnected());
        ExpectEcho(client);
        if (c.logged) {
            // The port is known only at run time, so it is appended here: with port 40000 the log
            // must contain "version=5 type=3 host=localhost port=40000".
            const std::string expected = std::string(c.logged) + " port=" + std::to_string(TargetPort());
            EXPECT_NE(c.peer->peer->Log().find(expected), std::string::npos) << c.peer->peer->Log();
        }
        EXPECT_THROW(client.Apply(TSocksParam()), ESocketError); // not while connected
        client.Close();
    }
}

TEST_F(ProxyClientTest, RefusalsOfRealProxiesFailTheConnect)
{
    // Used in two roles: as a target that a working proxy cannot reach, and at the end as the
    // address of the proxy itself.
    const int closedPort = test::FreeLoopbackPort();
    struct TCase {
        const char* name;
        TPeer* peer;
        int32_t type;
        // 0 stands for the echo server's port and is replaced in the call to ConnectError. Those
        // rows have a reachable target, so the refusal has to come from the proxy's
        // authentication.
        int32_t targetPort;
        const char* user;
        const char* password;
        const char* text; // part of the error text
    };
    const TCase cases[] = {
        {"wrong password", &s_microsocksAuth, kSocks5, 0, "alice", "wrong-pass", "rejected"},
        {"no credentials for a proxy that wants them", &s_microsocksAuth, kSocks5, 0, "", "", "SOCKS5"},
        // An HTTP proxy never gets the credentials, even the right ones.
        {"HTTP proxy demanding credentials", &s_tinyproxyAuth, kHttpTunnel, 0, "bob", "pw", "407"},
        {"SOCKS 5 target refused", &s_dante, kSocks5, closedPort, "", "", "SOCKS5"},
        {"SOCKS 4 target refused", &s_dante, kSocks4, closedPort, "", "", "SOCKS4"},
        {"HTTP target refused", &s_tinyproxy, kHttpTunnel, closedPort, "", "", "HTTP proxy refused"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.peer->error, "");
        TProxyTCPClient client(ProxyAt(c.type, c.peer->peer->Port(), c.user, c.password));
        const ESocketError e = ConnectError(client, "127.0.0.1", c.targetPort ? c.targetPort : TargetPort());
        EXPECT_EQ(e.Kind(), TSocketErrorKind::ProxyFailed) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        // The password must not appear in the error text. Rows without one are skipped because
        // searching for an empty string succeeds at position 0 and would look like a leak.
        if (*c.password) {
            EXPECT_EQ(std::string(e.what()).find(c.password), std::string::npos) << e.what();
        }
        EXPECT_FALSE(client.IsConnected());
    }

    // Here the connection to the proxy itself fails, before any negotiation, so the kind is
    // ConnectFailed. In the cases above the proxy answered and said no, which is ProxyFailed.
    TProxyTCPClient noProxy(ProxyAt(kSocks5, closedPort));
    EXPECT_EQ(ConnectError(noProxy, "127.0.0.1", TargetPort()).Kind(), TSocketErrorKind::ConnectFailed);
}

// An HTTP proxy written here: it records the request header, sends its answer and then either
// echoes the tunnel or closes.
struct TFakeHttpProxy {
    // The handler runs once per connection and stores the request before it sends the answer. A
    // client whose Connect succeeded has seen that answer, so the test can then call Request()
    // without waiting. A later connection overwrites the stored request.
    TFakeHttpProxy(std::string answer, bool tunnel)
        : server([this, answer = std::move(answer), tunnel](int fd) {
              const std::string header = test::ReadRequestHeader(fd);
              {
                  // Held only for the assignment, not while reading from the socket, so Request()
                  // does not have to wait for a slow client.
                  std::lock_guard guard(lock);
                  request = header;
              }
              test::SendText(fd, answer);
              if (tunnel) test::Echo(fd);
          })
    {
    }
    std::string Request()
    {
        std::lock_guard guard(lock);
        return request;
    }

    std::mutex lock;
    std::string request;
    // Being last also makes it the last to be constructed, so lock and request exist before a
    // connection can run the handler.
    TLoopbackServer server; // last: stops before the members it uses go
};

TEST(ProxyHttpTunnelTest, HeaderEndAndStatus)
{
    struct TCase {
        const char* name;
        const char* answer;
        // True keeps the connection open and echoes; false closes it right after the answer.
        // Closing produces the two cut-off headers, and in the LF case it leaves the "ping" inside
        // the answer as the only tunnel data.
        bool tunnel;
        const char* error; // nullptr: the tunnel opens
    };
    const TCase cases[] = {
        {"CR LF", "HTTP/1.1 200 Connection established\r\nProxy-agent: test\r\n\r\n", true, nullptr},
        // The tunnel's first bytes follow the header in the same segment: exactly the header is consumed.
        {"LF LF", "HTTP/1.0 200 OK\nX-Note: a\n\nping", false, nullptr},
        {"closed before the blank line", "HTTP/1.1 200 OK\r\nX-Note: a\r\n", false, "HTTP proxy recv error"},
        {"closed at once", "", false, "HTTP proxy recv error"},
        {"403 is a refusal", "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", true, "HTTP proxy refused"},
        {"no status line", "hello\r\n\r\n", true, "no valid status line"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeHttpProxy proxy(c.answer, c.tunnel);
        TProxyTCPClient client(ProxyAt(kHttpTunnel, proxy.server.Port()));
        if (c.error) {
            const ESocketError e = ConnectError(client, "server.example", 8095);
            EXPECT_EQ(e.Kind(), TSocketErrorKind::ProxyFailed);
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            EXPECT_FALSE(client.IsConnected());
            continue;
        }
        // The name does not have to resolve: the client passes it on in the CONNECT line, and the
        // fake proxy connects to nothing.
        client.Connect("server.example", 8095, 5000);
        EXPECT_EQ(proxy.Request(), "CONNECT server.example:8095 HTTP/1.1\r\nHost: server.example:8095\r\n\r\n");
        if (c.tunnel) {
            ExpectEcho(client);
        } else {
            // If the handshake had read beyond the blank line, these four bytes would be gone and
            // the read would meet the closed connection.
            char data[4];
            client.ReadExact(data, sizeof data);
            EXPECT_EQ(std::string(data, 4), "ping");
        }
    }
}

TEST(ProxyHttpTunnelTest, TargetIsWrittenSafely)
{
    // An IPv6 address needs the brackets because its own colons would run into the one before the
    // port, as in ::1:80.
    EXPECT_EQ(THttpProxyIOHandler::RequestText("::1", 80), "CONNECT [::1]:80 HTTP/1.1\r\nHost: [::1]:80\r\n\r\n");

    // A host name that would add a header line never reaches the proxy.
    TFakeHttpProxy proxy("HTTP/1.1 200 OK\r\n\r\n", true);
    // These three types send the host name itself to the proxy. kSocks4 is left out because it
    // sends a resolved address.
    for (int32_t type : {kHttpTunnel, kSocks5, kSocks4A}) {
        TProxyTCPClient client(ProxyAt(type, proxy.server.Port()));
        EXPECT_EQ(ConnectError(client, "evil\r\nX-Injected: 1", 80).Kind(), TSocketErrorKind::ConnectFailed);
    }
    // One proxy served all three attempts, so this single check covers them together.
    EXPECT_EQ(proxy.Request(), "");
}

// A proxy that accepts and then says nothing: the connect's time-out bounds the negotiation.
TEST(ProxyTimeoutTest, SilentProxyTimesOut)
{
    TLoopbackServer silent(test::Silent);
    for (int32_t type : {kSocks4, kSocks4A, kSocks5, kHttpTunnel}) {
        SCOPED_TRACE(type);
        // The user name switches authentication on for SOCKS 5 only; the other types connect
        // without it.
        TProxyTCPClient client(ProxyAt(type, silent.Port(), type == kSocks5 ? "alice" : "", "s3cret"));
        const auto start = std::chrono::steady_clock::now();
        const ESocketError e = ConnectError(client, "127.0.0.1", 8095, 300);
        // The proxy accepted the connection, yet the kind is ConnectTimeout and not ProxyFailed,
        // because it never gave an answer that could count as a refusal.
        EXPECT_EQ(e.Kind(), TSocketErrorKind::ConnectTimeout) << e.what();
        // Checks only that the client waited the full 300 ms. There is no upper bound, so a slow
        // machine does not fail the test.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
        EXPECT_FALSE(client.IsConnected());
    }
}

} // namespace
} // namespace tradeshell
