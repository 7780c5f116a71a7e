// One sampled series of the soak: its smallest and largest value, and whether it grew past its
// bound over the base sample taken once the run has warmed up.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace tradeshell::soak {

class TSeriesWatch {
public:
    TSeriesWatch(std::string name, std::string unit, int64_t bound)
        : m_name(std::move(name)), m_unit(std::move(unit)), m_bound(bound)
    {
    }

    // base: this sample is the one the bound counts from.
    void Add(int64_t value, bool base);

    bool Exceeded() const { return m_exceeded; }
    int64_t Min() const { return m_min; }
    int64_t Max() const { return m_max; }
    const std::string& Name() const { return m_name; }
    // "descriptors: min 20, max 25, base 22, bound +32"
    std::string Summary() const;
    // "descriptors +32"
    std::string BoundText() const;

private:
    std::string m_name;
    std::string m_unit;
    int64_t m_bound;
    bool m_hasBase = false;
    int64_t m_base = 0;
    int64_t m_min = std::numeric_limits<int64_t>::max();
    int64_t m_max = std::numeric_limits<int64_t>::min();
    bool m_exceeded = false;
};

} // namespace tradeshell::soak
