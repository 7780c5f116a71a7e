// What the login window remembers between runs, and the demo installation's automatic login.
#pragma once

#include "TradeLogin.h"

#include <optional>
#include <string>

namespace demosys {

// The last trader id and route, in Login.ini of the user folder as it is before a login (Users/).
struct TRemembered {
    std::string TraderID;
    std::string Way;
};
TRemembered ReadRemembered(const std::string& userDir);
void WriteRemembered(const std::string& userDir, const TRemembered& remembered);

// Demo.ini [Login] AutoTraderID and AutoPassword of the program folder: a demo account that logs
// in without the window, for unattended demo runs. Only for demo accounts: the file is readable.
// std::nullopt unless both are set.
std::optional<TCredentials> ReadAutoLogin(const std::string& programDir);

} // namespace demosys
