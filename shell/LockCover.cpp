/*
 * Hides the program's other top-level windows while the screen is locked and shows them again
 * afterwards. The constructor hides those already visible, and the application-wide event filter
 * catches those shown later. Both ask MayShow and record what they hide in m_hidden, which Restore
 * works through on the unlock or on destruction, whichever comes first.
 */
#include "LockCover.h"

#include "LockState.h"
#include "messages/gui/DialogWindow.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

namespace tradeshell {

TLockCover::TLockCover()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && !MayShow(*window)) Hide(window);
    QCoreApplication::instance()->installEventFilter(this);
    connect(&TLockState::Instance(), &TLockState::Unlocked, this, &TLockCover::Restore);
}

TLockCover::~TLockCover() { Restore(); }

bool TLockCover::MayShow(const QWidget& window) const
{
    if (!TLockState::Instance().Locking() || TLockState::Instance().InOwnBox()) return true;
    // The walk up the parents also lets through windows that belong to the lock window, at any
    // depth.
    for (const QWidget* w = &window; w; w = w->parentWidget())
        if (w == m_lockWindow) return true;
    // Hiding a modal QDialog in its exec() would end it with a result nobody chose; the shell's own
    // dialog window runs a loop of its own that a hide does not end.
    if (qobject_cast<const QDialog*>(&window) && window.isModal() && !qobject_cast<const Tfrm_Dialog*>(&window))
        return true;
    return false;
}

void TLockCover::Hide(QWidget* window)
{
    // A window that shows itself repeatedly is listed once, so it is restored once.
    for (const QPointer<QWidget>& hidden : m_hidden)
        if (hidden == window) return;
    m_hidden.emplace_back(window);
    window->hide();
}

void TLockCover::Restore()
{
    if (!m_active) return;
    m_active = false;
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    // Taken out of the member first, as showing a window can run other code while the loop is
    // under way.
    std::vector<QPointer<QWidget>> hidden = std::move(m_hidden);
    m_hidden.clear();
    for (const QPointer<QWidget>& window : hidden)
        if (window) window->show();
}

std::vector<QWidget*> TLockCover::Hidden() const
{
    std::vector<QWidget*> hidden;
    for (const QPointer<QWidget>& window : m_hidden)
        if (window) hidden.push_back(window);
    return hidden;
}

bool TLockCover::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && m_active && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && !MayShow(*widget)) {
            // Hidden once its show has finished.
            QPointer<QWidget> window(widget);
            // By the time this runs the window may be deleted or hidden, or the lock over, so
            // every condition is checked again.
            QTimer::singleShot(0, this, [this, window] {
                if (window && m_active && window->isVisible() && !MayShow(*window)) Hide(window);
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tradeshell
