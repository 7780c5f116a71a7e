/*
 * Keeps at most one current wait window in g_window and counts the requests for it in g_nesting.
 * ShowWait makes or reuses the window, restarts its timers and runs pending messages; HideWait
 * counts down and hands over to Free at zero. Free detaches the window from g_window before its
 * delayed deletion, so an old window and its successor can exist side by side for a while. Since
 * messages run inside ShowWait and Timer1Timer, either can be re-entered by a handler that shows
 * or hides the window.
 */
#include "WaitWindow.h"

#include "kit/Colors.h"
#include "kit/HTMLLabel.h"
#include "kit/Panels.h"
#include "messages/gui/PendingMessages.h"

#include <QCloseEvent>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QScreen>
#include <QString>
#include <QTimer>

namespace tradeshell {

namespace {

TfrmWait* g_window = nullptr;
int32_t g_nesting = 0;

constexpr uint32_t kBorderColor = 0xDFCF91;
constexpr uint32_t kTipColor = 0xA87200;

} // namespace

// RzPanel1: white, a flat outer line and, five pixels inside it, a flat rounded line. Pressing the
// mouse on it drags the window.
class TWaitPanel final : public QWidget {
public:
    explicit TWaitPanel(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("RzPanel1")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const QColor border = kit::ToQColor(kBorderColor);
        painter.setPen(border);
        // Half a pixel inwards puts the one-pixel line on the middle of the edge pixels, so none
        // of it falls outside the widget.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawRoundedRect(QRectF(rect()).adjusted(6.5, 6.5, -6.5, -6.5), 3, 3);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) return;
        kit::StartWindowDrag(*this);
    }
};

// ani_Wait: the frames of img_Ani (37 × 20), a run of dots whose bright head moves on by one dot a
// frame; drawn rather than loaded so that they stay crisp at every device pixel ratio.
class TWaitAnimation final : public QWidget {
public:
    static constexpr int kFrameCount = 8;
    static constexpr int kDelayMs = 100;

    explicit TWaitAnimation(QWidget* parent) : QWidget(parent), m_timer(this)
    {
        setObjectName(QStringLiteral("ani_Wait"));
        m_timer.setInterval(kDelayMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { Step(); });
    }

