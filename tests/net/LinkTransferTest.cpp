// Sending and receiving on a connected trade link: framing, split answers, the answer wait,
// filters, injection, traces.
#include "LinkTestSupport.h"

#include "net/LinkTrace.h"

#include <algorithm>

namespace tradeshell {
namespace {

using namespace test;

using TClock = std::chrono::steady_clock;

// Drives a trade link over loopback from both ends: the test thread plays the application through
// m_link and pumps the mailbox, while m_peer plays the server. A test calls Open first, which
// loads the entry, attaches the modules and connects. Bytes then go out by Send or SendAndWait and
// are read from m_peer, or are written to m_peer and come back through the mailbox into
// m_receiver.packets. SendAndWait blocks the test thread, so the server's answer has to come from
// the thread that Serve starts, which TearDown joins before the link ends.
class LinkTransferTest : public LinkTest {
protected:
    // Connects the link of kind Trade named 交易 to the test's server; the receiver is registered
    // for 0x1001 to 0x1003.
    void Open(const std::string& attributes = "", int32_t headerSize = 32)
    {
        Load(EntryXml("Trade", "交易", HostXml(m_server.Port()), attributes));
        // Loading creates the entry, so the short times can be set only after it, and they have to
        // be in place before Connect uses them.
        UseShortTimes(Entry());
        m_framer.headerSize = headerSize;
        m_link = &Link();
        m_link->AddModule(m_framer.AsInterface());
        m_link->AddModule(m_states.AsInterface());
        const uint16_t ids[] = {0x1001, 0x1002, 0x1003};
        m_link->RegisterProtocols(m_receiver.AsInterface(), ids, 3);
        // TCP completes the handshake from the listening queue, so Connect can succeed before the
        // server accepts. A failed ASSERT here leaves only Open, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(m_link->Connect(true));
        m_peer = m_server.Accept();
        ASSERT_TRUE(m_peer);
    }

    // Runs the server's side on a thread of its own while the test thread waits for an answer.
    void Serve(std::function<void(TTestPeer&)> script)
    {
        // The script uses m_peer from its own thread, so the test thread leaves m_peer alone from
        // here on. Call this once per test: assigning to a std::thread that is still joinable
        // terminates the program.
        m_script = std::thread([this, script = std::move(script)] { script(*m_peer); });
    }
    void TearDown() override
    {
        // googletest runs TearDown after a failed ASSERT too, so the thread is joined on that path
        // as well. Destroying it while joinable would terminate the program, and the script needs
        // m_peer until it returns.
        if (m_script.joinable()) m_script.join();
        LinkTest::TearDown();
    }

    // Reads the request the link sent.
    static void ReadRequest(TTestPeer& peer)
    {
        // The contents are dropped; the read is there to hold the script's answer back until the
        // request has come in.
        std::string header, body;
        peer.ReadTradeFrame(header, body);
    }

