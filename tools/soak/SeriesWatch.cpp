/*
 * Tracks the extremes of all samples and compares with the bound from the base sample on.
 */
#include "SeriesWatch.h"

#include <algorithm>

namespace tradeshell::soak {

void TSeriesWatch::Add(int64_t value, bool base)
{
    m_min = std::min(m_min, value);
    m_max = std::max(m_max, value);
    if (base && !m_hasBase) {
        m_hasBase = true;
        m_base = value;
    }
    // With base 22 and bound 32, 54 still passes and 55 exceeds. The flag is never cleared, so one
    // peak is enough.
    if (m_hasBase && value - m_base > m_bound) m_exceeded = true;
}

std::string TSeriesWatch::BoundText() const { return m_name + " +" + std::to_string(m_bound) + m_unit; }

std::string TSeriesWatch::Summary() const
{
    std::string text = m_name + ": min " + std::to_string(m_min) + m_unit + ", max " + std::to_string(m_max) + m_unit;
    if (m_hasBase) text += ", base " + std::to_string(m_base) + m_unit;
    text += ", bound +" + std::to_string(m_bound) + m_unit;
    if (m_exceeded) text += " EXCEEDED";
    return text;
}

} // namespace tradeshell::soak
