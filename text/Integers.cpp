#include "Integers.h"

#include "Ascii.h"

#include <charconv>

namespace tradeshell {

std::optional<int32_t> ParseInt32(std::string_view text, TIntegerTrim trim)
{
    if (trim == TIntegerTrim::Blanks) text = TrimBlanks(text);
    if (trim == TIntegerTrim::Controls) text = TrimControls(text);
    // from_chars takes a "-" but no "+"; a "+" it must not see twice, nor "+-".
    bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
    int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace tradeshell
