// The font specification text of the configuration files, "隶书,22,B,0,clYellow,GB2312_CHARSET":
// name, size in points, styles, pitch, colour, character set. The GUI turns the description into
// a QFont; nothing here knows the toolkit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tradeshell {

struct TFontDescription {
    std::string name;
    int32_t size = 9; // points
    bool bold = false, italic = false, underline = false, strikeOut = false;
    int32_t pitch = 0;  // 0 default, 1 variable, 2 fixed
    uint32_t color = 0; // 0x00BBGGRR or a system colour
    int32_t charset = 1;
};

// Copies base into font first when given, then applies the fields from the left, each at once.
// An empty field keeps its part of the font, except the styles, which an empty field clears; a
// size, pitch or character set that cannot be read keeps its part too. A colour that is neither
// a name nor a number stops the walk: false, and the fields before it stay applied.
bool ApplyFontSpec(std::string_view spec, TFontDescription& font, const TFontDescription* base = nullptr);

// A Windows character-set name such as "GB2312_CHARSET" (any letter case) or its number 0..255.
bool CharsetFromText(std::string_view text, int32_t& charset);

} // namespace tradeshell
