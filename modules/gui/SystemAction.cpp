/*
 * Builds the shell's actions inside the shared list and lets an owner delete its action before the
 * list goes.
 */
#include "SystemAction.h"

#include <QAction>
#include <QActionGroup>

namespace tradeshell {

QAction* CreateSystemAction(QActionGroup& actionList, const TSystemActionParams& params)
{
    auto* action = new QAction(QString::fromStdString(params.caption), &actionList);
    action->setObjectName(QString::fromStdString(params.name));
    action->setProperty("category", QString::fromUtf8(kSystemActionCategory));
    action->setProperty("helpKeyword", QString::fromStdString(params.helpKeyword));
    action->setProperty("tag", params.tag);
    action->setVisible(true);
    // The handler is copied because params may be gone when the action triggers; an empty one is
    // not connected, as calling it would throw.
    if (params.handler) QObject::connect(action, &QAction::triggered, action, [handler = params.handler] { handler(); });
    return action;
}

QAction* CreateSystemMenuAction(QActionGroup& actionList, std::string caption, std::string name,
                                std::function<void()> handler)
{
    TSystemActionParams params;
    params.caption = std::move(caption);
    params.name = std::move(name);
    params.helpKeyword = "SysMenu";
    // Counted before the new action joins the list: with 3 present, the tag is 2.
    params.tag = int(actionList.actions().size()) - 1;
    params.handler = std::move(handler);
    return CreateSystemAction(actionList, params);
}

// The QPointer turns null once the list has deleted the action, and deleting null does nothing.
TOwnedAction::~TOwnedAction() { delete m_action.data(); }

} // namespace tradeshell