    TTestServer m_server;
    // Belongs to the service: null until Open, and not to be used once the service is cleared.
    TTCPService* m_link = nullptr;
    std::unique_ptr<TTestPeer> m_peer;
    std::thread m_script;
};

TEST_F(LinkTransferTest, SendWritesTheHeaderBigEndianAndCountsThePacket)
{
    ASSERT_NO_FATAL_FAILURE(Open("ShowTray=\"True\""));
    const uint32_t before = Entry().LastSendTick;
    TSocketPacket* packet = MakePacket(0x1001, "abc");
    ASSERT_TRUE(m_link->Send(packet));

    std::string header, body;
    ASSERT_TRUE(m_peer->ReadTradeFrame(header, body));
    // The size 3 and the id 0x1001 stand high byte first on the wire. The explicit length 4 is
    // needed because the literal starts with a zero byte, which would otherwise end the string at
    // once.
    EXPECT_EQ(header.substr(0, 4), std::string("\x00\x03\x10\x01", 4));
    EXPECT_EQ(header.substr(4, 6), "00000N");
    EXPECT_EQ(body, "abc");
    // The packet is left as it was, so that sending it again frames it the same way.
    EXPECT_EQ(packet->HeaderPtr()[0], 0x03);
    // In memory the size stays low byte first, 03 00, although the wire carried 00 03. Had Send
    // swapped the bytes in place, the second send would put 03 00 on the wire.
    EXPECT_EQ(packet->HeaderPtr()[1], 0x00);
    ASSERT_TRUE(m_link->Send(packet));
    ASSERT_TRUE(m_peer->ReadTradeFrame(header, body));
    EXPECT_EQ(header.substr(0, 4), std::string("\x00\x03\x10\x01", 4));
    EXPECT_EQ(body, "abc");
    packet->Release();
    EXPECT_EQ(Entry().PacketsSent, 2);
    // Two sends of a 3-byte body make 6, so the 32 header bytes of each packet are not counted.
    EXPECT_EQ(Entry().BytesSent, 6);
    EXPECT_NE(Entry().LastSendTick, before);
}

TEST_F(LinkTransferTest, ActivityMessagesWaitingForTheMainWindowAreNotRepeated)
{
    ASSERT_NO_FATAL_FAILURE(Open("ShowTray=\"True\""));
    // Waits for the message with lParam 0 that follows the connection, so that the mailbox has
    // been pumped before the sends start.
    PumpUntil([&] { return m_window.Count(0x500, 0) > 0; });
    // The mailbox is not run inside this loop, so the first send's message is still waiting during
    // the other 49, and exactly one can be expected below.
    for (int i = 0; i < 50; ++i) {
        TSocketPacket* packet = MakePacket(0x1001, "x");
        ASSERT_TRUE(m_link->Send(packet));
        packet->Release();
    }
    std::string frames;
    for (int i = 0; i < 50; ++i) frames += TradeFrame(0x1001, "y");
    m_peer->Write(frames);
    ASSERT_TRUE(Received(50));
    m_mailbox.RunFor(50ms);
    // One message per kind was waiting at a time.
    EXPECT_EQ(m_window.Count(0x500, 1), 1u);
    // Received pumps the mailbox while packets are still coming in, so a message may be taken and
    // a new one posted. The number depends on timing, and just the lower bound is fixed.
    EXPECT_GE(m_window.Count(0x500, 2), 1u);
    for (const auto& m : m_window.messages) EXPECT_EQ(m.wParam, Entry().Id);
}

TEST_F(LinkTransferTest, ReceivedPacketsReachTheModulesOfTheirIdAtBodyStart)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const uint32_t before = Entry().LastRecvTick;
    // The two packets without a receiver go first. Once "hello" has arrived, the link has already
    // read past them, and the extra 50 ms of pumping would bring out a stray delivery.
    m_peer->Write(TradeFrame(0x2001, "no module") + TradeFrame(0x1009, "no item") + TradeFrame(0x1001, "hello"));
    ASSERT_TRUE(Received(1));
    m_mailbox.RunFor(50ms);
    ASSERT_EQ(m_receiver.packets.size(), 1u);
    const TSeenPacket& seen = m_receiver.packets[0];
    EXPECT_EQ(seen.id, 0x1001);
    EXPECT_EQ(seen.body, "hello");
    EXPECT_TRUE(seen.atStart);
    EXPECT_EQ(uint8_t(seen.header[0]) | uint8_t(seen.header[1]) << 8, 5); // the machine's order
    EXPECT_EQ(seen.header.substr(4, 6), "00000N");
    EXPECT_NE(Entry().LastRecvTick, before);
    EXPECT_EQ(m_link->DispatchThreadCount(), 1u);
}

// The reader cuts packets out of large reads and goes on with every packet already whole in its
// buffer: packets cut anywhere (inside the header, inside the body, exactly at a boundary), bodies
// longer than a buffered read takes, and many small packets in one read all arrive whole and in order.
TEST_F(LinkTransferTest, PacketsCutAnywhereAcrossReadsArriveWholeAndInOrder)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // The sizes lie around the 32-byte header and around 4096, and reach 65535, the most a 16-bit
    // size can hold. Empty bodies end one round and start the next, which puts two bare headers
    // side by side.
    const size_t bodySizes[] = {0, 1, 31, 32, 33, 700, 4095, 4096, 4097, 20000, 65535, 5, 3, 2, 1, 0};
    std::string stream;
    std::vector<std::string> bodies;
    for (int round = 0; round < 20; ++round)
        for (size_t size : bodySizes) {
            std::string body(size, '\0');
            // Shifting the letters by the packet's index makes bodies of equal size differ between
            // neighbouring rounds, so swapped packets show. The step of 7 makes neighbouring bytes
            // differ, so a lost byte shows too.
            for (size_t i = 0; i < size; ++i) body[i] = char('a' + (i * 7 + bodies.size()) % 26);
            // bodies.size() is this packet's index until the push_back below, so the ids run
            // 0x1001, 0x1002, 0x1003 and repeat. The final check computes the id from the index in
            // the same way.
            stream += TradeFrame(uint16_t(0x1001 + bodies.size() % 3), body);
            bodies.push_back(std::move(body));
        }
    // Then thousands of tiny packets in one piece: more than the reader delivers at once.
    std::string tiny;
    for (int i = 0; i < 3000; ++i) {
        std::string body(size_t(i % 4), char('A' + i % 26));
        tiny += TradeFrame(uint16_t(0x1001 + bodies.size() % 3), body);
        bodies.push_back(std::move(body));
    }
    // Pieces of every size from a byte to more than a buffered read, with pauses so that the link
    // reads them apart.
    const size_t pieces[] = {1, 31, 1, 64, 100, 5000, 7, 70000, 300000, 2, 33, 4096};
    // The script owns its bytes: it may still be returning from its last write when the test ends.
    Serve([stream = std::move(stream), tiny = std::move(tiny), pieces](TTestPeer& peer) {
        size_t at = 0;
        for (size_t i = 0; at < stream.size(); ++i) {
            const size_t n = std::min(pieces[i % std::size(pieces)], stream.size() - at);
            peer.Write(stream.substr(at, n));
            at += n;
            // With twelve pieces in the cycle, the pauses fall after the pieces of 1, 64, 7 and 2
            // bytes, so the link is likely to meet a packet that is barely begun.
            if (i % 3 == 0) std::this_thread::sleep_for(2ms);
        }
        std::this_thread::sleep_for(20ms);
        peer.Write(tiny);
    });
    // About 2 MB in 3320 packets, so more than the usual 5 s is allowed.
    ASSERT_TRUE(Received(bodies.size(), 20s));
    m_mailbox.RunFor(20ms);
    ASSERT_EQ(m_receiver.packets.size(), bodies.size());
    for (size_t i = 0; i < bodies.size(); ++i) {
        // ASSERT stops at the first wrong packet; after one slip in framing, those behind it would
        // fail as well.
        ASSERT_EQ(m_receiver.packets[i].id, 0x1001 + i % 3) << i;
        ASSERT_EQ(m_receiver.packets[i].body, bodies[i]) << i;
    }
}

