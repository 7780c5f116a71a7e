// The trade framing: echo, scripted answers, split answers, delays, silence and the ways a scripted
// connection ends.
#include "SimHarness.h"

#include "text/Encoding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tradeshell::test {
namespace {

// Sends a small, a maximal and an empty packet and expects each back unchanged, header included.
TEST(SimTrade, EchoReturnsEachPacketByteForByte)
{
    TSimProcess sim({"--trade", "0"});
    ASSERT_TRUE(sim.Started());
    TSimClient client(sim.Port());
    ASSERT_TRUE(client.Connected());

    std::string small = TradeFrame(0x1001, "hello", "T001", 0x5A);
    // TradeFrame leaves this byte zero, so setting it shows that the echo keeps header bytes which
    // the helper does not fill.
    small[15] = 'C'; // CustomMode
    // 65535 is the largest body that the 16-bit size field can announce.
    std::string large = TradeFrame(0x10FF, Pattern(65535));
    std::string empty = TradeFrame(0x0001, "");
    // The program has to find the packet borders from the size fields alone: 37, 65567 and 32
    // bytes arrive as one run of 65636.
    client.Send(small + large + empty); // three packets in one write
    EXPECT_EQ(client.Read(small.size()), small);
    EXPECT_EQ(client.Read(large.size()), large);
    EXPECT_EQ(client.Read(empty.size()), empty);
}

TEST(SimTrade, ScriptedAnswerCarriesCodeAndChosenHeaderFields)
{
    TSimProcess sim({"--trade", "0"},
                    "# failure answer with a GBK error text\n"
                    "on 0x1001 reply 0x1081 body \"资金不足\" code 10023 trader \"T001\" sign 0x5A\n"
                    "on 0x1002 reply body hex 00FF10\n");
    ASSERT_TRUE(sim.Started());
    TSimClient client(sim.Port());
    client.Send(TradeFrame(0x1001, "order"));
    TTradeFrame f = ReadTrade(client);
    ASSERT_TRUE(f.Complete);
    EXPECT_EQ(f.Id(), 0x1081);
    EXPECT_EQ(f.Code(), "10023");
    EXPECT_EQ(f.More(), 'N');
    EXPECT_EQ(uint8_t(f.Header[10]), 0x5A);
    EXPECT_EQ(f.Header[11], '0');
    // The trader field fills the last 16 bytes of the header: four characters and twelve zero
    // bytes.
    EXPECT_EQ(f.Header.substr(16), std::string("T001") + std::string(12, '\0'));
    // The scenario file is written in GBK, so the text must arrive as two bytes per character, 8
    // in all, and not as UTF-8.
    EXPECT_EQ(f.Body, Utf8ToGb18030("资金不足"));

    // No `echo` line: a packet no rule names gets nothing, so the next frame answers 0x1002.
    client.Send(TradeFrame(0x1009, "ignored") + TradeFrame(0x1002, ""));
    f = ReadTrade(client);
    EXPECT_EQ(f.Id(), 0x1002);
    EXPECT_EQ(f.Code(), "00000");
    // The length is given because the text starts with a zero byte, which would otherwise end the
    // string at once.
    EXPECT_EQ(f.Body, std::string("\x00\xFF\x10", 3));
}

TEST(SimTrade, SplitAnswersGoOutAsPartsEndingWithN)
{
    TSimProcess sim({"--trade", "0"}, "on 0x1002 reply parts 3 of 100 bytes\n"
                                      "on 0x1003 reply body \"abcdefgh\" parts 3\n");
    ASSERT_TRUE(sim.Started());
    TSimClient client(sim.Port());
    client.Send(TradeFrame(0x1002, ""));
    std::string joined;
    // Only the last part carries N; a reader that joins parts goes on as long as it sees Y.
    for (char more : {'Y', 'Y', 'N'}) {
        TTradeFrame f = ReadTrade(client);
        ASSERT_TRUE(f.Complete);
        EXPECT_EQ(f.Id(), 0x1002);
        EXPECT_EQ(f.Size(), 100);
        EXPECT_EQ(f.More(), more);
        joined += f.Body;
    }
    // The pattern runs on across the parts and does not start again in each: the second part
    // begins at offset 100, and 100 % 26 = 22 gives 'W'.
    EXPECT_EQ(joined, Pattern(300));

    client.Send(TradeFrame(0x1003, ""));
    std::string bodies;
    // Eight bytes in three parts are cut into pieces of 3, the size rounded up, with the remaining
    // 2 in the last.
    for (const char* expected : {"abc", "def", "gh"}) {
        TTradeFrame f = ReadTrade(client);
        EXPECT_EQ(f.Body, expected);
        bodies += f.More();
    }
    EXPECT_EQ(bodies, "YYN");
}

TEST(SimTrade, DelayedAnswerFollowsLaterImmediateOnesAndSilentSendsNothing)
{
    TSimProcess sim({"--trade", "0"}, "on 0x1003 delay 300 reply 0x1003 body hex 0102\n"
                                      "on 0x1004 silent\n"
                                      "echo\n");
    ASSERT_TRUE(sim.Started());
    TSimClient client(sim.Port());
    // The clock starts before the send, so the measured time includes the whole delay and cannot
    // come out below 300 ms when the program keeps to it.
    const auto start = std::chrono::steady_clock::now();
    // The delayed request goes first, so the echo can only overtake its answer if the delay does
    // not hold up the packets behind it.
    client.Send(TradeFrame(0x1003, "") + TradeFrame(0x1004, "") + TradeFrame(0x1009, "now"));
    TTradeFrame first = ReadTrade(client);
    TTradeFrame second = ReadTrade(client);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(first.Id(), 0x1009); // the echo; 0x1004 got nothing
    EXPECT_EQ(first.Body, "now");
    EXPECT_EQ(second.Id(), 0x1003);
    EXPECT_EQ(second.Body, "\x01\x02");
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));
}

