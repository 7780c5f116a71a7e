// The quote table's batching: updates queue per contract until the page applies them, and a missed
// step makes the table wait for a new snapshot.
#include "Quotes/QuoteBook.h"

#include <gtest/gtest.h>

namespace tradeshell::demo {
namespace {

TQuote Quote(const std::string& contract, int32_t last, int32_t change, uint32_t volume = 0)
{
    return TQuote{contract, last, change, last - 100, last + 100, volume, 93000000};
}

TQuoteSnapshot Snapshot(uint32_t step)
{
    return {step,
            {{Quote("cu2603", 7245000, 0), "沪铜2603", 7245000},
             {Quote("rb2605", 320000, 0), "螺纹2605", 320000},
             {Quote("au2606", 56000, 0), "沪金2606", 56000}}};
}

TEST(QuoteBook, CoalescesQueuedUpdatesPerContractUntilApplied)
{
    TQuoteBook book;
    book.Reset(Snapshot(10));
    ASSERT_TRUE(book.Queue({11, {Quote("rb2605", 320100, 100, 5), Quote("cu2603", 7246000, 1000, 1)}}));
    ASSERT_TRUE(book.Queue({12, {Quote("rb2605", 320200, 200, 9)}}));
    ASSERT_TRUE(book.Queue({13, {}})); // a step in which nothing moved

    // Nothing shows before the page applies the batch.
    EXPECT_EQ(book.Rows()[1].Quote.Last, 320000);
    EXPECT_EQ(book.QueuedRows(), 2u);
    EXPECT_EQ(book.QueuedStep(), 13u);
    EXPECT_EQ(book.AppliedStep(), 10u);

    // Each changed row once, in order of first arrival, with its newest quote.
    EXPECT_EQ(book.ApplyQueued(), (std::vector<size_t>{1, 0}));
    EXPECT_EQ(book.Rows()[1].Quote, Quote("rb2605", 320200, 200, 9));
    EXPECT_EQ(book.Rows()[0].Quote.Last, 7246000);
    EXPECT_EQ(book.Rows()[2].Quote.Last, 56000);
    EXPECT_EQ(book.AppliedQuotes(), 3u); // the replaced one counts as taken in
    EXPECT_EQ(book.AppliedStep(), 13u);
    EXPECT_TRUE(book.ApplyQueued().empty());
}

TEST(QuoteBook, AMissedStepWaitsForTheNextSnapshot)
{
    TQuoteBook book;
    EXPECT_FALSE(book.Queue({1, {Quote("cu2603", 7246000, 1000)}})) << "no snapshot yet";

    book.Reset(Snapshot(10));
    EXPECT_TRUE(book.Queue({10, {Quote("cu2603", 1, 1)}})) << "a step the snapshot holds is ignored";
    EXPECT_TRUE(book.Queue({9, {Quote("cu2603", 1, 1)}}));
    EXPECT_EQ(book.QueuedRows(), 0u);

    EXPECT_FALSE(book.Queue({12, {Quote("cu2603", 7246000, 1000)}})) << "step 11 was missed";
    EXPECT_FALSE(book.HasSnapshot());
    EXPECT_FALSE(book.Queue({13, {Quote("cu2603", 7247000, 2000)}})) << "still waiting";
    EXPECT_EQ(book.QueuedRows(), 0u);

    book.Reset(Snapshot(20));
    EXPECT_TRUE(book.Queue({21, {Quote("cu2603", 7247000, 2000)}}));
    EXPECT_EQ(book.ApplyQueued(), (std::vector<size_t>{0}));
}

TEST(QuoteBook, ASnapshotReplacesRowsAndDropsWhatWasQueued)
{
    TQuoteBook book;
    book.Reset(Snapshot(10));
    ASSERT_TRUE(book.Queue({11, {Quote("au2606", 1, 1), Quote("zz9999", 5, 5)}})); // unknown contract ignored
    EXPECT_EQ(book.QueuedRows(), 1u);

    TQuoteSnapshot next = Snapshot(30);
    next.Quotes.push_back(next.Quotes[0]); // a contract listed twice keeps one row
    book.Reset(next);
    EXPECT_EQ(book.Rows().size(), 3u);
    EXPECT_TRUE(book.ApplyQueued().empty());
    EXPECT_EQ(book.Rows()[2].Quote.Last, 56000);
    EXPECT_EQ(book.Find("au2606"), 2u);
    EXPECT_EQ(book.Find("zz9999"), std::nullopt);
}

TEST(QuoteBook, StepsCountOnAcrossTheWrap)
{
    TQuoteBook book;
    book.Reset(Snapshot(0xFFFF'FFFFu));
    EXPECT_TRUE(book.Queue({0, {Quote("cu2603", 7246000, 1000)}}));
    EXPECT_EQ(book.ApplyQueued().size(), 1u);
    EXPECT_EQ(book.AppliedStep(), 0u);
}

} // namespace
} // namespace tradeshell::demo
