// Colour values as the configuration and skin files write them: 0x00BBGGRR (lowest byte red),
// the Delphi colour names ("clYellow", "clBtnFace", ...) and numbers.
#pragma once

#include <cstdint>
#include <string_view>

namespace tradeshell {

inline constexpr uint32_t kColorNone = 0x1FFFFFFF;    // clNone
inline constexpr uint32_t kColorDefault = 0x20000000; // clDefault
// A system colour is this flag plus its COLOR_ index (clBtnFace = 0xFF00000F).
inline constexpr uint32_t kSystemColorFlag = 0xFF000000;

// A colour name (any letter case), a decimal number (a negative one is the 32-bit pattern, as
// system colours are written in signed form) or "$" and up to eight hexadecimal digits. Blanks
// around the text are ignored. False, with color unchanged, for anything else.
bool ColorFromText(std::string_view text, uint32_t& color);

// The flag and an index of 0 (scroll bar) .. 30 (menu bar).
bool IsSystemColor(uint32_t color);

// The COLOR_ index of a system colour, or -1 for any other colour.
int32_t SystemColorIndex(uint32_t color);

} // namespace tradeshell
