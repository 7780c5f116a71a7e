// The demo's fixed data: its contracts, its demo-only accounts with their opening positions, and the
// news items it cycles through. Texts are UTF-8 here and go out in GBK.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tradeshell::sim {

struct TDemoContract {
    std::string_view ID;
    std::string_view Name;
    int32_t PreClose;   // hundredths of a yuan
    int32_t Step;       // the price step, hundredths
    int32_t Multiplier; // units per lot
};

struct TDemoHolding {
    std::string_view Contract;
    char Side;
    uint32_t Quantity;
    int32_t AveragePrice;
};

struct TDemoAccount {
    std::string_view TraderID;
    std::string_view Password; // demo only; only its digest travels
    std::string_view TraderName;
    std::string_view FirmID;
    std::string_view FirmName;
    int64_t Credit; // hundredths of a yuan
    std::vector<TDemoHolding> Holdings;
};

struct TDemoNews {
    std::string_view Caption;
    std::string_view Text;
};

const std::vector<TDemoContract>& DemoContracts();
const std::vector<TDemoAccount>& DemoAccounts();
const std::vector<TDemoNews>& DemoNews();

} // namespace tradeshell::sim