TEST_F(LinkTransferTest, AShorterWireHeaderLeavesTheRestAtTheInitialValues)
{
    ASSERT_NO_FATAL_FAILURE(Open("", 12));
    std::string frame = TradeFrame(0x1001, "body");
    frame[11] = '1'; // within the wire header
    // Takes out offsets 12 to 31, leaving a 12-byte header directly followed by the 4-byte body.
    // The '1' at offset 11 is the last header byte sent, so it shows that all twelve were taken.
    frame.erase(12, 20);
    m_peer->Write(frame);
    ASSERT_TRUE(Received(1));
    const TSeenPacket& seen = m_receiver.packets[0];
    EXPECT_EQ(seen.body, "body");
    EXPECT_EQ(seen.header[11], '1');
    EXPECT_EQ(seen.header.substr(12), std::string(20, '\0'));
}

TEST_F(LinkTransferTest, AnAnswerSplitInThreeIsJoinedAndWokenOnce)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // A record size of 0 means that the id is known but its parts are joined uncut. The default of
    // -1 would have the three parts delivered separately.
    m_framer.recordSize = [](uint16_t) { return 0; };
    Serve([](TTestPeer& peer) {
        ReadRequest(peer);
        peer.Write(TradeFrame(0x1001, "ab", 'Y') + TradeFrame(0x1001, "cd", 'Y') + TradeFrame(0x1001, "ef", 'N'));
    });
    TSocketPacket* request = MakePacket(0x1001, "ask");
    TSocketPacket* answer = m_pool.GetPacket(0);
    EXPECT_TRUE(m_link->SendAndWait(request, answer));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(answer->BodyPtr()), size_t(answer->BodySize())), "abcdef");
    // The joined packet keeps the first part's header, its DataSize the joined size.
    EXPECT_EQ(answer->HeaderPtr()[kHdrMoreFollows], 'Y');
    // The low byte of the joined size, 2 + 2 + 2.
    EXPECT_EQ(answer->HeaderPtr()[0], 6);
    request->Release();
    answer->Release();
    ASSERT_TRUE(Received(1));
    m_mailbox.RunFor(50ms);
    ASSERT_EQ(m_receiver.packets.size(), 1u);
    EXPECT_EQ(m_receiver.packets[0].body, "abcdef");
    EXPECT_EQ(m_link->StatusText(), "");
}

