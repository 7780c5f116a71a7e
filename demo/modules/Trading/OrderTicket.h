// The order ticket's checks, without any widget: what the trader typed becomes an order entry of
// the demo protocol, or a text that says what is wrong. The server checks again (band, funds);
// these checks catch what would only come back refused.
#pragma once

#include <DemoProtocol.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tradeshell::demo {

inline constexpr uint32_t kMaxOrderQuantity = 1000; // lots; the demo server refuses more

struct TTicketInput {
    std::string Contract;
    char Side = 0; // kBuy, kSell, or 0 when none is chosen
    std::string Price;
    std::string Quantity;
};

// Either an entry to send or an error text (UTF-8) for the status line.
struct TTicketCheck {
    std::optional<TOrderEntry> Entry;
    std::string Error;
};

TTicketCheck CheckTicket(const TTicketInput& input, uint32_t clientOrderID);

// The current security as the notice 0xE515 carries it: "WareID=<id>", optionally followed by
// byte 0x01 "BuyPrice=<bid>" and byte 0x01 "SalePrice=<ask>". Nothing for a text of another kind.
struct TWareChange {
    std::string Contract;
    std::string BuyPrice;
    std::string SalePrice;
};
std::optional<TWareChange> ParseWareChange(std::string_view text);

} // namespace tradeshell::demo
