/*
 * Keeps one quote per demo contract and walks them on each Step. Quotes, converted names and the
 * contract list share one index, which Find hands out and InBand, Quote and Contract take back. A
 * Snapshot joins the three with the current tick.
 */
#include "DemoMarket.h"

#include "text/Encoding.h"

#include <algorithm>

namespace tradeshell::sim {
namespace {

// The tenth is a whole-number division that drops the remainder: a previous close of 3456 gives
// 345, so a band from 3111 to 3801.
int32_t LowerLimit(const TDemoContract& c) { return c.PreClose - c.PreClose / 10; }
int32_t UpperLimit(const TDemoContract& c) { return c.PreClose + c.PreClose / 10; }

} // namespace

TDemoMarket::TDemoMarket(uint64_t seed) : m_random(seed)
{
    for (const TDemoContract& c : DemoContracts()) {
        demo::TQuote q;
        q.Contract = std::string(c.ID);
        q.Last = c.PreClose;
        q.Bid = c.PreClose - c.Step;
        q.Ask = c.PreClose + c.Step;
        m_quotes.push_back(q);
        m_gbkNames.push_back(Utf8ToGb18030(c.Name));
    }
}

std::vector<demo::TQuote> TDemoMarket::Step(uint32_t time)
{
    ++m_tick;
    std::vector<demo::TQuote> moved;
    for (size_t i = 0; i < m_quotes.size(); ++i) {
        // Drawn before the skip, so each contract uses one number per step whether it moves or
        // not. A draw of 260 is even, so the contract moves: 130 % 3 + 1 makes two steps, bit 8
        // sends them up, and the volume grows by 1.
        const uint64_t r = m_random();
        if (r & 1) continue;
        const TDemoContract& c = Contract(i);
        const int32_t steps = int32_t((r >> 1) % 3 + 1);
        const int32_t move = (r >> 8 & 1) ? steps * c.Step : -steps * c.Step;
        demo::TQuote& q = m_quotes[i];
        // Bid and ask stay inside the band too.
        q.Last = std::clamp(q.Last + move, LowerLimit(c) + c.Step, UpperLimit(c) - c.Step);
        q.Change = q.Last - c.PreClose;
        q.Bid = q.Last - c.Step;
        q.Ask = q.Last + c.Step;
        q.Volume += uint32_t((r >> 16) % 50 + 1);
        q.Time = time;
        moved.push_back(q);
    }
    return moved;
}

demo::TQuoteSnapshot TDemoMarket::Snapshot() const
{
    demo::TQuoteSnapshot snapshot;
    snapshot.Tick = m_tick;
    for (size_t i = 0; i < m_quotes.size(); ++i)
        snapshot.Quotes.push_back({m_quotes[i], m_gbkNames[i], Contract(i).PreClose});
    return snapshot;
}

std::optional<size_t> TDemoMarket::Find(std::string_view contract) const
{
    for (size_t i = 0; i < m_quotes.size(); ++i)
        if (m_quotes[i].Contract == contract) return i;
    return std::nullopt;
}

bool TDemoMarket::InBand(size_t index, int32_t price) const
{
    const TDemoContract& c = Contract(index);
    return price >= LowerLimit(c) && price <= UpperLimit(c);
}

} // namespace tradeshell::sim
