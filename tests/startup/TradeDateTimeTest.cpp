#include "TradeDateTime.h"

#include "TickClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace tradeshell {
namespace {

constexpr double kMsPerDay = 86400000.0;

class TradeDateTimeTest : public ::testing::Test {
protected:
    void TearDown() override { SetTickOffsetForTesting(0); }

    // Moves the tick so that it reads `tick` now.
    void SetTickTo(uint32_t tick)
    {
        SetTickOffsetForTesting(0);
        m_offset = tick - GetTickCount();
        SetTickOffsetForTesting(m_offset);
    }
    // As if `ms` milliseconds passed at once.
    void Advance(uint32_t ms)
    {
        m_offset += ms;
        SetTickOffsetForTesting(m_offset);
    }

private:
    uint32_t m_offset = 0;
};

TEST_F(TradeDateTimeTest, GetRunsOnFromSetByTheTick)
{
    struct TCase {
        const char* name;
        uint32_t tickAtSet;
        bool wraps;
    };
    const TCase cases[] = {
        {"without a wrap", 1000000, false},
        {"across the 2^32 wrap", 0xFFFFFFFFu - 1000, true},
    };
    const double t = 45292.5; // 2024-01-01 12:00
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTradeDateTime clock;
        SetTickTo(c.tickAtSet);
        const uint32_t before = GetTickCount();
        clock.Set(t);
        Advance(1500);
        const double got = clock.Get();
        const uint32_t after = GetTickCount();

        // 1.5 s plus whatever really passed between the two reads of the tick around the clock.
        const double elapsed = (got - t) * kMsPerDay;
        EXPECT_GE(elapsed, 1500 - 0.01);
        EXPECT_LE(elapsed, double(uint32_t(after - before)) + 0.01);
        if (c.wraps) {
            EXPECT_LT(after, before);
        }
    }
}

TEST_F(TradeDateTimeTest, StartsAtTheLocalTimeAndSetReplacesIt)
{
    const double before = NowAsDateTime();
    TTradeDateTime clock;
    const double after = NowAsDateTime();
    EXPECT_GE(clock.Get(), before - 1.0 / kMsPerDay);
    EXPECT_LE(clock.Get(), NowAsDateTime() + 1.0 / kMsPerDay);
    EXPECT_LE(before, after);

    clock.Set(2.25); // 1900-01-01 06:00
    EXPECT_GE(clock.Get(), 2.25);
    EXPECT_LT(clock.Get(), 2.26);
}

// The date-time of the wall clock is local, days since 1899-12-30.
TEST(NowAsDateTimeTest, CountsLocalDaysSince18991230)
{
    const char* old = std::getenv("TZ");
    std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    struct TCase {
        const char* tz;
        int offsetSeconds;
    };
    const TCase cases[] = {{"UTC0", 0}, {"CST-8", 8 * 3600}, {"XYZ+5:30", -(5 * 3600 + 1800)}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.tz);
        setenv("TZ", c.tz, 1);
        tzset();
        const time_t before = time(nullptr);
        const double now = NowAsDateTime();
        const time_t after = time(nullptr);
        const double seconds = (now - 25569.0) * 86400.0 - c.offsetSeconds;
        EXPECT_GE(seconds, double(before) - 0.001);
        EXPECT_LT(seconds, double(after) + 1.0);
    }
    if (saved) setenv("TZ", saved->c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

} // namespace
} // namespace tradeshell