    int Frame() const { return m_frame; }
    // The next frame; after the last one, frame 0.
    void Step()
    {
        m_frame = (m_frame + 1) % kFrameCount;
        update();
    }
    void Start() { m_timer.start(); }
    void Stop() { m_timer.stop(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QColor tip = kit::ToQColor(kTipColor);
        constexpr int kDots = 5;
        constexpr int kFade[] = {255, 170, 100, 45};
        for (int dot = 0; dot < kDots; ++dot) {
            // How many frames ago the head stood on this dot, wrapped into 0 to 7 because % keeps
            // the sign in C++. In frame 1, dot 1 gives 0 (alpha 255), dot 0 gives 1 (alpha 170)
            // and dot 2 gives 7 (alpha 45). In frames 5 to 7 the head is past the last dot and
            // only its tail shows.
            const int behind = ((m_frame - dot) % kFrameCount + kFrameCount) % kFrameCount;
            QColor color = tip;
            color.setAlpha(behind < 4 ? kFade[behind] : kFade[3]);
            painter.setBrush(color);
            // Centres run from 4.5 to 32.5 with radius 3, so the dots span 1.5 to 35.5 of the 37
            // pixels.
            painter.drawEllipse(QPointF(4.5 + dot * 7, 10), 3, 3);
        }
    }

private:
    QTimer m_timer;
    int m_frame = 1;
};

namespace {

kit::TGxHTMLLabel* MakeTips(QWidget* parent)
{
    auto* tips = new kit::TGxHTMLLabel(parent);
    tips->setObjectName(QStringLiteral("lb_Tips"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    tips->setFont(font);
    tips->SetFontColor(kit::ToQColor(kTipColor));
    tips->SetTransparent(true);
    tips->move(64, 28);
    return tips;
}

TWaitAnimation* MakeAnimation(QWidget* parent)
{
    auto* animation = new TWaitAnimation(parent);
    animation->setGeometry(16, 25, 37, 20);
    return animation;
}

// The timer repeats until stopped. ShowWait replaces the interval of Timer before it starts it,
// while Timer1 keeps the one given here.
QTimer* MakeTimer(QObject* parent, const char* name, int intervalMs)
{
    auto* timer = new QTimer(parent);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(intervalMs);
    return timer;
}

} // namespace

// Members are initialised in the order the class declares them. RzPanel1 has to stay declared
// before lb_Tips and ani_Wait, which take it as their parent.
TfrmWait::TfrmWait()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      RzPanel1(new TWaitPanel(this)),
      lb_Tips(MakeTips(RzPanel1)),
      ani_Wait(MakeAnimation(RzPanel1)),
      Timer(MakeTimer(this, "Timer", 30000)),
      Timer1(MakeTimer(this, "Timer1", 10))
{
    setObjectName(QStringLiteral("frmWait"));
    setWindowTitle(QStringLiteral("等待窗体"));
    setFixedSize(kWidth, kHeight);
    RzPanel1->setGeometry(0, 0, kWidth, kHeight);
    connect(Timer, &QTimer::timeout, this, &TfrmWait::TimerTimer);
    connect(Timer1, &QTimer::timeout, this, &TfrmWait::Timer1Timer);
    if (TMailbox* mailbox = Mailbox()) m_handle = mailbox->Register(this);
}

TfrmWait::~TfrmWait()
{
    if (g_window == this) g_window = nullptr;
    if (TMailbox* mailbox = Mailbox(); mailbox && m_handle) mailbox->Unregister(m_handle);
}

TfrmWait* TfrmWait::Current() { return g_window; }

int32_t TfrmWait::NestingCount() { return g_nesting; }

int TfrmWait::AnimationFrame() const { return ani_Wait->Frame(); }

void TfrmWait::ShowWait(std::string_view text, int32_t timeoutMs)
{
    if (!g_window) g_window = new TfrmWait();
    TfrmWait& window = *g_window;
    // Counted before messages run below, as one of them may itself call ShowWait or HideWait.
    ++g_nesting;
    window.m_mayClose = false;
    window.lb_Tips->SetCaption(QString::fromUtf8(text.data(), qsizetype(text.size())));
    window.Timer->stop();
    window.Timer1->start();
    // A timer of 0 ms would never have fired on the platform the shell came from: no time-out.
    if (timeoutMs > 0) {
        window.Timer->setInterval(timeoutMs);
        window.Timer->start();
    }
    if (!window.isVisible()) {
        // Centres the window by its own middle: on a 1920 × 1080 screen at the origin, (959, 539)
        // - (175, 35) puts its corner at (784, 504).
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window.move(screen->geometry().center() - window.rect().center());
        window.show();
        window.ani_Wait->Start();
    } else {
        // Painted at once, because the slow work may not return to the event loop for a while.
        // Each further request also moves the animation on by one frame.
        window.lb_Tips->repaint();
        window.ani_Wait->Step();
    }
    // Has to stay last: a message run here may hide the window, after which the reference no
    // longer stands for the current one.
    ProcessPendingMessages();
}

void TfrmWait::HideWait(bool force)
{
    if (!g_window) return;
    // After two ShowWait calls, one plain HideWait leaves 1 and the window stays; a forced one
    // ends both requests.
    g_nesting = force ? 0 : g_nesting - 1;
    if (g_nesting > 0) return;
    g_nesting = 0;
    g_window->Free();
}

void TfrmWait::Free()
{
    ani_Wait->Stop();
    Timer1->stop();
    // The window is deleted later: its time-out must not reach the next wait window.
    Timer->stop();
    hide();
    m_mayClose = true;
    if (TMailbox* mailbox = Mailbox(); mailbox && m_handle) mailbox->Unregister(m_handle);
    m_handle = 0;
    // Cleared before the deletion takes place, so that a ShowWait in between builds a new window
    // instead of reviving this one.
    if (g_window == this) g_window = nullptr;
    // Free can run inside this window's own timer slots, through TimerTimer or a message pumped by
    // Timer1Timer, so deleting at once would pull the object from under its caller.
    deleteLater();
}

void TfrmWait::TimerTimer()
{
    Timer->stop();
    // A window already replaced must not force the count of its successor to 0.
    if (g_window == this) HideWait(true);
}

void TfrmWait::Timer1Timer()
{
    // Only redraws the present frame; Step is what moves it on.
    ani_Wait->repaint();
    repaint();
    ProcessPendingMessages();
}

void TfrmWait::closeEvent(QCloseEvent* event)
{
    if (!m_mayClose) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

intptr_t TfrmWait::HandleMessage(uint32_t message, intptr_t, intptr_t)
{
    if (message == kStepAnimation) ani_Wait->Step();
    return 0;
}

} // namespace tradeshell
