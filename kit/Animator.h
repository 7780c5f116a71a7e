// A frame animator: shows the frames of an image strip one after the other, one frame every Delay
// milliseconds while Active, starting over after the last.
#pragma once

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace tradeshell::kit {

class TGxAnimator : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(int Delay READ Delay WRITE SetDelay)
    Q_PROPERTY(int FrameIndex READ FrameIndex WRITE SetFrameIndex)
    Q_PROPERTY(int FrameCount READ FrameCount)

public:
    explicit TGxAnimator(QWidget* parent = nullptr);

    bool Active() const { return m_timer.isActive(); }
    void SetActive(bool active);
    int Delay() const { return m_timer.interval(); }
    void SetDelay(int milliseconds) { m_timer.setInterval(milliseconds); }
    int FrameIndex() const { return m_frameIndex; }
    void SetFrameIndex(int index);
    int FrameCount() const { return int(m_frames.size()); }

    // The strip cut into frames frameWidth pixels wide, left to right; a part narrower than a
    // frame at the right end is left out.
    void SetStrip(const QImage& strip, int frameWidth);
    void SetFrames(const QList<QImage>& frames);

    QSize sizeHint() const override { return QSize(16, 16); }

public slots:
    // One tick of the timer.
    void NextFrame();

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QList<QPixmap> m_frames;
    int m_frameIndex = 0;
    QTimer m_timer;
};

} // namespace tradeshell::kit
