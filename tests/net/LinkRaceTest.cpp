// Which host a connect race without RandomMode takes, with the moment each host's connection
// completes in the test's hands: the hosts are reached through an HTTP CONNECT proxy on 127.0.0.1
// that opens each tunnel only when told, and the tunnel's far end is the host's server.
#include "LinkTestSupport.h"

#include <fstream>
#include <map>

namespace tradeshell {
namespace {

using namespace test;

using TClock = std::chrono::steady_clock;

// The proxy: collects the tunnel requests and opens each when the test says so. Behind an opened
// tunnel the test plays the host's server on the same socket.
class TTunnelGate {
public:
    int Port() const { return m_listener.Port(); }

    // The requests of count links, by the port each asked for; empty when they did not all come.
    std::map<int, std::unique_ptr<TTestPeer>> TakeRequests(size_t count)
    {
        std::map<int, std::unique_ptr<TTestPeer>> requests;
        while (requests.size() < count) {
            std::unique_ptr<TTestPeer> peer = m_listener.Accept();
            if (!peer) return {};
            const int port = ReadRequestedPort(*peer);
            if (port <= 0) return {};
            requests[port] = std::move(peer);
        }
        return requests;
    }
    // The link's connect completes once it reads this.
    static bool Open(TTestPeer& peer) { return peer.Write("HTTP/1.1 200 Connection established\r\n\r\n"); }

private:
    // "CONNECT 127.0.0.1:port HTTP/1.1" and its header lines.
    static int ReadRequestedPort(TTestPeer& peer)
    {
        std::string request, byte;
        while (request.size() < 4 || request.compare(request.size() - 4, 4, "\r\n\r\n") != 0) {
            if (!peer.ReadExact(byte, 1) || request.size() > 4096) return -1;
            request += byte;
        }
        const size_t colon = request.find(':');
        return colon == std::string::npos ? -1 : std::atoi(request.c_str() + colon + 1);
    }

    TTestServer m_listener;
};

class LinkRaceTest : public LinkTest {
protected:
    // The connected-links counter reaches count.
    bool ConnectedLinksReach(int32_t count)
    {
        const auto deadline = TClock::now() + 5s;
        while (std::atomic_ref<int32_t>(Entry().ConnectedLinks).load() < count)
            if (TClock::now() > deadline) return false;
            else std::this_thread::yield();
        return true;
    }

    TTunnelGate m_gate;
};

TEST_F(LinkRaceTest, WithoutRandomModeTheHostThatConnectedLastBeforeThePollIsTaken)
{
    // Ports the hosts name; nothing listens there, the gate plays their servers.
    const int ports[3] = {20001, 20002, 20003};
    struct TStep {
        int ordinal;
        // 0: at once. Otherwise the tunnel opens once the race has chosen (the link says it is
        // connected), or after this long for a race that waits for more hosts.
        std::chrono::milliseconds after;
    };
    struct TCase {
        const char* name;
        std::vector<TStep> steps; // the order in which the tunnels open
        int taken;
    };
    const TCase cases[] = {
        // Two connect within the first poll interval: the later of them is taken, whether its
        // ordinal is the lower or the higher; the one that connects after the poll never is.
        {"the later of two, lower ordinal", {{2, 0ms}, {0, 0ms}, {1, 1000ms}}, 0},
        {"the later of two, higher ordinal", {{0, 0ms}, {1, 0ms}, {2, 1000ms}}, 1},
        // The only one connected when the poll looks is taken, though the others connect later.
        {"one before the poll", {{2, 0ms}, {0, 1000ms}, {1, 0ms}}, 2},
    };
    m_dir.WriteBytes("Proxy.ini", "[SocksParam]\r\nUseSocks=1\r\nSocksType=3\r\nSocksHost=127.0.0.1\r\nSocksPort=" +
                                      std::to_string(m_gate.Port()) + "\r\n");
    // One run of a case. The race sleeps one poll interval (50 ms) before its first look, and its
    // start comes after Connect: when the tunnels without a pause have all been counted within
    // 50 ms of Connect, the first look saw them all. A run on a machine too busy for that proves
    // nothing and is repeated.
    auto run = [&](const TCase& c) -> bool {
        m_service.Clear();
        Load(EntryXml("Trade", "交易", HostXml(ports[0]) + HostXml(ports[1]) + HostXml(ports[2]),
                      "RandomMode=\"False\""));
        UseShortTimes(Entry(), 5000);
        Entry().RandomTimeOut = 2000; // a race that waited as RandomMode does would see the late hosts
        TTCPService& link = Link();
        link.AddModule(m_framer.AsInterface());
        link.AddModule(m_states.AsInterface());
        link.AddModule(m_login.AsInterface());
        const size_t noticesBefore = m_states.Count();
        const auto requested = TClock::now();
        EXPECT_TRUE(link.Connect(false));

        std::map<int, std::unique_ptr<TTestPeer>> hosts = m_gate.TakeRequests(3);
        EXPECT_EQ(hosts.size(), 3u);
        if (hosts.size() != 3u) return true;
        int32_t opened = 0;
        bool racing = true; // no pause yet: the race still waits for its first poll
        bool conclusive = true;
        for (const TStep& step : c.steps) {
            racing = racing && step.after == 0ms;
            if (step.after > 0ms) m_states.WaitFor(kLinkConnected, step.after, noticesBefore);
            TTunnelGate::Open(*hosts[ports[step.ordinal]]);
            // The next tunnel opens only once the link has counted this one.
            if (racing) {
                EXPECT_TRUE(ConnectedLinksReach(++opened));
                if (opened > 1 && TClock::now() - requested >= 50ms) conclusive = false;
            }
        }
        EXPECT_TRUE(m_states.WaitFor(kLinkConnected, 5s, noticesBefore));
        if (!conclusive) return false;

        // The taken host's server gets the login; every other host's connection is closed.
        for (int ordinal = 0; ordinal < 3; ++ordinal) {
            TTestPeer& server = *hosts[ports[ordinal]];
            if (ordinal == c.taken) {
                std::string header, body;
                EXPECT_TRUE(server.ReadTradeFrame(header, body)) << ordinal;
                EXPECT_EQ(body, "user");
                EXPECT_FALSE(server.WaitClosed(100ms)) << ordinal;
            } else {
                EXPECT_TRUE(server.WaitClosed()) << ordinal;
            }
        }
        EXPECT_TRUE(link.Connected());
        return true;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        int tries = 0;
        while (!run(c) && !HasFailure())
            if (++tries == 10) GTEST_SKIP() << "the machine never completed two connections within one poll interval";
    }
}

} // namespace
} // namespace tradeshell
