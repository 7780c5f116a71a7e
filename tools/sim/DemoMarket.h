// The demo market: one quote per demo contract, moved by a random walk one step at a time. The walk
// depends only on the seed, so the same seed gives the same prices at the same step.
#pragma once

#include "DemoContent.h"
#include "DemoProtocol.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tradeshell::sim {

class TDemoMarket {
public:
    explicit TDemoMarket(uint64_t seed);

    // One step of the walk: each contract moves with a chance of one half, by one to three price
    // steps up or down, staying inside its band. Returns the quotes that moved, stamped with time.
    std::vector<demo::TQuote> Step(uint32_t time);

    uint32_t Tick() const { return m_tick; }
    demo::TQuoteSnapshot Snapshot() const;
    // The contract's index, if the market lists it.
    std::optional<size_t> Find(std::string_view contract) const;
    const TDemoContract& Contract(size_t index) const { return DemoContracts()[index]; }
    const demo::TQuote& Quote(size_t index) const { return m_quotes[index]; }
    // Order prices must lie within the band: the previous close plus or minus a tenth.
    bool InBand(size_t index, int32_t price) const;

private:
    std::mt19937_64 m_random; // its sequence is fixed by the standard, unlike the distributions'
    uint32_t m_tick = 0;
    std::vector<demo::TQuote> m_quotes;
    std::vector<std::string> m_gbkNames;
};

} // namespace tradeshell::sim
