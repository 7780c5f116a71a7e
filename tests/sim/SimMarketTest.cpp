// The market framing both ways: the 8-byte little-endian header, the 0xF105 escape and the flag bits.
#include "SimHarness.h"

#include <gtest/gtest.h>

namespace tradeshell::test {
namespace {

TEST(SimMarket, EchoKeepsIdWordAndBodyAndSendsOnlyFlagBits)
{
    TSimProcess sim({"--market", "0"});
    ASSERT_TRUE(sim.Started());
    TSimClient client(sim.Port());
    client.Send(MarketFrame(0x2001, "quote", 0x1234));
    TMarketFrame f = ReadMarket(client);
    ASSERT_TRUE(f.Complete);
    EXPECT_EQ(f.Header, std::string("\x05\x00\x01\x20\x00\x00\x34\x12", 8)); // 0x0A carries no flag bit
    EXPECT_EQ(f.Body, "quote");

    // The escape comes back as it went: 0xF105 with the real id in the word.
    client.Send(MarketFrame(0xF105, "", 0x2002));
    f = ReadMarket(client);
    EXPECT_EQ(f.Id(), 0xF105);
    EXPECT_EQ(f.Word(), 0x2002);
}

TEST(SimMarket, RulesMatchTheEscapedIdAndAnswersCarryEscapeAndFlags)
{
    TSimProcess sim({"--market", "0"}, "on 0x2002 reply body \"q\" word 7\n"
                                       "on 0x2003 reply escape\n"
                                       "on 0x2004 reply code 00001 compress parts 2 of 4 bytes\n"
                                       "on 0x2005 reply code 10023 body \"no\"\n"
                                       "on 0x2006 reply 0xF105\n");
    ASSERT_TRUE(sim.Started());
    TSimClient client(sim.Port());

    client.Send(MarketFrame(0xF105, "", 0x2002)); // the client's escape names rule 0x2002
    TMarketFrame f = ReadMarket(client);
    EXPECT_EQ(f.Id(), 0x2002);
    EXPECT_EQ(f.Word(), 7);
    EXPECT_EQ(f.Flags(), 0);
    EXPECT_EQ(f.Body, "q");

    client.Send(MarketFrame(0x2003, ""));
    f = ReadMarket(client);
    EXPECT_EQ(f.Id(), 0xF105);
    EXPECT_EQ(f.Word(), 0x2003);

    client.Send(MarketFrame(0x2004, ""));
    TMarketFrame part1 = ReadMarket(client);
    TMarketFrame part2 = ReadMarket(client);
    EXPECT_EQ(part1.Flags(), 0x80 | 0x40 | 0x20); // compressed, more follow, failure
    EXPECT_EQ(part2.Flags(), 0x80 | 0x20);
    EXPECT_EQ(part1.Body + part2.Body, Pattern(8));
    EXPECT_EQ(part1.Byte4(), 0);

    client.Send(MarketFrame(0x2005, ""));
    f = ReadMarket(client);
    EXPECT_EQ(f.Flags(), 0x20); // any failure code is the one flag bit
    EXPECT_EQ(f.Body, "no");

    client.Send(MarketFrame(0x2006, ""));
    f = ReadMarket(client);
    EXPECT_EQ(f.Id(), 0xF105); // that id can only travel escaped
    EXPECT_EQ(f.Word(), 0xF105);
}

} // namespace
} // namespace tradeshell::test