TEST_F(LinkTransferTest, RecordSizeCutsEachPartToWholeRecords)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    m_framer.recordSize = [](uint16_t id) { return id == 0x1001 ? 10 : -1; };
    // Each part is cut before joining: 25 becomes 20 and 17 becomes 10, 30 bytes in all. Cutting
    // after joining would give 40 of the 42 bytes, with the leftover of the first part in the
    // middle.
    m_peer->Write(TradeFrame(0x1001, std::string(25, 'A'), 'Y') + TradeFrame(0x1001, std::string(17, 'B'), 'N'));
    ASSERT_TRUE(Received(1));
    EXPECT_EQ(m_receiver.packets[0].body, std::string(20, 'A') + std::string(10, 'B'));
}

TEST_F(LinkTransferTest, ASplitAnswerForAnUnknownIdIsDeliveredPartByPart)
{
    // No recordSize is set, so the framer answers -1 for the id and nothing is joined.
    ASSERT_NO_FATAL_FAILURE(Open());
    m_peer->Write(TradeFrame(0x1001, "ab", 'Y') + TradeFrame(0x1001, "cd", 'Y') + TradeFrame(0x1001, "ef", 'N'));
    ASSERT_TRUE(Received(3));
    EXPECT_EQ(m_receiver.packets[0].body, "ab");
    EXPECT_EQ(m_receiver.packets[2].body, "ef");
}

TEST_F(LinkTransferTest, AStaleJoinIsReclaimedWhenTheNextPacketArrives)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Entry().RecvMultiPacketTimeOut = 200;
    m_framer.recordSize = [](uint16_t) { return 0; };
    m_peer->Write(TradeFrame(0x1001, "old", 'Y'));
    // 350 ms exceeds the 200 ms allowed for a split packet. Nothing is reclaimed on time alone
    // here: the next packet, "z", sets it off, so "new" then starts afresh instead of becoming
    // "oldnew".
    std::this_thread::sleep_for(350ms);
    m_peer->Write(TradeFrame(0x1002, "z") + TradeFrame(0x1001, "new"));
    ASSERT_TRUE(Received(2));
    EXPECT_EQ(m_receiver.packets[0].body, "z");
    EXPECT_EQ(m_receiver.packets[1].body, "new");
    EXPECT_NE(LogText().find("[交易]:协议号为[1001]的包接收超时,系统强制回收"), std::string::npos);
}

TEST_F(LinkTransferTest, AJoinThatIsNotStaleGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    m_framer.recordSize = [](uint16_t) { return 0; };
    m_peer->Write(TradeFrame(0x1001, "a", 'Y'));
    // 100 ms is far below the 5000 ms that UseShortTimes sets. The packet of another id in between
    // does not disturb the join; "z" is delivered first because "a" is held until its last part
    // comes.
    std::this_thread::sleep_for(100ms);
    m_peer->Write(TradeFrame(0x1002, "z") + TradeFrame(0x1001, "b"));
    ASSERT_TRUE(Received(2));
    EXPECT_EQ(m_receiver.packets[1].body, "ab");
}