// One way for a connection to end: the scenario line, the request id that triggers it, and what
// the client must then see.
struct TEndCase {
    const char* Rule;
    uint16_t Id;
    // Counts header and body bytes together, as ReadToEnd returns them.
    size_t BytesBeforeEnd;
    TEnd End;
};

TEST(SimTrade, ScriptedConnectionEndsAfterExactlyTheGivenBytes)
{
    // The request is 32 + 20 = 52 bytes long, so an echo limited to 10 bytes is really cut short,
    // within the header.
    const std::string request = TradeFrame(0, "twenty bytes of body"); // id set per case
    const TEndCase cases[] = {
        {"on 0x1005 close-after 10", 0x1005, 10, TEnd::Eof},
        {"on 0x1006 reply body-size 40 close-mid-body", 0x1006, 32 + 20, TEnd::Eof},
        {"on 0x1007 reset", 0x1007, 0, TEnd::Reset},
        {"on 0x1008 close-after 10 reset", 0x1008, 10, TEnd::Reset},
        {"on 0x1009 reply body \"bye\" close", 0x1009, 32 + 3, TEnd::Eof},
    };
    std::string scenario;
    for (const auto& c : cases) scenario += std::string(c.Rule) + "\n";
    // One program serves all the cases. Each rule has its own id and each case its own connection,
    // so one ending does not disturb the next.
    TSimProcess sim({"--trade", "0"}, scenario);
    ASSERT_TRUE(sim.Started());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rule);
        TSimClient client(sim.Port());
        std::string frame = request;
        // The id is big-endian in bytes 2 and 3, so 0x1005 becomes 0x10 and 0x05.
        frame[2] = char(c.Id >> 8);
        frame[3] = char(c.Id & 0xFF);
        client.Send(frame);
        // ReadToEnd keeps the bytes that came before a reset, which lets the case with 10 bytes
        // and a reset check both.
        std::string got = client.ReadToEnd();
        EXPECT_EQ(got.size(), c.BytesBeforeEnd);
        EXPECT_EQ(client.End(), c.End);
        if (c.Id == 0x1005) {
            EXPECT_EQ(got, frame.substr(0, 10)); // the echo, cut
        }
        if (c.Id == 0x1006) {
            // Half of the 40 announced body bytes arrive, the first 20 of the pattern.
            EXPECT_EQ(got.substr(32), Pattern(20));
        }
    }
}

// Neither client sends anything, so whatever they see was set off by the connection itself. Each
// listener kind must follow its own rule and ignore the other.
TEST(SimTrade, ConnectRulesGreetOnlyTheirKindOfListener)
{
    TSimProcess sim({"--trade", "0", "--market", "0"}, "trade on connect send 0x2001 body \"welcome\"\n"
                                                       "market on connect reset\n");
    ASSERT_TRUE(sim.Started());
    TSimClient trade(sim.Port(0));
    TTradeFrame f = ReadTrade(trade);
    EXPECT_EQ(f.Id(), 0x2001);
    EXPECT_EQ(f.Body, "welcome");

    TSimClient market(sim.Port(1));
    EXPECT_EQ(market.ReadToEnd(), "");
    EXPECT_EQ(market.End(), TEnd::Reset);
}

// Runs 32 clients in parallel, each sending a packet and waiting for its echo 50 times over one
// connection.
TEST(SimTrade, ServesManyClientsAtOnce)
{
    TSimProcess sim({"--trade", "0"});
    ASSERT_TRUE(sim.Started());
    constexpr int kClients = 32;
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed; the counts are read after every thread has been joined.
    std::vector<int> echoed(kClients, 0);
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            TSimClient client(sim.Port());
            for (int i = 0; i < 50; ++i) {
                // Id and text are unique to client and round, for example 0x1003 with "3/17", so
                // an echo delivered to the wrong client would not match.
                std::string frame = TradeFrame(uint16_t(0x1000 + c), std::to_string(c) + "/" + std::to_string(i));
                client.Send(frame);
                if (client.Read(frame.size()) == frame) ++echoed[size_t(c)];
            }
        });
    }
    for (auto& t : threads) t.join();
    for (int c = 0; c < kClients; ++c) EXPECT_EQ(echoed[size_t(c)], 50) << "client " << c;
}

} // namespace
} // namespace tradeshell::test
