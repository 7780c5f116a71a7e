// The soak's accounting of numbered packets against connections that the server cuts.
#include "SequenceLedger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

namespace tradeshell::soak {
namespace {

using TArrival = std::pair<uint64_t, uint64_t>; // connection, sequence number

struct TLedgerCase {
    const char* name;
    TSequenceLedger::TStart start;
    std::vector<TArrival> arrivals;
    uint64_t lost, duplicated, outOfOrder, connections;
};

void PrintTo(const TLedgerCase& c, std::ostream* out) { *out << c.name; }

class SequenceLedgerTest : public ::testing::TestWithParam<TLedgerCase> {};

TEST_P(SequenceLedgerTest, CountsPerConnection)
{
    const TLedgerCase& c = GetParam();
    TSequenceLedger ledger(c.start);
    for (const auto& [connection, sequence] : c.arrivals) ledger.Observe(connection, sequence);
    EXPECT_EQ(ledger.Received(), c.arrivals.size());
    EXPECT_EQ(ledger.Lost(), c.lost);
    EXPECT_EQ(ledger.Duplicated(), c.duplicated);
    EXPECT_EQ(ledger.OutOfOrder(), c.outOfOrder);
    EXPECT_EQ(ledger.Connections(), c.connections);
}

constexpr auto kFromOne = TSequenceLedger::TStart::FromOne;
constexpr auto kFromFirst = TSequenceLedger::TStart::FromFirstSeen;

INSTANTIATE_TEST_SUITE_P(
    Cases, SequenceLedgerTest,
    ::testing::Values(
        TLedgerCase{"Unbroken", kFromOne, {{7, 1}, {7, 2}, {7, 3}}, 0, 0, 0, 1},
        TLedgerCase{"GapIsLost", kFromOne, {{7, 1}, {7, 2}, {7, 5}, {7, 6}}, 2, 0, 0, 1},
        TLedgerCase{"RepeatIsDuplicate", kFromOne, {{7, 1}, {7, 2}, {7, 2}, {7, 1}, {7, 3}}, 0, 2, 0, 1},
        // The cut connection's tail was in flight: nothing after its last packet is expected.
        TLedgerCase{"CutTailNotLost", kFromOne, {{7, 1}, {7, 2}, {8, 1}, {8, 2}, {9, 1}}, 0, 0, 0, 3},
        // The same numbers on a new connection are no duplicates.
        TLedgerCase{"NewConnectionStartsAgain", kFromFirst, {{7, 40}, {7, 41}, {8, 41}, {8, 42}}, 0, 0, 0, 2},
        // Pushes number from 1: a new connection whose first packets never came lost them.
        TLedgerCase{"MissingStartIsLost", kFromOne, {{7, 1}, {8, 4}, {8, 5}}, 3, 0, 0, 2},
        // The echoes of a new connection start where the client's numbers stood.
        TLedgerCase{"EchoesStartAnywhere", kFromFirst, {{7, 1}, {7, 2}, {8, 9}, {8, 10}}, 0, 0, 0, 2},
        // A packet of a connection already left behind is neither lost nor a duplicate of the new one.
        TLedgerCase{"LatePacketOfCutConnection", kFromOne, {{7, 1}, {8, 1}, {7, 2}, {8, 2}}, 0, 0, 1, 2},
        TLedgerCase{"GapAfterCutStillCounts", kFromOne, {{7, 1}, {8, 1}, {8, 2}, {8, 4}}, 1, 0, 0, 2}),
    [](const ::testing::TestParamInfo<TLedgerCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tradeshell::soak