TEST_F(LinkTransferTest, AFailedAnswerGivesItsBodyAsTheStatusText)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Serve([](TTestPeer& peer) {
        ReadRequest(peer);
        // The code "00017" in place of "00000" marks the answer as failed. The text travels as
        // GB18030 and StatusText gives it back as UTF-8.
        peer.Write(TradeFrame(0x1001, Utf8ToGb18030("资金不足"), 'N', "00017"));
    });
    TSocketPacket* request = MakePacket(0x1001, "ask");
    // A null answer is allowed when the caller needs just the result.
    EXPECT_FALSE(m_link->SendAndWait(request, nullptr));
    request->Release();
    EXPECT_EQ(m_link->StatusText(), "资金不足");
}

TEST_F(LinkTransferTest, NoAnswerWithinReadTimeOutFailsWithStateThree)
{
    TDebugCapture traces;
    ASSERT_NO_FATAL_FAILURE(Open());
    Entry().ReadTimeOut = 300;
    TSocketPacket* request = MakePacket(0x1001, "ask");
    const TClock::time_point start = TClock::now();
    EXPECT_FALSE(m_link->SendAndWait(request, nullptr));
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count();
    request->Release();
    // 300 / 50 + 1 = 7 steps make 350 ms; the bound leaves 10 ms of slack for the clock.
    EXPECT_GE(elapsed, 340); // (300 div 50 + 1) steps of 50 ms
    const std::string text = "接收[<GREEN>交易</C>]数据<RED>超时</C>!";
    EXPECT_EQ(m_link->StatusText(), text);
    EXPECT_TRUE(traces.Contains(text));
    ASSERT_TRUE(m_states.WaitFor(kLinkAnswerTimedOut));
    EXPECT_EQ(m_states.States().back().second, "");
    // Running out of time ends the wait but not the connection.
    EXPECT_TRUE(m_link->Connected());
}

TEST_F(LinkTransferTest, EveryPartOfTheAwaitedAnswerRenewsTheTimeAllowed)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Entry().ReadTimeOut = 300;
    m_framer.recordSize = [](uint16_t) { return 0; };
    Serve([](TTestPeer& peer) {
        ReadRequest(peer);
        // The five parts take about 1000 ms, well over the 300 ms allowed, yet each gap of 200 ms
        // is within it. Without the renewal the wait would end after the first part.
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(200ms);
            peer.Write(TradeFrame(0x1001, "p", 'Y'));
        }
        peer.Write(TradeFrame(0x1001, "!", 'N'));
    });
    TSocketPacket* request = MakePacket(0x1001, "ask");
    TSocketPacket* answer = m_pool.GetPacket(0);
    EXPECT_TRUE(m_link->SendAndWait(request, answer));
    // Five times "p" and the closing "!".
    EXPECT_EQ(answer->BodySize(), 6);
    request->Release();
    answer->Release();
}

TEST_F(LinkTransferTest, CancelWaitAndADisconnectionEndTheWait)
{
    TDebugCapture traces;
    ASSERT_NO_FATAL_FAILURE(Open());
    Entry().ReadTimeOut = 5000;
    TSocketPacket* request = MakePacket(0x1001, "ask");

    std::thread cancel([this] {
        // Gives SendAndWait on the test thread time to begin waiting, so that there is a wait to
        // cancel.
        std::this_thread::sleep_for(100ms);
        m_link->CancelWait();
    });
    EXPECT_FALSE(m_link->SendAndWait(request, nullptr));
    cancel.join();
    EXPECT_EQ(m_link->StatusText(), "手工中断对[<GREEN>交易</C>]的反馈等待");
    EXPECT_TRUE(traces.Contains("☆ 手工中断对[交易]的反馈等待"));

    Serve([](TTestPeer& peer) {
        // The cancelled request was sent and still lies unread in the socket. Reading two frames
        // makes the close come after the second request has arrived, while its wait is running.
        ReadRequest(peer);
        ReadRequest(peer);
        peer.Close();
    });
    // A second request of its own.
    request->Release();
    request = MakePacket(0x1001, "ask");
    const TClock::time_point start = TClock::now();
    EXPECT_FALSE(m_link->SendAndWait(request, nullptr));
    // Staying below 3000 ms shows that the disconnection ended the wait, not the 5000 ms limit.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count(), 3000);
    EXPECT_TRUE(traces.Contains("[<GREEN>交易</C>]连接已被断开!!"));
    request->Release();
}

