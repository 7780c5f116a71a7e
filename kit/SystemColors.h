// The Windows system colours ("clBtnFace", "clWindow", "clWindowText", "clHighlight", ...) in terms
// of a Qt palette, so that a skin that names one gets the colour the desktop's palette gives that
// part of a window. The GUI start-up hands them to the skin service.
#pragma once

#include <QPalette>

#include <array>
#include <cstdint>

namespace tradeshell::kit {

// The colour (0x00BBGGRR) of a system colour's index (0 scroll bar .. 30 menu bar) in a palette;
// black for an index without a colour.
uint32_t PaletteSystemColor(const QPalette& palette, int32_t index);

// Every index at once, taken from the palette as it is now.
std::array<uint32_t, 31> PaletteSystemColors(const QPalette& palette);

} // namespace tradeshell::kit
