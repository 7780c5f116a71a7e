// A link against a server that misbehaves: connections cut in the middle of a packet, hostile
// streams, a flood the GUI thread does not drain, and many connect cycles.
#include "LinkTestSupport.h"

#include "net/PacketHandler.h"

#include <random>

namespace tradeshell {
namespace {

using namespace test;

class LinkRobustnessTest : public LinkTest {
protected:
    void Open()
    {
        Load(EntryXml("Trade", "交易", HostXml(m_server.Port())));
        UseShortTimes(Entry());
        m_link = &Link();
        m_link->AddModule(m_framer.AsInterface());
        m_link->AddModule(m_states.AsInterface());
        m_link->RegisterProtocol(m_receiver.AsInterface(), 0x1001);
        ASSERT_TRUE(m_link->Connect(true));
        m_peer = m_server.Accept();
        ASSERT_TRUE(m_peer);
    }
    void Serve(std::function<void(TTestPeer&)> script)
    {
        m_script = std::thread([this, script = std::move(script)] { script(*m_peer); });
    }
    void TearDown() override
    {
        if (m_script.joinable()) {
            m_peer->Abort(); // a script still writing stops
            m_script.join();
        }
        LinkTest::TearDown();
    }
    int32_t PacketsAlive() const { return TSocketPacket::LiveCount() - m_liveBefore; }

    TTestServer m_server;
    TTCPService* m_link = nullptr;
    std::unique_ptr<TTestPeer> m_peer;
    std::thread m_script;
};

TEST_F(LinkRobustnessTest, AConnectionCutInsideAPacketDeliversNothingAndDisconnects)
{
    struct TCase {
        const char* name;
        size_t keep; // bytes of the frame that get through
        bool reset;
    };
    const std::string frame = TradeFrame(0x1001, std::string(100, 'b'));
    for (const TCase& c : {TCase{"mid-header close", 10, false}, TCase{"mid-body close", 72, false},
                           TCase{"mid-body reset", 72, true}}) {
        SCOPED_TRACE(c.name);
        m_service.Clear();
        m_receiver.packets.clear();
        ASSERT_NO_FATAL_FAILURE(Open());
        const size_t before = m_states.Count();
        m_peer->Write(frame.substr(0, c.keep));
        std::this_thread::sleep_for(50ms);
        if (c.reset)
            m_peer->Reset();
        else
            m_peer->Close();
        ASSERT_TRUE(m_states.WaitFor(kLinkDisconnected, 5s, before));
        m_mailbox.RunFor(50ms);
        EXPECT_TRUE(m_receiver.packets.empty());
        EXPECT_FALSE(m_link->Connected());
    }
}

TEST_F(LinkRobustnessTest, RandomBytesNeitherCrashNorGrowTheMemory)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Serve([](TTestPeer& peer) {
        std::mt19937 random(20261220);
        std::string bytes(4 << 20, '\0');
        for (char& b : bytes) b = char(random());
        peer.Write(bytes);
        peer.Close();
    });
    ASSERT_TRUE(PumpUntil([&] { return m_states.WaitFor(kLinkDisconnected, 0ms); }, 20s));
    EXPECT_LT(PacketsAlive(), 1000);
    EXPECT_LT(m_pool.Count(), 1000);
}

TEST_F(LinkRobustnessTest, EndlessPartsOfOneAnswerAreGivenUpAtTheCap)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    m_framer.recordSize = [](uint16_t) { return 0; };
    constexpr int parts = TTCPService::kMaxJoinedBody / 65535 + 4;
    Serve([](TTestPeer& peer) {
        const std::string part = TradeFrame(0x1001, std::string(65535, 'y'), 'Y');
        for (int i = 0; i < parts; ++i)
            if (!peer.Write(part)) return;
        peer.Write(TradeFrame(0x1001, "end", 'N') + TradeFrame(0x1001, "fresh", 'N'));
    });
    ASSERT_TRUE(Received(1));
    m_mailbox.RunFor(50ms);
    // The oversized answer is dropped up to its last part; what follows is whole again.
    ASSERT_EQ(m_receiver.packets.size(), 1u);
    EXPECT_EQ(m_receiver.packets[0].body, "fresh");
    EXPECT_NE(LogText().find("[交易]:协议号为[1001]的包超过16777216字节,系统强制回收"), std::string::npos);
    EXPECT_LT(PacketsAlive(), 100);
}