TEST_F(LinkTransferTest, FiltersStopPacketsBothWays)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // The predicates are set before the link gets the filter, since nothing guards them once its
    // threads may call them.
    m_filter.outgoing = [](ISocketPacket* p) { return p->GetProtocolID() != 0x1009; };
    m_filter.incoming = [](ISocketPacket* p) { return p->GetProtocolID() != 0x1003; };
    m_link->AddModule(m_filter.AsInterface());

    TSocketPacket* refused = MakePacket(0x1009, "no");
    TSocketPacket* passed = MakePacket(0x1001, "yes");
    EXPECT_FALSE(m_link->Send(refused));
    EXPECT_EQ(m_link->StatusText(), "包过滤失败");
    EXPECT_TRUE(m_link->Send(passed));
    refused->Release();
    passed->Release();
    std::string header, body;
    ASSERT_TRUE(m_peer->ReadTradeFrame(header, body));
    // The refused packet was sent first, so finding "yes" in the first frame shows that it never
    // reached the wire.
    EXPECT_EQ(body, "yes");

    // 0x1003 is registered for the receiver, so it is the filter that keeps this packet away.
    m_peer->Write(TradeFrame(0x1003, "dropped") + TradeFrame(0x1001, "kept"));
    ASSERT_TRUE(Received(1));
    m_mailbox.RunFor(50ms);
    ASSERT_EQ(m_receiver.packets.size(), 1u);
    EXPECT_EQ(m_receiver.packets[0].body, "kept");
}

TEST_F(LinkTransferTest, AnInjectedPacketIsDeliveredAsIfReceived)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TSocketPacket* packet = MakePacket(0x1002, "local");
    // Moves the read position into the body; the delivery has to put it back to the start.
    packet->Seek(3, kSeekFromBody);
    m_link->InjectPacket(packet);
    EXPECT_TRUE(packet->IsLocal());
    // Released before the mailbox has delivered it, so the link must hold a reference of its own
    // until then.
    packet->Release();
    ASSERT_TRUE(Received(1));
    EXPECT_EQ(m_receiver.packets[0].body, "local");
    EXPECT_TRUE(m_receiver.packets[0].atStart);
}

TEST_F(LinkTransferTest, GetRecordSizeTakesTheFirstProviderThatKnowsTheId)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TFramer second;
    m_framer.recordSize = [](uint16_t id) { return id == 0x1001 ? 0 : -1; };
    second.recordSize = [](uint16_t id) { return id == 0x1001 ? 99 : id == 0x1002 ? 8 : -1; };
    m_link->AddModule(second.AsInterface());
    // 0 is a valid answer and ends the search, so the second provider's 99 is not used. -1 passes
    // the question on, and is the result when no provider knows the id.
    EXPECT_EQ(m_link->GetRecordSize(0x1001), 0);
    EXPECT_EQ(m_link->GetRecordSize(0x1002), 8);
    EXPECT_EQ(m_link->GetRecordSize(0x1003), -1);
    // The second framer is a local that dies before TearDown clears the links, so it has to be
    // taken out here.
    m_link->RemoveModule(second.AsInterface());
}

TEST_F(LinkTransferTest, ABodyOf65535BytesGoesOutAndComesInWhole)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string big = PatternBody(65535);
    TSocketPacket* packet = MakePacket(0x1001, big);
    ASSERT_TRUE(m_link->Send(packet));
    packet->Release();
    std::string header, body;
    ASSERT_TRUE(m_peer->ReadTradeFrame(header, body));
    EXPECT_EQ(header.substr(0, 2), "\xFF\xFF");
    // Compared inside EXPECT_TRUE so that a failure does not print two bodies of 64 KB.
    EXPECT_TRUE(body == big);

    // The small packet behind the largest one shows that the reader finds the boundary after 65535
    // bytes.
    m_peer->Write(TradeFrame(0x1001, big) + TradeFrame(0x1002, "next"));
    ASSERT_TRUE(Received(2));
    EXPECT_TRUE(m_receiver.packets[0].body == big);
    EXPECT_EQ(m_receiver.packets[1].body, "next");
}

