// Pixel and paint helpers for the kit's offscreen tests. Positions are device-independent pixels;
// an image rendered at ratio 2 is read in the middle of each logical pixel.
#pragma once

#include "kit/Colors.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace tradeshell::kit::test {

// The widget and its children as they would appear on a screen of that pixel ratio.
inline QImage Render(QWidget& widget, qreal ratio = 1.0)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    widget.render(&image);
    return image;
}

// The colour (0x00BBGGRR) at a logical pixel.
inline uint32_t At(const QImage& image, int x, int y)
{
    const qreal ratio = image.devicePixelRatio();
    return FromQColor(image.pixelColor(int(x * ratio + ratio / 2), int(y * ratio + ratio / 2)));
}

// The smallest rectangle holding every pixel for which the test holds; null when none does.
inline QRect BoundsWhere(const QImage& image, const std::function<bool(uint32_t)>& test)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(FromQColor(image.pixelColor(x, y)))) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

inline int CountWhere(const QImage& image, const std::function<bool(uint32_t)>& test)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(FromQColor(image.pixelColor(x, y)))) ++count;
    return count;
}

// Lets shown widgets lay themselves out and paint.
inline void ProcessEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Counts the paint events a widget receives and keeps the region of the last one.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;
    QRegion lastRegion;

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
            lastRegion = static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

} // namespace tradeshell::kit::test
