/*
 * Lays comma-separated font texts over a TFontDescription and checks which parts change. The
 * fields come in the order name, size, style letters, pitch, colour, charset. Tests that need to
 * see a part being kept start from Styled(), whose values differ from those the text would have
 * set. An unreadable number or charset leaves its part alone and the call still returns true,
 * while an unreadable colour ends the call with false. CharsetFromText, the reader for charset
 * names and numbers, is tested alone at the end.
 */
#include "text/FontSpec.h"

#include <gtest/gtest.h>

namespace tradeshell {
namespace {

// All four styles are on, so a text that names some of them shows the others being cleared.
TFontDescription Styled()
{
    TFontDescription font;
    font.name = "宋体";
    font.size = 12;
    font.bold = font.italic = font.underline = font.strikeOut = true;
    font.pitch = 2;
    font.color = 0x123456;
    font.charset = 0;
    return font;
}

TEST(FontSpec, EveryFieldApplies)
{
    TFontDescription font;
    EXPECT_TRUE(ApplyFontSpec("隶书,22,B,0,clYellow,GB2312_CHARSET", font));
    EXPECT_EQ(font.name, "隶书");
    EXPECT_EQ(font.size, 22);
    EXPECT_TRUE(font.bold);
    EXPECT_FALSE(font.italic || font.underline || font.strikeOut);
    EXPECT_EQ(font.pitch, 0);
    // Red sits in the lowest byte and green in the next, so yellow is 0x00FFFF.
    EXPECT_EQ(font.color, 0x00FFFFu);
    EXPECT_EQ(font.charset, 134);

    // Reuses the font filled above, so each value must be overwritten. Blanks around a field are
    // dropped, style letters count in either case, the x in "xuSi" sets nothing, and fields after
    // the sixth are ignored.
    EXPECT_TRUE(ApplyFontSpec(" Arial , 10 , xuSi , 1 , $0000FF , 0 , ignored , more", font));
    EXPECT_EQ(font.name, "Arial");
    EXPECT_EQ(font.size, 10);
    EXPECT_FALSE(font.bold);
    EXPECT_TRUE(font.italic && font.underline && font.strikeOut);
    EXPECT_EQ(font.pitch, 1);
    EXPECT_EQ(font.color, 0x0000FFu) << "lowest byte red";
    EXPECT_EQ(font.charset, 0);
}

TEST(FontSpec, EmptyFieldsKeepButEmptyStylesClear)
{
    TFontDescription font = Styled();
    // The style field replaces the whole set: BU switches italic and strikeOut off, while the
    // empty size field keeps 12.
    EXPECT_TRUE(ApplyFontSpec("微软雅黑,,BU", font));
    EXPECT_EQ(font.name, "微软雅黑");
    EXPECT_EQ(font.size, 12);
    EXPECT_TRUE(font.bold && font.underline);
    EXPECT_FALSE(font.italic || font.strikeOut);

    font = Styled();
    // Six fields, all empty. The style field is present, so it means "no styles"; the other five
    // keep their parts.
    EXPECT_TRUE(ApplyFontSpec(",,,,,", font));
    EXPECT_FALSE(font.bold || font.italic || font.underline || font.strikeOut);
    TFontDescription expected = Styled();
    EXPECT_EQ(font.name, expected.name);
    EXPECT_EQ(font.size, expected.size);
    EXPECT_EQ(font.pitch, expected.pitch);
    EXPECT_EQ(font.color, expected.color);
    EXPECT_EQ(font.charset, expected.charset);

    font = Styled();
    EXPECT_TRUE(ApplyFontSpec("Arial,14", font)) << "absent fields are not empty ones";
    EXPECT_TRUE(font.bold && font.strikeOut);
}

TEST(FontSpec, UnreadableNumbersAndCharsetsKeepTheirPart)
{
    TFontDescription font = Styled();
    // Each unreadable field is skipped by itself, so clRed is still applied after the bad pitch.
    EXPECT_TRUE(ApplyFontSpec("Arial,big,B,fixed,clRed,KLINGON_CHARSET", font));
    EXPECT_EQ(font.size, 12);
    EXPECT_EQ(font.pitch, 2);
    EXPECT_EQ(font.color, 0x0000FFu);
    EXPECT_EQ(font.charset, 0);
    // 99999999999 does not fit 32 bits, pitch 7 is a number but is not taken, and 300 is above the
    // highest charset, 255. The empty colour counts as absent, not as bad, so the result is true.
    EXPECT_TRUE(ApplyFontSpec("Arial,99999999999,B,7,,300", font));
    EXPECT_EQ(font.size, 12);
    EXPECT_EQ(font.pitch, 2);
    EXPECT_EQ(font.charset, 0);
    EXPECT_TRUE(ApplyFontSpec(",,,,,chinesebig5_charset", font));
    EXPECT_EQ(font.charset, 136);
    EXPECT_TRUE(ApplyFontSpec(",,,,,128", font));
    EXPECT_EQ(font.charset, 128);
}

TEST(FontSpec, NumberFieldsAreSignedDecimalsAlone)
{
    TFontDescription font = Styled();
    // Leading zeros do not count towards the range, so a long run of digits is still a small
    // number.
    EXPECT_TRUE(ApplyFontSpec("Arial,+00000000016,B,+1,,0000000000134", font));
    EXPECT_EQ(font.size, 16);
    EXPECT_EQ(font.pitch, 1);
    EXPECT_EQ(font.charset, 134);
    font = Styled();
    // Had any of these forms been read, size, pitch or charset would differ from Styled(); the
    // checks after the second call cover both texts.
    EXPECT_TRUE(ApplyFontSpec("Arial,\n16,B,+-1,,\r\n128", font)) << "a line break is no blank here";
    EXPECT_TRUE(ApplyFontSpec("Arial,0x10,B,$1,,1e2", font));
    EXPECT_EQ(font.size, 12);
    EXPECT_EQ(font.pitch, 2);
    EXPECT_EQ(font.charset, 0);
}

TEST(FontSpec, BadColourStopsTheWalk)
{
    TFontDescription font = Styled();
    // Fields are applied from left to right and nothing is rolled back: name to pitch stay changed
    // although the call returns false. DEFAULT_CHARSET would have set 1.
    EXPECT_FALSE(ApplyFontSpec("黑体,16,I,1,clNoSuchColour,DEFAULT_CHARSET", font));
    EXPECT_EQ(font.name, "黑体");
    EXPECT_EQ(font.size, 16);
    EXPECT_TRUE(font.italic);
    EXPECT_FALSE(font.bold);
    EXPECT_EQ(font.pitch, 1);
    EXPECT_EQ(font.color, 0x123456u);
    EXPECT_EQ(font.charset, 0) << "the field after the bad colour is not applied";
}

TEST(FontSpec, BaseIsCopiedFirst)
{
    TFontDescription base = Styled();
    TFontDescription font;
    // The text goes on top of the copied base, so whatever it leaves out comes from base and not
    // from the font's own values.
    EXPECT_TRUE(ApplyFontSpec(",20", font, &base));
    EXPECT_EQ(font.name, "宋体");
    EXPECT_EQ(font.size, 20);
    EXPECT_TRUE(font.bold);
    EXPECT_EQ(font.color, 0x123456u);
    EXPECT_EQ(base.size, 12);

    // Target and base may be the same object; copying it onto itself must not lose the name.
    TFontDescription self = Styled();
    EXPECT_TRUE(ApplyFontSpec("", self, &self));
    EXPECT_EQ(self.name, "宋体");
}

TEST(Charset, NamesAndNumbers)
{
    struct TCase {
        const char* text;
        int32_t charset;
    };
    const TCase cases[] = {
        {"ANSI_CHARSET", 0},      {"default_charset", 1}, {"SYMBOL_CHARSET", 2},
        {"MAC_CHARSET", 77},      {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129},
        {"JOHAB_CHARSET", 130},   {"GB2312_CHARSET", 134}, {"GREEK_CHARSET", 161},
        {"TURKISH_CHARSET", 162}, {"VIETNAMESE_CHARSET", 163}, {"HEBREW_CHARSET", 177},
        {"ARABIC_CHARSET", 178},  {"BALTIC_CHARSET", 186}, {"RUSSIAN_CHARSET", 204},
        {"THAI_CHARSET", 222},    {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255},
        {"255", 255},             {" 0 ", 0},
    };
    for (const TCase& c : cases) {
        // No case expects -1, so a call that returns true without setting the output fails here.
        int32_t charset = -1;
        EXPECT_TRUE(CharsetFromText(c.text, charset)) << c.text;
        EXPECT_EQ(charset, c.charset) << c.text;
    }
    int32_t charset = 7;
    // A failed call must leave the output alone, hence one variable for all five. 256 is one past
    // the range, and $86 would be 134 if hexadecimal were accepted.
    for (const char* bad : {"", "GB2312", "256", "-1", "$86"}) EXPECT_FALSE(CharsetFromText(bad, charset)) << bad;
    EXPECT_EQ(charset, 7);
}

} // namespace
} // namespace tradeshell
