// ASCII-only text helpers shared by the readers of the shell's files (INI keys, XML names, style
// values, font and colour names): letter case and blanks are ASCII there, and every other byte
// (GBK, UTF-8) compares and stays as it is. Header-only and without Qt.
#pragma once

#include <string>
#include <string_view>

namespace tradeshell {

constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// A copy with the ASCII letters in lower case (keys of case-insensitive look-ups).
inline std::string LowerAscii(std::string_view s)
{
    std::string lower(s);
    for (char& c : lower) c = LowerAscii(c);
    return lower;
}

// Equal but for the letter case of ASCII letters.
constexpr bool EqualsNoCaseAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// Without the spaces and tabs at both ends.
constexpr std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Without the spaces and control bytes at both ends (line breaks included).
constexpr std::string_view TrimControls(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

} // namespace tradeshell
