#include "TradeDateTime.h"

#include "TickClock.h"

#include <ctime>

namespace tradeshell {

namespace {

constexpr double kUnixEpochAsDateTime = 25569.0; // 1970-01-01 counted from 1899-12-30
constexpr double kMillisecondsPerDay = 86400000.0;

} // namespace

double NowAsDateTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    // The local wall clock: UTC seconds shifted by the zone's offset at that moment (summer time
    // included), with the milliseconds of the current second.
    long long localMs = (static_cast<long long>(now.tv_sec) + local.tm_gmtoff) * 1000LL + now.tv_nsec / 1000000;
    return kUnixEpochAsDateTime + double(localMs) / kMillisecondsPerDay;
}

TTradeDateTime::TTradeDateTime() : m_baseTime(NowAsDateTime()), m_baseTick(GetTickCount()) {}

double TTradeDateTime::Get() const
{
    std::lock_guard lock(m_mutex);
    return m_baseTime + double(TicksBetween(m_baseTick, GetTickCount())) / kMillisecondsPerDay;
}

void TTradeDateTime::Set(double value)
{
    std::lock_guard lock(m_mutex);
    m_baseTime = value;
    m_baseTick = GetTickCount();
}

} // namespace tradeshell
