// The main window's private messages through the mailbox: where each goes, what it does, and the
// trace each leaves; ExecuteActionByName over the main-window service's action list.
#include "MainWindowTestSupport.h"

#include "modules/gui/SystemAction.h"
#include "shell/MainMessages.h"

#include <QAction>
#include <QActionGroup>
#include <QPushButton>

#include <thread>

using namespace tradeshell;
using namespace tradeshell::test;

namespace {

class MainWindowMessagesTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        // Showing the window already makes it call its parts, so the list is emptied after Shown()
        // and not before. Each test then starts with only the events its own messages cause.
        m_handle = Shown().Handle();
        m_events.clear();
    }

    // The same name fills the first two fields of the action, while the mark is captured by value.
    // Two actions whose names differ only in letter case can thus still be told apart by the event
    // they push.
    void AddAction(const std::string& name, const std::string& mark)
    {
        CreateSystemAction(*m_mainWindowService->GetActionList(),
                           TSystemActionParams{name, name, "", 0, [this, mark] { m_events.push_back("action " + mark); }});
    }

    TMailHandle m_handle = 0;
};

} // namespace

TEST_F(MainWindowMessagesTest, StatusBarMessagesGoToTheStatusBarPart)
{
    // The message carries the address of this pointer variable, not of the characters, so the
    // variable has to stay in scope until the message has been handled.
    const char* text = "委托已发送";
    m_mailbox.Post(m_handle, kMainLinkActivity, 3, 2);
    m_mailbox.Send(m_handle, kMainStatusText, reinterpret_cast<intptr_t>(&text), 1);
    m_mailbox.Send(m_handle, kMainStatusText, reinterpret_cast<intptr_t>(&text), 0);
    m_mailbox.Send(m_handle, kMainProgress, 100, 40);
    m_mailbox.Post(m_handle, kMainNewMessage, 0, 0);
    m_mailbox.Post(m_handle, kMainHotKey, 7, 0);
    // The expected order differs from the order of the calls. Send runs the handler before it
    // returns, while Post leaves the message for the event loop. The link activity is posted first
    // but arrives fourth, after the error text (lParam 1), the plain text (lParam 0) and the
    // progress.
    ASSERT_TRUE(RunUntil([&] { return m_events.size() == 6; }));
    EXPECT_EQ(m_events, (std::vector<std::string>{"error 委托已发送", "status 委托已发送", "progress 100 40",
                                                  "link 3 2", "new message", "tray 7"}));
    EXPECT_TRUE(Traced("SYS Main message 0x600 wParam="));
    EXPECT_TRUE(Traced("lParam=1: error text \"委托已发送\""));
    EXPECT_TRUE(Traced("SYS Main message 0x500 wParam=3 lParam=2: link activity"));
    EXPECT_TRUE(Traced("SYS Main message 0x700 wParam=100 lParam=40: progress"));
}

TEST_F(MainWindowMessagesTest, TheModuleServiceReachesTheWindowThroughItsHandle)
{
    // No event loop runs between these calls and the check, so both must reach the status bar
    // before they return.
    m_modules->ShowStatusText("行情已连接", 0);
    m_modules->SetProgress(10, 0);
    EXPECT_EQ(m_events, (std::vector<std::string>{"status 行情已连接", "progress 10 0"}));
}

TEST_F(MainWindowMessagesTest, ARunActionRequestRunsTheFirstActionOfThatNameWhateverTheLetterCase)
{
    AddAction("ac_Other", "other");
    AddAction("ac_Lock", "first");
    AddAction("AC_LOCK", "second");
    // Both "ac_Lock" and "AC_LOCK" match this spelling when case is ignored, and the one added
    // earlier wins. The trace quotes the name as it was requested, not as the action spells it.
    m_modules->ExecuteAction("AC_lock");
    ASSERT_TRUE(RunUntil([&] { return !m_events.empty(); }));
    EXPECT_EQ(m_events, (std::vector<std::string>{"action first"}));
    EXPECT_TRUE(Traced("SYS Main window executes the action \"AC_lock\""));
    EXPECT_TRUE(Traced("action \"AC_lock\" executed"));
}

