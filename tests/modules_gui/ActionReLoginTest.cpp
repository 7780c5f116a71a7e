/*
 * Tests the menu action that asks the user and then restarts the program. Constructing the action
 * object puts its QAction into the main window service's action list; triggering it shows a
 * confirm box, and the answer decides whether the restart follows. Boxes and the replaced process
 * exit write to one journal, so their order can be compared, while a small script in the program's
 * place records how many parameters it was started with.
 */
#include "GuiTestSupport.h"

#include "messages/MessageService.h"
#include "modules/gui/ActionReLogin.h"
#include "modules/gui/MainWindowService.h"
#include "modules/gui/SystemAction.h"

#include <QAction>
#include <QActionGroup>

using namespace tradeshell;
using tradeshell::test::GuiServiceTest;

namespace {

class ActionReLoginTest : public GuiServiceTest {
protected:
    // Declared before the main window service, which is built with a reference to it and is
    // therefore destroyed first.
    TMessageService m_messages{&m_mailbox};
    TMainWindowService m_mainWindow{m_messages};
};

} // namespace

TEST_F(ActionReLoginTest, IsASystemMenuActionTaggedByTheActionsBeforeIt)
{
    TActionReLogin first(m_mainWindow, nullptr);
    QAction* action = first.Action();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->objectName(), "ReLogin");
    EXPECT_EQ(action->text(), QString::fromUtf8("重新登录"));
    EXPECT_EQ(action->property("category").toString(), QString::fromUtf8("系统"));
    EXPECT_EQ(action->property("helpKeyword").toString(), "SysMenu");
    EXPECT_EQ(action->property("tag").toInt(), -1) << "no action before it";
    EXPECT_TRUE(action->isVisible());
    EXPECT_EQ(m_mainWindow.GetActionList()->actions(), QList<QAction*>{action});

    CreateSystemAction(*m_mainWindow.GetActionList(), {"锁屏", "LockScreen", "SysMenu", 0, {}});
    TActionReLogin third(m_mainWindow, nullptr);
    // The tag is the number of actions already in the list minus one: none before gives -1, and
    // the two before this one give 1.
    EXPECT_EQ(third.Action()->property("tag").toInt(), 1);
}

// Only OK (1) restarts; the program then starts again without parameters and this run ends.
TEST_F(ActionReLoginTest, AsksAndRestartsOnlyOnOk)
{
    // The answer 6 is there to show that not just any nonzero answer restarts.
    const struct {
        int32_t answer;
        bool restarts;
    } cases[] = {{1, true}, {2, false}, {0, false}, {6, false}};
    // One action serves all the cases. The exit is only recorded, so the run goes on after the
    // restart and the action must still ask again.
    TActionReLogin reLogin(m_mainWindow, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        m_events.clear();
        m_boxes.confirmAnswer = c.answer;
        reLogin.Action()->trigger();
        std::vector<std::string> expected{"confirm0:确认<RED>重新登录系统</C>吗?"};
        if (c.restarts) expected.push_back("exit:0");
        EXPECT_EQ(m_events, expected);
    }
    // Waits for the script's file, since the started program runs on its own.
    EXPECT_EQ(StartedWith(), "0\n");
}

TEST_F(ActionReLoginTest, TheActionGoesWithItsOwner)
{
    {
        TActionReLogin reLogin(m_mainWindow, nullptr);
        EXPECT_EQ(m_mainWindow.GetActionList()->actions().size(), 1);
    }
    EXPECT_TRUE(m_mainWindow.GetActionList()->actions().isEmpty());
}
