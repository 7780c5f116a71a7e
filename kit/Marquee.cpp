#include "kit/Marquee.h"

#include "kit/Gradient.h"

#include <QMouseEvent>
#include <QPainter>

namespace tradeshell::kit {

TGxMarquee::TGxMarquee(QWidget* parent) : QWidget(parent)
{
    m_scrollTimer.setInterval(30);
    m_blinkTimer.setSingleShot(true);
    connect(&m_scrollTimer, &QTimer::timeout, this, &TGxMarquee::ScrollStep);
    connect(&m_blinkTimer, &QTimer::timeout, this, &TGxMarquee::BlinkStep);
    m_offset = width();
}

void TGxMarquee::SetCaption(const QString& caption)
{
    m_caption = caption;
    m_offset = width();
    update();
}

void TGxMarquee::SetActive(bool active)
{
    if (active == Active()) return;
    if (active)
        m_scrollTimer.start();
    else
        m_scrollTimer.stop();
}

void TGxMarquee::SetBlinking(bool blinking)
{
    if (blinking == m_blinking) return;
    m_blinking = blinking;
    m_blinkLit = blinking;
    if (blinking)
        m_blinkTimer.start(m_blinkOnTime);
    else
        m_blinkTimer.stop();
    update();
}

void TGxMarquee::SetBlinkColor(uint32_t color)
{
    m_blinkColor = color;
    update();
}

int TGxMarquee::TextWidth() const { return fontMetrics().horizontalAdvance(m_caption); }

void TGxMarquee::ScrollStep()
{
    m_offset -= m_scrollPixels;
    if (m_offset + TextWidth() <= 0) {
        // The next pass is set up before the notice, so a handler may give a new caption.
        m_offset = width();
        update();
        emit PassFinished();
        return;
    }
    update();
}

void TGxMarquee::BlinkStep()
{
    if (!m_blinking) return;
    m_blinkLit = !m_blinkLit;
    m_blinkTimer.start(m_blinkLit ? m_blinkOnTime : m_blinkOffTime);
    update();
}

void TGxMarquee::paintEvent(QPaintEvent*)
{
    if (m_caption.isEmpty()) return;
    QPainter painter(this);
    const QColor blink = ResolveColor(m_blinkColor);
    painter.setPen(BlinkLit() && blink.isValid() ? blink : palette().color(QPalette::WindowText));
    painter.drawText(QRect(m_offset, 0, TextWidth() + 1, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_caption);
}

void TGxMarquee::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Clicked();
}

} // namespace tradeshell::kit
