// The market link: the 8-byte wire header both ways, on its own and on a live connection.
#include "LinkTestSupport.h"

#include "net/MarketService.h"

namespace tradeshell {
namespace {

using namespace test;

// Builds a byte string with its own length, so zero bytes survive where a C string literal would
// be cut at the first one.
std::string Wire(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes) s += char(b);
    return s;
}

TEST(MarketHeaderTest, AReceivedHeaderBecomesThe32ByteForm)
{
    struct TCase {
        const char* name;
        std::string wire;
        uint16_t id;
        char compress, more;
        const char* returnCode;
        uint8_t word[2];
    };
    // Wire byte 5 carries the flags: 0x80 gives compress '1', 0x40 gives more 'Y', 0x20 gives
    // return code "00001", and 0xE0 is the three together. In "escape" the id field holds 0xF105,
    // so the id comes from the last two bytes instead: 07 30, low byte first, is 0x3007.
    const TCase cases[] = {
        {"plain", Wire({5, 0, 0x01, 0x20, 0, 0, 0x34, 0x12}), 0x2001, '0', 'N', "00000", {0x34, 0x12}},
        {"escape", Wire({0, 1, 0x05, 0xF1, 9, 0, 0x07, 0x30}), 0x3007, '0', 'N', "00000", {0x07, 0x30}},
        {"more follows", Wire({1, 0, 0x01, 0x20, 0, 0x40, 0, 0}), 0x2001, '0', 'Y', "00000", {0, 0}},
        {"failure", Wire({1, 0, 0x01, 0x20, 0, 0x20, 0, 0}), 0x2001, '0', 'N', "00001", {0, 0}},
        {"compressed", Wire({1, 0, 0x01, 0x20, 0, 0x80, 0, 0}), 0x2001, '1', 'N', "00000", {0, 0}},
        {"every flag", Wire({1, 0, 0x01, 0x20, 0, 0xE0, 0, 0}), 0x2001, '1', 'Y', "00001", {0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t header[32];
        // The non-zero fill gives the zero checks below their force: a byte the conversion left
        // unwritten would still read 0xEE.
        std::memset(header, 0xEE, sizeof header);
        TMarketService::HeaderFromWire(reinterpret_cast<const uint8_t*>(c.wire.data()), header);
        uint16_t size;
        std::memcpy(&size, header, 2);
        EXPECT_EQ(size, uint8_t(c.wire[0]) | uint8_t(c.wire[1]) << 8);
        // The id changes byte order on the way: wire bytes 01 20 become 20 01 here, while the size
        // above is read back in the machine's own order.
        EXPECT_EQ(header[2] << 8 | header[3], c.id);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(header + 4), 5), c.returnCode);
        EXPECT_EQ(header[9], c.more);
        EXPECT_EQ(header[11], c.compress);
        EXPECT_EQ(header[13], c.word[0]);
        EXPECT_EQ(header[14], c.word[1]);
        // Nothing else comes from the market header.
        EXPECT_EQ(header[10], 0);
        EXPECT_EQ(header[12], 0);
        EXPECT_EQ(header[15], 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(header + 16), 16), std::string(16, '\0'));
    }
}

TEST(MarketHeaderTest, ASentHeaderClearsTheFlagsWhateverThePacketSays)
{
    TSocketPacket packet(5, 0x2001);
    uint8_t* header = packet.HeaderPtr();
    header[kHdrCompress] = '1';
    header[kHdrMoreFollows] = 'Y';
    std::memcpy(header + kHdrReturnCode, "00001", 5);
    header[kHdrMarketWord] = 0x34;
    header[kHdrMarketWord + 1] = 0x12;
    uint8_t wire[8];
    TMarketService::HeaderToWire(header, wire);
    // Size, id and word come from the packet; the flag byte is 0x0A although the packet asked for
    // compression, more packets and a failure code.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(wire), 8), Wire({5, 0, 0x01, 0x20, 0, 0x0A, 0x34, 0x12}));
}

class MarketLinkTest : public LinkTest {
protected:
    // Puts a Trade and a Market entry on the same server port and connects only the Market link. A
    // failed ASSERT leaves just this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // before they use m_link or m_peer.
    void Open()
    {
        Load(EntryXml("Trade", "交易", HostXml(m_server.Port())) + EntryXml("Market", "行情", HostXml(m_server.Port())));
        UseShortTimes(Entry(1));
        m_link = &Link("market");
        m_link->AddModule(m_framer.AsInterface());
        const uint16_t ids[] = {0x2001, 0x2002};
        m_link->RegisterProtocols(m_receiver.AsInterface(), ids, 2);
        ASSERT_TRUE(m_link->Connect(true));
        m_peer = m_server.Accept();
        ASSERT_TRUE(m_peer);
    }
    void TearDown() override
    {
        // Destroying a joinable std::thread terminates the process, so the join has to happen
        // here, where it also runs after a failed assertion.
        if (m_script.joinable()) m_script.join();
        LinkTest::TearDown();
    }

