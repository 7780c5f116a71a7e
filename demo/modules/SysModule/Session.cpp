/*
 * Turns a successful login into data-store keys and sets the trade clock. PublishLogin writes the
 * trader and firm keys and finishes with PublishClock, which can also run alone for a later clock
 * answer and then touches only the date keys and the clock.
 */
#include "Session.h"

#include "DemoText.h"

#include <chrono>

namespace demosys {

using namespace tradeshell;

namespace {

// A date of 0 gives an empty text, so the date keys are emptied rather than set to "0".
std::string DateDigits(uint32_t date) { return date ? std::to_string(date) : std::string(); }

} // namespace

double ServerDateTime(uint32_t date, uint32_t time)
{
    using namespace std::chrono;
    // The digits are split by division: 20240315 gives year 2024, month 3, day 15.
    const year_month_day day{year(int(date / 10000)), month(date / 100 % 100), std::chrono::day(date % 100)};
    if (!day.ok()) return 0;
    const auto epoch = sys_days(year(1899) / December / 30);
    const double days = double((sys_days(day) - epoch).count());
    // For 93015250 this gives h 9, m 30, s 15 and ms 250, which is 34215250 ms or about 0.39601 of
    // a day.
    const uint32_t ms = time % 1000, s = time / 1000 % 100, m = time / 100000 % 100, h = time / 10000000;
    return days + (((h * 60.0 + m) * 60.0 + s) * 1000.0 + ms) / 86400000.0;
}

void PublishLogin(IModuleService* service, const TCredentials& credentials, const TLoginOutcome& outcome)
{
    const demo::TLoginAnswer& answer = outcome.Answer;
    service->SetString("Trade.TraderID", credentials.TraderID.c_str());
    service->SetString("Trade.UserID", credentials.TraderID.c_str());
    service->SetString("Trade.FirmId", answer.FirmID.c_str());
    service->SetString("Trade.PWD", credentials.Password.c_str());
    service->SetString("Trade.Password", outcome.Digest.c_str());
    const std::string firmInfo = demo::GbkToUtf8(answer.FirmName) + " " + demo::GbkToUtf8(answer.TraderName) + "(" +
                                 credentials.TraderID + ")";
    // Each type is put in front of the key, as in "Quotes.Trade.FirmInfo".
    for (const char* type : kDemoTradeTypes)
        service->SetString((std::string(type) + ".Trade.FirmInfo").c_str(), firmInfo.c_str());
    service->SetString("Sys.FirstModule", kFirstModule);
    PublishClock(service, answer.Clock);
}

void PublishClock(IModuleService* service, const demo::TClock& clock)
{
    const std::string date = DateDigits(clock.SettlementDate);
    service->SetString("Trade.TDate", date.c_str());
    for (const char* type : kDemoTradeTypes)
        service->SetString((std::string(type) + ".Trade.TDate").c_str(), date.c_str());
    // An impossible server date yields 0 and leaves the trade clock as it was; the date keys above
    // are written regardless.
    if (const double now = ServerDateTime(clock.ServerDate, clock.ServerTime); now > 0) service->SetTradeTime(now);
}

} // namespace demosys
