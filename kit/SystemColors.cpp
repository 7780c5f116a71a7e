#include "SystemColors.h"

#include "Colors.h"

namespace tradeshell::kit {

uint32_t PaletteSystemColor(const QPalette& palette, int32_t index)
{
    auto active = [&](QPalette::ColorRole role) { return FromQColor(palette.color(QPalette::Active, role)); };
    switch (index) {
    case 0: return active(QPalette::Button);           // scroll bar: the classic scheme paints it as a button
    case 1: return active(QPalette::Dark);             // desktop
    case 2: return active(QPalette::Highlight);        // active caption
    case 3: return active(QPalette::Dark);             // inactive caption
    case 4: return active(QPalette::Window);           // menu
    case 5: return active(QPalette::Base);             // window: the inside of edits and lists
    case 6: return active(QPalette::Shadow);           // window frame
    case 7: return active(QPalette::WindowText);       // menu text
    case 8: return active(QPalette::Text);             // window text: text on the window colour
    case 9: return active(QPalette::HighlightedText);  // caption text
    case 10: return active(QPalette::Window);          // active border
    case 11: return active(QPalette::Window);          // inactive border
    case 12: return active(QPalette::Dark);            // application work space
    case 13: return active(QPalette::Highlight);
    case 14: return active(QPalette::HighlightedText);
    case 15: return active(QPalette::Button);          // button face
    case 16: return active(QPalette::Dark);            // button shadow
    case 17: return FromQColor(palette.color(QPalette::Disabled, QPalette::WindowText)); // grey text
    case 18: return active(QPalette::ButtonText);
    case 19: return active(QPalette::Midlight);        // inactive caption text
    case 20: return active(QPalette::Light);           // button highlight
    case 21: return active(QPalette::Shadow);          // 3D dark shadow
    case 22: return active(QPalette::Midlight);        // 3D light
    case 23: return active(QPalette::ToolTipText);     // info text
    case 24: return active(QPalette::ToolTipBase);     // info background
    case 26: return active(QPalette::Link);            // hot-tracked item
    case 27: return FromQColor(palette.color(QPalette::Active, QPalette::Highlight).lighter(150)); // caption gradient
    case 28: return active(QPalette::Mid);             // inactive caption gradient
    case 29: return active(QPalette::Highlight);       // menu highlight
    case 30: return active(QPalette::Window);          // menu bar
    default: return 0;                                 // 25 and anything outside 0..30 has no colour
    }
}

std::array<uint32_t, 31> PaletteSystemColors(const QPalette& palette)
{
    std::array<uint32_t, 31> colors{};
    for (size_t i = 0; i < colors.size(); ++i) colors[i] = PaletteSystemColor(palette, int32_t(i));
    return colors;
}

} // namespace tradeshell::kit
