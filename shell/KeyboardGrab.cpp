/*
 * Keeps the keyboard grab on whichever window Target names. Start makes the first attempt and
 * starts the timer, and each tick runs Update, which moves the grab when the target changes and
 * tries again while it is not held.
 */
#include "KeyboardGrab.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>

namespace tradeshell {

TKeyboardGrab::TKeyboardGrab(QWidget& home) : QObject(&home), m_home(home), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("KeyboardGrab"));
    m_timer->setInterval(kRetryMs);
    connect(m_timer, &QTimer::timeout, this, &TKeyboardGrab::Update);
}

TKeyboardGrab::~TKeyboardGrab() { Release(); }

void TKeyboardGrab::Start()
{
    Update();
    m_timer->start();
}

QWidget* TKeyboardGrab::Target() const
{
    QWidget* modal = QApplication::activeModalWidget();
    // When home is itself the active modal window, the search goes on, so that a tool window of
    // home can still be found.
    if (modal && modal != &m_home && modal->isVisible()) return modal;
    for (QObject* child : m_home.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && widget->isWindow() && widget->isVisible() && widget->windowType() == Qt::Tool) return widget;
    }
    return &m_home;
}

QString TKeyboardGrab::Holder() const { return m_held && m_holder ? m_holder->objectName() : QString(); }

void TKeyboardGrab::Update()
{
    QWidget* target = Target();
    if (target == m_holder && m_held) return;
    // A client holds one keyboard grab: the old holder lets go before the new one takes it.
    if (m_holder != target) Release();
    m_holder = target;
    QWindow* window = target->windowHandle();
    // A window not yet exposed leaves m_held false, so the next tick tries again.
    m_held = window && window->isExposed() && window->setKeyboardGrabEnabled(true);
}

void TKeyboardGrab::Release()
{
    if (m_held && m_holder)
        if (QWindow* window = m_holder->windowHandle()) window->setKeyboardGrabEnabled(false);
    m_held = false;
}

} // namespace tradeshell
