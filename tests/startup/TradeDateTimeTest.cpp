#include "TradeDateTime.h"

#include "TickClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

// Modules set the clock on link threads while others read it. Every set here keeps the clock equal
// to a fixed date-time plus the tick since the start, and the tick jumps by a minute before each
// set: a read that took the date-time of one set with the tick of another is a minute off.
TEST_F(TradeDateTimeTest, ReadsNeverMixTwoSets)
{
    constexpr int kSets = 20000;
    constexpr int kReaders = 3;
    constexpr uint32_t kJump = 60000;
    constexpr double kSlackMs = kJump / 4.0;
    const double start = 45292.5;

    SetTickTo(1000);
    const uint32_t startTick = GetTickCount();
    TTradeDateTime clock;
    clock.Set(start);
    auto sinceStart = [startTick](uint32_t tick) { return double(uint32_t(tick - startTick)); };

    std::atomic<bool> setting{true};
    std::atomic<int> readersReady{0}, checked{0}, mixed{0};
    auto reader = [&] {
        readersReady.fetch_add(1);
        while (setting.load(std::memory_order_relaxed)) {
            const uint32_t before = GetTickCount();
            const double value = clock.Get();
            const uint32_t after = GetTickCount();
            if (uint32_t(after - before) > kJump / 2) continue; // the tick jumped during the read
            const double ms = (value - start) * kMsPerDay;
            if (ms < sinceStart(before) - kSlackMs || ms > sinceStart(after) + kSlackMs) mixed.fetch_add(1);
            checked.fetch_add(1, std::memory_order_relaxed);
        }
    };
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i) readers.emplace_back(reader);
    while (readersReady.load() < kReaders) std::this_thread::yield();

    for (int i = 0; i < kSets; ++i) {
        Advance(kJump);
        clock.Set(start + sinceStart(GetTickCount()) / kMsPerDay);
    }
    setting.store(false);
    for (auto& t : readers) t.join();

    EXPECT_EQ(mixed.load(), 0) << "of " << checked.load() << " reads";
    EXPECT_GT(checked.load(), 0);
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
