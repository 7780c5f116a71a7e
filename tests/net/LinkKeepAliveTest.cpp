// Keep-alive on a connected trade link: the link's own provider loop fills and sends the packet,
// seen by a real server on 127.0.0.1.
#include "LinkTestSupport.h"

#include <stdexcept>

namespace tradeshell {
namespace {

using namespace test;

using TClock = std::chrono::steady_clock;

// Fills the keep-alive packet with its id and notes the packet object it was given; a failing one
// raises instead.
class TKeepAliveFiller final : public TModuleObject<ITCP_KeepAlivePacket> {
public:
    explicit TKeepAliveFiller(uint16_t id, bool fails = false) : m_id(id), m_fails(fails) {}
    bool BuildKeepAlivePacket(ISocketPacket* packet) override
    {
        {
            std::lock_guard guard(m_mutex);
            m_packets.push_back(packet);
        }
        if (m_fails) throw std::runtime_error("keep-alive provider failed");
        packet->SetProtocolID(m_id);
        return true;
    }
    std::vector<const void*> Packets()
    {
        std::lock_guard guard(m_mutex);
        return m_packets;
    }

private:
    const uint16_t m_id;
    const bool m_fails;
    std::mutex m_mutex;
    std::vector<const void*> m_packets;
};

// The server's side: every frame the link sends, with the time it arrived.
class TFrameLog {
public:
    struct TFrame {
        uint16_t id;
        TClock::time_point at;
    };
    explicit TFrameLog(TTestPeer& peer)
        : m_thread([this, &peer] {
              std::string header, body;
              while (peer.ReadTradeFrame(header, body, 10s)) {
                  std::lock_guard guard(m_mutex);
                  m_frames.push_back({TradeFrameId(header), TClock::now()});
              }
          })
    {
    }
    ~TFrameLog() { m_thread.join(); }
    std::vector<TFrame> Frames()
    {
        std::lock_guard guard(m_mutex);
        return m_frames;
    }
    std::vector<TFrame> Frames(uint16_t id)
    {
        std::vector<TFrame> frames;
        for (const TFrame& frame : Frames())
            if (frame.id == id) frames.push_back(frame);
        return frames;
    }

private:
    std::mutex m_mutex;
    std::vector<TFrame> m_frames;
    std::thread m_thread; // last: started once the rest is there
};

constexpr uint16_t kTrafficId = 0x1001;

class LinkKeepAliveTest : public LinkTest {
protected:
    // Connects the trade link with the providers, keep-alive on, KeepOnLine intervalMs.
    void Open(std::initializer_list<TKeepAliveFiller*> providers, int32_t intervalMs, bool keepTime = false)
    {
        m_config.ConfigFile().WriteBool("System", "KeepTime", keepTime); // read when the link is made
        Load(EntryXml("Trade", "交易", HostXml(m_server.Port())));
        UseShortTimes(Entry());
        Entry().KeepOnLine = intervalMs;
        m_link = &Link();
        m_link->AddModule(m_framer.AsInterface());
        m_link->AddModule(m_states.AsInterface());
        for (TKeepAliveFiller* provider : providers) m_link->AddModule(provider->AsInterface());
        ASSERT_TRUE(m_link->Connect(true));
        m_peer = m_server.Accept();
        ASSERT_TRUE(m_peer);
        m_frames = std::make_unique<TFrameLog>(*m_peer);
        m_link->SetKeepAlive(true);
    }
    void TearDown() override
    {
        m_service.Clear(); // the link closes: the frame log ends
        m_frames.reset();
        LinkTest::TearDown();
    }
    bool WaitForFrames(uint16_t id, size_t count)
    {
        const auto deadline = TClock::now() + 10s;
        while (m_frames->Frames(id).size() < count)
            if (TClock::now() > deadline) return false;
            else std::this_thread::sleep_for(2ms);
        return true;
    }
    // Sends a packet of kTrafficId every stepMs for the duration.
    void SendTraffic(std::chrono::milliseconds duration, std::chrono::milliseconds step)
    {
        const auto end = TClock::now() + duration;
        while (TClock::now() < end) {
            TSocketPacket* packet = MakePacket(kTrafficId, "t");
            EXPECT_TRUE(m_link->Send(packet));
            packet->Release();
            std::this_thread::sleep_for(step);
        }
    }

