/*
 * Paints the dialog icons in code, at whatever pixel ratio the screen needs. DrawDialogIcon
 * prepares a transparent image and calls one drawing function per kind; these share the painter
 * and work in the same 40-pixel coordinates. The helpers leave their pen and brush set in the
 * painter, so each step must set what it needs before drawing.
 */
#include "DialogIcons.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include <cmath>

namespace tradeshell {

namespace {

const QColor kInformationBlue(30, 115, 215);
const QColor kSuccessGreen(40, 160, 65);
const QColor kErrorRed(215, 45, 45);
const QColor kWarningOrange(245, 140, 20);
const QColor kQuestionBlue(30, 115, 215);
const QColor kGlyph(Qt::white);

// Coordinates are device-independent pixels of the 40-pixel square; the image's ratio scales them.
void DrawDisc(QPainter& painter, const QColor& color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // Radius 18 around the centre leaves a margin of 2 pixels on every side for the smoothed edge.
    painter.drawEllipse(QPointF(20, 20), 18, 18);
}

void DrawDot(QPainter& painter, QPointF centre, qreal radius)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(kGlyph);
    painter.drawEllipse(centre, radius, radius);
}

QPen GlyphPen(qreal width)
{
    QPen pen(kGlyph, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void DrawInformation(QPainter& painter)
{
    DrawDisc(painter, kInformationBlue);
    DrawDot(painter, QPointF(20, 11.5), 2.6);
    // The bar also relies on the absence of a pen, which DrawDot has left behind; an outline would
    // make it wider.
    painter.setBrush(kGlyph);
    painter.drawRoundedRect(QRectF(17.6, 16.5, 4.8, 14.5), 1.2, 1.2);
}

void DrawSuccess(QPainter& painter)
{
    DrawDisc(painter, kSuccessGreen);
    painter.setPen(GlyphPen(4));
    painter.setBrush(Qt::NoBrush);
    const QPointF tick[] = {{11.5, 20.5}, {17.5, 26.5}, {28.5, 14}};
    painter.drawPolyline(tick, 3);
}

void DrawError(QPainter& painter)
{
    DrawDisc(painter, kErrorRed);
    painter.setPen(GlyphPen(4));
    painter.drawLine(QPointF(13.5, 13.5), QPointF(26.5, 26.5));
    painter.drawLine(QPointF(26.5, 13.5), QPointF(13.5, 26.5));
}

void DrawWarning(QPainter& painter)
{
    QPainterPath triangle;
    // The first point is repeated to close the outline, so the pen joins all three corners.
    triangle.addPolygon(QPolygonF({QPointF(20, 2.5), QPointF(38.5, 36), QPointF(1.5, 36), QPointF(20, 2.5)}));
    // A 2-pixel pen in the fill colour rounds the corners and adds 1 pixel outside the path: the
    // base reaches from 0.5 to 39.5, still inside the square.
    painter.setPen(QPen(kWarningOrange, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(kWarningOrange);
    painter.drawPath(triangle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kGlyph);
    painter.drawRoundedRect(QRectF(17.8, 12.5, 4.4, 13), 1.5, 1.5);
    DrawDot(painter, QPointF(20, 30), 2.4);
}

void DrawQuestion(QPainter& painter)
{
    DrawDisc(painter, kQuestionBlue);
    QPainterPath hook;
    hook.moveTo(14.5, 15);
    // Qt counts angles counter-clockwise from three o'clock. The arc starts at the left (180) and
    // sweeps clockwise over the top to -45, the lower right; the lines then lead back to the
    // middle and down as the stem.
    hook.arcTo(QRectF(14.5, 9.2, 11, 11), 180, -225);
    hook.lineTo(20, 22.5);
    hook.lineTo(20, 24);
    painter.setPen(GlyphPen(3.8));
    // drawPath fills with the current brush, even an open path, so the disc's brush must go.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(hook);
    DrawDot(painter, QPointF(20, 29.8), 2.5);
}

} // namespace

QPixmap DrawDialogIcon(int32_t kind, qreal devicePixelRatio)
{
    // An unknown kind gives a null pixmap, which callers can test with isNull().
    if (kind < 0 || kind >= kDialogKindCount) return {};
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Rounded up so that a fractional ratio cuts nothing off: 40 pixels at 1.33 are 53.2, so the
    // side becomes 54.
    const int side = int(std::ceil(kDialogIconSize * ratio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised pixels, which would show around the shape.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is converted.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        switch (kind) {
        case dkInformation: DrawInformation(painter); break;
        case dkSuccess: DrawSuccess(painter); break;
        case dkError: DrawError(painter); break;
        case dkWarning: DrawWarning(painter); break;
        default: DrawQuestion(painter); break;
        }
    }
    return QPixmap::fromImage(image);
}

} // namespace tradeshell
