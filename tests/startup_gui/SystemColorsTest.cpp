// The GUI start-up's system colours: a real skin service over a Skin.xml that names system colours,
// given the colours of a palette.
#include "startup/gui/SystemColors.h"

#include "skins/SkinService.h"
#include "support/TempDir.h"

#include <QPalette>

#include <gtest/gtest.h>

namespace tradeshell::test {
namespace {

// Packs red into the lowest byte and blue into the third, so Rgb(1, 2, 3) is 0x00030201. Arguments
// are not masked, so each must stay within 0 to 255 or it spills into the next channel.
constexpr uint32_t Rgb(uint32_t red, uint32_t green, uint32_t blue) { return red | (green << 8) | (blue << 16); }

TEST(InstallSystemColors, SkinsNamingSystemColoursGetThePalettesColoursAsTheyWereAtInstallation)
{
    TTempDir dir;
    dir.WriteBytes("Skins/Skin.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Skins><scheme id="default">
  <color id="face" value="clBtnFace"/>
  <color id="text" value="clWindowText"/>
  <color id="grey" value="clGrayText"/>
  <color id="plain" value="$00112233"/>
</scheme></Skins>)");
    TSkinService skins(dir.PathOf("Skins/"), dir.PathOf("Users/"));

    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Button, QColor(1, 2, 3));
    // clWindowText is expected from the active Text role; WindowText is set here only for the
    // disabled group, which clGrayText is expected to use.
    palette.setColor(QPalette::Active, QPalette::Text, QColor(4, 5, 6));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(7, 8, 9));
    InstallSystemColors(skins, palette);
    // Changed after the installation on purpose: a lookup that still read this palette would give
    // 200, 200, 200 for "face" instead of 1, 2, 3.
    palette.setColor(QPalette::Active, QPalette::Button, QColor(200, 200, 200));

    EXPECT_EQ(skins.GetColor("face", 0), Rgb(1, 2, 3));
    EXPECT_EQ(skins.GetColor("text", 0), Rgb(4, 5, 6));
    EXPECT_EQ(skins.GetColor("grey", 0), Rgb(7, 8, 9));
    // A literal value passes through with its bytes in the same order, which in Rgb's layout means
    // red 0x33, green 0x22, blue 0x11.
    EXPECT_EQ(skins.GetColor("plain", 0), 0x00112233u);
}

} // namespace
} // namespace tradeshell::test
