/*
 * Checks demo logins, takes orders and turns their fills into holdings and notices. Enter
 * validates an order, tries it at once against the current quote and then stores it; Match retries
 * the stored ones after the market has moved. Both go through MatchOrder, which updates the order
 * and its trader's holding together, so Positions, Orders and the margin check read the same
 * state.
 */
#include "DemoTrading.h"

#include "text/Encoding.h"
#include "text/Md5.h"

#include <algorithm>
#include <strings.h>

namespace tradeshell::sim {

TDemoTrading::TDemoTrading(const TDemoMarket& market) : m_market(market)
{
    for (const TDemoAccount& account : DemoAccounts()) {
        // Pushed for each account, with or without holdings, because Login looks up the digest by
        // the account's index. A holding in a contract the market does not list is skipped.
        m_digests.push_back(Md5UpperHex(Utf8ToGb18030(account.Password)));
        for (const TDemoHolding& h : account.Holdings)
            if (auto contract = m_market.Find(h.Contract))
                m_holdings.push_back({std::string(account.TraderID), *contract, h.Side, h.Quantity,
                                      int64_t(h.AveragePrice) * h.Quantity});
    }
}

// The lengths are compared first: without that, strncasecmp could read past the end of a shorter
// digest, or accept a longer one that merely begins correctly.
const TDemoAccount* TDemoTrading::Login(std::string_view traderID, std::string_view passwordDigest) const
{
    const auto& accounts = DemoAccounts();
    for (size_t i = 0; i < accounts.size(); ++i)
        if (accounts[i].TraderID == traderID)
            return passwordDigest.size() == m_digests[i].size() &&
                           strncasecmp(passwordDigest.data(), m_digests[i].data(), m_digests[i].size()) == 0
                       ? &accounts[i]
                       : nullptr;
    return nullptr;
}

// A tenth of the order's value, widened to 64 bits before multiplying. Two lots at 3500 with a
// multiplier of 10 need 70000 / 10 = 7000.
int64_t TDemoTrading::Margin(size_t contract, int32_t price, uint32_t quantity) const
{
    return int64_t(price) * quantity * m_market.Contract(contract).Multiplier / 10;
}

// Holdings count at their average price, unfilled orders at their own price and just for the lots
// still open. An opening order for 8 lots with 5 filled thus counts 5 as holding and 3 as order,
// not 13.
int64_t TDemoTrading::MarginInUse(std::string_view traderID) const
{
    int64_t used = 0;
    for (const THolding& h : m_holdings)
        if (h.TraderID == traderID) used += Margin(h.Contract, h.AveragePrice(), h.Quantity);
    for (const TOrder& o : m_orders)
        if (o.TraderID == traderID && o.Record.State != demo::kOrderFilled)
            used += Margin(o.Contract, o.Record.Price, o.Record.Quantity - o.Record.Filled);
    return used;
}

TDemoEntryResult TDemoTrading::Enter(const std::string& traderID, const demo::TOrderEntry& entry, uint32_t time)
{
    TDemoEntryResult result;
    const auto contract = m_market.Find(entry.Contract);
    const auto account = std::find_if(DemoAccounts().begin(), DemoAccounts().end(),
                                      [&](const TDemoAccount& a) { return a.TraderID == traderID; });
    // The order of the checks matters: InBand and Margin dereference the contract, so an unknown
    // one must be caught before them. The first failing check decides the code, and a refused
    // order uses up no order id.
    if (entry.Side != demo::kBuy && entry.Side != demo::kSell) result.Code = demo::kBadSide;
    else if (!contract) result.Code = demo::kUnknownContract;
    else if (entry.Quantity == 0 || entry.Quantity > kMaxOrderQuantity) result.Code = demo::kBadQuantity;
    else if (!m_market.InBand(*contract, entry.Price)) result.Code = demo::kPriceOutsideBand;
    else if (account == DemoAccounts().end() ||
             Margin(*contract, entry.Price, entry.Quantity) > account->Credit - MarginInUse(traderID))
        result.Code = demo::kNoFunds;
    if (result.Code != demo::kOk) return result;

    TOrder order{traderID, *contract, {}};
    order.Record = {m_nextOrderID++, entry.ClientOrderID, entry.Contract, entry.Side, entry.Price,
                    entry.Quantity, 0, demo::kOrderOpen, time};
    result.Accepted = {entry.ClientOrderID, order.Record.OrderID};
    // A fill already adds the order's new state to the notices, so the plain order notice is sent
    // just when nothing was filled.
    if (!MatchOrder(order, time, result.Notices))
        result.Notices.push_back({traderID, demo::kOrderNotice, demo::Pack(order.Record)});
    m_orders.push_back(std::move(order));
    return result;
}

std::vector<TDemoNotice> TDemoTrading::Match(uint32_t time)
{
    std::vector<TDemoNotice> notices;
    // Filled orders stay in the list, where Orders still reports them, so they have to be skipped
    // here.
    for (TOrder& order : m_orders)
        if (order.Record.State != demo::kOrderFilled) MatchOrder(order, time, notices);
    return notices;
}

bool TDemoTrading::MatchOrder(TOrder& order, uint32_t time, std::vector<TDemoNotice>& notices)
{
    demo::TOrderRecord& r = order.Record;
    const demo::TQuote& quote = m_market.Quote(order.Contract);
    const bool buy = r.Side == demo::kBuy;
    if (buy ? r.Price < quote.Ask : r.Price > quote.Bid) return false;
    // An order for 12 lots takes three passes: 5, 5 and 2. The price is the quote's, not the
    // order's limit, so a buy at 3510 against an ask of 3500 pays 3500.
    const uint32_t quantity = std::min(r.Quantity - r.Filled, kLotsPerPass);
    const int32_t price = buy ? quote.Ask : quote.Bid;
    r.Filled += quantity;
    r.State = r.Filled == r.Quantity ? demo::kOrderFilled : demo::kOrderPartlyFilled;
    AddToHolding(order.TraderID, order.Contract, r.Side, quantity, price);
    const demo::TFill fill{m_nextFillID++, r.OrderID, r.Contract, r.Side, price, quantity, time};
    notices.push_back({order.TraderID, demo::kFillNotice, demo::Pack(fill)});
    notices.push_back({order.TraderID, demo::kOrderNotice, demo::Pack(r)});
    return true;
}

// Keeps at most one holding per trader and contract by netting opposite sides. Selling 5 lots
// against 3 bought leaves 2 sold, costed at the price of this fill.
void TDemoTrading::AddToHolding(const std::string& traderID, size_t contract, char side, uint32_t quantity,
                                int32_t price)
{
    auto h = std::find_if(m_holdings.begin(), m_holdings.end(),
                          [&](const THolding& x) { return x.TraderID == traderID && x.Contract == contract; });
    const int64_t cost = int64_t(price) * quantity;
    if (h == m_holdings.end()) {
        m_holdings.push_back({traderID, contract, side, quantity, cost});
    } else if (h->Side == side) {
        h->Quantity += quantity;
        h->Cost += cost;
    } else if (quantity < h->Quantity) {
        // A fill against the holding closes part of it at the holding's own average.
        h->Cost -= h->Cost * quantity / h->Quantity;
        // Reduced after the cost, which divides by the old quantity. Closing 2 of 5 lots that cost
        // 17500 takes off 7000 and leaves 3 lots at 10500.
        h->Quantity -= quantity;
    } else if (quantity == h->Quantity) {
        // An emptied holding must go, because its average price would divide by zero.
        m_holdings.erase(h);
    } else {
        *h = {traderID, contract, side, quantity - h->Quantity, int64_t(price) * (quantity - h->Quantity)};
    }
}

std::vector<demo::TPosition> TDemoTrading::Positions(std::string_view traderID) const
{
    std::vector<demo::TPosition> positions;
    for (const THolding& h : m_holdings) {
        if (h.TraderID != traderID) continue;
        const int32_t last = m_market.Quote(h.Contract).Last;
        const int64_t worth = int64_t(last) * h.Quantity;
        // A sold holding gains when the price falls: 3 lots sold for 10500 with a last price of
        // 3400 give 10500 - 10200 = 300, times the multiplier.
        const int64_t profit = (h.Side == demo::kBuy ? worth - h.Cost : h.Cost - worth) *
                               m_market.Contract(h.Contract).Multiplier;
        positions.push_back({m_market.Quote(h.Contract).Contract, h.Side, h.Quantity, h.AveragePrice(), last, profit});
    }
    return positions;
}

std::vector<demo::TOrderRecord> TDemoTrading::Orders(std::string_view traderID) const
{
    std::vector<demo::TOrderRecord> orders;
    for (const TOrder& o : m_orders)
        if (o.TraderID == traderID) orders.push_back(o.Record);
    return orders;
}

} // namespace tradeshell::sim
