// How style values of a skin read as numbers and switches. Header-only, so that every reader of
// style texts (the skin service, the control kit's theme set) reads them the same way.
#pragma once

#include "text/Ascii.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tradeshell {

// A decimal integer with an optional sign that fits 32 bits, or "$" and one to eight hexadecimal
// digits (the 32-bit pattern: "$FFFFFFFF" is -1). Blanks around the text are ignored.
inline std::optional<int32_t> StyleInteger(std::string_view text)
{
    std::string_view s = TrimBlanks(text);
    if (s.empty()) return std::nullopt;
    if (s[0] == '$') {
        s.remove_prefix(1);
        if (s.empty() || s.size() > 8) return std::nullopt;
        uint32_t value = 0;
        for (char c : s) {
            uint32_t digit;
            if (c >= '0' && c <= '9') digit = uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f') digit = uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') digit = uint32_t(c - 'A' + 10);
            else return std::nullopt;
            value = (value << 4) | digit;
        }
        return int32_t(value);
    }
    bool negative = s[0] == '-';
    if (s[0] == '-' || s[0] == '+') s.remove_prefix(1);
    if (s.empty() || s.size() > 10) return std::nullopt;
    int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return int32_t(value);
}

// "True" or "False" in any letter case, or an integer as StyleInteger reads it (0 false, anything
// else true); nothing for any other text, so that the caller keeps what it had.
inline std::optional<bool> StyleSwitch(std::string_view text)
{
    std::string_view s = TrimBlanks(text);
    if (EqualsNoCaseAscii(s, "true")) return true;
    if (EqualsNoCaseAscii(s, "false")) return false;
    if (std::optional<int32_t> number = StyleInteger(s)) return *number != 0;
    return std::nullopt;
}

} // namespace tradeshell
