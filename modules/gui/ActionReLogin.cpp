#include "ActionReLogin.h"

#include "messages/MessageBoxes.h"
#include "startup/Restart.h"

#include <tradeshell/services.h>

#include <QActionGroup>

namespace tradeshell {

namespace {

TSystemActionParams ReLoginParams(const QActionGroup& list, std::function<void()> handler)
{
    TSystemActionParams params;
    params.caption = "重新登录";
    params.name = "ReLogin";
    params.helpKeyword = "SysMenu";
    params.tag = int(list.actions().size()) - 1;
    params.handler = std::move(handler);
    return params;
}

} // namespace

TActionReLogin::TActionReLogin(IMainWindowService& mainWindow, TSysLog* log)
    : m_log(log),
      m_action(CreateSystemAction(*mainWindow.GetActionList(),
                                  ReLoginParams(*mainWindow.GetActionList(), [this] { Execute(); })))
{
}

void TActionReLogin::Execute()
{
    if (Confirm(kReLoginQuestion, 0) == 1) RestartProgram({}, m_log);
}

} // namespace tradeshell
