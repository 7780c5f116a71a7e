/*
 * Paints a caption into an image of its own: background, embossed lines on both sides, and the
 * text centred in a block between them. The block's width decides where everything goes, so the
 * text, the lines and the icon's place stay in step.
 */
#include "shell/CaptionPicture.h"

#include "kit/Colors.h"
#include "kit/Gradient.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

namespace tradeshell {

namespace {

constexpr int kDecorationGap = 32; // room left and right of the text inside the block
constexpr int kIconGap = 8;

} // namespace

TCaptionPicture PaintCaption(const QString& caption, QSize size, const TCaptionStyle& style, int iconWidth)
{
    TCaptionPicture result;
    if (size.isEmpty()) return result;
    result.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (style.gradientStart == style.gradientStop)
        result.image.fill(kit::ResolveColor(style.gradientStart));
    else
        result.image.fill(Qt::transparent);

    QPainter painter(&result.image);
    painter.setFont(style.font);
    const int width = size.width(), height = size.height();
    int block = QFontMetrics(style.font).horizontalAdvance(caption);
    if (iconWidth > 0) block += iconWidth + kIconGap;
    // A width of 400 with 100 pixels of text and no icon gives x0 = 134 and after = 266. A block
    // too wide for the picture makes x0 zero or negative and after at least the width, and then no
    // lines are drawn.
    const int x0 = (width - block - kDecorationGap) / 2; // C++ division truncates toward zero
    const int after = x0 + block + kDecorationGap;

    const int y0 = (height - 9) / 2;
    // Three rows, 3 pixels apart. At height 25, y0 is 8: the line colour takes rows 9, 12 and 15
    // and the shadow rows 10, 13 and 16, each just below its line.
    auto drawRows = [&](uint32_t color, int first) {
        painter.setPen(kit::ResolveColor(color));
        for (int row = y0 + first; row <= y0 + first + 6; row += 3) {
            if (x0 > 0) painter.drawLine(0, row, x0 - 1, row);
            if (after < width) painter.drawLine(after, row, width - 1, row);
        }
    };
    drawRows(style.lineColor, 1);
    drawRows(style.shadowColor, 2);

    QRect text(x0, 0, block + kDecorationGap, height);
    if (iconWidth > 0) {
        result.iconLeft = x0 + kIconGap;
        // setLeft keeps the right edge, so the text still has its own width plus kDecorationGap to
        // be centred in.
        text.setLeft(x0 + iconWidth + kIconGap);
    }
    QColor color = kit::ResolveColor(style.textColor);
    if (!color.isValid()) color = QGuiApplication::palette().color(QPalette::WindowText);
    painter.setPen(color);
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, caption);
    return result;
}

} // namespace tradeshell
