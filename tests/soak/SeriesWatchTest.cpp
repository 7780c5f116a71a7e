// The soak's bounds: a series fails only when it grows past its bound over the base sample.
#include "SeriesWatch.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

namespace tradeshell::soak {
namespace {

struct TWatchCase {
    const char* name;
    std::vector<std::pair<int64_t, bool>> samples; // value, counts as the base once true
    bool exceeded;
};

void PrintTo(const TWatchCase& c, std::ostream* out) { *out << c.name; }

class SeriesWatchTest : public ::testing::TestWithParam<TWatchCase> {};

TEST_P(SeriesWatchTest, GrowthOverTheBase)
{
    TSeriesWatch watch("threads", "", 10);
    for (const auto& [value, base] : GetParam().samples) watch.Add(value, base);
    EXPECT_EQ(watch.Exceeded(), GetParam().exceeded) << watch.Summary();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeriesWatchTest,
    ::testing::Values(
        // What the warm-up allocates is not growth.
        TWatchCase{"WarmUpNotCounted", {{0, false}, {50, false}, {55, true}, {60, true}}, false},
        TWatchCase{"UpToTheBound", {{50, true}, {60, true}, {40, true}}, false},
        TWatchCase{"PastTheBound", {{50, true}, {61, true}, {50, true}}, true},
        // The base is the first sample after the warm-up, not a later low one.
        TWatchCase{"BaseIsTheFirst", {{50, true}, {30, true}, {45, true}, {61, true}}, true}),
    [](const ::testing::TestParamInfo<TWatchCase>& info) { return std::string(info.param.name); });

TEST(SeriesWatchSummaryTest, NamesMinMaxBaseAndBound)
{
    TSeriesWatch watch("resident memory", " KiB", 100);
    watch.Add(900, false);
    watch.Add(1000, true);
    watch.Add(1200, true);
    EXPECT_EQ(watch.Summary(), "resident memory: min 900 KiB, max 1200 KiB, base 1000 KiB, bound +100 KiB EXCEEDED");
}

} // namespace
} // namespace tradeshell::soak
