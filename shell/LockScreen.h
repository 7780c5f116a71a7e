// TModuleLockScreen: the lock service. It owns the system action "LockScreen" ("锁屏" in the
// system menu) and runs the lock: the modules hear that the screen is locked, the lock window
// covers the shell until the trader's password opens it again, and the modules hear that it is
// unlocked. Leaving the lock any other way ends the process. One per process, made by start-up
// after the login. GUI thread.
#pragma once

#include "LockWindow.h"
#include "modules/gui/SystemAction.h"

#include <QPointer>

#include <string_view>

namespace tradeshell {

class IMainWindowService;
class ISkinService;
class TModuleService;

class TModuleLockScreen {
public:
    // What the action's execute reports as the starter of its locks.
    static constexpr const char* kActionStarter = "action LockScreen";

    // Adds the action "LockScreen" to the main-window service's list; its tag is the number of
    // actions already there minus 1. skin (may be null) colours the lock window and the keyboard.
    TModuleLockScreen(IMainWindowService& mainWindow, TModuleService& modules, ISkinService* skin);
    TModuleLockScreen(const TModuleLockScreen&) = delete;
    TModuleLockScreen& operator=(const TModuleLockScreen&) = delete;

    QAction* Action() const { return m_action.Get(); }

    // Locks the screen and returns true once the right password opened it again. A lock window
    // that closes any other way ends the process with exit code 0 (it does not return then).
    // False at once when a lock is already up: the running one stays the only one. startedBy names
    // the starter in the debug lines ("idle timer", "menu", ...).
    bool Lock(std::string_view startedBy = kActionStarter);

    // The lock window while a lock is up, else nullptr.
    TfrmLockScreen* Window() const { return m_window; }

private:
    // ScreenLocked on every module that offers it, in list order, under the module lock; a module
    // that fails is logged and skipped.
    void NotifyModules(bool locked);

    TModuleService& m_modules;
    ISkinService* m_skin;
    TOwnedAction m_action;
    QPointer<TfrmLockScreen> m_window;
};

} // namespace tradeshell