TEST_F(LinkRobustnessTest, AFullDispatchQueueHoldsReadingBackExceptForAnAnswer)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    constexpr int count = int(TPacketHandler::kHighWater) + 10000;
    Serve([](TTestPeer& peer) {
        std::string frames;
        char body[16];
        for (int i = 0; i < count; ++i) {
            std::snprintf(body, sizeof body, "%06d", i);
            frames += TradeFrame(0x1001, body);
        }
        peer.Write(frames); // blocks while the link holds back
        std::string header, request;
        peer.ReadTradeFrame(header, request, 20s);
        peer.Write(TradeFrame(0x2001, "answer"));
    });
    // The GUI thread (this one) does not pump: the queue fills up to the high-water mark.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!m_link->ReadingHeldBack() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(m_link->ReadingHeldBack());
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(m_link->ReadingHeldBack());

    // Waiting for an answer, the link reads on.
    Entry().ReadTimeOut = 20000;
    TSocketPacket* request = MakePacket(0x2001, "ask");
    TSocketPacket* answer = m_pool.GetPacket(0);
    EXPECT_TRUE(m_link->SendAndWait(request, answer));
    EXPECT_EQ(answer->BodySize(), 6);
    request->Release();
    answer->Release();

    // Nothing was lost, and everything arrives in order.
    ASSERT_TRUE(Received(size_t(count), 60s));
    for (int i = 0; i < count; i += 997) {
        char body[16];
        std::snprintf(body, sizeof body, "%06d", i);
        ASSERT_EQ(m_receiver.packets[size_t(i)].body, body);
    }
    EXPECT_TRUE(PumpUntil([&] { return !m_link->ReadingHeldBack(); }));
}

// Counts the packets of one id and checks that they come in the order their bodies number them.
class TOrderCounter final : public TModuleObject<ITCP_RecvNotify> {
public:
    void Receive(ISocketPacket* packet) override
    {
        uint32_t index = 0;
        if (packet->BodySize() >= 4) std::memcpy(&index, packet->BodyPtr(), 4);
        inOrder = inOrder && index == count;
        ++count;
    }
    uint32_t count = 0; // GUI thread
    bool inOrder = true;
};

TEST_F(LinkRobustnessTest, EndlessPartsOfTheAwaitedIdFailTheWaitAtTheRenewalCap)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    m_framer.recordSize = [](uint16_t) { return 0; }; // joined: only the renewals grow
    Entry().ReadTimeOut = 300;
    constexpr int parts = TTCPService::kMaxAnswerRenewals + 100000;
    Serve([](TTestPeer& peer) {
        std::string header, request;
        peer.ReadTradeFrame(header, request);
        std::string chunk;
        for (int i = 0; i < 4096; ++i) chunk += TradeFrame(0x1001, "", 'Y');
        for (int sent = 0; sent < parts; sent += 4096)
            if (!peer.Write(chunk)) return;
        peer.Write(TradeFrame(0x1001, "end", 'N'));
    });
    TSocketPacket* request = MakePacket(0x1001, "ask");
    EXPECT_FALSE(m_link->SendAndWait(request, nullptr));
    request->Release();
    EXPECT_EQ(m_link->StatusText(), "接收[<GREEN>交易</C>]数据分包过多,停止等待!");
    EXPECT_NE(LogText().find("[交易]:协议号为[1001]的反馈超过1048576个分包,停止等待"), std::string::npos);
    // As after any failed wait, the link reads on: the answer's end still arrives.
    ASSERT_TRUE(Received(1, 20s));
    EXPECT_EQ(m_receiver.packets[0].body, "end");
    EXPECT_TRUE(m_link->Connected());
}

