// The kit and dialog renderers, drawn into images: colours are read from the glyphs' pixels (the
// font is drawn without antialiasing, so every ink pixel has the pen's colour), lines from the
// bands of rows that carry ink, and the dialog's line counter as it comes back.
#include "kit/Colors.h"
#include "kit/MarkupPainter.h"
#include "kit/Theme.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <set>
#include <string>
#include <vector>

namespace tradeshell::kit {
namespace {

const QColor kInitialPen(100, 100, 100);
const QColor kSavedDefault(0, 85, 156);

QFont TestFont()
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(14);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

enum class TRenderer { Kit, Dialog };

// A drawing on a white canvas and the painter's state as the markup left it.
struct TDrawing {
    QImage image;
    QFont font;
    QColor pen;
    int lines = 1;
};

TDrawing Draw(TRenderer renderer, const std::string& text, const QRect& rect, int lineGap = 0, qreal pixelRatio = 1,
              QSize canvas = QSize(400, 300))
{
    TDrawing drawing;
    drawing.image = QImage(canvas * pixelRatio, QImage::Format_ARGB32);
    drawing.image.setDevicePixelRatio(pixelRatio);
    drawing.image.fill(Qt::white);
    QPainter painter(&drawing.image);
    painter.setFont(TestFont());
    painter.setPen(kInitialPen);
    if (renderer == TRenderer::Kit)
        DrawMarkup(painter, text, rect, lineGap);
    else
        DrawDialogMarkup(painter, text, rect, drawing.lines);
    drawing.font = painter.font();
    drawing.pen = painter.pen().color();
    return drawing;
}

bool IsInk(const QImage& image, int x, int y) { return image.pixel(x, y) != qRgb(255, 255, 255); }

// Runs of rows with ink, in device pixels: [top, bottom).
struct TBand {
    int top;
    int bottom;
};

std::vector<TBand> InkBands(const QImage& image)
{
    std::vector<TBand> bands;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x) ink = IsInk(image, x, y);
        if (ink && !inBand) bands.push_back({y, y});
        if (ink) bands.back().bottom = y + 1;
        inBand = ink;
    }
    return bands;
}

std::set<QRgb> InkColors(const QImage& image, const TBand& band)
{
    std::set<QRgb> colors;
    for (int y = band.top; y < band.bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (IsInk(image, x, y)) colors.insert(image.pixel(x, y));
    return colors;
}

// The colour of each line of ink; a line of several colours fails the test.
std::vector<QColor> LineColors(const QImage& image)
{
    std::vector<QColor> lines;
    for (const TBand& band : InkBands(image)) {
        const std::set<QRgb> colors = InkColors(image, band);
        EXPECT_EQ(colors.size(), 1u) << "a line of several colours";
        lines.push_back(QColor(*colors.begin()));
    }
    return lines;
}

int LeftmostInk(const QImage& image, const TBand& band)
{
    for (int x = 0; x < image.width(); ++x)
        for (int y = band.top; y < band.bottom; ++y)
            if (IsInk(image, x, y)) return x;
    return -1;
}

int RightmostInk(const QImage& image)
{
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (IsInk(image, x, y)) return x;
    return -1;
}

std::string Names(const std::vector<QColor>& colors)
{
    std::string names;
    for (const QColor& color : colors) names += color.name().toStdString() + " ";
    return names;
}

// The dialog's line count when a line takes one character until the rest fits.
int OneALine(int characters, int characterWidth, int rectWidth)
{
    int lines = 1;
    for (; characters * characterWidth > rectWidth; --characters) ++lines;
    return lines;
}

class MarkupPainterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TKitTheme::Instance().Reset();
        ASSERT_EQ(QFontInfo(TestFont()).family(), QStringLiteral("WenQuanYi Micro Hei"));
    }

    QFontMetrics metrics{TestFont()};
    const QRect wide{0, 0, 400, 300};
};

struct TColorCase {
    const char* text; // one "H" per line, lines separated by "<BR>"
    std::vector<QColor> kit;
    std::vector<QColor> dialog;
};