TEST_F(LinkTransferTest, ABodyBeyond65535BytesIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // One byte more than the 16-bit size field can carry; 65536 would wrap to 0 there.
    TSocketPacket* packet = MakePacket(0x1001, std::string(65536, 'x'));
    EXPECT_FALSE(m_link->Send(packet));
    EXPECT_EQ(m_link->StatusText(), "数据包过大,不能发送");
    packet->Release();
    std::string bytes;
    // Nothing arriving within 200 ms shows that the packet was refused before its header was
    // written.
    EXPECT_FALSE(m_peer->ReadExact(bytes, 1, 200ms));
    EXPECT_EQ(Entry().PacketsSent, 0);
}

TEST_F(LinkTransferTest, AWriteFailureFailsTheSendWithStateFour)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    m_link->Disconnect();
    // Keeps the reconnection that Send asks for from succeeding.
    Entry().Hosts[0].Port = RefusingPort();
    // Notices from connecting and disconnecting are already recorded; the search starts behind
    // them.
    const size_t before = m_states.Count();
    TSocketPacket* packet = MakePacket(0x1001, "x");
    EXPECT_FALSE(m_link->Send(packet));
    packet->Release();
    // Send itself told the failure, with the socket's text.
    const auto states = m_states.States();
    const bool told = std::any_of(states.begin() + long(before), states.end(), [](const auto& s) {
        // The failed reconnection may report its own timeout under the same state, so that text is
        // excluded and what remains is the notice from Send.
        return s.first == kLinkFailed && !s.second.empty() && s.second != "连接[<RED>交易</C>]超时";
    });
    EXPECT_TRUE(told);
}

// ---------------------------------------------------------------------------------------------
// Traces

TEST(LinkTraceTest, DebugFilterMatchesTheIdAsASubstringOfTheCommaList)
{
    TServerItem entry{};
    entry.Name = "交易";
    struct TCase {
        bool debug;
        const char* filter;
        uint16_t id;
        bool traced;
    };
    // The id is looked up as hex without leading zeros: "1" and "0" both occur in "10", while
    // "100" does not. An empty list matches nothing, and with Debug off the list is not
    // considered.
    for (const TCase& c : {TCase{true, "10", 0x10, true}, TCase{true, "10", 0x1, true}, TCase{true, "10", 0x0, true},
                           TCase{true, "10", 0x100, false}, TCase{true, "", 0x1, false},
                           TCase{true, "1001,2A0F", 0x2A0F, true}, TCase{false, "10", 0x10, false}}) {
        SCOPED_TRACE(std::string(c.filter) + " " + ProtocolIdFilterText(c.id));
        entry.Debug = c.debug;
        entry.DebugFilter = c.filter;
        EXPECT_EQ(PacketTraced(entry, c.id), c.traced);
    }
}

TEST(LinkTraceTest, TheHeaderTraceShowsTheFieldsTrimmed)
{
    TServerItem entry{};
    entry.Name = "交易";
    uint8_t header[32] = {};
    header[0] = 0x2C; // 300 in the machine's order
    header[1] = 0x01;
    header[2] = 0x10;
    header[3] = 0xAB;
    header[10] = 0x1F;
    header[11] = '1';
    // Copies six characters without a terminator; the two leading blanks are trimmed, leaving
    // T001.
    std::memcpy(header + 16, "  T001", 6);
    // 0x2C + 0x01 * 256 gives 300. The id's two bytes are shown in the order they stand in, 10
    // then ab, unlike the size.
    EXPECT_EQ(PacketHeaderTraceText(kTraceTradeRead, entry, header),
              "[Trade  Read]交易.SendPacket:[DataSize:300 ProtocolID:10ab SignState:1f Compress:1 CustomMode: "
              "TraderID:T001]");
}

