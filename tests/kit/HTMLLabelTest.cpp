// TGxHTMLLabel: its properties as tools read them, auto-size with the line spacing, and what it
// paints (rendered into images; the font is drawn without antialiasing so glyph pixels carry the
// pen's colour exactly).
#include "kit/HTMLLabel.h"
#include "kit/Theme.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QVariant>

#include <limits>
#include <memory>
#include <set>

namespace tradeshell::kit {
namespace {

// These three colours differ from each other, so a pixel's colour tells what painted it. kThemeRed
// is what the RED tag gives after the theme reset in SetUp.
const QColor kBackground(200, 220, 240);
const QColor kFontColor(100, 100, 100);
const QColor kThemeRed(253, 97, 85);

QFont TestFont(int pixelSize = 14)
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

class HTMLLabelTest : public ::testing::Test {
protected:
    // The theme is one shared instance, so it is reset before each test to keep changes made
    // elsewhere from leaking in.
    void SetUp() override
    {
        TKitTheme::Instance().Reset();
        label = std::make_unique<TGxHTMLLabel>(&parent);
        label->setFont(TestFont());
        label->SetColor(kBackground);
        label->SetFontColor(kFontColor);
    }

    // The label as painted over a canvas of the colour under.
    QImage Render(const QColor& under, qreal pixelRatio = 1) const
    {
        QImage image(label->size() * pixelRatio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(pixelRatio);
        image.fill(under);
        // Empty flags leave out the window background that QWidget::render draws by default, so a
        // transparent label lets the under colour show.
        label->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    }

    // Every colour in the image but the background's.
    static std::set<QRgb> InkColors(const QImage& image, const QColor& background)
    {
        std::set<QRgb> colors;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != background.rgb()) colors.insert(image.pixel(x, y));
        return colors;
    }

    // Scans from the top, so the first hit is the topmost ink; -1 means that only background was
    // found.
    static int FirstInkRow(const QImage& image, const QColor& background)
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != background.rgb()) return y;
        return -1;
    }

    // A text's size as the platform measures a label's text.
    QSize Measured(const QString& text) const { return metrics.boundingRect(QRect(), Qt::TextExpandTabs, text).size(); }

    // parent is declared before label, so label is destroyed first and leaves the parent's child
    // list; in the other order it would be deleted twice.
    QWidget parent;
    std::unique_ptr<TGxHTMLLabel> label;
    // Metrics of the 14-pixel font, so Measured does not fit a label that was given another size.
    QFontMetrics metrics{TestFont()};
};

TEST_F(HTMLLabelTest, PropertiesByNameAndTheStrippedCaption)
{
    EXPECT_EQ(label->property("Blinking"), QVariant(false));
    // SetUp touches only font and colours, so this is the label's own default; the spacing test
    // below counts on the 4.
    EXPECT_EQ(label->property("Spacing"), QVariant(4));
    EXPECT_EQ(label->property("AutoSize"), QVariant(true));
    EXPECT_EQ(label->property("WordWrap"), QVariant(false));
    EXPECT_EQ(label->property("Transparent"), QVariant(false));
    EXPECT_EQ(label->property("Layout").value<TGxHTMLLabel::TTextLayout>(), TGxHTMLLabel::TTextLayout::Top);
    EXPECT_EQ(label->property("Color").value<QColor>(), kBackground);

    ASSERT_TRUE(label->setProperty("Caption", QString::fromUtf8("A<BR>B<RED>C</C>")));
    EXPECT_EQ(label->GetLabelText(), QStringLiteral("A\r\nBC"));
    // Tags work in lower case too, and the BLUE at the end, having no closing bracket, is kept as
    // text.
    label->SetCaption(QString::fromUtf8("加载<red>失败</c><br>原因<BLUE"));
    EXPECT_EQ(label->GetLabelText(), QString::fromUtf8("加载失败\r\n原因<BLUE"));
}

TEST_F(HTMLLabelTest, AutoSizeAddsSpacingForEveryLineBreak)
{
    label->SetCaption(QStringLiteral("H"));
    EXPECT_EQ(label->size(), Measured(QStringLiteral("H")));

    label->SetCaption(QStringLiteral("HH<BR>H<br>H"));
    const int spaced = label->height();
    EXPECT_EQ(label->width(), Measured(QStringLiteral("HH")).width());
    label->SetSpacing(0);
    const int plain = label->height();
    // Three lines have two breaks, each adding the default spacing of 4: 8 pixels more than
    // without spacing.
    EXPECT_EQ(spaced - plain, 2 * 4);
    EXPECT_EQ(plain, Measured(QStringLiteral("HH\nH\nH")).height());
    label->setProperty("Spacing", 10);
    EXPECT_EQ(label->height() - plain, 2 * 10);

    // A bigger font re-runs auto-size.
    label->setFont(TestFont(28));
    // Spacing 10 is still on, so its 20 pixels leave some slack for rounding in the doubled line
    // heights.
    EXPECT_GE(label->height(), 2 * plain);

    // With auto-size off the bounds stay.
    label->SetAutoSize(false);
    label->resize(50, 50);
    label->SetCaption(QStringLiteral("H<BR>H<BR>H<BR>H"));
    label->SetSpacing(3);
    EXPECT_EQ(label->size(), QSize(50, 50));
}

