// The demo's trading: its accounts, their orders and positions, and the matching of orders against
// the demo market's quotes. A buy fills at the ask once its price is at or above the ask, a sell at
// the bid once its price is at or below the bid, at most kLotsPerPass lots per order and pass; a pass
// runs when the order is entered and after every market step. Not thread-safe: its owner locks.
#pragma once

#include "DemoContent.h"
#include "DemoMarket.h"
#include "DemoProtocol.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tradeshell::sim {

inline constexpr uint32_t kLotsPerPass = 5;
// Larger orders are refused; it also keeps every margin figure far inside 64 bits.
inline constexpr uint32_t kMaxOrderQuantity = 1000;

// A notice for every connection of one trader.
struct TDemoNotice {
    std::string TraderID;
    uint16_t ProtocolID = 0;
    std::string Body;
};

struct TDemoEntryResult {
    std::string_view Code = demo::kOk;
    demo::TOrderAccepted Accepted; // when Code is "00000"
    std::vector<TDemoNotice> Notices; // fills first, then the order's new state
};

class TDemoTrading {
public:
    explicit TDemoTrading(const TDemoMarket& market);

    // The account, or nullptr when the trader id is unknown or the digest does not match (letter
    // case does not matter).
    const TDemoAccount* Login(std::string_view traderID, std::string_view passwordDigest) const;

    TDemoEntryResult Enter(const std::string& traderID, const demo::TOrderEntry& entry, uint32_t time);
    // A matching pass over every open order, after the market has moved.
    std::vector<TDemoNotice> Match(uint32_t time);

    std::vector<demo::TPosition> Positions(std::string_view traderID) const;
    std::vector<demo::TOrderRecord> Orders(std::string_view traderID) const;

private:
    struct THolding {
        std::string TraderID;
        size_t Contract = 0;
        char Side = demo::kBuy;
        uint32_t Quantity = 0;
        int64_t Cost = 0; // of the lots held, so that the average price stays exact
        int32_t AveragePrice() const { return int32_t(Cost / Quantity); }
    };
    struct TOrder {
        std::string TraderID;
        size_t Contract = 0;
        demo::TOrderRecord Record;
    };

    int64_t MarginInUse(std::string_view traderID) const;
    int64_t Margin(size_t contract, int32_t price, uint32_t quantity) const;
    // Fills what the quote allows; false when the order is not marketable.
    bool MatchOrder(TOrder& order, uint32_t time, std::vector<TDemoNotice>& notices);
    void AddToHolding(const std::string& traderID, size_t contract, char side, uint32_t quantity, int32_t price);

    const TDemoMarket& m_market;
    std::vector<std::string> m_digests; // per account, in DemoAccounts() order
    std::vector<THolding> m_holdings;   // in order of opening
    std::vector<TOrder> m_orders;       // in order of entry
    uint32_t m_nextOrderID = 1;
    uint32_t m_nextFillID = 1;
};

} // namespace tradeshell::sim
