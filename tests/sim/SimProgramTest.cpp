// The program around the listeners: the start-up JSON lines, scenario errors, quiet and verbose
// output, and how it ends.
#include "SimHarness.h"

#include <gtest/gtest.h>

#include <set>

namespace tradeshell::test {
namespace {

// The harness fills Listeners in the order in which the program prints its start-up lines, so
// index i, and with it Port(i), stands for the i-th listener option on the command line.
TEST(SimProgram, PortZeroListenersAnnounceKindAndPortInOrder)
{
    TSimProcess sim({"--trade", "0", "--market", "0", "--trade", "0"});
    ASSERT_EQ(sim.Listeners().size(), 3u);
    EXPECT_EQ(sim.Listeners()[0].Kind, "trade");
    EXPECT_EQ(sim.Listeners()[1].Kind, "market");
    EXPECT_EQ(sim.Listeners()[2].Kind, "trade");
    std::set<uint16_t> ports;
    for (const auto& l : sim.Listeners()) ports.insert(l.Port);
    EXPECT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports.count(0), 0u);

    TSimClient market(sim.Port(1));
    market.Send(MarketFrame(0x2001, "m"));
    EXPECT_EQ(ReadMarket(market).Body, "m");
    // Stop sends SIGTERM and waits for the exit; a process killed by the signal would give -1, so
    // 0 means that the program ended normally.
    EXPECT_EQ(sim.Stop(), 0);
    EXPECT_EQ(sim.Stderr(), ""); // quiet unless asked
}

TEST(SimProgram, VerboseTracesEveryPacket)
{
    TSimProcess sim({"--trade", "0", "--verbose"});
    ASSERT_TRUE(sim.Started());
    {
        TSimClient client(sim.Port());
        std::string frame = TradeFrame(0x1001, "abc", "T001");
        client.Send(frame);
        // Waiting for the whole echo before stopping the program makes sure that the packet has
        // gone both ways, so that both trace lines can be expected below.
        EXPECT_EQ(client.Read(frame.size()), frame);
    }
    EXPECT_EQ(sim.Stop(), 0);
    const std::string log = sim.Stderr();
    // The size is that of the body "abc", 3, and not of the 35-byte frame; the code and the N are
    // what TradeFrame fills in by default.
    EXPECT_NE(log.find("recv id=0x1001 size=3 code=00000 more=N"), std::string::npos) << log;
    EXPECT_NE(log.find("send id=0x1001 size=3"), std::string::npos) << log;
    EXPECT_NE(log.find("trader=T001"), std::string::npos) << log;
}

TEST(SimProgram, EndsByItselfAfterTheDuration)
{
    TSimProcess sim({"--trade", "0", "--duration", "0.2"}, "stream 0x2001 rate 1000 body-size 64\n");
    ASSERT_TRUE(sim.Started());
    TSimClient streaming(sim.Port()); // an open connection does not keep it alive
    // Wait sends no signal, so status 0 comes from the program's own ending. It has no time limit
    // either: a program that ran on would hang the test here.
    EXPECT_EQ(sim.Wait(), 0);
}

TEST(SimProgram, BadScenarioNamesFileLineAndReason)
{
    // Reason is only part of the expected message; the test searches for it in the whole of
    // standard error.
    struct TCase {
        const char* Line;
        const char* Reason;
    };
    const TCase cases[] = {
        {"on 0x1001 reply code 12", "code needs five digits"},
        {"on 0x1001 frobnicate", "unknown word \"frobnicate\""},
        {"on 0x1001 reply body \"open", "text without its closing \""},
        {"on connect echo", "nothing to echo on connect"},
        {"on 0x10000 silent", "too large"},
        {"stream 0x2001 body-size 64", "stream needs a rate"},
        {"on 0x1001 reply body-size 70000", "at most 65535 body bytes"},
        {"on 0x1001 silent reply", "silent takes no other action"},
        {"hostile short-body length 10 body-size 20", "fewer bytes than its length"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        TSimProcess sim({"--trade", "0"}, std::string("echo\n# a comment\n") + c.Line + "\n");
        EXPECT_FALSE(sim.Started());
        EXPECT_EQ(sim.Wait(), 2);
        const std::string err = sim.Stderr();
        EXPECT_NE(err.find("scenario.txt:3: "), std::string::npos) << err;
        EXPECT_NE(err.find(c.Reason), std::string::npos) << err;
    }

    // This passes --scenario itself, without a scenario text, so the harness writes no file and
    // the program is given a path that does not exist.
    TSimProcess missing({"--trade", "0", "--scenario", "/nonexistent/scenario.txt"});
    EXPECT_EQ(missing.Wait(), 2);
    EXPECT_NE(missing.Stderr().find("cannot read the scenario file /nonexistent/scenario.txt"), std::string::npos);
}

TEST(SimProgram, PortInUseFailsWithStatusOne)
{
    TSimProcess first({"--trade", "0"});
    ASSERT_TRUE(first.Started());
    // The second program asks for a listener of the other kind on the same port, which the first
    // still holds because it lives until the end of the test.
    TSimProcess second({"--market", std::to_string(first.Port())});
    EXPECT_FALSE(second.Started());
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_NE(second.Stderr().find("cannot listen on 127.0.0.1:" + std::to_string(first.Port())), std::string::npos);
}

} // namespace
} // namespace tradeshell::test