    // Providers outlive the link, which the fixture ends first.
    TKeepAliveFiller m_first{0x0101}, m_second{0x0202}, m_failing{0x0202, true}, m_third{0x0303};
    TTestServer m_server;
    TTCPService* m_link = nullptr;
    std::unique_ptr<TTestPeer> m_peer;
    std::unique_ptr<TFrameLog> m_frames;
};

TEST_F(LinkKeepAliveTest, TwoProvidersFillAndSendTheSamePacketInOrderEveryInterval)
{
    ASSERT_NO_FATAL_FAILURE(Open({&m_first, &m_second}, 100));
    ASSERT_TRUE(WaitForFrames(0x0202, 3));
    m_link->SetKeepAlive(false);

    const std::vector<TFrameLog::TFrame> frames = m_frames->Frames();
    ASSERT_GE(frames.size(), 6u);
    for (size_t i = 0; i + 1 < frames.size(); i += 2) {
        EXPECT_EQ(frames[i].id, 0x0101) << i;
        EXPECT_EQ(frames[i + 1].id, 0x0202) << i;
    }
    // One packet object per round, handed to the first provider, then to the second.
    const std::vector<const void*> a = m_first.Packets(), b = m_second.Packets();
    ASSERT_GE(b.size(), 3u);
    for (size_t round = 0; round < 3; ++round) EXPECT_EQ(a[round], b[round]) << round;
    // The next round waits until the link has been quiet for the interval again.
    for (size_t i = 2; i + 1 < frames.size(); i += 2) EXPECT_GE(frames[i].at - frames[i - 1].at, 50ms) << i;
}

TEST_F(LinkKeepAliveTest, AFailingProviderEndsTheRoundSilently)
{
    ASSERT_NO_FATAL_FAILURE(Open({&m_first, &m_failing, &m_third}, 100));
    ASSERT_TRUE(WaitForFrames(0x0101, 3));
    m_link->SetKeepAlive(false);

    EXPECT_GE(m_failing.Packets().size(), 2u); // asked every round
    EXPECT_TRUE(m_third.Packets().empty());    // never reached
    EXPECT_TRUE(m_frames->Frames(0x0202).empty());
    EXPECT_TRUE(m_frames->Frames(0x0303).empty());
    // No failure shows: the link stays connected, tells no failed state and writes no log line.
    EXPECT_TRUE(m_link->Connected());
    for (uint8_t state : m_states.Codes()) EXPECT_NE(state, kLinkFailed);
    EXPECT_EQ(LogText().find("keep-alive provider failed"), std::string::npos);
}

TEST_F(LinkKeepAliveTest, KeepTimeMeasuresFromTheLastKeepAliveOtherwiseFromTheLastPacketSent)
{
    for (bool keepTime : {false, true}) {
        SCOPED_TRACE(keepTime ? "KeepTime" : "without KeepTime");
        // Without KeepTime a long interval, so that a slow test thread never leaves a gap in the
        // traffic that long.
        const int32_t interval = keepTime ? 300 : 1500;
        ASSERT_NO_FATAL_FAILURE(Open({&m_first}, interval, keepTime));
        // The link was quiet before: the first keep-alive goes out at once without KeepTime.
        if (!keepTime) {
            ASSERT_TRUE(WaitForFrames(0x0101, 1));
        }
        const size_t before = m_frames->Frames(0x0101).size();

        SendTraffic(2000ms, 50ms); // far more often than the interval
        ASSERT_TRUE(WaitForFrames(kTrafficId, 30));
        const std::vector<TFrameLog::TFrame> keepAlives = m_frames->Frames(0x0101);
        if (keepTime) {
            // One interval after the link became ready, then one every interval, traffic or not.
            EXPECT_GE(keepAlives.size(), 3u);
            for (size_t i = 1; i < keepAlives.size(); ++i)
                EXPECT_GE(keepAlives[i].at - keepAlives[i - 1].at, 200ms) << i;
        } else {
            EXPECT_EQ(keepAlives.size(), before); // traffic keeps the link alive
        }
        m_service.Clear();
        m_frames.reset();
    }
}

TEST_F(LinkKeepAliveTest, WithKeepAliveOffNothingIsSent)
{
    ASSERT_NO_FATAL_FAILURE(Open({&m_first}, 50));
    m_link->SetKeepAlive(false);
    std::this_thread::sleep_for(50ms);
    const size_t before = m_frames->Frames().size();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(m_frames->Frames().size(), before);
    EXPECT_TRUE(m_link->Connected());
}

} // namespace
} // namespace tradeshell