TEST_F(LinkRobustnessTest, WhileAnAnswerIsAwaitedReadingStopsAtTheHardCapAndNothingIsLost)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TOrderCounter counter;
    m_link->RegisterProtocol(counter.AsInterface(), 0x1002); // no record size: delivered part by part
    Entry().ReadTimeOut = 1500;
    constexpr size_t body = 4000;
    constexpr uint32_t count = uint32_t(TTCPService::kWaitHardCapBytes * 3 / 2 / (body + TTCPService::kQueuedPacketCharge));
    Serve([](TTestPeer& peer) {
        std::string header, request;
        peer.ReadTradeFrame(header, request);
        std::string part(body, 'p'), chunk;
        for (uint32_t i = 0; i < count; ++i) {
            std::memcpy(part.data(), &i, 4);
            chunk += TradeFrame(0x1002, part, 'Y');
            if (chunk.size() >= (1 << 20) || i + 1 == count) {
                if (!peer.Write(chunk)) return; // blocks while the link holds back
                chunk.clear();
            }
        }
    });
    // The link's own count of what its queues hold, sampled while the answer is awaited.
    std::atomic<bool> waiting{true};
    std::atomic<size_t> most{0};
    std::thread sampler([&] {
        while (waiting) {
            most = std::max(most.load(), m_link->QueuedBytes());
            std::this_thread::sleep_for(1ms);
        }
    });
    TSocketPacket* request = MakePacket(0x1001, "ask");
    EXPECT_FALSE(m_link->SendAndWait(request, nullptr)); // the answer never comes
    request->Release();
    waiting = false;
    sampler.join();
    EXPECT_EQ(m_link->StatusText(), "接收[<GREEN>交易</C>]数据<RED>超时</C>!");
    // Read on past the high-water mark, held at the hard cap: one read and one delivery may
    // overshoot it.
    const size_t overshoot = (256 << 10) + 1024 * (body + TTCPService::kQueuedPacketCharge);
    EXPECT_GT(most.load(), TPacketHandler::kHighWaterBytes);
    EXPECT_LE(most.load(), TTCPService::kWaitHardCapBytes + overshoot);

    // Nothing was dropped: once the GUI thread drains, everything arrives in order.
    ASSERT_TRUE(PumpUntil([&] { return counter.count >= count; }, 60s));
    EXPECT_EQ(counter.count, count);
    EXPECT_TRUE(counter.inOrder);
    m_link->UnregisterModule(counter.AsInterface());
}

TEST_F(LinkRobustnessTest, AThousandConnectCyclesLeaveNoThreadDescriptorOrPacketBehind)
{
    constexpr int kLinks = 8, kCycles = 125;
    // One server per link, taking its connections one after the other, each until the link
    // closes it.
    struct TServers {
        std::vector<std::unique_ptr<TTestServer>> servers;
        std::atomic<bool> stop{false};
        std::vector<std::thread> acceptors;
        ~TServers()
        {
            stop = true;
            for (auto& t : acceptors) t.join();
        }
    } s;
    std::string entries;
    for (int i = 0; i < kLinks; ++i) {
        s.servers.push_back(std::make_unique<TTestServer>());
        entries += EntryXml("L" + std::to_string(i), "链路" + std::to_string(i), HostXml(s.servers.back()->Port()));
    }
    for (auto& server : s.servers)
        s.acceptors.emplace_back([&stop = s.stop, server = server.get()] {
            while (!stop)
                if (std::unique_ptr<TTestPeer> peer = server->Accept(20ms)) peer->WaitClosed(2s);
        });
    Load(entries);
    std::vector<TTCPService*> links;
    for (int i = 0; i < kLinks; ++i) {
        UseShortTimes(Entry(i));
        links.push_back(&Link("L" + std::to_string(i)));
        links.back()->AddModule(m_framer.AsInterface());
        links.back()->AddModule(m_login.AsInterface()); // a pooled packet per connect
        ASSERT_TRUE(links.back()->Connect(true)); // the first cycle sets up what stays
        links.back()->Disconnect();
    }
    // What stays once the first cycles have settled.
    auto settled = [](const std::function<int()>& count) {
        int last = count();
        for (int i = 0; i < 50; ++i) {
            std::this_thread::sleep_for(50ms);
            const int now = count();
            if (now == last) return now;
            last = now;
        }
        return last;
    };
    const int descriptors = settled(OpenDescriptors);
    const int threads = settled(ThreadCount);
    const int32_t pooled = m_pool.Count();

    std::atomic<int> failures{0};
    std::vector<std::thread> cyclers;
    for (TTCPService* link : links)
        cyclers.emplace_back([link, &failures] {
            for (int i = 0; i < kCycles; ++i) {
                if (!link->Connect(true)) ++failures;
                link->Disconnect();
            }
        });
    for (auto& t : cyclers) t.join();
    EXPECT_EQ(failures, 0);

    PumpUntil([&] { return OpenDescriptors() <= descriptors && ThreadCount() <= threads; }, 5s);
    EXPECT_LE(OpenDescriptors(), descriptors);
    EXPECT_LE(ThreadCount(), threads);
    EXPECT_LE(m_pool.Count(), pooled + TPacketPool::kGrowBy);
}

} // namespace
} // namespace tradeshell
