/*
 * Turns text into checked values in two independent ways. CheckTicket tests contract, side, price
 * and quantity in that order and stops at the first failure, so the trader sees one error at a
 * time. ParseWareChange splits a security notice into its fields and leaves the prices as text.
 */
#include "OrderTicket.h"

#include "common/Prices.h"

namespace tradeshell::demo {

namespace {

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Contracts of the demo market are letters and digits ("cu2603", "SR605").
bool IsContractCode(std::string_view code)
{
    if (code.empty() || code.size() > kContractSize) return false;
    for (char c : code)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

std::optional<uint32_t> ParseQuantity(std::string_view text)
{
    text = Trimmed(text);
    // Four digits hold the maximum of 1000 and keep value at 9999 or less, so it can't overflow;
    // "0005" gives 5, "00005" is refused.
    if (text.empty() || text.size() > 4) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + uint32_t(c - '0');
    }
    if (value == 0 || value > kMaxOrderQuantity) return std::nullopt;
    return value;
}

} // namespace

TTicketCheck CheckTicket(const TTicketInput& input, uint32_t clientOrderID)
{
    const std::string_view contract = Trimmed(input.Contract);
    if (contract.empty()) return {std::nullopt, "请输入合约代码"};
    if (!IsContractCode(contract)) return {std::nullopt, "合约代码无效"};
    if (input.Side != kBuy && input.Side != kSell) return {std::nullopt, "请选择买卖方向"};
    const std::optional<int32_t> price = ParsePrice(input.Price);
    if (!price) return {std::nullopt, "委托价格无效"};
    const std::optional<uint32_t> quantity = ParseQuantity(input.Quantity);
    if (!quantity) return {std::nullopt, "委托数量无效(1 至 1000 手)"};
    // contract is only a view into input, so the entry takes its own copy.
    return {TOrderEntry{clientOrderID, std::string(contract), input.Side, *price, *quantity}, {}};
}

std::optional<TWareChange> ParseWareChange(std::string_view text)
{
    constexpr std::string_view kWare = "WareID=", kBuyPrice = "BuyPrice=", kSalePrice = "SalePrice=";
    TWareChange change;
    bool first = true;
    // Each pass takes the part before the next 0x01: "WareID=cu2603", 0x01, "BuyPrice=72450.00"
    // gives the contract, then the bid, and SalePrice stays empty. The first part has to be
    // WareID; later parts may come in either order, and unknown ones are skipped.
    while (true) {
        const size_t end = text.find('\x01');
        const std::string_view part = text.substr(0, end);
        if (first) {
            if (part.substr(0, kWare.size()) != kWare) return std::nullopt;
            change.Contract = Trimmed(part.substr(kWare.size()));
            first = false;
        } else if (part.substr(0, kBuyPrice.size()) == kBuyPrice) {
            change.BuyPrice = Trimmed(part.substr(kBuyPrice.size()));
        } else if (part.substr(0, kSalePrice.size()) == kSalePrice) {
            change.SalePrice = Trimmed(part.substr(kSalePrice.size()));
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return change;
}

} // namespace tradeshell::demo
