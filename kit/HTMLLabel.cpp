/*
 * Draws a markup caption and sizes the widget from the same caption without its tags. SetCaption()
 * derives both forms once, m_captionUtf8 for DrawMarkup() and m_labelText for measuring. A new
 * caption, spacing, wrap setting or font goes through AdjustBounds(), which gets its size from
 * AutoSizeFor() and that in turn from MeasureLabelText(). paintEvent() measures again only to
 * place the text vertically.
 */
#include "HTMLLabel.h"

#include "MarkupPainter.h"
#include "messages/Markup.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace tradeshell::kit {

TGxHTMLLabel::TGxHTMLLabel(QWidget* parent) : QWidget(parent) { AdjustBounds(); }

void TGxHTMLLabel::SetCaption(const QString& caption)
{
    if (caption == m_caption) return;
    m_caption = caption;
    m_captionUtf8 = caption.toStdString();
    m_labelText = QString::fromStdString(StripMarkup(m_captionUtf8));
    AdjustBounds();
    // Needed besides AdjustBounds(), since a new caption of the same size leaves the bounds alone
    // and would not cause a repaint.
    update();
}

void TGxHTMLLabel::SetBlinking(bool blinking)
{
    if (blinking == m_blinking) return;
    m_blinking = blinking;
    update();
}

void TGxHTMLLabel::SetSpacing(int spacing)
{
    if (spacing == m_spacing) return;
    m_spacing = spacing;
    AdjustBounds();
    // With auto-size on, a change of bounds repaints.
    if (!m_autoSize) update();
}

void TGxHTMLLabel::SetAutoSize(bool autoSize)
{
    if (autoSize == m_autoSize) return;
    m_autoSize = autoSize;
    // Switching auto-size off keeps the present bounds, as AdjustBounds() then returns at once.
    AdjustBounds();
}

void TGxHTMLLabel::SetAlignment(Qt::Alignment alignment)
{
    // Vertical flags are dropped before the comparison; the vertical position is m_layout's
    // business.
    alignment &= Qt::AlignHorizontal_Mask;
    if (alignment == m_alignment) return;
    m_alignment = alignment;
    update();
}

void TGxHTMLLabel::SetLayout(TTextLayout layout)
{
    if (layout == m_layout) return;
    m_layout = layout;
    update();
}

void TGxHTMLLabel::SetWordWrap(bool wordWrap)
{
    if (wordWrap == m_wordWrap) return;
    m_wordWrap = wordWrap;
    AdjustBounds();
    update();
}

void TGxHTMLLabel::SetTransparent(bool transparent)
{
    if (transparent == m_transparent) return;
    m_transparent = transparent;
    update();
}

QColor TGxHTMLLabel::Color() const { return palette().color(QPalette::Window); }

void TGxHTMLLabel::SetColor(const QColor& color)
{
    QPalette colors = palette();
    colors.setColor(QPalette::Window, color);
    setPalette(colors);
    update();
}

QColor TGxHTMLLabel::FontColor() const { return palette().color(QPalette::WindowText); }

void TGxHTMLLabel::SetFontColor(const QColor& color)
{
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, color);
    setPalette(colors);
    update();
}

QSize TGxHTMLLabel::MeasureLabelText(const QFontMetrics& metrics, int width) const
{
    // An empty text still measures one line high, as labels do.
    QString text = m_labelText.isEmpty() ? QStringLiteral(" ") : m_labelText;
    // CR LF pairs go first; otherwise the next replacement would turn each pair into two line
    // breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    int flags = Qt::TextExpandTabs | int(m_alignment & Qt::AlignHorizontal_Mask);
    if (m_wordWrap) flags |= Qt::TextWordWrap;
    // The width limits the text only when wrapping is on; the zero height does not cut the result.
    return metrics.boundingRect(QRect(0, 0, width, 0), flags, text).size();
}

// With word wrap on, the label's current width is the wrapping limit, so the result depends on the
// bounds it already has.
QSize TGxHTMLLabel::AutoSizeFor(const QFontMetrics& metrics) const
{
    // With Spacing 0 this is the plain label's auto-size.
    const QSize measured = MeasureLabelText(metrics, width());
    // Two breaks with Spacing 4 add 8 pixels to the measured height. Lines that come from word
    // wrap hold no CR and add nothing.
    const qint64 breaks = m_labelText.count(QLatin1Char('\r'));
    // Any Spacing, however large, gives a height a widget can take.
    const qint64 height = std::clamp(measured.height() + qint64(m_spacing) * breaks, qint64(0), qint64(QWIDGETSIZE_MAX));
    return {measured.width(), int(height)};
}

void TGxHTMLLabel::AdjustBounds()
{
    if (!m_autoSize) return;
    const QSize size = AutoSizeFor(fontMetrics());
    const QRect bounds = geometry();
    int left = bounds.x();
    // A label at x 100, 80 wide, that shrinks to 50 moves to x 130, so its right edge stays at
    // 180.
    if (m_alignment & Qt::AlignRight) left += bounds.width() - size.width();
    setGeometry(left, bounds.y(), size.width(), size.height());
}

QSize TGxHTMLLabel::sizeHint() const { return AutoSizeFor(fontMetrics()); }

void TGxHTMLLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(FontColor());
    if (!m_transparent) painter.fillRect(rect(), Color());
    painter.setBrush(Qt::NoBrush);
    QRect area = rect();
    if (m_layout != TTextLayout::Top) {
        // With a height of 60 and a text 20 high, room is 40: Bottom moves the text down by 40,
        // Center by 20.
        const int room = height() - MeasureLabelText(painter.fontMetrics(), area.width()).height();
        area.translate(0, m_layout == TTextLayout::Bottom ? room : room / 2);
    }
    if (!m_blinking) DrawMarkup(painter, m_captionUtf8, area, m_spacing);
}

void TGxHTMLLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        AdjustBounds();
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace tradeshell::kit
