/*
 * Checks ColorFromText against a table of colour names and numbers, then against texts it must
 * refuse, and checks how IsSystemColor and SystemColorIndex split up the resulting values. Plain
 * colours keep red in the low byte, so clRed is 0x0000FF and clBlue 0xFF0000. System colours carry
 * 0xFF in the top byte and their index in the low one, which ties the names in the first test to
 * the indexes in the last.
 */
#include "text/ColorNames.h"

#include <gtest/gtest.h>

namespace tradeshell {
namespace {

TEST(ColorNames, NamesAndNumbers)
{
    struct TCase {
        const char* text;
        uint32_t color;
    };
    const TCase cases[] = {
        {"clBlack", 0x000000},     {"clMaroon", 0x000080},   {"clGreen", 0x008000},
        {"clOlive", 0x008080},     {"clNavy", 0x800000},     {"clPurple", 0x800080},
        {"clTeal", 0x808000},      {"clGray", 0x808080},     {"clSilver", 0xC0C0C0},
        {"clRed", 0x0000FF},       {"clLime", 0x00FF00},     {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000},      {"clFuchsia", 0xFF00FF},  {"clAqua", 0xFFFF00},
        {"clWhite", 0xFFFFFF},     {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
        {"clCream", 0xF0FBFF},     {"clMedGray", 0xA4A0A0},  {"clNone", 0x1FFFFFFF},
        {"clDefault", 0x20000000}, {"CLYELLOW", 0x00FFFF},   {" clRed ", 0x0000FF},
        {"clScrollBar", 0xFF000000}, {"clBtnFace", 0xFF00000F}, {"cl3DDkShadow", 0xFF000015},
        {"clInfoBk", 0xFF000018},  {"clHotLight", 0xFF00001A}, {"clMenuBar", 0xFF00001E},
        {"255", 255},              {"+16", 16},              {"-16777201", 0xFF00000F},
        {"4294967295", 0xFFFFFFFF}, {"$FF", 0xFF},           {"$00ff8000", 0x00FF8000},
        {"$FFFFFFFF", 0xFFFFFFFF},
    };
    for (const TCase& c : cases) {
        // No case expects this value, so a call that returns true without setting the colour still
        // fails.
        uint32_t color = 0xDEADBEEF;
        EXPECT_TRUE(ColorFromText(c.text, color)) << c.text;
        EXPECT_EQ(color, c.color) << c.text;
    }
}

TEST(ColorNames, OtherTextsAreNoColour)
{
    // Set once and compared after the loop: a refused text must leave the caller's colour alone.
    // 4294967296 is one past the largest 32-bit value.
    uint32_t color = 0x123456;
    for (const char* bad : {"", "cl", "clYellowish", "Yellow", "$", "$123456789", "$12G", "12px", "-",
                            "4294967296", "-2147483649", "0x10", "1 2"})
        EXPECT_FALSE(ColorFromText(bad, color)) << bad;
    EXPECT_EQ(color, 0x123456u);
}

TEST(ColorNames, SystemColours)
{
    EXPECT_TRUE(IsSystemColor(0xFF00000F));
    EXPECT_EQ(SystemColorIndex(0xFF00000F), 15);
    EXPECT_EQ(SystemColorIndex(0xFF000000), 0);
    EXPECT_EQ(SystemColorIndex(0xFF00001E), 30);
    // Near misses: 0xFF00001F has index 31, one past the last, and 0xFE00000F has a good index
    // under the wrong top byte.
    for (uint32_t other : {0x00FFFFFFu, 0x1FFFFFFFu, 0x20000000u, 0xFF00001Fu, 0xFE00000Fu}) {
        EXPECT_FALSE(IsSystemColor(other)) << std::hex << other;
        EXPECT_EQ(SystemColorIndex(other), -1) << std::hex << other;
    }
}

} // namespace
} // namespace tradeshell
