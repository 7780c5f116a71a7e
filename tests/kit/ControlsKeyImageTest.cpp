/*
 * Tests a key that shows a lower and an upper text, or one frame of a glyph strip. The Shift and
 * Caps Lock states pick the current text, and ShiftIsUpper decides whether Caps Lock has a say.
 * The checks go from that choice to the drawn picture and the number of repaints, then to the
 * frame taken from the strip.
 */
#include "kit/MoreImage.h"

#include "KitTestSupport.h"
#include "kit/Colors.h"

#include <gtest/gtest.h>

#include <memory>

namespace tradeshell::kit {
namespace {

using test::At;
using test::Render;
using K = TKeyState;

// Fixes both sizes, 12 pixels for the normal font and 9 for the tiny one, so keys rendered for
// comparison cannot differ by font.
void SetKeyFont(TRbMoreImage& key)
{
    QFont font = key.font();
    font.setPixelSize(12);
    key.setFont(font);
    QFont tiny = font;
    tiny.setPixelSize(9);
    key.SetTinyFont(tiny);
}

TEST(KeyImage, CurrentTextFollowsShiftAndCapsLock)
{
    struct TCase {
        bool shiftIsUpper;
        K shift, caps;
        bool upper;
    };
    // With ShiftIsUpper the result follows Shift and ignores Caps Lock. Without it either one is
    // enough, and both down still give the upper text: they do not cancel out.
    const TCase cases[] = {
        {true, K::ksUp, K::ksUp, false},    {true, K::ksDown, K::ksUp, true},    {true, K::ksUp, K::ksDown, false},
        {true, K::ksDown, K::ksDown, true}, {false, K::ksUp, K::ksUp, false},    {false, K::ksDown, K::ksUp, true},
        {false, K::ksUp, K::ksDown, true},  {false, K::ksDown, K::ksDown, true},
    };
    for (const TCase& c : cases) {
        TRbMoreImage key;
        key.SetLowerStr(QStringLiteral("a"));
        key.SetUpperStr(QStringLiteral("A"));
        key.SetShiftIsUpper(c.shiftIsUpper);
        key.SetShiftState(c.shift);
        key.SetCapsLockState(c.caps);
        EXPECT_EQ(key.property("CurrentText").toString(), c.upper ? QStringLiteral("A") : QStringLiteral("a"))
            << "ShiftIsUpper " << c.shiftIsUpper << " shift " << int(c.shift) << " caps " << int(c.caps);
    }
}

TEST(KeyImage, TwoTextKeyDrawsTheCurrentTextLargeAndTheOtherSmall)
{
    // "1" over "!" with Shift down must look exactly like "!" over "1" with Shift up.
    auto makeKey = [](const char* lower, const char* upper, K shift) {
        auto key = std::make_unique<TRbMoreImage>();
        key->resize(23, 22);
        key->SetDrawCharNum(TDrawCharNum::dcnTwo);
        key->SetShiftIsUpper(true);
        key->SetLowerStr(QString::fromUtf8(lower));
        key->SetUpperStr(QString::fromUtf8(upper));
        key->SetShiftState(shift);
        SetKeyFont(*key);
        return key;
    };
    // Both keys have "!" as current text and "1" as the other, reached by opposite routes, so a
    // differing pixel would mean that drawing depends on more than which text is current.
    auto shifted = makeKey("1", "!", K::ksDown);
    auto swapped = makeKey("!", "1", K::ksUp);
    EXPECT_EQ(shifted->CurrentText(), QStringLiteral("!"));
    EXPECT_EQ(Render(*shifted), Render(*swapped));
    EXPECT_EQ(Render(*shifted, 2.0), Render(*swapped, 2.0));

    const QImage down = Render(*shifted);
    shifted->SetShiftState(K::ksUp);
    EXPECT_NE(Render(*shifted), down);
}

TEST(KeyImage, RepaintsOnlyWhenItsTextChanges)
{
    TRbMoreImage key;
    key.resize(23, 22);
    key.SetLowerStr(QStringLiteral("1"));
    key.SetUpperStr(QStringLiteral("!"));
    key.SetShiftIsUpper(true);
    key.show();
    // Lets the paint from show() happen before counting starts, so the counter sees only what the
    // state changes cause.
    test::ProcessEvents();
    test::TPaintCounter counter(key);

    key.SetCapsLockState(K::ksDown);
    test::ProcessEvents();
    EXPECT_EQ(counter.count, 0) << "Caps Lock does not change a key whose Shift alone gives the upper text";
    key.SetShiftState(K::ksDown);
    test::ProcessEvents();
    EXPECT_EQ(counter.count, 1);
}

TEST(KeyImage, GlyphFramesShowNormalHotAndDownStretched)
{
    // The keyboard's glyph: three 7-pixel frames and an empty fourth, stretched over the key.
    QImage glyph(28, 22, QImage::Format_ARGB32);
    glyph.fill(Qt::transparent);
    // Each frame has its own fill, so one pixel away from the border tells which frame was drawn.
    const uint32_t colors[] = {Rgb(254, 244, 224), Rgb(255, 255, 254), Rgb(250, 250, 250)};
    for (int frame = 0; frame < 3; ++frame)
        for (int y = 0; y < 22; ++y)
            for (int x = frame * 7; x < frame * 7 + 7; ++x)
                glyph.setPixelColor(x, y, ToQColor(x == frame * 7 || y == 0 ? Rgb(64, 128, 255) : colors[frame]));
    TRbMoreImage key;
    key.resize(23, 22);
    key.SetGlyph(glyph);
    // Four frames in 28 pixels are 7 wide each; stretched to the key's 23, x = 20 falls in the
    // fill and x = 0 on the border line.
    key.SetNumGlyphs(4);
    key.SetStretch(true);
    key.SetLimitWidth(2);
    EXPECT_EQ(At(Render(key), 0, 11), Rgb(64, 128, 255)) << "the frame line stays at the edge";
    EXPECT_EQ(At(Render(key), 20, 11), colors[0]);
    key.SetDown(true);
    EXPECT_EQ(At(Render(key), 20, 11), colors[2]);
}

} // namespace
} // namespace tradeshell::kit
