// The data-store keys a login leaves behind, and the trade clock. The status bar, the lock screen,
// the IM plug-in and the restart read them; the pages read the trader and the firm.
#pragma once

#include "DemoProtocol.h"
#include "TradeLogin.h"

#include <tradeshell/tradeshell.h>

#include <string>

namespace demosys {

// The trade types of the demo's pages (Trading, Quotes): each gets its own trade date and firm
// line. "Trade" stays for the modules that read the keys under the trade link's name.
inline constexpr const char* kDemoTradeTypes[] = {"Trade", "Trading", "Quotes"};
// The page the main window opens first.
inline constexpr char kFirstModule[] = "Quotes";

// Writes the trader's keys. credentials.Password becomes "Trade.PWD", which the shell hands to a
// restarted copy and to the IM plug-in; the lock screen checks against the digest.
void PublishLogin(tradeshell::IModuleService* service, const TCredentials& credentials, const TLoginOutcome& outcome);

// The trade date keys and the trade clock from the server's clock.
void PublishClock(tradeshell::IModuleService* service, const tradeshell::demo::TClock& clock);

// A server date (yyyymmdd) and time (hhmmssmmm) as days since 1899-12-30; 0 for an impossible date.
double ServerDateTime(uint32_t date, uint32_t time);

} // namespace demosys
