// TApplicationEvents: the main window's hook on every message the application's loop takes out of
// its queue (an application event filter). A taken message is a spontaneous input event delivered
// to a window (QWindow, not each widget it propagates through), a timer event or a posted item
// (mailbox wake-ups, queued calls); paint, child and other sent events are not. On each one:
//   - a key press goes to the modules as the notice kNoticeKeyDown (0xE514) with the Windows key
//     code and key-message lParam (WindowsKeys.h), unless the screen is locked;
//   - key and mouse input stop TimerLock and set IdleSeconds to 0; any other message starts
//     TimerLock again (when it is stopped, no lock is up and the window is not restricted);
//   - the active page's first frame hears IModuleActivity::MessageDispatched.
// TimerLock (1000 ms) counts IdleSeconds and locks the screen after LockScreenTime minutes when
// AutoLockScreenFlag is set and SingleMarketFlag is not. A child of the main window (object name
// "ApplicationEvents"), made by TMainStatusBar. GUI thread.
#pragma once

#include "shell/StatusBarSupport.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string_view>

class QKeyEvent;

namespace tradeshell {

class Tfrm_Main;

// Runs the lock and returns once it is over; it marks the lock in TLockState itself
// (TModuleLockScreen::Lock). startedBy names the starter.
using TLockRunner = std::function<void(std::string_view startedBy)>;

class TApplicationEvents final : public QObject {
    Q_OBJECT
    Q_PROPERTY(uint IdleSeconds READ IdleSeconds)
    Q_PROPERTY(bool Attached READ Attached)

public:
    TApplicationEvents(Tfrm_Main& window, const TActivePageSource& activePage, const TLockRunner& lockRunner);
    ~TApplicationEvents() override;

    uint32_t IdleSeconds() const { return m_idleSeconds; }
    bool Attached() const { return m_attached; }
    // Closing: the hook goes first.
    void Detach();

    void TimerLockTimer();
    // The active page's first frame hears that a message was handled; failures are swallowed.
    void NotifyActivity();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class TTaken { No, Key, Mouse, Other };
    static TTaken Classify(const QObject& watched, const QEvent& event);
    void ApplicationEventsMessage(TTaken taken, const QEvent& event);
    void SendKeyNotice(const QKeyEvent& key);

    Tfrm_Main& m_window;
    const TActivePageSource& m_activePage;
    const TLockRunner& m_lockRunner;
    QTimer m_timerLock;
    uint32_t m_idleSeconds = 0;
    bool m_attached = false;
    int m_depth = 0;
};

} // namespace tradeshell
