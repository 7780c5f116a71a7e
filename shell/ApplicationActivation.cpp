/*
 * Notes the named top-level windows on show when the application stops being active and brings
 * them back when it is active again. m_shown carries the list between the two handlers. While a
 * window is on the list this object filters its events, so that a hide from within the program
 * takes it off again.
 */
#include "shell/ApplicationActivation.h"

#include "shell/MainWindow.h"

#include <QApplication>
#include <QEvent>

#include <algorithm>

namespace tradeshell {

TApplicationActivation::TApplicationActivation(Tfrm_Main& window) : QObject(&window), m_window(window)
{
    setObjectName("ApplicationActivation");
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            ApplicationEventsActivate();
        else
            ApplicationEventsDeactivate();
    });
}

void TApplicationActivation::ApplicationEventsDeactivate()
{
    // Every state other than active leads here, so a step from inactive to hidden calls this a
    // second time. By then windows may already be out of sight, and a new list would lose them.
    if (!m_shown.empty()) return; // still noted from the first time it went inactive
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget == &m_window || !widget->isVisible() || widget->objectName().trimmed().isEmpty()) continue;
        if (widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip) continue;
        widget->installEventFilter(this);
        m_shown.emplace_back(widget);
    }
}

void TApplicationActivation::ApplicationEventsActivate()
{
    std::vector<QPointer<QWidget>> shown;
    // Emptied before any return, so the next deactivation notes afresh even when nothing is
    // restored now. The filters go before show() for the same reason: the list is finished with.
    shown.swap(m_shown);
    for (const QPointer<QWidget>& widget : shown)
        if (widget) widget->removeEventFilter(this);
    if (!m_window.Activated() || m_window.HostWindow() == 0) return;
    for (const QPointer<QWidget>& widget : shown) {
        if (!widget) continue;
        if (widget->isMinimized()) widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
        if (!widget->isVisible()) widget->show();
    }
}

bool TApplicationActivation::eventFilter(QObject* watched, QEvent* event)
{
    // Hidden by the shell itself (not by the window system): it stays hidden.
    if (event->type() == QEvent::Hide && !event->spontaneous()) {
        watched->removeEventFilter(this);
        std::erase_if(m_shown, [watched](const QPointer<QWidget>& widget) { return widget == watched; });
    }
    return false;
}

} // namespace tradeshell
