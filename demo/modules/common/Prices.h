// Prices as the demo protocol carries them (integer hundredths of a yuan) and as a trader reads and
// types them ("72450.00"). Shared by the sample modules; header-only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace tradeshell::demo {

// "72450.00", "-3.05"; withSign puts "+" before a positive value (a change).
inline std::string FormatPrice(int64_t hundredths, bool withSign = false)
{
    const bool negative = hundredths < 0;
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(hundredths) : uint64_t(hundredths);
    char text[32];
    std::snprintf(text, sizeof text, "%s%llu.%02llu", negative ? "-" : (withSign && magnitude ? "+" : ""),
                  static_cast<unsigned long long>(magnitude / 100), static_cast<unsigned long long>(magnitude % 100));
    return text;
}

// A positive price typed by a trader: digits with at most two decimals ("72450", "72450.5",
// "72450.50"); blanks around it are allowed. Anything else, zero, and values beyond the protocol's
// 32-bit field give nothing.
inline std::optional<int32_t> ParsePrice(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    int64_t value = 0;
    int integerDigits = 0, decimals = -1;
    for (char c : text) {
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9' || decimals == 2) return std::nullopt;
        value = value * 10 + (c - '0');
        if (decimals >= 0) ++decimals;
        else if (++integerDigits > 8) return std::nullopt; // keeps value far below overflow
    }
    if (integerDigits == 0) return std::nullopt; // "", ".", ".5"
    for (int d = decimals < 0 ? 0 : decimals; d < 2; ++d) value *= 10;
    if (value <= 0 || value > INT32_MAX) return std::nullopt;
    return int32_t(value);
}

} // namespace tradeshell::demo
