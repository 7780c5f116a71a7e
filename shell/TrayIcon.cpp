/*
 * Moves the main window into the tray and back, by the user's minimising, a click on the icon or
 * the hot key. The event filter follows state changes that come from outside, while Restore and
 * ToggleTray change the window themselves. Those changes raise the same events, so m_changing is
 * set around them to keep the filter from answering its own class. m_enabled holds the present
 * side and decides which way the hot key goes next.
 */
#include "shell/TrayIcon.h"

#include "shell/LockState.h"
#include "shell/MainWindow.h"
#include "startup/DebugSink.h"

#include <QApplication>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWindowStateChangeEvent>

namespace tradeshell {

TTrayIcon::TTrayIcon(Tfrm_Main& window) : QObject(&window), m_window(window)
{
    setObjectName("TrayIcon");
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_icon = new QSystemTrayIcon(this);
        m_icon->setObjectName("TrayIconIcon");
        QIcon icon = window.windowIcon();
        if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
        m_icon->setIcon(icon);
        m_icon->setToolTip(window.windowTitle());
        connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) Restore();
        });
    }
    // Installed with or without a tray, so that m_enabled follows the window's state in both
    // cases.
    window.installEventFilter(this);
}

bool TTrayIcon::IconVisible() const { return m_icon && m_icon->isVisible(); }

void TTrayIcon::TrayIconMinimizeApp()
{
    m_enabled = true;
    if (!m_icon) return;
    m_icon->show();
    m_changing = true;
    m_window.hide();
    m_changing = false;
}

void TTrayIcon::TrayIconRestoreApp()
{
    m_enabled = false;
    if (m_icon) m_icon->hide();
}

void TTrayIcon::Restore()
{
    TrayIconRestoreApp();
    m_changing = true;
    m_window.setUpdatesEnabled(false);
    m_window.showNormal();
    m_window.raise();
    m_window.activateWindow();
    m_window.setUpdatesEnabled(true);
    m_changing = false;
}

void TTrayIcon::ToggleTray(intptr_t hotKeyId)
{
    if (hotKeyId != 0 || m_window.IsEmbedded() || TLockState::Instance().Locking()) return;
    if (DebugSinkEnabled()) DebugOutput(std::string("SYS Tray: ") + (m_enabled ? "restore" : "minimise") + " by hot key");
    if (m_enabled) {
        Restore();
        return;
    }
    m_window.setUpdatesEnabled(false);
    if (m_icon) {
        TrayIconMinimizeApp();
    } else {
        // The filter is silenced during showMinimized, so the flag has to be set by hand here.
        m_enabled = true;
        m_changing = true;
        m_window.showMinimized();
        m_changing = false;
    }
    m_window.setUpdatesEnabled(true);
}

bool TTrayIcon::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window && event->type() == QEvent::WindowStateChange && !m_changing) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const bool nowMinimised = m_window.isMinimized();
        // Only a change into or out of minimised counts: going from maximised to normal is
        // minimised neither before nor after, so neither branch runs.
        if (nowMinimised && !change->oldState().testFlag(Qt::WindowMinimized))
            TrayIconMinimizeApp();
        else if (!nowMinimised && change->oldState().testFlag(Qt::WindowMinimized))
            TrayIconRestoreApp();
    }
    // False lets the event go on to the window.
    return false;
}

} // namespace tradeshell
