// Where the kit and dialog renderers break their lines, read from the text pieces they hand to the
// painter: a paint device whose engine records every piece of text and where it starts.
#include "kit/LineBreaking.h"
#include "kit/MarkupPainter.h"
#include "kit/Theme.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPaintEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QTextItem>

#include <map>
#include <string>
#include <vector>

namespace tradeshell::kit {
namespace {

// Keeps the pieces of text by their baseline; everything else is dropped.
class TTextRecorder final : public QPaintEngine {
public:
    // QPainter refuses to start on an engine whose begin returns false, and then nothing would be
    // recorded.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Painter state is dropped, the clip included, so this engine hides nothing: a line absent
    // from the record was never handed over by the renderer.
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        // Pieces on one baseline are appended in drawing order with nothing between them: a
        // leftover "WW" followed by a second run "AB" reads as "WWAB".
        lines[int(at.y())] += item.text().toStdString();
    }
    Type type() const override { return User; }

    // Keyed by baseline, so iteration runs from the top line down whatever the drawing order. A
    // line without text leaves no entry.
    std::map<int, std::string> lines;
};

class TRecordingDevice final : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &recorder; }
    // Mutable because paintEngine() is const in Qt's interface yet has to hand out a writable
    // engine.
    mutable TTextRecorder recorder;

protected:
    // The metrics must agree with each other: at 96 dots per inch, 2000 pixels are 2000 / 96 *
    // 25.4 = 529 mm, and 100000 pixels are 26458 mm.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return 2000;
        case PdmHeight: return 100000;
        case PdmWidthMM: return 529;
        case PdmHeightMM: return 26458;
        case PdmDepth: return 32;
        case PdmNumColors: return 0x7fffffff;
        case PdmDevicePixelRatio: return 1;
        // Qt divides this value by the same scale when it reads the ratio, so the bare factor
        // stands for ratio 1.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 96; // the resolutions
        }
    }
};

// Sized in pixels, so the glyph widths that the expected breaks depend on don't change with the
// device's resolution.
QFont TestFont()
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(14);
    return font;
}

// The lines a renderer produced, each as its pieces joined by "|", and the dialog's line count.
struct TBreaks {
    std::vector<std::string> lines;
    // Passed by reference to the dialog renderer; the kit branch doesn't touch it, which is why
    // kit cases expect 1.
    int lineCount = 1;
};

// Draws the text into a 300 pixel high rectangle at the origin and collects the recorded lines. A
// null clip, the default, leaves the painter unclipped.
TBreaks Breaks(bool dialog, const std::string& text, int width, const QRect& clip = QRect())
{
    TRecordingDevice device;
    TBreaks breaks;
    {
        // The inner scope ends the painter before the record is read and before the device it
        // draws on goes away.
        QPainter painter(&device);
        painter.setFont(TestFont());
        if (!clip.isNull()) painter.setClipRect(clip);
        if (dialog)
            DrawDialogMarkup(painter, text, QRect(0, 0, width, 300), breaks.lineCount);
        else
            DrawMarkup(painter, text, QRect(0, 0, width, 300), 4);
    }
    // Only the text is kept; the baselines serve for grouping and order.
    for (const auto& [y, line] : device.recorder.lines) breaks.lines.push_back(line);
    return breaks;
}

std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

struct TBreakCase {
    const char* name;
    bool dialog;
    std::string text;
    int widthInA; // the rectangle's width in widths of "A"
    std::vector<std::string> lines;
    int lineCount; // the dialog's; 1 for the kit
};

class MarkupBreaksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The theme is one instance for the whole process, so settings left by another test have
        // to be cleared first.
        TKitTheme::Instance().Reset();
        // Qt silently substitutes another font when this one isn't installed. A fatal failure in
        // SetUp skips the test body, so the cause shows instead of a page of wrong breaks.
        ASSERT_EQ(QFontInfo(TestFont()).family(), QStringLiteral("WenQuanYi Micro Hei"));
        ASSERT_EQ(QFontMetrics(TestFont()).horizontalAdvance(QLatin1Char('A')), kA);
    }
    // The width of "A" in the test font, which the table's breaks were taken with.
    static constexpr int kA = 9;
};

