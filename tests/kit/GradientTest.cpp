/*
 * Paints gradients into images and reads pixels back to check shape, band count and sharpness.
 * ExpectationsFor lists, for a direction and size, how far from start to stop certain points must
 * be; the parameterised test compares that with the output of PaintGradient, exactly at the two
 * ends and within a tolerance between them. The remaining tests cover equal colours, band counts,
 * pixel ratio two, and the lookups of directions and colours.
 */
#include "kit/Gradient.h"

#include "KitTestSupport.h"
#include "kit/Colors.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace tradeshell::kit {
namespace {

using test::At;
using D = TGradientDirection;

// Red falls from 250 to 10, which gives FractionAt 240 steps to read; equal reds here would make
// it divide by zero.
const QColor kStart = ToQColor(Rgb(250, 240, 10));
const QColor kStop = ToQColor(Rgb(10, 120, 200));

QImage PaintGradient(D direction, QSize size, qreal ratio = 1.0, QColor start = kStart, QColor stop = kStop)
{
    // Ratio 2 doubles the pixels, but the painter keeps working in logical coordinates, so the
    // rectangle stays the same.
    QImage image(size * ratio, QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    QPainter painter(&image);
    FillGradient(painter, QRect(QPoint(0, 0), size), start, stop, direction);
    return image;
}

// How far from start to stop (0..1) the colour at a point is, read on the red channel.
double FractionAt(const QImage& image, int x, int y)
{
    // Red 130, for example, gives (130 - 250) / (10 - 250) = 0.5.
    return (ToQColor(At(image, x, y)).red() - kStart.red()) / double(kStop.red() - kStart.red());
}

struct TExpectation {
    QPoint point;
    double fraction;
    double tolerance; // 0: the colour must be exact
};

// Where each shape must show which colour, for a rectangle w x h.
std::vector<TExpectation> ExpectationsFor(D direction, int w, int h)
{
    const int r = w - 1, b = h - 1;
    // For 120 x 27 this is 1/27 + 0.02, about 0.057, so a tolerance of three bands is about 0.17.
    const double band = 1.0 / std::min(w, h) + 0.02; // one band's share of the colour range, and rounding
    const double diagonal = double(r) * r + double(b) * b;
    // Projects the two corners that lie off the diagonal onto it. For 120 x 27, r is 119 and b is
    // 26, so along is 14161 / 14837, about 0.95, and across about 0.05; a square gives 0.5 for
    // both. The zero check covers a 1 x 1 rectangle.
    const double across = diagonal == 0 ? 0 : double(b) * b / diagonal, along = diagonal == 0 ? 0 : double(r) * r / diagonal;
    switch (direction) {
    case D::gdDiagonalUp:
        return {{{0, b}, 0, 0}, {{r, 0}, 1, 0}, {{0, 0}, across, 3 * band}, {{r, b}, along, 3 * band}};
    case D::gdDiagonalDown:
        return {{{0, 0}, 0, 0}, {{r, b}, 1, 0}, {{r, 0}, along, 3 * band}, {{0, b}, across, 3 * band}};
    case D::gdHorizontalEnd:
        // Horizontal describes the bands, not the way the colour runs: start is the top row, stop
        // the bottom one.
        return {{{0, 0}, 0, 0}, {{r, 0}, 0, 0}, {{0, b}, 1, 0}, {{r, b}, 1, 0}, {{w / 2, h / 2}, 0.5, 2 * band}};
    case D::gdHorizontalCenter:
        return {{{0, 0}, 0, 0}, {{r, b}, 0, 0}, {{w / 2, b / 2}, 1, 0}, {{0, b / 2}, 1, 0}, {{w / 2, h / 4}, 0.5, 3 * band}};
    case D::gdVerticalEnd:
        return {{{0, 0}, 0, 0}, {{0, b}, 0, 0}, {{r, 0}, 1, 0}, {{r, b}, 1, 0}, {{w / 2, h / 2}, 0.5, 2 * band}};
    case D::gdVerticalCenter:
        return {{{0, 0}, 0, 0}, {{r, b}, 0, 0}, {{r / 2, h / 2}, 1, 0}, {{r / 2, 0}, 1, 0}, {{w / 4, h / 2}, 0.5, 3 * band}};
    case D::gdHorizontalBox:
        // At mid height the stop colour already shows a quarter of the way in from either side,
        // not just at the centre.
        return {{{0, 0}, 0, 0}, {{r, b}, 0, 0}, {{w / 2, 0}, 0, 0}, {{w / 2, h / 2}, 1, 0}, {{w / 4, h / 2}, 1, 0},
                {{w - w / 4 - 1, h / 2}, 1, 0}};
    case D::gdVerticalBox:
        return {{{0, 0}, 0, 0}, {{r, b}, 0, 0}, {{0, h / 2}, 0, 0}, {{w / 2, h / 2}, 1, 0}, {{w / 2, h / 4}, 1, 0},
                {{w / 2, h - h / 4 - 1}, 1, 0}};
    case D::gdSquareBox:
        return {{{0, 0}, 0, 0}, {{r, 0}, 0, 0}, {{0, b}, 0, 0}, {{r, b}, 0, 0}, {{w / 2, h / 2}, 1, 0},
                {{w / 4, h / 2}, 0.5, 3 * band}};
    case D::gdBigSquareBox:
        // The stop colour begins at the quarter lines, so the ramp takes only the outer quarter
        // and is halfway at w / 8, where gdSquareBox is halfway at w / 4.
        return {{{0, 0}, 0, 0}, {{r, b}, 0, 0}, {{w / 2, h / 2}, 1, 0}, {{w / 4, h / 4}, 1, 0}, {{w - w / 4 - 1, h - h / 4 - 1}, 1, 0},
                {{w / 8, h / 2}, 0.5, 3 * band}};
    }
    return {};
}

class GradientShape : public ::testing::TestWithParam<std::tuple<D, QSize, qreal>> {};

TEST_P(GradientShape, CornersEdgesAndCentreShowTheirColours)
{
    const auto [direction, size, ratio] = GetParam();
    const QImage image = PaintGradient(direction, size, ratio);
    // The points are logical, so one list serves both pixel ratios.
    for (const TExpectation& expected : ExpectationsFor(direction, size.width(), size.height())) {
        SCOPED_TRACE("at " + std::to_string(expected.point.x()) + "," + std::to_string(expected.point.y()));
        if (expected.tolerance == 0) {
            const QColor wanted = expected.fraction == 0 ? kStart : kStop;
            EXPECT_EQ(At(image, expected.point.x(), expected.point.y()), FromQColor(wanted));
        } else {
            EXPECT_NEAR(FractionAt(image, expected.point.x(), expected.point.y()), expected.fraction, expected.tolerance);
        }
    }
}

// Ten directions, three sizes and two ratios make 60 runs; wide, tall and square rectangles expose
// a mix-up of width and height.
INSTANTIATE_TEST_SUITE_P(
    AllDirections, GradientShape,
    ::testing::Combine(::testing::Values(D::gdDiagonalUp, D::gdDiagonalDown, D::gdHorizontalEnd, D::gdHorizontalCenter,
                                         D::gdHorizontalBox, D::gdVerticalEnd, D::gdVerticalCenter, D::gdVerticalBox,
                                         D::gdSquareBox, D::gdBigSquareBox),
                       ::testing::Values(QSize(120, 27), QSize(40, 90), QSize(64, 64)), ::testing::Values(1.0, 2.0)));

TEST(Gradient, EqualColoursFillPlainly)
{
    const QColor color = ToQColor(Rgb(12, 34, 56));
    // Relies on the directions being numbered from 0 with gdBigSquareBox last.
    for (int d = 0; d <= int(D::gdBigSquareBox); ++d) {
        const QImage image = PaintGradient(D(d), QSize(33, 17), 1.0, color, color);
        EXPECT_EQ(test::CountWhere(image, [&](uint32_t c) { return c != FromQColor(color); }), 0) << "direction " << d;
    }
}

TEST(Gradient, HasOneBandPerDistinctColourAndNoMoreThanTheRowsAllow)
{
    struct TCase {
        int height;
        QColor stop;
        int bands;
    };
    const QColor black(0, 0, 0);
    // Red 0 to 10 has 11 distinct colours and 100 rows to hold them; black to white has 256 but
    // only 5 rows, so 5 bands.
    for (const TCase& c : {TCase{100, QColor(10, 0, 0), 11}, TCase{5, QColor(255, 255, 255), 5}}) {
        const QImage image = PaintGradient(D::gdHorizontalEnd, QSize(7, c.height), 1.0, black, c.stop);
        std::set<uint32_t> rows;
        int previousRed = -1;
        for (int y = 0; y < c.height; ++y) {
            const uint32_t row = At(image, 0, y);
            EXPECT_EQ(At(image, 6, y), row) << "a band spans the whole row";
            EXPECT_GE(ToQColor(row).red(), previousRed) << "bands run from start to stop";
            previousRed = ToQColor(row).red();
            rows.insert(row);
        }
        EXPECT_EQ(int(rows.size()), c.bands);
        EXPECT_EQ(At(image, 0, c.height - 1), FromQColor(c.stop));
    }
}

TEST(Gradient, BandEdgesStaySharpAtPixelRatioTwo)
{
    const QImage image = PaintGradient(D::gdVerticalEnd, QSize(10, 4), 2.0, QColor(0, 0, 0), QColor(9, 0, 0));
    // Ten bands over ten logical columns: each band covers exactly two device columns.
    for (int x = 0; x < 20; x += 2) {
        // pixelColor takes device pixels. Comparing (x, 0) with (x + 1, 7) covers both columns of
        // a band and the top and bottom rows at once.
        EXPECT_EQ(image.pixelColor(x, 0), image.pixelColor(x + 1, 7));
        EXPECT_EQ(image.pixelColor(x, 0).red(), x / 2);
    }
}

TEST(Gradient, SkinNumbersMapToDirections)
{
    EXPECT_EQ(GradientDirectionFromNumber(0), D::gdDiagonalUp);
    EXPECT_EQ(GradientDirectionFromNumber(2), D::gdHorizontalEnd);
    EXPECT_EQ(GradientDirectionFromNumber(9), D::gdBigSquareBox);
    EXPECT_FALSE(GradientDirectionFromNumber(10).has_value());
    EXPECT_FALSE(GradientDirectionFromNumber(-1).has_value());
}

TEST(Gradient, SystemColoursResolveThroughThePalette)
{
    // Compared with the live palette rather than a fixed colour, so the check holds under whatever
    // theme the platform has.
    EXPECT_EQ(ResolveColor(0xFF00000F), QGuiApplication::palette().color(QPalette::Button)); // clBtnFace
    EXPECT_EQ(ResolveColor(Rgb(1, 2, 3)), QColor(1, 2, 3));
    EXPECT_FALSE(ResolveColor(0x1FFFFFFF).isValid()); // clNone
}

} // namespace
} // namespace tradeshell::kit
