// The system colours a skin may name, taken from a Qt palette.
#include "kit/SystemColors.h"

#include "kit/Colors.h"
#include "text/ColorNames.h"

#include <QPalette>

#include <gtest/gtest.h>

namespace tradeshell::test {
namespace {

using kit::FromQColor;

// Every role its own colour, so that a mapping to the wrong role shows.
QPalette DistinctPalette()
{
    // The red part is n itself and n counts on across the three groups, so no two colours set here
    // are alike, and Active taken for Disabled shows just as a wrong role does. This holds while n
    // stays below 256, and three groups of some twenty roles leave ample room. For n = 40 the
    // colour is (40, 215, 24), since 280 wraps to 24.
    QPalette palette;
    int n = 0;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled, QPalette::Inactive})
        for (int role = 0; role < QPalette::NColorRoles; ++role, ++n)
            if (role != QPalette::NoRole)
                palette.setColor(group, QPalette::ColorRole(role), QColor(n, 255 - n, (n * 7) % 256));
    return palette;
}

TEST(ThemeSystemColors, NamedSystemColoursTakeTheirPaletteRole)
{
    const QPalette palette = DistinctPalette();
    struct TCase {
        const char* name;
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    };
    // clGrayText alone reads the Disabled group; the other names come from Active.
    const TCase cases[] = {
        {"clBtnFace", QPalette::Active, QPalette::Button},
        {"clBtnText", QPalette::Active, QPalette::ButtonText},
        {"clBtnHighlight", QPalette::Active, QPalette::Light},
        {"clBtnShadow", QPalette::Active, QPalette::Dark},
        {"clWindow", QPalette::Active, QPalette::Base},
        {"clWindowText", QPalette::Active, QPalette::Text},
        {"clMenu", QPalette::Active, QPalette::Window},
        {"clMenuText", QPalette::Active, QPalette::WindowText},
        {"clHighlight", QPalette::Active, QPalette::Highlight},
        {"clHighlightText", QPalette::Active, QPalette::HighlightedText},
        {"clGrayText", QPalette::Disabled, QPalette::WindowText},
        {"clInfoBk", QPalette::Active, QPalette::ToolTipBase},
        {"clInfoText", QPalette::Active, QPalette::ToolTipText},
        {"cl3DDkShadow", QPalette::Active, QPalette::Shadow},
        {"clHotLight", QPalette::Active, QPalette::Link},
    };
    for (const TCase& c : cases) {
        uint32_t color = 0;
        ASSERT_TRUE(ColorFromText(c.name, color)) << c.name;
        // The name becomes a colour value first, SystemColorIndex then takes the table position
        // out of it, and that position is what the palette is asked with.
        EXPECT_EQ(kit::PaletteSystemColor(palette, SystemColorIndex(color)), FromQColor(palette.color(c.group, c.role)))
            << c.name;
    }
    // Position 25 lies inside the table of 31 entries and still answers 0. Positions 31 and -1 lie
    // just outside it and answer 0 as well instead of failing.
    EXPECT_EQ(kit::PaletteSystemColor(palette, 25), 0u);
    EXPECT_EQ(kit::PaletteSystemColor(palette, 31), 0u);
    EXPECT_EQ(kit::PaletteSystemColor(palette, -1), 0u);
}

TEST(ThemeSystemColors, TheTableHoldsThePaletteAsItWasTaken)
{
    QPalette palette = DistinctPalette();
    const std::array<uint32_t, 31> colors = kit::PaletteSystemColors(palette);
    palette.setColor(QPalette::Active, QPalette::Button, Qt::red);
    // The array holds copied values, so the later change to Button must not reach entry 15.
    EXPECT_NE(colors[15], FromQColor(palette.color(QPalette::Active, QPalette::Button)));
    // The local palette has been altered by now, so a fresh one supplies the expected values.
    for (int32_t index = 0; index < 31; ++index)
        EXPECT_EQ(colors[size_t(index)], kit::PaletteSystemColor(DistinctPalette(), index)) << index;
}

} // namespace
} // namespace tradeshell::test