// A width of 10 A is 90 pixels, or ten estimated bytes: ten letters or five Chinese characters.
// Only a rest that fits by its measured width escapes the cut, so thirty "i" give ten and then the
// other twenty. Characters of four GB18030 bytes work alike: at five bytes one goes on the first
// line, and the remaining three fit whole.
TEST_F(MarkupBreaksTest, LinesBreakWhereTheGbkEstimateCutsThem)
{
    const std::string letters = Repeat("ABCDEFGHIJ", 4);
    // Empty lines count without being recorded: three break tags give 1 + 3 = 4 lines but only
    // three texts. The literal is split after \xff because the letters C to F would otherwise be
    // read as further hex digits.
    const std::vector<TBreakCase> cases = {
        {"fits", true, "ABCDE", 10, {"ABCDE"}, 1},
        {"letters wrap every ten", true, letters, 10, {"ABCDEFGHIJ", "ABCDEFGHIJ", "ABCDEFGHIJ", "ABCDEFGHIJ"}, 4},
        {"kit letters", false, letters, 10, {"ABCDEFGHIJ", "ABCDEFGHIJ", "ABCDEFGHIJ", "ABCDEFGHIJ"}, 1},
        {"narrow letters are cut by the estimate too", true, Repeat("i", 30), 10,
         {"iiiiiiiiii", "iiiiiiiiiiiiiiiiiiii"}, 2},
        {"Chinese counts two", true, Repeat("中文", 10), 10, {"中文中文中", "文中文中文", "中文中文中", "文中文中文"}, 4},
        {"kit: a run without room left is given up", false, "确认<RED>退出系统</C>吗?确认退出系统吗?", 10,
         {"确认退出系统"}, 1},
        {"dialog: a run without room left goes on the next line", true, "确认<RED>退出系统</C>吗?确认退出系统吗?",
         10, {"确认退出系统", "吗?确认退", "出系统吗?"}, 3},
        {"dialog: a run that starts at the edge", true, Repeat("A", 10) + "<B>KL", 10, {"AAAAAAAAAA", "KL"}, 2},
        {"break tags", true, "AB<BR>CD<br><BR>E", 10, {"AB", "CD", "E"}, 4},
        {"a character is never split", true, Repeat("中", 6), 3, {"中", "中", "中", "中", "中", "中"}, 6},
        {"four GB18030 bytes", true, "한한한한", 5, {"한", "한한한"}, 2},
        {"a byte that is not UTF-8", true, "AB\xff" "CDEFGHIJKL", 5, {"AB\uFFFDCD", "EFGHI", "JKL"}, 3},
        {"dialog: one character a line when none fits", true, "中文AB", 0, {"中", "文", "A", "B"}, 5},
        {"kit: nothing when none fits", false, "中文AB<BR>C", 0, {}, 1},
        {"blanks count", true, "A B C D E F G", 4, {"A B ", "C D ", "E F G"}, 3},
        {"mixed text", true, Repeat("委托价格 order 10086, ", 6), 30,
         {"委托价格 order 10086, 委托价格", " order 10086, 委托价格 order 1", "0086, 委托价格 order 10086, 委",
          "托价格 order 10086, 委托价格 o", "rder 10086, "},
         5},
        {"wide letters overrun the edge", true, Repeat("W", 12) + "<B>AB", 10, {"WWWWWWWWWW", "WWAB"}, 2},
        {"kit: wide letters overrun the edge", false, Repeat("W", 12) + "<B>AB<BR>C", 10,
         {"WWWWWWWWWW", "WWAB", "C"}, 1},
    };
    for (const TBreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TBreaks breaks = Breaks(c.dialog, c.text, c.widthInA * kA);
        EXPECT_EQ(breaks.lines, c.lines);
        EXPECT_EQ(breaks.lineCount, c.lineCount);
    }
}

// A scrolled view clips its painter to what shows: only the lines there are drawn, and they break
// as they do unclipped.
TEST_F(MarkupBreaksTest, OnlyLinesInsideTheClipAreDrawn)
{
    const std::string text = Repeat("ABCDEFGHIJ", 5);
    const int pitch = QFontMetrics(TestFont()).height();
    for (bool dialog : {true, false}) {
        SCOPED_TRACE(dialog ? "dialog" : "kit");
        // Must match how Breaks draws: it passes the kit a gap of 4, while the dialog leaves none
        // between wrapped lines.
        const int gap = dialog ? 0 : 4;
        // Starts one pixel below the third line's top and ends one above its bottom, so the
        // neighbouring lines don't touch the clip.
        const QRect thirdLine(0, 2 * (pitch + gap) + 1, 1000, pitch - 2);
        const TBreaks clipped = Breaks(dialog, text, 10 * kA, thirdLine);
        EXPECT_EQ(clipped.lines, std::vector<std::string>{"ABCDEFGHIJ"});
        // The dialog still counts the lines it skips: fifty letters at ten a line make 5.
        EXPECT_EQ(clipped.lineCount, dialog ? 5 : 1);
    }
}

// The measuring a line break needs grows with what fits on the line, not with the rest of the text.
TEST(LineBreaking, MeasuringIsLinearInTheTextsLength)
{
    QFontMetrics metrics(TestFont());
    // Measured here rather than taken from kA, because this test runs without the fixture that
    // checks kA.
    const int widthOfA = metrics.horizontalAdvance(QLatin1Char('A'));
    for (const std::string& unit : {std::string("委托价格 order 10086, "), std::string("i"), std::string("中")}) {
        // Repeats by UTF-8 size so the texts are about equally long in bytes: "中" takes three,
        // giving 6666 copies.
        const std::string text = Repeat(unit, int(20'000 / unit.size()));
        SCOPED_TRACE(unit);
        size_t measured = 0;
        // Adds up the UTF-16 units of every piece measured, the same unit as the QString size in
        // the final bound.
        const TTextMeasure measure = [&](const QString& piece) {
            measured += size_t(piece.size());
            return metrics.horizontalAdvance(piece);
        };
        std::string_view run = text;
        int lines = 0;
        while (!run.empty()) {
            const TRunPiece piece = NextRunPiece(run, 329, widthOfA, true, measure);
            // Every piece must take at least one byte, or this loop would never end.
            run.remove_prefix(piece.length);
            ++lines;
        }
        // Makes sure the text really broke many times; with few lines the bound below would prove
        // little.
        EXPECT_GT(lines, 20);
        // Allows 16 units measured for each unit of text. Measuring the whole rest at every line
        // would grow with the square of the length and pass this bound.
        EXPECT_LT(measured, 16 * QString::fromStdString(text).size());
    }
}

} // namespace
} // namespace tradeshell::kit
