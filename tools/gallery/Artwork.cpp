/*
 * Paints the gallery's strips with QPainter instead of loading image files. Canvas makes a
 * transparent image whose device pixel ratio lets the painting code work in logical units.
 * DrawFace fills one frame of a button or key strip, while the spinner draws its spokes itself.
 * CutStrip goes the other way and works in device pixels.
 */
#include "Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cmath>

namespace tradeshell::gallery {

namespace {

QImage Canvas(QSize size, qreal ratio)
{
    // Rounds up so that a fractional ratio cuts nothing off: 105 logical units at ratio 1.5 are
    // 157.5 and become 158 pixels.
    QImage image(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    // The ratio must be set before a painter opens the image, or the logical coordinates would be
    // taken as pixels.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

struct TFace {
    QColor top, bottom, edge;
};

void DrawFace(QPainter& painter, const QRectF& box, const TFace& face, qreal radius)
{
    QLinearGradient ground(box.topLeft(), box.bottomLeft());
    ground.setColorAt(0, face.top);
    ground.setColorAt(1, face.bottom);
    painter.setPen(QPen(face.edge, 1));
    painter.setBrush(ground);
    // The half-unit inset keeps the one-unit edge, which is centred on the outline, inside its own
    // frame.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace

QImage ButtonStrip(QSize frame, qreal ratio)
{
    QImage strip = Canvas(QSize(frame.width() * 3, frame.height()), ratio);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    // The order is the frame order: RunControl's artwork step hands frames 0, 1 and 2 on by
    // position.
    const TFace faces[3] = {
        {QColor(250, 252, 255), QColor(206, 223, 243), QColor(77, 140, 196)},
        {QColor(255, 255, 255), QColor(225, 238, 252), QColor(235, 150, 40)},
        {QColor(176, 204, 236), QColor(214, 229, 247), QColor(46, 102, 160)},
    };
    for (int i = 0; i < 3; ++i)
        DrawFace(painter, QRectF(i * frame.width(), 0, frame.width(), frame.height()), faces[i], 4);
    return strip;
}

QImage KeyStrip(QSize frame, qreal ratio)
{
    QImage strip = Canvas(QSize(frame.width() * 4, frame.height()), ratio);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    const TFace faces[4] = {
        {QColor(255, 255, 255), QColor(226, 230, 236), QColor(150, 160, 175)},
        {QColor(255, 255, 255), QColor(221, 236, 252), QColor(77, 140, 196)},
        {QColor(200, 214, 232), QColor(230, 238, 248), QColor(60, 110, 170)},
        {QColor(242, 242, 242), QColor(232, 232, 232), QColor(200, 200, 200)},
    };
    // One unit is left free on each side, so neighbouring caps stand two units apart.
    for (int i = 0; i < 4; ++i)
        DrawFace(painter, QRectF(i * frame.width() + 1, 1, frame.width() - 2, frame.height() - 2), faces[i], 3);
    return strip;
}

QImage SpinnerStrip(int frameSize, qreal ratio)
{
    constexpr int kFrames = 8;
    QImage strip = Canvas(QSize(frameSize * kFrames, frameSize), ratio);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal centre = frameSize / 2.0;
    for (int frame = 0; frame < kFrames; ++frame) {
        for (int spoke = 0; spoke < kFrames; ++spoke) {
            // Adding kFrames keeps the remainder from going negative: in frame 2, spoke 1 has age
            // 1 and spoke 3 has (2 - 3 + 8) % 8 = 7. Age 0 is opaque and age 7 has alpha 0.23,
            // which makes the tail.
            const int age = (frame - spoke + kFrames) % kFrames;
            QColor color(0, 114, 168);
            color.setAlphaF(1.0 - age * 0.11);
            QPen pen(color, frameSize / 8.0);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            const qreal angle = spoke * 2 * M_PI / kFrames;
            // Spoke 0 points up and the next ones follow clockwise, since y grows downwards.
            const QPointF direction(std::sin(angle), -std::cos(angle));
            const QPointF middle(frame * frameSize + centre, centre);
            painter.drawLine(middle + direction * (frameSize * 0.22), middle + direction * (frameSize * 0.42));
        }
    }
    return strip;
}

QList<QImage> CutStrip(const QImage& strip, int frames)
{
    QList<QImage> cut;
    if (frames <= 0) return cut;
    // Whole device pixels; a remainder is dropped, so a strip 158 pixels wide gives three frames
    // of 52.
    const int width = strip.width() / frames;
    for (int i = 0; i < frames; ++i) {
        QImage frame = strip.copy(i * width, 0, width, strip.height());
        frame.setDevicePixelRatio(strip.devicePixelRatio());
        cut << frame;
    }
    return cut;
}

} // namespace tradeshell::gallery
