/*
 * Moves a caption across the control with a repeating timer while it is visible and with one
 * single-shot timer per pass while it is hidden. ScheduleTimers picks the timers from the active,
 * visible and blinking states, and CatchUp turns the time spent on the pass timer into an offset.
 * CatchUp has to run first wherever the position must survive, because ScheduleTimers stops the
 * pass timer.
 */
#include "kit/Marquee.h"

#include "kit/Gradient.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace tradeshell::kit {

TGxMarquee::TGxMarquee(QWidget* parent) : QWidget(parent)
{
    m_scrollTimer.setInterval(30);
    m_passTimer.setSingleShot(true);
    // One event per pass: a coarse timer's slack of 5 % would move the pass's end.
    m_passTimer.setTimerType(Qt::PreciseTimer);
    m_blinkTimer.setSingleShot(true);
    connect(&m_scrollTimer, &QTimer::timeout, this, &TGxMarquee::ScrollStep);
    connect(&m_passTimer, &QTimer::timeout, this, [this] {
        // FinishPass comes first: a handler of its signal may set another caption, and the timer
        // for the next pass is then computed from that text.
        FinishPass();
        ScheduleTimers();
    });
    connect(&m_blinkTimer, &QTimer::timeout, this, &TGxMarquee::BlinkStep);
    m_offset = width();
}

void TGxMarquee::SetCaption(const QString& caption)
{
    m_caption = caption;
    m_offset = width();
    // The pass timer was set for the old text's width; the visible tick timer needs no such
    // restart.
    if (Coasting()) ScheduleTimers();
    update();
}

void TGxMarquee::SetActive(bool active)
{
    if (active == m_active) return;
    CatchUp();
    m_active = active;
    ScheduleTimers();
}

void TGxMarquee::SetScrollDelay(int milliseconds)
{
    // The elapsed steps have to be counted with the old delay, before the interval changes.
    CatchUp();
    m_scrollTimer.setInterval(milliseconds);
    ScheduleTimers();
}

void TGxMarquee::ScheduleTimers()
{
    m_passTimer.stop();
    const bool visible = isVisible();
    if (m_active && visible) {
        if (!m_scrollTimer.isActive()) m_scrollTimer.start();
    } else {
        m_scrollTimer.stop();
    }
    // With an offset of 200, a text 100 wide, steps of 1 pixel and a delay of 30 ms, the timer is
    // set to 300 * 30 = 9000 ms.
    if (m_active && !visible) m_passTimer.start(StepsToPassEnd() * std::max(1, ScrollDelay()));
    if (m_blinking && visible && !m_blinkTimer.isActive()) m_blinkTimer.start(m_blinkLit ? m_blinkOnTime : m_blinkOffTime);
    if (!visible) m_blinkTimer.stop();
}

int TGxMarquee::StepsToPassEnd() const
{
    const int distance = m_offset + TextWidth();
    // Rounded up, since a partial last step still takes a tick: 301 pixels at 2 per step need 151.
    return distance <= 0 ? 1 : (distance + m_scrollPixels - 1) / m_scrollPixels;
}

void TGxMarquee::CatchUp()
{
    if (!Coasting()) return;
    const int elapsed = m_passTimer.interval() - std::max(0, m_passTimer.remainingTime());
    // With 6000 of 9000 ms remaining and a delay of 30, 100 steps are made up. The cap stops one
    // step short of the end, so catching up never finishes a pass; that stays with a timer, which
    // also raises the signal.
    const int steps = std::min(elapsed / std::max(1, ScrollDelay()), StepsToPassEnd() - 1);
    m_offset -= std::max(0, steps) * m_scrollPixels;
    m_passTimer.stop();
}

void TGxMarquee::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    CatchUp();
    ScheduleTimers();
}

void TGxMarquee::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    ScheduleTimers();
}

void TGxMarquee::SetBlinking(bool blinking)
{
    if (blinking == m_blinking) return;
    m_blinking = blinking;
    // Blinking starts with a full lit phase, whatever phase it was stopped in.
    m_blinkLit = blinking;
    m_blinkTimer.stop();
    if (blinking && isVisible()) m_blinkTimer.start(m_blinkOnTime);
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
        FinishPass();
        return;
    }
    update();
}

void TGxMarquee::FinishPass()
{
    // The next pass is set up before the notice, so a handler may give a new caption.
    m_offset = width();
    update();
    emit PassFinished();
}

void TGxMarquee::BlinkStep()
{
    if (!m_blinking) return;
    m_blinkLit = !m_blinkLit;
    // The timer is single-shot and restarted with the length of the phase just entered, as the two
    // phases may differ.
    if (isVisible()) m_blinkTimer.start(m_blinkLit ? m_blinkOnTime : m_blinkOffTime);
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
