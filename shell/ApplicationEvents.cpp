/*
 * Watches the application's events to feed three things: key notices to the modules, the idle
 * count that locks the screen, and the activity call to the active page's first frame. eventFilter
 * sorts each event with Classify and passes the taken ones to ApplicationEventsMessage, which
 * serves the three in turn. m_idleSeconds and m_timerLock join that side to TimerLockTimer, which
 * counts the ticks and starts the lock.
 */
#include "shell/ApplicationEvents.h"

#include "messages/MessageService.h"
#include "modules/ModuleService.h"
#include "modules/calls/ModuleCall.h"
#include "shell/LockState.h"
#include "shell/MainWindow.h"
#include "shell/WindowsKeys.h"
#include "startup/DebugSink.h"

#include <tradeshell/helpers.h>
#include <tradeshell/module.h>
#include <tradeshell/services.h>

#include <QApplication>
#include <QKeyEvent>

#include <cstdio>

namespace tradeshell {

// Both functions are kept by reference, so the caller's objects must live as long as this one uses
// them; a function assigned to them later is picked up.
TApplicationEvents::TApplicationEvents(Tfrm_Main& window, const TActivePageSource& activePage,
                                       const TLockRunner& lockRunner)
    : QObject(&window), m_window(window), m_activePage(activePage), m_lockRunner(lockRunner)
{
    setObjectName("ApplicationEvents");
    m_timerLock.setObjectName("TimerLock");
    // A member with a parent is not deleted twice: members are destroyed before the QObject base
    // deletes its children, and the timer then leaves the parent's list by itself.
    m_timerLock.setParent(this);
    m_timerLock.setInterval(1000);
    connect(&m_timerLock, &QTimer::timeout, this, &TApplicationEvents::TimerLockTimer);
    qApp->installEventFilter(this);
    m_attached = true;
}

TApplicationEvents::~TApplicationEvents() { Detach(); }

void TApplicationEvents::Detach()
{
    // The flag lets an early Detach be followed by the one in the destructor.
    if (!m_attached) return;
    qApp->removeEventFilter(this);
    m_attached = false;
}

TApplicationEvents::TTaken TApplicationEvents::Classify(const QObject& watched, const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return event.spontaneous() && watched.isWindowType() ? TTaken::Key : TTaken::No;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return event.spontaneous() && watched.isWindowType() ? TTaken::Mouse : TTaken::No;
    case QEvent::Timer:
    case QEvent::MetaCall: return TTaken::Other;
    default:
        // Posted items of the application's own kinds: the mailbox's wake-ups among them.
        return event.type() >= QEvent::User && event.type() <= QEvent::MaxUser ? TTaken::Other : TTaken::No;
    }
}

bool TApplicationEvents::eventFilter(QObject* watched, QEvent* event)
{
    // A module's MessageDispatched may itself pump events: those are handled, not hooked again.
    if (m_depth > 0 || !watched) return false;
    const TTaken taken = Classify(*watched, *event);
    if (taken != TTaken::No) {
        ++m_depth;
        ApplicationEventsMessage(taken, *event);
        --m_depth;
    }
    // False in every case: the hook only watches, and the event still goes on to its receiver.
    return false;
}

void TApplicationEvents::ApplicationEventsMessage(TTaken taken, const QEvent& event)
{
    if (event.type() == QEvent::KeyPress) SendKeyNotice(static_cast<const QKeyEvent&>(event));
    if (taken == TTaken::Key || taken == TTaken::Mouse) {
        m_timerLock.stop();
        m_idleSeconds = 0;
    } else if (!TLockState::Instance().Locking() && !m_window.IsRestricted()) {
        StartIfStopped(m_timerLock);
    }
    NotifyActivity();
}

void TApplicationEvents::SendKeyNotice(const QKeyEvent& key)
{
    if (!TLockState::Instance().KeysGoToModules()) return;
    const auto code = WindowsKeyOf(key.key(), key.modifiers());
    // A key without a Windows code gives no notice, though it still counts as input for the idle
    // time.
    if (!code) return;
    const intptr_t lParam = KeyMessageLParam(code->scanCode, key.modifiers().testFlag(Qt::AltModifier), key.isAutoRepeat());
    if (DebugSinkEnabled()) {
        char line[96];
        std::snprintf(line, sizeof line, "SYS Key notice 0x%X wParam=0x%X lParam=0x%llX", kNoticeKeyDown,
                      unsigned(code->virtualKey), static_cast<unsigned long long>(lParam));
        DebugOutput(line);
    }
    if (IMessageService* messages = m_window.Modules().GetMessageService())
        messages->SendNotify(kNoticeKeyDown, code->virtualKey, lParam);
}

void TApplicationEvents::NotifyActivity()
{
    if (!m_activePage) return;
    IInterface* frame = m_activePage().firstFrame;
    if (!frame) return;
    // A failure, of the query as of the call, must not leave the application's event filter.
    ModuleCall(
        [&] {
            if (IModuleActivity* activity = QueryAs<IModuleActivity>(frame)) activity->MessageDispatched();
        },
        [](TModuleFailure&&) {});
}

void TApplicationEvents::TimerLockTimer()
{
    const TSystemConfig* config = m_window.Modules().Config();
    // Checked at every tick, so a changed setting counts from the next second on. A tick that
    // returns here leaves the timer running and the count as it was.
    if (!config || !config->AutoLockScreenFlag || config->SingleMarketFlag || TLockState::Instance().Locking()) return;
    ++m_idleSeconds;
    // With LockScreenTime 5 the limit is 300: tick 299 returns and tick 300 locks. A time of 0
    // locks at the first counted tick. The 64-bit product keeps a large number of minutes from
    // overflowing.
    if (int64_t(m_idleSeconds) < int64_t(config->LockScreenTime) * 60) return;
    // Reset and stopped before the lock runs, because m_lockRunner returns only when the lock is
    // over and events handled meanwhile must not find the old count.
    m_idleSeconds = 0;
    m_timerLock.stop();
    if (DebugSinkEnabled()) DebugOutput("SYS Idle lock after " + std::to_string(config->LockScreenTime) + " minutes");
    if (m_lockRunner) m_lockRunner("idle timer");
}

} // namespace tradeshell
