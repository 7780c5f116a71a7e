// The shell's own actions in the main window's action list (lock screen, re-login, IM). The main
// window shows those with a help keyword in its system menu and the others as title-bar buttons,
// ordered by tag. GUI thread.
#pragma once

#include <QAction>
#include <QPointer>

#include <functional>
#include <string>

class QActionGroup;

namespace tradeshell {

// The category of every system action.
inline constexpr const char* kSystemActionCategory = "系统";

struct TSystemActionParams {
    std::string caption;
    std::string name;        // the object name, by which ExecuteAction finds it
    std::string helpKeyword; // "SysMenu" for the system menu, empty for a title-bar button
    int tag = 0;
    std::function<void()> handler;
};

// Creates a visible action in the list (its parent), carrying the category, help keyword and tag
// as the properties "category", "helpKeyword" and "tag"; triggering it runs the handler.
QAction* CreateSystemAction(QActionGroup& actionList, const TSystemActionParams& params);

// A system-menu action (help keyword "SysMenu") tagged by the number of actions already in the
// list minus 1, as the re-login and lock-screen actions are.
QAction* CreateSystemMenuAction(QActionGroup& actionList, std::string caption, std::string name,
                                std::function<void()> handler);

// An owner's action: freed with the owner, unless the list went first and took it along.
class TOwnedAction {
public:
    TOwnedAction() = default;
    explicit TOwnedAction(QAction* action) : m_action(action) {}
    ~TOwnedAction();
    TOwnedAction(const TOwnedAction&) = delete;
    TOwnedAction& operator=(const TOwnedAction&) = delete;

    QAction* Get() const { return m_action.data(); }

private:
    QPointer<QAction> m_action;
};

} // namespace tradeshell
