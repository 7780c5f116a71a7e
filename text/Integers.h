// Decimal 32-bit integers as the shell's files write them (INI values, Network.xml attributes and
// URL ports, font specification fields). Every reader takes the same form: an optional "+" or "-"
// and decimal digits, leading zeros allowed; no hexadecimal, no fraction, no second sign, and a
// value outside 32 bits is unreadable rather than clamped, so that the caller's default applies.
// The readers differ only in the blanks they allow around the number, which each names.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tradeshell {

enum class TIntegerTrim {
    None,     // the text is the number alone (fields its caller has already trimmed)
    Blanks,   // spaces and tabs at both ends (INI values)
    Controls, // spaces and every control byte at both ends, line breaks included (XML attributes)
};

// The integer, or nothing when the text, trimmed as asked, is not one.
std::optional<int32_t> ParseInt32(std::string_view text, TIntegerTrim trim);

} // namespace tradeshell
