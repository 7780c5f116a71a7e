// TActionReLogin: the system action "重新登录". Logging in again means a new copy of the program:
// after the user agrees, the program starts itself again without parameters and this process ends
// at once, without saving anything. GUI thread.
#pragma once

#include "SystemAction.h"

namespace tradeshell {

class IMainWindowService;
class TSysLog;

inline constexpr const char* kReLoginQuestion = "确认<RED>重新登录系统</C>吗?";

class TActionReLogin {
public:
    // Adds the action "ReLogin" to the main-window service's list; its tag is the number of actions
    // already there minus 1. log (may be null) is written to disk before the restart.
    TActionReLogin(IMainWindowService& mainWindow, TSysLog* log);
    TActionReLogin(const TActionReLogin&) = delete;
    TActionReLogin& operator=(const TActionReLogin&) = delete;

    QAction* Action() const { return m_action.Get(); }

    // The action's handler: asks, and on OK restarts.
    void Execute();

private:
    TSysLog* m_log;
    TOwnedAction m_action;
};

} // namespace tradeshell
