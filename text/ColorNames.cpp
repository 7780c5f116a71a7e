/*
 * Turns colour text into a 32-bit value and tells system colours from plain ones. ColorFromText
 * trims the text, looks it up in a fixed name table and hands it to ParseNumber only when no name
 * matches. Both write the result only on success, so a caller can preset a default and ignore a
 * failure.
 */
#include "ColorNames.h"

#include "Ascii.h"

#include <cstdlib>
#include <string>

namespace tradeshell {

namespace {

struct TColorName {
    std::string_view name;
    uint32_t color;
};

constexpr uint32_t System(uint32_t index) { return kSystemColorFlag | index; }

// Plain entries have the blue byte highest: clNavy is 0x800000 and clMaroon 0x000080. System index
// 25 has no name here, though IsSystemColor accepts it.
constexpr TColorName kColorNames[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clNone", kColorNone},
    {"clDefault", kColorDefault},
    {"clScrollBar", System(0)},
    {"clBackground", System(1)},
    {"clActiveCaption", System(2)},
    {"clInactiveCaption", System(3)},
    {"clMenu", System(4)},
    {"clWindow", System(5)},
    {"clWindowFrame", System(6)},
    {"clMenuText", System(7)},
    {"clWindowText", System(8)},
    {"clCaptionText", System(9)},
    {"clActiveBorder", System(10)},
    {"clInactiveBorder", System(11)},
    {"clAppWorkSpace", System(12)},
    {"clHighlight", System(13)},
    {"clHighlightText", System(14)},
    {"clBtnFace", System(15)},
    {"clBtnShadow", System(16)},
    {"clGrayText", System(17)},
    {"clBtnText", System(18)},
    {"clInactiveCaptionText", System(19)},
    {"clBtnHighlight", System(20)},
    {"cl3DDkShadow", System(21)},
    {"cl3DLight", System(22)},
    {"clInfoText", System(23)},
    {"clInfoBk", System(24)},
    {"clHotLight", System(26)},
    {"clGradientActiveCaption", System(27)},
    {"clGradientInactiveCaption", System(28)},
    {"clMenuHighlight", System(29)},
    {"clMenuBar", System(30)},
};

constexpr uint32_t kLastSystemIndex = 30; // COLOR_MENUBAR

bool HexDigit(char c, uint32_t& digit)
{
    if (c >= '0' && c <= '9') digit = uint32_t(c - '0');
    else if (c >= 'a' && c <= 'f') digit = uint32_t(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = uint32_t(c - 'A' + 10);
    else return false;
    return true;
}

bool ParseNumber(std::string_view s, uint32_t& color)
{
    if (s.empty()) return false;
    if (s[0] == '$') {
        // Eight digits fill 32 bits exactly, so the shift below never drops one; a lone "$" fails.
        if (s.size() < 2 || s.size() > 9) return false;
        uint32_t v = 0, d;
        for (char c : s.substr(1)) {
            if (!HexDigit(c, d)) return false;
            v = (v << 4) | d;
        }
        color = v;
        return true;
    }
    bool negative = s[0] == '-';
    if (s[0] == '-' || s[0] == '+') s.remove_prefix(1);
    // Ten digits reach at most 9,999,999,999, so the 64-bit sum cannot overflow before the range
    // check. Leading zeros count towards the ten.
    if (s.empty() || s.size() > 10) return false;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (negative) v = -v;
    // Signed and unsigned 32-bit values both pass. "-16777201" converts modulo 2^32 to 0xFF00000F,
    // the same value as clBtnFace.
    if (v < INT32_MIN || v > int64_t(UINT32_MAX)) return false;
    color = uint32_t(v);
    return true;
}

} // namespace

bool ColorFromText(std::string_view text, uint32_t& color)
{
    std::string_view s = TrimBlanks(text);
    for (const TColorName& entry : kColorNames) {
        if (EqualsNoCaseAscii(entry.name, s)) {
            color = entry.color;
            return true;
        }
    }
    return ParseNumber(s, color);
}

bool IsSystemColor(uint32_t color)
{
    // Both parts matter: kColorNone has the high byte 0x1F, and 0xFFFFFFFF, read from "-1",
    // carries the flag but its low 24 bits exceed 30.
    return (color & 0xFF000000) == kSystemColorFlag && (color & 0x00FFFFFF) <= kLastSystemIndex;
}

// The low byte is enough, because an accepted index is at most 30.
int32_t SystemColorIndex(uint32_t color) { return IsSystemColor(color) ? int32_t(color & 0xFF) : -1; }

} // namespace tradeshell
