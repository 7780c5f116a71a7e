// The Windows system colours ("clBtnFace", "clWindow", "clWindowText", "clHighlight", ...) in terms
// of a Qt palette, so that a skin that names one gets the colour the desktop's palette gives that
// part of a window. Installed into the skin service at start-up as its system-colour resolver.
#pragma once

#include "skins/SkinService.h"

#include <QPalette>

#include <array>
#include <cstdint>

namespace tradeshell::kit {

// The colour (0x00BBGGRR) of a system colour's index (0 scroll bar .. 30 menu bar) in a palette;
// black for an index without a colour.
uint32_t PaletteSystemColor(const QPalette& palette, int32_t index);

// Every index at once, taken from the palette as it is now.
std::array<uint32_t, 31> PaletteSystemColors(const QPalette& palette);

// Gives the skin service the application palette's colours. The palette is read once, here, so
// that look-ups from any thread never touch Qt. GUI thread, after the QApplication exists. The
// caller links ts_skins.
inline void InstallPaletteSystemColors(TSkinService& skins, const QPalette& palette)
{
    std::array<uint32_t, 31> colors = PaletteSystemColors(palette);
    skins.SetSystemColorResolver([colors](int32_t index) {
        return index >= 0 && size_t(index) < colors.size() ? colors[size_t(index)] : 0u;
    });
}

} // namespace tradeshell::kit
