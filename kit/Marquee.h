// A one-line ticker: the caption enters at the right edge and scrolls to the left; each time it
// has left the control completely, PassFinished is raised and the next pass starts at the right.
// While Blinking, the text flashes in BlinkColor for BlinkOnTime, then shows in the palette's
// WindowText for BlinkOffTime.
// While the control is not visible nothing is drawn, yet its passes end when they would have: one
// timer covers the rest of the pass instead of a tick every ScrollDelay, so a hidden ticker costs
// one timer event per pass, and the position is caught up when it shows again.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>

namespace tradeshell::kit {

class TGxMarquee : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(int ScrollDelay READ ScrollDelay WRITE SetScrollDelay)
    Q_PROPERTY(int ScrollPixels READ ScrollPixels WRITE SetScrollPixels)
    Q_PROPERTY(bool Blinking READ Blinking WRITE SetBlinking)
    Q_PROPERTY(uint BlinkColor READ BlinkColor WRITE SetBlinkColor)
    Q_PROPERTY(int BlinkOnTime READ BlinkOnTime WRITE SetBlinkOnTime)
    Q_PROPERTY(int BlinkOffTime READ BlinkOffTime WRITE SetBlinkOffTime)
    Q_PROPERTY(int Offset READ Offset)

public:
    explicit TGxMarquee(QWidget* parent = nullptr);

    const QString& Caption() const { return m_caption; }
    // Starts a new pass at the right edge.
    void SetCaption(const QString& caption);
    // Scrolling on or off; off leaves the text where it is.
    bool Active() const { return m_active; }
    void SetActive(bool active);
    int ScrollDelay() const { return m_scrollTimer.interval(); }
    void SetScrollDelay(int milliseconds);
    int ScrollPixels() const { return m_scrollPixels; }
    void SetScrollPixels(int pixels) { m_scrollPixels = pixels > 0 ? pixels : 1; }
    bool Blinking() const { return m_blinking; }
    void SetBlinking(bool blinking);
    uint32_t BlinkColor() const { return m_blinkColor; }
    void SetBlinkColor(uint32_t color);
    int BlinkOnTime() const { return m_blinkOnTime; }
    void SetBlinkOnTime(int milliseconds) { m_blinkOnTime = milliseconds; }
    int BlinkOffTime() const { return m_blinkOffTime; }
    void SetBlinkOffTime(int milliseconds) { m_blinkOffTime = milliseconds; }
    // Left edge of the text, in pixels from the control's left edge.
    int Offset() const { return m_offset; }
    // The text shows in BlinkColor now.
    bool BlinkLit() const { return m_blinking && m_blinkLit; }
    // Hidden and active: one timer stands for the rest of the pass.
    bool Coasting() const { return m_passTimer.isActive(); }

public slots:
    // One tick of the scroll timer: the text moves ScrollPixels to the left.
    void ScrollStep();
    // One tick of the blink timer: the text switches between its two colours.
    void BlinkStep();

signals:
    void PassFinished();
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int TextWidth() const;
    // Ticks from the current offset until the text has left the control.
    int StepsToPassEnd() const;
    void FinishPass();
    // Runs the tick timer while visible, the pass timer while hidden.
    void ScheduleTimers();
    // Moves the offset by the ticks the pass timer has stood for so far.
    void CatchUp();

    QString m_caption;
    QTimer m_scrollTimer;
    QTimer m_passTimer;
    QTimer m_blinkTimer;
    bool m_active = false;
    int m_scrollPixels = 1;
    int m_offset = 0;
    bool m_blinking = false;
    bool m_blinkLit = false;
    uint32_t m_blinkColor = 0x0000FF;
    int m_blinkOnTime = 100;
    int m_blinkOffTime = 1000;
};

} // namespace tradeshell::kit
