/*
 * Renders a dialog's message onto an off-screen image and returns it with the line count and line
 * height from which the window works out its size. The markup overload only wraps the markup
 * drawer in a callback, so both go through the same painter setup.
 */
#include "DialogMessage.h"

#include "kit/Fonts.h"
#include "kit/MarkupPainter.h"

#include <QFont>
#include <QPainter>

#include <cmath>

namespace tradeshell {

void StartDialogMessage(QPainter& painter)
{
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(kit::PointsToPixels(11));
    painter.setFont(font);
    painter.setPen(Qt::black);
}

TDialogMessage DrawDialogMessage(int width, qreal ratio, const QColor& ground, const TMessageDrawer& draw)
{
    TDialogMessage message;
    // Rounded up so that a fractional ratio loses no edge: 329 wide at 1.25 is 411.25, hence 412
    // device pixels.
    message.surface = QImage(int(std::ceil(width * ratio)), int(std::ceil(TDialogMessage::kSurfaceHeight * ratio)),
                             QImage::Format_ARGB32_Premultiplied);
    message.surface.setDevicePixelRatio(ratio);
    message.surface.fill(ground);
    QPainter painter(&message.surface);
    StartDialogMessage(painter);
    draw(painter, QRect(0, 0, width, TDialogMessage::kSurfaceHeight), message.lineCount);
    message.lineHeight = painter.fontMetrics().height();
    return message;
}

TDialogMessage DrawDialogMessage(int width, qreal ratio, const QColor& ground, std::string_view markup)
{
    return DrawDialogMessage(width, ratio, ground, [markup](QPainter& surface, const QRect& area, int& lineCount) {
        kit::DrawDialogMarkup(surface, markup, area, lineCount);
    });
}

} // namespace tradeshell