    TTestServer m_server;
    TTCPService* m_link = nullptr;
    std::unique_ptr<TTestPeer> m_peer;
    std::thread m_script;
};

TEST_F(MarketLinkTest, TheKindMarketInAnyCaseGetsOneMarketLink)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_NE(dynamic_cast<TMarketService*>(m_link), nullptr);
    EXPECT_EQ(&Link("MARKET"), m_link);
    EXPECT_EQ(dynamic_cast<TMarketService*>(&Link("trade")), nullptr);
    EXPECT_EQ(m_service.GetLink("News"), nullptr);
    // Two links exist after five lookups: the repeated kind in other case and the unknown "News"
    // added none.
    EXPECT_EQ(m_service.LinkCount(), 2);
}

TEST_F(MarketLinkTest, SendingWritesTheMarketHeaderAndLeavesThePacketAlone)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TSocketPacket* packet = MakePacket(0x2001, "quote");
    packet->HeaderPtr()[kHdrMoreFollows] = 'Y';
    const std::string before(reinterpret_cast<char*>(packet->HeaderPtr()), 32);
    ASSERT_TRUE(m_link->Send(packet));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(packet->HeaderPtr()), 32), before);
    packet->Release();
    std::string header, body;
    ASSERT_TRUE(m_peer->ReadMarketFrame(header, body));
    EXPECT_EQ(header, Wire({5, 0, 0x01, 0x20, 0, 0x0A, 0, 0}));
    EXPECT_EQ(body, "quote");
}

TEST_F(MarketLinkTest, ReceivedPacketsAreConvertedEscapedAndJoined)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    m_framer.recordSize = [](uint16_t) { return 0; };
    // Three frames make two packets. The first has id 0xF105, so its word 0x2002 becomes the id;
    // the second carries the more flag 0x40, so "ab" is held until "cd" completes it.
    m_peer->Write(MarketFrame(0xF105, "esc", 0, 0x2002) + MarketFrame(0x2001, "ab", 0x40) + MarketFrame(0x2001, "cd"));
    ASSERT_TRUE(Received(2));
    const TSeenPacket& escaped = m_receiver.packets[0];
    EXPECT_EQ(escaped.id, 0x2002);
    EXPECT_EQ(escaped.body, "esc");
    EXPECT_EQ(uint8_t(escaped.header[13]), 0x02);
    EXPECT_EQ(uint8_t(escaped.header[14]), 0x20);
    EXPECT_EQ(m_receiver.packets[1].id, 0x2001);
    EXPECT_EQ(m_receiver.packets[1].body, "abcd");
}

TEST_F(MarketLinkTest, ABodyOf65535BytesGoesOutAndComesInWhole)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string big = PatternBody(65535);
    TSocketPacket* packet = MakePacket(0x2001, big);
    ASSERT_TRUE(m_link->Send(packet));
    packet->Release();
    std::string header, body;
    ASSERT_TRUE(m_peer->ReadMarketFrame(header, body));
    EXPECT_EQ(header.substr(0, 2), "\xFF\xFF");
    EXPECT_TRUE(body == big);

    // 65535 is the largest size two bytes can hold. The small frame behind it shows that the
    // reader stopped at the right byte.
    m_peer->Write(MarketFrame(0x2001, big) + MarketFrame(0x2002, "next"));
    ASSERT_TRUE(Received(2));
    EXPECT_TRUE(m_receiver.packets[0].body == big);
    EXPECT_EQ(m_receiver.packets[1].body, "next");
}

TEST_F(MarketLinkTest, AFailureFlagOnTheAwaitedAnswerFailsTheWait)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // SendAndWait blocks the test's thread, so the peer answers from another. It reads the request
    // first, then replies under the same id with the failure flag 0x20 and a GB18030 text, which
    // StatusText returns as UTF-8.
    m_script = std::thread([this] {
        std::string header, body;
        m_peer->ReadMarketFrame(header, body);
        m_peer->Write(MarketFrame(0x2001, Utf8ToGb18030("无此合约"), 0x20));
    });
    TSocketPacket* request = MakePacket(0x2001, "ask");
    EXPECT_FALSE(m_link->SendAndWait(request, nullptr));
    request->Release();
    EXPECT_EQ(m_link->StatusText(), "无此合约");
}

} // namespace
} // namespace tradeshell
