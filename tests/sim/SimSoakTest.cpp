// The simulator's soak mode: numbered pushes per connection, echoes that carry the connection, and
// misbehaviour that ends a connection sooner or later.
#include "sim/SimHarness.h"

#include "tools/sim/SoakBody.h"

#include <gtest/gtest.h>

namespace tradeshell::test {
namespace {

using soak::kSoakEchoID;
using soak::kSoakPushID;

// Misbehaviour far beyond the test's time.
const std::vector<std::string> kCalm = {"--soak", "--trade", "0", "--market", "0", "--chaos-ms", "1000000000",
                                        "--push-rate", "1000"};

// Yields the decoded body, or an empty optional when the bytes are not a valid soak body, so
// callers assert the result before they use it.
std::optional<soak::TSoakBody> Numbered(const std::string& body)
{
    return soak::ReadSoakBody(reinterpret_cast<const uint8_t*>(body.data()), body.size());
}

// Opens two connections to one program, one after the other. Each must count from 1 again and
// carry a connection number of its own, the same in all 50 pushes read from it.
TEST(SimSoakTest, PushesNumberFromOneOnEachConnection)
{
    TSimProcess sim(kCalm);
    ASSERT_TRUE(sim.Started()) << sim.Stderr();
    uint64_t firstConnection = 0;
    for (int round = 0; round < 2; ++round) {
        TSimClient client(sim.Port(0));
        uint64_t connection = 0;
        for (uint64_t expected = 1; expected <= 50; ++expected) {
            const TTradeFrame frame = ReadTrade(client);
            ASSERT_TRUE(frame.Complete);
            ASSERT_EQ(frame.Id(), kSoakPushID);
            const auto body = Numbered(frame.Body);
            ASSERT_TRUE(body);
            EXPECT_EQ(body->Sequence, expected);
            // The first push sets the number that the other 49 are compared with.
            if (expected == 1) connection = body->Connection;
            EXPECT_EQ(body->Connection, connection);
        }
        EXPECT_NE(connection, 0u);
        if (round == 0) firstConnection = connection;
        else EXPECT_NE(connection, firstConnection);
    }
}

TEST(SimSoakTest, EchoesCarryTheConnectionOnBothFramings)
{
    TSimProcess sim(kCalm);
    ASSERT_TRUE(sim.Started()) << sim.Stderr();
    // Connection 0 goes out with sequence 4711, so a connection number other than zero in the echo
    // must have been filled in by the program.
    const std::string sent = soak::SoakBodyBytes({0, 4711});
    std::string broken = sent;
    broken[20] ^= 1; // a wrong check: not echoed
    {
        TSimClient trade(sim.Port(0));
        // The broken body goes first: if it were echoed unchanged, the loop would meet it before
        // the good echo and fail to decode it.
        trade.Send(TradeFrame(kSoakEchoID, broken) + TradeFrame(kSoakEchoID, sent));
        uint64_t pushedOn = 0, echoedOn = 0;
        // Pushes and the echo share the connection in no fixed order, so frames are read until
        // both kinds have been seen. Zero stands for "not seen yet", which relies on connection
        // numbers never being zero.
        while (!pushedOn || !echoedOn) {
            const TTradeFrame frame = ReadTrade(trade);
            ASSERT_TRUE(frame.Complete);
            const auto body = Numbered(frame.Body);
            ASSERT_TRUE(body);
            if (frame.Id() == kSoakPushID) pushedOn = body->Connection;
            if (frame.Id() != kSoakEchoID) continue;
            EXPECT_EQ(body->Sequence, 4711u); // the broken one never comes back
            echoedOn = body->Connection;
        }
        EXPECT_EQ(echoedOn, pushedOn);
    }
    TSimClient market(sim.Port(1));
    market.Send(MarketFrame(kSoakEchoID, sent));
    for (;;) {
        const std::string header = market.Read(8);
        ASSERT_EQ(header.size(), 8u);
        const std::string body = market.Read(LittleEndian16(header, 0));
        const auto numbered = Numbered(body);
        ASSERT_TRUE(numbered);
        // Pushes that arrive before the echo are skipped, but only after their bodies have been
        // found valid.
        if (LittleEndian16(header, 2) != kSoakEchoID) continue;
        EXPECT_EQ(numbered->Sequence, 4711u);
        EXPECT_NE(numbered->Connection, 0u);
        break;
    }
}

TEST(SimSoakTest, MisbehaviourEndsAConnectionWithAReset)
{
    // No pushes: only the misbehaviour can end the connection.
    TSimProcess sim({"--soak", "--trade", "0", "--push-rate", "0", "--chaos-ms", "50", "--stall-ms", "300", "--seed", "3"});
    ASSERT_TRUE(sim.Started()) << sim.Stderr();
    TSimClient client(sim.Port(0));
    // The bytes do not matter, only how the reading ends. If nothing happened for 20 seconds, Read
    // would give up with End still Open and the check below would fail.
    client.ReadToEnd();
    EXPECT_EQ(client.End(), TEnd::Reset);
}

TEST(SimSoakTest, SoakOptionsNeedSoak)
{
    // If the program accepted these options after all, --duration would still end it, so Wait
    // could not hang and the status check would fail instead.
    TSimProcess sim({"--trade", "0", "--chaos-ms", "5", "--duration", "5"});
    EXPECT_EQ(sim.Wait(), 2);
    EXPECT_NE(sim.Stderr().find("need --soak"), std::string::npos) << sim.Stderr();
}

} // namespace
} // namespace tradeshell::test
