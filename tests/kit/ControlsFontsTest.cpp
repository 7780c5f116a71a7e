/*
 * Checks how a font description becomes a QFont and how it lands on a widget. ToQFont builds the
 * font, optionally over a base font, and ApplyFontDescription also sets the text colour, so its
 * test reads font and palette back from the widget. The size cases all fit points times 4/3,
 * rounded to the nearest pixel.
 */
#include "kit/Fonts.h"

#include "kit/Colors.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QWidget>

namespace tradeshell::kit {
namespace {

TEST(Fonts, SpecifiedFacesRenderInTheOneCjkFont)
{
    InstallFontSubstitutions();
    // The second call checks that installing twice leaves the lookups below intact.
    InstallFontSubstitutions();
    const QString family = QString::fromUtf8(kSubstituteFamily);
    for (const char* face : {"宋体", "微软雅黑", "隶书", "Wingdings"}) {
        EXPECT_TRUE(QFont::substitutes(QString::fromUtf8(face)).contains(family, Qt::CaseInsensitive)) << face;
        EXPECT_EQ(QFontInfo(QFont(QString::fromUtf8(face))).family(), family) << face;
    }
}

TEST(Fonts, DescriptionBecomesAFontOfDesignPixels)
{
    TFontDescription description;
    description.name = "隶书";
    description.size = 22;
    description.bold = true;
    description.underline = true;
    const QFont font = ToQFont(description);
    EXPECT_EQ(font.family(), QStringLiteral("隶书"));
    // 22 points are 22 * 4 / 3 = 29.33, so 29 pixels; 11 points give 14.67 and round up to 15.
    EXPECT_EQ(font.pixelSize(), 29);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.underline());
    EXPECT_FALSE(font.italic());
    EXPECT_EQ(PointsToPixels(9), 12);
    EXPECT_EQ(PointsToPixels(11), 15);

    QFont base(QStringLiteral("WenQuanYi Micro Hei"));
    base.setPixelSize(13);
    base.setItalic(true);
    TFontDescription empty;
    // With no name and size 0 the base supplies face and size, yet its italic must not carry over.
    empty.size = 0;
    const QFont kept = ToQFont(empty, base);
    EXPECT_EQ(kept.family(), base.family());
    EXPECT_EQ(kept.pixelSize(), 13);
    EXPECT_FALSE(kept.italic()) << "styles always come from the description";
}

TEST(Fonts, DescriptionColourBecomesTheWidgetsTextColour)
{
    QWidget widget;
    TFontDescription description;
    description.size = 10;
    description.color = Rgb(255, 255, 0);
    ApplyFontDescription(widget, description);
    EXPECT_EQ(widget.font().pixelSize(), 13);
    EXPECT_EQ(widget.palette().color(QPalette::WindowText), QColor(255, 255, 0));
    EXPECT_EQ(widget.palette().color(QPalette::ButtonText), QColor(255, 255, 0));

    description.color = 0x1FFFFFFF; // clNone keeps the colour
    ApplyFontDescription(widget, description);
    EXPECT_EQ(widget.palette().color(QPalette::WindowText), QColor(255, 255, 0));
}

} // namespace
} // namespace tradeshell::kit
