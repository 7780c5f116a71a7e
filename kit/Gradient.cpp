#include "kit/Gradient.h"

#include "kit/Colors.h"
#include "kit/SystemColors.h"
#include "text/ColorNames.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tradeshell::kit {

namespace {

int LargestChannelDifference(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// How many bands a gradient gets over `room` pixels.
int BandCount(const QColor& start, const QColor& stop, int room)
{
    return std::max(1, std::min(LargestChannelDifference(start, stop) + 1, room));
}

int Interpolate(int from, int to, int index, int count)
{
    const int64_t fixed = (int64_t(from) << 16) + (int64_t(to - from) << 16) * index / (count - 1);
    return int((fixed + 0x8000) >> 16);
}

// Band `index` of `count`: start for the first band, stop for the last.
QColor GradientBandColor(const QColor& start, const QColor& stop, int index, int count)
{
    if (count <= 1) return start;
    return QColor(Interpolate(start.red(), stop.red(), index, count), Interpolate(start.green(), stop.green(), index, count),
                  Interpolate(start.blue(), stop.blue(), index, count));
}

// Bands across the rectangle's height (horizontal bands) or width; mirrored, the first half runs
// from start to stop and the second half back again.
void FillBands(QPainter& painter, const QRect& rect, const QColor& start, const QColor& stop, bool horizontalBands,
               bool mirrored)
{
    const int length = horizontalBands ? rect.height() : rect.width();
    const int room = mirrored ? (length + 1) / 2 : length;
    const int count = BandCount(start, stop, room);
    auto span = [&](int from, int to) {
        return horizontalBands ? QRect(rect.left(), rect.top() + from, rect.width(), to - from)
                               : QRect(rect.left() + from, rect.top(), to - from, rect.height());
    };
    for (int i = 0; i < count; ++i) {
        const int from = int(int64_t(i) * room / count);
        const int to = int(int64_t(i + 1) * room / count);
        const QColor color = GradientBandColor(start, stop, i, count);
        painter.fillRect(span(from, to), color);
        if (mirrored) painter.fillRect(span(length - to, length - from), color);
    }
}

// Bands at right angles to the line from the centre of the first corner pixel to the centre of the
// opposite one; each corner pixel lies in the middle of its band, so it shows the exact colour.
void FillDiagonal(QPainter& painter, const QRect& rect, const QColor& start, const QColor& stop, bool up)
{
    const QPointF first = up ? QPointF(rect.left() + 0.5, rect.bottom() + 0.5) : QPointF(rect.left() + 0.5, rect.top() + 0.5);
    const QPointF last = up ? QPointF(rect.right() + 0.5, rect.top() + 0.5) : QPointF(rect.right() + 0.5, rect.bottom() + 0.5);
    const QPointF along = last - first;
    const double length = std::hypot(along.x(), along.y());
    if (length < 1.0) {
        painter.fillRect(rect, start);
        return;
    }
    const int count = BandCount(start, stop, int(std::ceil(length)) + 1);
    if (count == 1) {
        painter.fillRect(rect, start);
        return;
    }
    const QPointF across = QPointF(-along.y(), along.x()) / length * double(rect.width() + rect.height() + 2);
    const double reach = double(rect.width() + rect.height() + 2) / length; // past either end, in units of `along`
    painter.setClipRect(rect, Qt::IntersectClip);
    for (int i = 0; i < count; ++i) {
        const double from = i == 0 ? -reach : (i - 0.5) / (count - 1);
        const double to = i == count - 1 ? 1.0 + reach : (i + 0.5) / (count - 1);
        const QPointF a = first + along * from, b = first + along * to;
        painter.setBrush(GradientBandColor(start, stop, i, count));
        painter.drawPolygon(QPolygonF({a - across, a + across, b + across, b - across}));
    }
}

// Concentric rings from the outer edge in to the centre shape, which lies `insetX` and `insetY`
// pixels inside the edges. A pixel's ring is set by the nearer of its two distances to the edges,
// each measured against its own inset, so the outermost pixels show the start colour and the centre
// shape the stop colour. Every ring is symmetric, which gives the same picture as one quarter
// mirrored to the other three.
void FillBox(QPainter& painter, const QRect& rect, const QColor& start, const QColor& stop, int insetX, int insetY)
{
    const int count = BandCount(start, stop, std::max(insetX, insetY) + 1);
    auto inset = [count](int i, int full) { return int((int64_t(i) * full + count - 1) / count); }; // rounded up
    for (int i = 0; i < count; ++i) {
        const int dx = inset(i, insetX), dy = inset(i, insetY);
        const QRect ring = rect.adjusted(dx, dy, -dx, -dy);
        if (ring.isEmpty()) break;
        painter.fillRect(ring, GradientBandColor(start, stop, i, count));
    }
}

} // namespace

std::optional<TGradientDirection> GradientDirectionFromNumber(int number)
{
    if (number < 0 || number > int(TGradientDirection::gdBigSquareBox)) return std::nullopt;
    return TGradientDirection(number);
}

void FillGradient(QPainter& painter, const QRect& rect, const QColor& start, const QColor& stop,
                  TGradientDirection direction)
{
    if (rect.isEmpty() || !start.isValid() || !stop.isValid()) return;
    if (start.rgb() == stop.rgb()) {
        painter.fillRect(rect, start);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    const int w = rect.width(), h = rect.height();
    switch (direction) {
    case TGradientDirection::gdDiagonalUp: FillDiagonal(painter, rect, start, stop, true); break;
    case TGradientDirection::gdDiagonalDown: FillDiagonal(painter, rect, start, stop, false); break;
    case TGradientDirection::gdHorizontalEnd: FillBands(painter, rect, start, stop, true, false); break;
    case TGradientDirection::gdHorizontalCenter: FillBands(painter, rect, start, stop, true, true); break;
    case TGradientDirection::gdHorizontalBox: FillBox(painter, rect, start, stop, w / 4, (h - 1) / 2); break;
    case TGradientDirection::gdVerticalEnd: FillBands(painter, rect, start, stop, false, false); break;
    case TGradientDirection::gdVerticalCenter: FillBands(painter, rect, start, stop, false, true); break;
    case TGradientDirection::gdVerticalBox: FillBox(painter, rect, start, stop, (w - 1) / 2, h / 4); break;
    case TGradientDirection::gdSquareBox: FillBox(painter, rect, start, stop, (w - 1) / 2, (h - 1) / 2); break;
    case TGradientDirection::gdBigSquareBox: FillBox(painter, rect, start, stop, w / 4, h / 4); break;
    }
    painter.restore();
}

QColor ResolveColor(uint32_t color)
{
    if (color == kColorNone || color == kColorDefault) return QColor();
    const int index = SystemColorIndex(color);
    if (index < 0) return ToQColor(color & 0xFFFFFF);
    return ToQColor(PaletteSystemColor(QGuiApplication::palette(), index));
}

} // namespace tradeshell::kit