TEST_F(MarkupPainterTest, TagsSetColoursPerRenderer)
{
    const QColor red(253, 97, 85), green(55, 158, 17), blue(60, 60, 255), black(10, 10, 10);
    const QColor yellow(255, 255, 0), purple(128, 0, 128);
    const QColor pureRed(255, 0, 0), pureGreen(0, 128, 0), pureBlue(0, 0, 255), pureBlack(0, 0, 0);
    const std::vector<TColorCase> cases = {
        {"<RED>H<BR><GREEN>H<BR><BLUE>H<BR><BLACK>H<BR><YELLOW>H<BR><PURPLE>H",
         {red, green, blue, black, yellow, purple},
         {pureRed, pureGreen, pureBlue, pureBlack, yellow, purple}},
        {"<red>H<br><Blue>H<bR></c>H", {red, blue, red}, {pureRed, pureBlue, pureRed}},
        // One saved slot: both closing tags give back the colour saved by the blue tag.
        {"<RED>H<BR><BLUE>H<BR></C></C>H", {red, blue, red}, {pureRed, pureBlue, pureRed}},
        {"</C>H", {kSavedDefault}, {kSavedDefault}},
        {"H<BR><RED>H<BR></C>H", {kInitialPen, red, kInitialPen}, {kInitialPen, pureRed, kInitialPen}},
        // Numeric colours: lowest byte red. The dialog ignores them.
        {"<$FF0000>H<BR><$0000ff>H", {pureBlue, pureRed}, {kInitialPen, kInitialPen}},
        // An unreadable number saves the colour but leaves it.
        {"<RED>H<BR><$XYZ>H<BR></C>H", {red, red, red}, {pureRed, pureRed, kInitialPen}},
        {"<RED>H<BR><$>H<BR><$123456789>H", {red, red, red}, {pureRed, pureRed, pureRed}},
        {"<RED>H<BR><$FF0000>H<BR></C>H", {red, pureBlue, red}, {pureRed, pureRed, kInitialPen}},
        {"<FOO>H<BR><RED >H<BR><RED>H", {kInitialPen, kInitialPen, red}, {kInitialPen, kInitialPen, pureRed}},
    };
    for (const TColorCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Names(LineColors(Draw(TRenderer::Kit, c.text, wide).image)), Names(c.kit));
        EXPECT_EQ(Names(LineColors(Draw(TRenderer::Dialog, c.text, wide).image)), Names(c.dialog));
    }
}

TEST_F(MarkupPainterTest, StylesReplaceEachOther)
{
    struct TStyleCase {
        const char* text;
        bool bold, italic, underline;
    };
    const TStyleCase cases[] = {
        {"<B>H", true, false, false},        {"<B>H<I>H", false, true, false}, {"<i><U>H", false, false, true},
        {"<B>H</F>H", false, false, false},  {"<U>H<b>", true, false, false},
    };
    for (const TStyleCase& c : cases)
        for (TRenderer renderer : {TRenderer::Kit, TRenderer::Dialog}) {
            SCOPED_TRACE(c.text);
            const QFont font = Draw(renderer, c.text, wide).font;
            EXPECT_EQ(font.bold(), c.bold);
            EXPECT_EQ(font.italic(), c.italic);
            EXPECT_EQ(font.underline(), c.underline);
        }
}

TEST_F(MarkupPainterTest, OpenTagAtTheEndIsTextOnlyForTheKit)
{
    const int drawnWidth = metrics.horizontalAdvance(QStringLiteral("HH"));
    EXPECT_GT(RightmostInk(Draw(TRenderer::Kit, "HH<RED", wide).image), drawnWidth + 10);
    const TDrawing dialog = Draw(TRenderer::Dialog, "HH<RED", wide);
    EXPECT_LT(RightmostInk(dialog.image), drawnWidth);
    EXPECT_EQ(LineColors(dialog.image), std::vector<QColor>{kInitialPen});
    // A ">" outside a tag is text; a "<" inside a tag restarts it.
    EXPECT_GT(RightmostInk(Draw(TRenderer::Dialog, "H>", wide).image), metrics.horizontalAdvance(QStringLiteral("H")));
    EXPECT_EQ(Names(LineColors(Draw(TRenderer::Kit, "<xx<RED>H", wide).image)), Names({QColor(253, 97, 85)}));
}

TEST_F(MarkupPainterTest, DialogCountsLines)
{
    const int a = metrics.horizontalAdvance(QLatin1Char('A'));
    const QRect tenA(0, 0, 10 * a, 300);
    struct TLineCase {
        const char* text;
        int lines;
    };
    const TLineCase cases[] = {
        {"", 1},
        {"AAAA", 1},
        {"<BR>AAAA", 2},
        {"A<br>A<BR>A", 3},
        {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 3}, // three times the width
        {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 4},
        {"AAAAAAAAAA<RED>A", 2}, // the second run starts at the right edge
        {"AAAAAAAAAA<BR>", 2},
    };
    for (const TLineCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Draw(TRenderer::Dialog, c.text, tenA).lines, c.lines);
    }
}

