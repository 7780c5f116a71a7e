/*
 * Wires a menu action to a confirm-then-restart handler; the lambda captures this, so the object
 * must outlive any triggering of the action.
 */
#include "ActionReLogin.h"

#include "messages/MessageBoxes.h"
#include "startup/Restart.h"

#include <tradeshell/services.h>

#include <QActionGroup>

namespace tradeshell {

TActionReLogin::TActionReLogin(IMainWindowService& mainWindow, TSysLog* log)
    : m_log(log),
      m_action(CreateSystemMenuAction(*mainWindow.GetActionList(), "重新登录", "ReLogin", [this] { Execute(); }))
{
}

void TActionReLogin::Execute()
{
    // Any answer but 1 leaves the program running.
    if (Confirm(kReLoginQuestion, 0) == 1) RestartProgram({}, m_log);
}

} // namespace tradeshell
