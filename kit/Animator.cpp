/*
 * Plays a list of pixmaps in a widget. Each timer tick runs NextFrame, which moves the index on,
 * wrapping at the end, and requests a repaint; paintEvent then draws that frame centred. New
 * frames reset the index to 0, so it stays valid while the list is not empty.
 */
#include "kit/Animator.h"

#include <QMouseEvent>
#include <QPainter>

namespace tradeshell::kit {

TGxAnimator::TGxAnimator(QWidget* parent) : QWidget(parent)
{
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, &TGxAnimator::NextFrame);
    resize(sizeHint());
}

void TGxAnimator::SetActive(bool active)
{
    // Starting a running QTimer again would restart its interval and delay the next frame.
    if (active == Active()) return;
    if (active)
        m_timer.start();
    else
        m_timer.stop();
}

void TGxAnimator::SetFrameIndex(int index)
{
    if (m_frames.isEmpty() || index < 0 || index >= m_frames.size()) return;
    m_frameIndex = index;
    update();
}

void TGxAnimator::SetStrip(const QImage& strip, int frameWidth)
{
    QList<QImage> frames;
    // A width of 0 would never advance x. A 70-pixel strip with 16-pixel frames gives four, at 0,
    // 16, 32 and 48.
    if (!strip.isNull() && frameWidth > 0)
        for (int x = 0; x + frameWidth <= strip.width(); x += frameWidth)
            frames.append(strip.copy(x, 0, frameWidth, strip.height()));
    SetFrames(frames);
}

void TGxAnimator::SetFrames(const QList<QImage>& frames)
{
    m_frames.clear();
    for (const QImage& frame : frames) m_frames.append(QPixmap::fromImage(frame));
    m_frameIndex = 0;
    update();
}

void TGxAnimator::NextFrame()
{
    if (m_frames.isEmpty()) return;
    m_frameIndex = (m_frameIndex + 1) % int(m_frames.size());
    update();
}

void TGxAnimator::paintEvent(QPaintEvent*)
{
    if (m_frames.isEmpty()) return;
    QPainter painter(this);
    const QPixmap& frame = m_frames[m_frameIndex];
    // In logical pixels: a frame of a ratio-2 strip has twice as many device pixels.
    const QSizeF size = frame.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), frame);
}

void TGxAnimator::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Clicked();
}

} // namespace tradeshell::kit