TEST_F(LinkTransferTest, PacketsAreTracedWithTheirHeaderAndBodyButNeverALogin)
{
    TDebugCapture traces;
    // The list matches 0x1001 and, as "101", the login's id 0x0101; "1002" does not occur in it.
    // Open is not used because the login module must be attached before connecting.
    Load(EntryXml("Trade", "交易", HostXml(m_server.Port()), "Debug=\"True\" DebugFilter=\"1001,101\""));
    UseShortTimes(Entry());
    TTCPService& link = Link();
    TLogin login(0x0101, "secret");
    link.AddModule(m_framer.AsInterface());
    link.AddModule(login.AsInterface());
    link.RegisterProtocol(m_receiver.AsInterface(), 0x1001);
    link.RegisterProtocol(m_receiver.AsInterface(), 0x1002);
    ASSERT_TRUE(link.Connect(true));
    m_peer = m_server.Accept();
    ASSERT_TRUE(m_peer);
    m_peer->Write(TradeFrame(0x1002, "quiet") + TradeFrame(0x1001, "hello"));
    ASSERT_TRUE(Received(2));
    m_service.Clear(); // the login module goes with this test

    const std::vector<std::string> lines = traces.Lines();
    auto has = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("☆ [Trade  Read]交易.SendPacket:[DataSize:5 ProtocolID:1001 SignState:0 Compress:0"));
    EXPECT_TRUE(has("☆ ProtocolID:1001"));
    EXPECT_TRUE(has("68 65 6C 6C 6F")); // the dump of "hello"
    EXPECT_FALSE(has("ProtocolID:1002"));
    // The login still leaves its header line, with the size 6 of "secret"; the checks below show
    // that its body is withheld.
    EXPECT_TRUE(has("☆ [Trade Write]交易.SendPacket:[DataSize:6 ProtocolID:101"));
    EXPECT_FALSE(has("secret"));
    // The hex of "sec", which a dump of the login body would begin with.
    EXPECT_FALSE(has("73 65 63"));
}


// A login provider with nothing to send until a login is tried, like a login module whose first
// login it sends itself and waits for: the login being tried is the one it builds.
class TTriedLogin final : public TModuleObject<ITCP_LoginPacket> {
public:
    bool BuildLoginPacket(ISocketPacket* packet) override
    {
        // The link may ask on a thread of its own while the test calls Try, so both take the lock.
        std::lock_guard guard(m_mutex);
        // With no login being tried, the packet is left untouched and false tells the link that
        // there is none.
        if (m_body.empty()) return false;
        packet->SetProtocolID(0x0101);
        packet->Write(m_body.data(), int32_t(m_body.size()));
        return true;
    }
    void Try(std::string body)
    {
        std::lock_guard guard(m_mutex);
        m_body = std::move(body);
    }

private:
    std::mutex m_mutex;
    std::string m_body;
};

TEST_F(LinkTransferTest, ALoginAModuleSendsItselfIsNotDumpedEither)
{
    TDebugCapture traces;
    TTriedLogin login;
    ASSERT_NO_FATAL_FAILURE(Open("Debug=\"True\" DebugFilter=\"1001,101\""));
    m_link->AddModule(login.AsInterface());
    // Must come before the sends, so that the provider can build this login when the link asks for
    // it.
    login.Try("secret");
    std::string header, body;
    // The second packet is the control: its dump must appear, which shows that bodies are being
    // traced while the login's is held back. Both have to reach the server unchanged.
    for (auto [id, text] : {std::pair<uint16_t, const char*>{0x0101, "secret"}, {0x1001, "plain"}}) {
        TSocketPacket* packet = MakePacket(id, text);
        ASSERT_TRUE(m_link->Send(packet));
        packet->Release();
        ASSERT_TRUE(m_peer->ReadTradeFrame(header, body));
        EXPECT_EQ(body, text);
    }
    m_service.Clear(); // the login module goes with this test

    const std::vector<std::string> lines = traces.Lines();
    auto has = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("☆ [Trade Write]交易.SendPacket:[DataSize:6 ProtocolID:101"));
    EXPECT_TRUE(has("70 6C 61 69 6E")); // the dump of "plain"
    EXPECT_FALSE(has("secret"));
    EXPECT_FALSE(has("73 65 63"));
}

} // namespace
} // namespace tradeshell
