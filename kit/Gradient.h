// The kit's gradient fill: bands of solid colour from a start to a stop colour, one band per
// distinct colour, in one of ten shapes. Painted without antialiasing so that band edges stay sharp
// at every device pixel ratio.
#pragma once

#include <QColor>
#include <QRect>

#include <cstdint>
#include <optional>

class QPainter;

namespace tradeshell::kit {

// In the order (and with the numbers) skins store them.
enum class TGradientDirection {
    gdDiagonalUp,       // start at the bottom-left corner, stop at the top-right one
    gdDiagonalDown,     // start at the top-left corner, stop at the bottom-right one
    gdHorizontalEnd,    // horizontal bands, start at the top edge, stop at the bottom edge
    gdHorizontalCenter, // start at the top and bottom edges, stop along the middle row
    gdHorizontalBox,    // rings narrowing to a line over the middle half of the width
    gdVerticalEnd,      // vertical bands, start at the left edge, stop at the right edge
    gdVerticalCenter,   // start at the left and right edges, stop along the middle column
    gdVerticalBox,      // rings narrowing to a line over the middle half of the height
    gdSquareBox,        // rings narrowing to the centre point
    gdBigSquareBox,     // rings narrowing to a centre rectangle half as wide and half as high
};

// The direction a skin's number stands for; nothing for a number outside 0..9.
std::optional<TGradientDirection> GradientDirectionFromNumber(int number);

// Fills rect from start to stop. Each channel is interpolated linearly in 16.16 fixed point; the
// number of bands is the largest channel difference plus one, and no more than the pixels the
// shape has room for. Equal colours give a plain fill. The painter's state is left as it was.
void FillGradient(QPainter& painter, const QRect& rect, const QColor& start, const QColor& stop,
                  TGradientDirection direction);

// A colour as the shell stores it (0x00BBGGRR, or a system colour such as clBtnFace) as the
// application palette paints it. The no-colour and default values give an invalid QColor.
QColor ResolveColor(uint32_t color);

} // namespace tradeshell::kit