TEST_F(MarkupPainterTest, WideCharactersAreCountedInGbkBytes)
{
    const int a = metrics.horizontalAdvance(QLatin1Char('A'));
    const int han = metrics.horizontalAdvance(QString::fromUtf8("中"));
    ASSERT_LE(2 * han, 4 * a) << "the test font's Chinese characters are wider than two A";
    // Four bytes wide: two Chinese characters a line, the last two fit.
    const QRect fourBytes(0, 0, 4 * a, 300);
    EXPECT_EQ(Draw(TRenderer::Dialog, "中文中文中文", fourBytes).lines, 3);
    // Three bytes: a character is never split, so one goes on each line until the rest fits.
    EXPECT_EQ(Draw(TRenderer::Dialog, "中文中文", QRect(0, 0, 3 * a, 300)).lines, OneALine(4, han, 3 * a));
    // A Hangul syllable is outside GBK and takes four bytes in GB18030: one a line here too.
    const int hangul = metrics.horizontalAdvance(QString::fromUtf8("한"));
    EXPECT_EQ(Draw(TRenderer::Dialog, "한한한한한한", fourBytes).lines, OneALine(6, hangul, fourBytes.width()));

    // A text three times as wide as the rectangle, in Chinese.
    const QRect rect(0, 0, 10 * han, 300);
    std::string chinese;
    for (int i = 0; i < 30; ++i) chinese += "中";
    EXPECT_GE(Draw(TRenderer::Dialog, chinese, rect).lines, 3);
}

TEST_F(MarkupPainterTest, NarrowRectanglesEnd)
{
    const int a = metrics.horizontalAdvance(QLatin1Char('A'));
    // The dialog puts one character on every line.
    EXPECT_EQ(Draw(TRenderer::Dialog, "中文AB", QRect(0, 0, 1, 300)).lines, 5);
    EXPECT_EQ(Draw(TRenderer::Dialog, "中文", QRect(0, 0, a + 1, 300)).lines, 3);
    EXPECT_EQ(Draw(TRenderer::Dialog, "AB", QRect(0, 0, 0, 300)).lines, 3);
    // The kit gives up the run.
    EXPECT_TRUE(InkBands(Draw(TRenderer::Kit, "中文AB", QRect(0, 0, 1, 300)).image).empty());
    EXPECT_TRUE(InkBands(Draw(TRenderer::Kit, "中文", QRect(0, 0, a + 1, 300)).image).empty());
    // ... and only that run: the next one starts on the next line.
    const TDrawing next = Draw(TRenderer::Kit, "中文<BR>A", QRect(0, 0, a + 1, 300));
    EXPECT_EQ(InkBands(next.image).size(), 1u);
}

TEST_F(MarkupPainterTest, KitWrapsWithTheLineGapAndReturnsToTheLeftEdge)
{
    const int a = metrics.horizontalAdvance(QLatin1Char('A'));
    const int lineHeight = metrics.height();
    const std::vector<TBand> wrapped =
        InkBands(Draw(TRenderer::Kit, std::string(30, 'A'), QRect(0, 0, 10 * a, 300), 7).image);
    ASSERT_EQ(wrapped.size(), 3u);
    EXPECT_EQ(wrapped[1].top - wrapped[0].top, lineHeight + 7);
    EXPECT_EQ(wrapped[2].top - wrapped[1].top, lineHeight + 7);

    const std::vector<TBand> broken = InkBands(Draw(TRenderer::Kit, "A<BR>A<BR><BR>A", wide, 3).image);
    ASSERT_EQ(broken.size(), 3u);
    EXPECT_EQ(broken[1].top - broken[0].top, lineHeight + 3);
    EXPECT_EQ(broken[2].top - broken[1].top, 2 * (lineHeight + 3));

    // The first line starts at the rectangle's left, every other one at 0.
    const TDrawing offset = Draw(TRenderer::Kit, "A<BR>A", QRect(50, 20, 300, 100));
    const std::vector<TBand> bands = InkBands(offset.image);
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_GE(LeftmostInk(offset.image, bands[0]), 50);
    EXPECT_LT(LeftmostInk(offset.image, bands[1]), 10);
    EXPECT_GE(bands[0].top, 20);
}

TEST_F(MarkupPainterTest, DialogGapsAreFourAfterBreaksAndNoneAfterWraps)
{
    const int a = metrics.horizontalAdvance(QLatin1Char('A'));
    const int lineHeight = metrics.height();
    const TDrawing drawing = Draw(TRenderer::Dialog, std::string(20, 'A') + "<BR>A", QRect(0, 0, 10 * a, 300));
    EXPECT_EQ(drawing.lines, 3);
    const std::vector<TBand> bands = InkBands(drawing.image);
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_EQ(bands[1].top - bands[0].top, lineHeight);
    EXPECT_EQ(bands[2].top - bands[1].top, lineHeight + 4);
}

TEST_F(MarkupPainterTest, DrawsAtPixelRatioTwo)
{
    const int lineHeight = metrics.height();
    const TDrawing drawing = Draw(TRenderer::Kit, "<RED>H<BR><$FF0000>H", wide, 4, 2.0);
    EXPECT_EQ(Names(LineColors(drawing.image)), Names({QColor(253, 97, 85), QColor(0, 0, 255)}));
    const std::vector<TBand> bands = InkBands(drawing.image);
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_NEAR(bands[1].top - bands[0].top, 2 * (lineHeight + 4), 2);
}

} // namespace
} // namespace tradeshell::kit