TEST_F(HTMLLabelTest, AutoSizeHoldsTheHeightToWhatAWidgetTakesWhateverTheSpacing)
{
    label->SetCaption(QStringLiteral("H<BR>H<BR>H"));
    // Two breaks times the largest int do not fit an int, so the height must be held to a range:
    // the widget maximum at one end, 0 at the other.
    label->SetSpacing(std::numeric_limits<int>::max());
    EXPECT_EQ(label->sizeHint().height(), QWIDGETSIZE_MAX);
    EXPECT_EQ(label->height(), QWIDGETSIZE_MAX);
    label->SetSpacing(std::numeric_limits<int>::min());
    EXPECT_EQ(label->sizeHint().height(), 0);
    // Painting with such a gap leaves the first line where it was.
    label->SetAutoSize(false);
    label->resize(40, 40);
    label->SetSpacing(std::numeric_limits<int>::max());
    EXPECT_GE(FirstInkRow(Render(kBackground), kBackground), 0);
}

TEST_F(HTMLLabelTest, AutoSizeKeepsTheRightEdgeWhenRightAligned)
{
    label->setGeometry(100, 10, 200, 30);
    label->SetCaption(QStringLiteral("HH"));
    EXPECT_EQ(label->geometry().topLeft(), QPoint(100, 10));

    label->SetAlignment(Qt::AlignRight);
    // Puts the right edge at 100 + 200 = 300 before the new caption resizes the label; that edge
    // is what must hold.
    label->setGeometry(100, 10, 200, 30);
    label->SetCaption(QStringLiteral("HHHH"));
    // QRect::right() is left + width - 1, so the edge is added up by hand.
    EXPECT_EQ(label->geometry().left() + label->width(), 300);
    EXPECT_EQ(label->width(), Measured(QStringLiteral("HHHH")).width());
    EXPECT_EQ(label->y(), 10);
}

TEST_F(HTMLLabelTest, PaintsBackgroundAndCaptionColours)
{
    label->SetAutoSize(false);
    label->resize(120, 40);
    // The first H takes the theme's red, the closing C returns to the font colour, and $FF0000 has
    // its bytes in blue, green, red order, so the last H is pure blue.
    label->SetCaption(QStringLiteral("<RED>H</C>H <$FF0000>H"));
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage image = Render(Qt::white, ratio);
        EXPECT_EQ(image.pixelColor(0, 0), kBackground);
        EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), kBackground);
        // Comparing whole sets also catches a missing colour or a blended one.
        EXPECT_EQ(InkColors(image, kBackground), (std::set<QRgb>{kThemeRed.rgb(), kFontColor.rgb(), qRgb(0, 0, 255)}));
    }
}

TEST_F(HTMLLabelTest, BlinkingShowsOnlyTheBackground)
{
    label->SetAutoSize(false);
    label->resize(120, 40);
    label->SetCaption(QStringLiteral("<RED>HHH"));
    label->setProperty("Blinking", true);
    EXPECT_TRUE(InkColors(Render(Qt::white), kBackground).empty());

    label->SetTransparent(true);
    // This green is neither the label's background nor a text colour, so a leftover of either
    // would count as ink.
    const QColor under(0, 200, 0);
    EXPECT_TRUE(InkColors(Render(under), under).empty());
    label->SetBlinking(false);
    EXPECT_EQ(InkColors(Render(under), under), std::set<QRgb>{kThemeRed.rgb()});
}

TEST_F(HTMLLabelTest, LayoutMovesTheCaptionDown)
{
    label->SetAutoSize(false);
    label->resize(100, 61);
    label->SetCaption(QStringLiteral("H"));
    // The glyph may have blank rows above it, so the checks below compare how far the ink moves
    // from here, not where it lies.
    const int top = FirstInkRow(Render(Qt::white), kBackground);
    ASSERT_GE(top, 0);
    // The height left over by the text: centred, the ink moves by half of it; at the bottom, by
    // the whole.
    const int room = 61 - Measured(QStringLiteral("H")).height();

    label->SetLayout(TGxHTMLLabel::TTextLayout::Center);
    EXPECT_EQ(FirstInkRow(Render(Qt::white), kBackground) - top, room / 2);
    label->setProperty("Layout", QVariant::fromValue(TGxHTMLLabel::TTextLayout::Bottom));
    EXPECT_EQ(FirstInkRow(Render(Qt::white), kBackground) - top, room);

    // A caption taller than the label is moved up.
    label->resize(100, 10);
    label->SetLayout(TGxHTMLLabel::TTextLayout::Bottom);
    const QImage image = Render(Qt::white);
    // The text starts above the label by the height that does not fit. With a text 18 high and ink
    // from row 3, 3 - 8 is -5, so the first ink still visible is in row 0.
    EXPECT_EQ(FirstInkRow(image, kBackground), std::max(0, top - (Measured(QStringLiteral("H")).height() - 10)));
}

} // namespace
} // namespace tradeshell::kit
