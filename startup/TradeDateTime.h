// TTradeDateTime: the trade clock, a date-time (days since 1899-12-30) that runs on from the moment
// it was set by the millisecond tick. Modules may read and set it from any thread (packet providers
// run on link threads), so the two fields change and are read together under a small lock, a leaf:
// only the tick is read while it is held.
#pragma once

#include <cstdint>
#include <mutex>

namespace tradeshell {

// The current local date and time as days since 1899-12-30.
double NowAsDateTime();

class TTradeDateTime {
public:
    TTradeDateTime(); // the current local time
    double Get() const;
    void Set(double value);

private:
    mutable std::mutex m_mutex;
    double m_baseTime;
    uint32_t m_baseTick;
};

} // namespace tradeshell
