// The order-mode switch pl_AppMode: its caption, the question, the flag kept where the next start
// reads it, and the restart in the other mode with the trader's password over the hand-off pipe.
#include "PagesTestSupport.h"

#include "startup/Restart.h"
#include "support/ChildRun.h"
#include "text/IniFile.h"

#include <QMouseEvent>

using namespace tradeshell;
using namespace tradeshell::test;

namespace {

// Clicks the order-mode switch in a real window and follows the effects through the question box,
// Config.ini and the restarted process. The fixture points the restart at a helper program that
// writes down what it was given, and replaces the process exit by an entry in m_events, so that a
// restart leaves the test running. Both replacements are process-wide and are undone in the
// destructor. Configuration and stored login are set before Open, and m_events is cleared before
// the click so that only the click's effects are compared.
class AppModeSwitchTest : public PagesTest {
protected:
    AppModeSwitchTest()
    {
        DirectChildOutput(m_dir);
        SetProgramFile(HANDOFF_CHILD);
        m_previousExit = SetProcessExit([this](int code) { m_events.push_back("exit " + std::to_string(code)); });
    }
    ~AppModeSwitchTest() override
    {
        // The replacement captures this fixture and must not outlive it.
        SetProcessExit(m_previousExit);
        SetProgramFile("");
        unsetenv("HANDOFF_CHILD_OUT");
    }

    void ClickSwitch()
    {
        QWidget* panel = Child<QWidget>("pl_AppMode");
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(panel, nullptr);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), panel->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), panel->mapToGlobal(QPointF(2, 2)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        // Sent synchronously and straight to the panel, so the click is handled on return and
        // arrives even while the panel is hidden, as it is with allow=*.
        QCoreApplication::sendEvent(panel, &press);
        QCoreApplication::sendEvent(panel, &release);
    }

    TProcessExit m_previousExit;
};

TEST_F(AppModeSwitchTest, AConfirmedClickRestartsInTheOtherModeWithThePassword)
{
    const struct {
        const char* what;
        std::string custom;
        std::string caption, flag, mode;
    } cases[] = {
        {"normal mode switches to single-order mode", "", "单独下单", "1", "1"},
        {"single-order mode, kept in Custom.ini, switches back", "SingleModeFlag=1\r\n", "正常下单", "0", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        // Starts from the opposite of the expected flag: a case expecting "1" begins with 0.
        Config("SingleModeFlag=" + std::string(c.flag == "1" ? "0" : "1") + "\r\n");
        Custom(c.custom);
        m_boxes.confirmAnswer = 1;
        Services().DataStore().SetString("Trade.TraderID", "T01");
        // The semicolon and the Chinese characters check that the password crosses the pipe
        // unaltered.
        Services().DataStore().SetString("Trade.PWD", "pw;密码");
        Open("sys module=Sys allow=*;frame module=A name=Alpha id=T1");
        auto* panel = Child<kit::TGxPanel>("pl_AppMode");
        EXPECT_EQ(panel->Caption(), QString::fromStdString(c.caption));
        EXPECT_EQ(panel->toolTip(), QString::fromStdString("切换至【" + c.caption + "】模式"));
        m_events.clear();
        ClickSwitch();
        EXPECT_EQ(m_events, (std::vector<std::string>{"confirm0:确认切换至<RED>" + c.caption + "</C>模式吗?", "exit 0"}));
        // The helper reports mode and trader as arguments but the password separately, so a
        // password on the command line would fail here.
        EXPECT_EQ(WaitForChild(m_dir), "args [" + c.mode + "] [T01]\npassword [pw;密码]\nvariable gone\nopen \n");
        EXPECT_EQ(TIniFile(m_dir.PathOf("Config.ini")).ReadString("System", "SingleModeFlag", ""), c.flag);
        // The next start without the command line's mode comes up in the new mode.
        TModuleService next(m_dir.Dir(), {});
        // In the second case Custom.ini began with 1, so an old value there overriding the new 0
        // would show here.
        EXPECT_EQ(next.Config()->SingleModeFlag, c.flag == "1");
    }
}

TEST_F(AppModeSwitchTest, ARefusedQuestionChangesNothing)
{
    Config("SingleModeFlag=0\r\n");
    m_boxes.confirmAnswer = 2;
    Open("sys module=Sys allow=*;frame module=A name=Alpha id=T1");
    m_events.clear();
    ClickSwitch();
    // The exact comparison also proves that no "exit 0" followed the question.
    EXPECT_EQ(m_events, std::vector<std::string>{"confirm0:确认切换至<RED>单独下单</C>模式吗?"});
    EXPECT_FALSE(m_dir.Exists("Custom.ini"));
    EXPECT_EQ(TIniFile(m_dir.PathOf("Config.ini")).ReadString("System", "SingleModeFlag", ""), "0");
}

TEST_F(AppModeSwitchTest, TheSwitchShowsUntilAPageOpens)
{
    Open("sys module=Sys allow=NONE;frame module=A name=Alpha id=T1");
    QWidget* panel = Child<QWidget>("pl_AppMode");
    // The window is not shown yet, so isVisible would be false in any case; isHidden tells whether
    // the panel itself was hidden.
    EXPECT_FALSE(panel->isHidden());
    // At the status bar's right end, also once the window is laid out.
    m_window->show();
    QCoreApplication::processEvents();
    // QRect::right() is left + width - 1: a panel 100 wide at 900 ends at 999 in a bar 1000 wide.
    EXPECT_EQ(panel->geometry().right(), Child<QWidget>("pl_StatusBar")->width() - 1);
    Reset();
    Open("sys module=Sys allow=*;frame module=A name=Alpha id=T1");
    EXPECT_TRUE(Child<QWidget>("pl_AppMode")->isHidden());
}

} // namespace