TEST_F(MainWindowMessagesTest, ARunActionRequestWithoutANameOrWithAnUnknownNameDoesNothing)
{
    AddAction("ac_Lock", "lock");
    // A zero wParam means that there is no name at all and ends before any search. An empty name
    // is searched for and reported as not found. "ac_Locked" shows that an action whose name is
    // just the beginning of the requested one does not match.
    m_mailbox.Post(m_handle, kMainExecuteAction, 0, 0);
    m_modules->ExecuteAction("ac_Locked");
    m_mailbox.ProcessPending();
    m_modules->ExecuteAction("");
    m_mailbox.ProcessPending();
    EXPECT_TRUE(m_events.empty());
    EXPECT_TRUE(Traced("0x900 wParam=0 lParam=0: no action name"));
    EXPECT_TRUE(Traced("action \"ac_Locked\" not found"));
    EXPECT_TRUE(Traced("action \"\" not found"));
}

TEST_F(MainWindowMessagesTest, ARunActionRequestFromAWorkerRunsOnTheGuiThread)
{
    // A default-constructed id stands for no thread, so it serves as the mark for "has not run
    // yet" in the wait below.
    std::thread::id ranOn;
    // The two leading fields differ here, and the request for "ac_x" has to find the action
    // through the second one, "ac_X".
    CreateSystemAction(*m_mainWindowService->GetActionList(),
                       TSystemActionParams{"x", "ac_X", "", 0, [&] { ranOn = std::this_thread::get_id(); }});
    std::thread worker([&] { m_modules->ExecuteAction("ac_x"); });
    // The join comes before the event loop runs. ExecuteAction must therefore return on the worker
    // without waiting for the action, or the test would hang here.
    worker.join();
    ASSERT_TRUE(RunUntil([&] { return ranOn != std::thread::id(); }));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(MainWindowMessagesTest, FrameRequestsOtherThanTheKnownOnesDoNothing)
{
    Tfrm_Main& window = Window();
    const QRect before = window.geometry();
    // Neither 3 nor -1 is a frame request the window knows, and 0xC00 is not a message it handles,
    // even with an lParam of 2. All three must leave the geometry as it was.
    m_mailbox.Send(m_handle, kMainFrame, 300, 3);
    m_mailbox.Send(m_handle, kMainFrame, 300, -1);
    m_mailbox.Send(m_handle, 0xC00, 300, 2);
    EXPECT_EQ(window.geometry(), before);
    EXPECT_TRUE(Traced("0xB00 wParam=300 lParam=3: nothing"));
    EXPECT_TRUE(m_events.empty());
}

TEST_F(MainWindowMessagesTest, AButtonLookUpByCaptionAsksThePagesAndDoesNothingElse)
{
    QPushButton button;
    button.setObjectName("Btn2");
    m_pages.button = &button;
    const char* caption = "交易";
    m_modules->SendMainMessage(reinterpret_cast<intptr_t>(&caption), 2012, 0);
    EXPECT_EQ(m_events, (std::vector<std::string>{"find button 交易"}));
    EXPECT_TRUE(Traced("lParam=2012: title button \"交易\" found: Btn2"));
    // The next look-up has to fail, and this also drops the pointer to the local button. With
    // wParam 0 the caption counts as empty, yet the look-up is still made and traced.
    m_pages.button = nullptr;
    m_mailbox.Send(m_handle, kMainFrame, 0, 2012);
    EXPECT_TRUE(Traced("lParam=2012: title button \"\" not found"));
}

TEST_F(MainWindowMessagesTest, WithoutTheWindowTheServicesSendToNobody)
{
    // The list is not cleared after this, so the destruction of the window must not record a call
    // on its parts either.
    m_window.reset();
    m_modules->ShowStatusText("无人接收", 0);
    EXPECT_TRUE(m_events.empty());
}

TEST_F(MainWindowTest, InEmbeddedModeTheNewMessageIndicatorIsNotStarted)
{
    // The value has to be stored before Shown() creates the window. That is why this test uses the
    // plain MainWindowTest: the SetUp of the message fixture would already have shown one. The
    // events are cleared by hand for the same reason.
    Services().DataStore().SetString("ParentHandle", "99");
    Tfrm_Main& window = Shown();
    m_events.clear();
    m_mailbox.Send(window.Handle(), kMainNewMessage, 0, 0);
    EXPECT_TRUE(m_events.empty());
    EXPECT_TRUE(Traced("new message, ignored in embedded mode"));
}
