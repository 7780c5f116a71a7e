// Streams paced by the clock and the hostile modes for robustness tests.
#include "SimHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace tradeshell::test {
namespace {

// Gives the steady clock as unsigned nanoseconds, the form in which the stamps in the stream
// bodies are compared.
uint64_t SteadyNowNs()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// Reads the full stream on the trade listener and then on the market listener, each over a new
// connection whose packets count from 1. Checks are gathered in framesRight and inOrder and
// asserted once after the loop, so a fault does not print thousands of failures.
TEST(SimStream, BoundedStreamDeliversCountStampedPacketsInOrder)
{
    constexpr uint64_t kCount = 20000;
    TSimProcess sim({"--trade", "0", "--market", "0"},
                    "stream 0x2001 rate 100000 body-size 64 count " + std::to_string(kCount) + "\necho\n");
    ASSERT_TRUE(sim.Started());
    for (size_t listener = 0; listener < 2; ++listener) {
        const bool market = sim.Listeners()[listener].Kind == "market";
        SCOPED_TRACE(sim.Listeners()[listener].Kind);
        TSimClient client(sim.Port(listener));
        const auto start = std::chrono::steady_clock::now();
        uint64_t lastStamp = 0, inOrder = 0;
        bool framesRight = true;
        for (uint64_t i = 1; i <= kCount; ++i) {
            std::string body;
            if (market) {
                TMarketFrame f = ReadMarket(client);
                framesRight = framesRight && f.Complete && f.Id() == 0x2001 && f.Flags() == 0;
                body = f.Body;
            } else {
                TTradeFrame f = ReadTrade(client);
                framesRight = framesRight && f.Complete && f.Id() == 0x2001 && f.More() == 'N';
                body = f.Body;
            }
            // A short or missing body would make the reads below run past its end. Leaving early
            // also keeps inOrder below kCount, so the test still fails.
            if (body.size() != 64) break;
            const uint64_t stamp = LittleEndian64(body, 0);
            // Bytes 0 to 7 hold the time stamp and bytes 8 to 15 the packet number, both
            // little-endian. Equal stamps are allowed because two packets may be sent at the same
            // clock reading.
            if (LittleEndian64(body, 8) == i && stamp >= lastStamp) ++inOrder;
            lastStamp = stamp;
        }
        // The measured rate is only printed, never asserted, so a slow machine does not fail the
        // test. At the asked rate 20000 packets take about 0.2 seconds.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("[ figure   ] %s stream at rate 100000: %.0f packets/s\n", market ? "market" : "trade",
                    double(kCount) / seconds);
        EXPECT_TRUE(framesRight);
        EXPECT_EQ(inOrder, kCount);
        EXPECT_LE(lastStamp, SteadyNowNs()); // the stamp is the steady clock every process on the machine shares

        // The stream has ended: the next frame is the echo of this request.
        std::string echo = market ? MarketFrame(0x1009, "after") : TradeFrame(0x1009, "after");
        client.Send(echo);
        EXPECT_EQ(market ? ReadMarket(client).Body : ReadTrade(client).Body, "after");
    }
}

TEST(SimHostile, RandomBytesShortBodiesAndEndlessParts)
{
    // The rules name the trade kind and not one listener, so they hold on both ports: the first
    // two cases use port 0 and the random bytes port 1.
    TSimProcess sim({"--trade", "0", "--trade", "0"}, "trade on 0x1001 hostile short-body length 65535 body-size 10\n"
                                                      "trade on 0x1002 hostile endless-parts body-size 32\n"
                                                      "trade on 0x1003 hostile random bytes 5000 seed 7\n");
    ASSERT_TRUE(sim.Started());
    {
        TSimClient client(sim.Port());
        client.Send(TradeFrame(0x1001, ""));
        std::string got = client.ReadToEnd();
        // A 32-byte header and the 10 body bytes are all that comes before the end. This must be
        // an ASSERT, since the next line indexes into the bytes.
        ASSERT_EQ(got.size(), 32u + 10u);
        EXPECT_EQ(BigEndian16(got, 0), 65535); // announces far more than follows
        EXPECT_EQ(client.End(), TEnd::Eof);
    }
    {
        TSimClient client(sim.Port());
        client.Send(TradeFrame(0x1002, ""));
        int parts = 0;
        // The loop stops at the first frame that is incomplete or not marked 'Y', so reaching 5000
        // means that no part claimed to be the last. Closing the client then breaks off the
        // endless answer.
        for (; parts < 5000; ++parts) {
            TTradeFrame f = ReadTrade(client);
            if (!f.Complete || f.Id() != 0x1002 || f.More() != 'Y' || f.Size() != 32) break;
        }
        EXPECT_EQ(parts, 5000);
    }
    std::string first, second;
    // Each pass opens its own connection, so equal results mean that the sequence starts again
    // from the seed for every request and does not run on.
    for (std::string* random : {&first, &second}) {
        TSimClient client(sim.Port(1));
        client.Send(TradeFrame(0x1003, ""));
        *random = client.ReadToEnd();
        EXPECT_EQ(client.End(), TEnd::Eof);
    }
    EXPECT_EQ(first.size(), 5000u);
    EXPECT_EQ(first, second); // the seed makes it repeatable
    // Looks for a byte that differs from the first one; 5000 copies of a single byte would pass
    // the two checks above.
    EXPECT_NE(first.find_first_not_of(first[0]), std::string::npos);
}

} // namespace
} // namespace tradeshell::test
