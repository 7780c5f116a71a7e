// The new-message indicator with its log windows, and the tray toggle on a desktop without a tray
// (the offscreen platform has none): minimising still works and nothing hides the window.
#include "StatusBarTestSupport.h"

#include "kit/Animator.h"
#include "shell/MessageIndicator.h"

#include <QMenu>
#include <QPointer>
#include <QTest>

namespace tradeshell::test {
namespace {

// Sends the window its messages 0x800 and 0x312 and triggers the menu's actions, then reads the
// results from the animator, the actions and the TrayIcon properties. SetUp names Status as the
// active module, and RegisterForms decides which log windows that module can offer. Opening one
// blocks inside trigger() until it is closed. The tray's Enabled state goes on with minimising and
// off with restoring, whether the hot key or the window itself causes it.
class StatusBarMessageTrayTest : public StatusBarTest {
protected:
    void SetUp() override
    {
        Settings("ActiveModuleName=Status\r\n");
        Loaded();
    }
    TMessageIndicator& Indicator() { return *Find<TMessageIndicator>("MessageIndicator"); }
    QAction& Item(const char* name) { return *Find<QAction>(name); }
    bool TrayEnabled() { return Property("TrayIcon", "Enabled").toBool(); }
    void HotKey(intptr_t id) { m_mailbox.Send(Bar().Handle(), 0x312, id, 0); }
};

TEST_F(StatusBarMessageTrayTest, NewMessageStartsTheIndicatorForGood)
{
    auto& animator = *Find<kit::TGxAnimator>("Animator");
    EXPECT_FALSE(animator.Active());
    EXPECT_EQ(animator.Delay(), 200);
    m_mailbox.Send(Bar().Handle(), 0x800, 0, 0);
    EXPECT_TRUE(animator.Active());
    m_mailbox.Send(Bar().Handle(), 0x800, 0, 0);
    EXPECT_TRUE(animator.Active());
    EXPECT_EQ(Find<QWidget>("pnlMessage")->toolTip(), "双击查看消息");
}

TEST_F(StatusBarMessageTrayTest, MenuOffersTheLogWindowsTheActiveModuleRegistered)
{
    // Nothing resets the fixture between the rows, so they run from nothing registered to
    // everything. A Status row moved ahead of the Other row could leave N2 enabled where it is
    // expected to be disabled.
    struct Case {
        const char* prefix;
        bool askPrice;
        bool messageEnabled, askPriceVisible;
    } cases[] = {
        {nullptr, false, false, false},
        {"Other", true, false, false},
        {"Status", false, true, false},
        {"Status", true, true, true},
    };
    Bar();
    for (const Case& c : cases) {
        if (c.prefix) m_fixture.RegisterForms(c.prefix, c.askPrice);
        // The items are brought up to date when the menu is about to open. The signal is emitted
        // by hand, so no pop-up has to appear, and without it the items would still show the state
        // of the row before.
        emit Find<QMenu>("pop_Message")->aboutToShow();
        EXPECT_EQ(Item("N2").isEnabled(), c.messageEnabled) << (c.prefix ? c.prefix : "none");
        EXPECT_EQ(Item("N3").isVisible(), c.askPriceVisible) << (c.prefix ? c.prefix : "none");
    }
    EXPECT_EQ(Item("N2").text(), "系统日志");
    EXPECT_EQ(Item("N3").text(), "询价记录");
}

TEST_F(StatusBarMessageTrayTest, LogWindowOpensModallyCaptionedAndGoesAfterwards)
{
    m_fixture.RegisterForms("Status", true);
    struct Case {
        const char *item, *caption, *form;
    } cases[] = {
        {"N2", "系统日志 [Status]", "LogFormMessage"},
        {"N3", "询价记录 [Status]", "LogFormASKPrice"},
    };
    for (const Case& c : cases) {
        QPointer<QWidget> seen;
        QSize size;
        bool modal = false, shown = false;
        // Set up before trigger(), which does not return while the modal window is open; the
        // close() in this step is what lets it return.
        WhenReady([&] { return FindVisible<QWidget>([&](QWidget& w) { return w.windowTitle() == c.caption; }) != nullptr; },
                  [&] {
                      shown = true;
                      seen = FindVisible<QWidget>([&](QWidget& w) { return w.windowTitle() == c.caption; });
                      size = seen->size();
                      modal = seen->windowModality() == Qt::ApplicationModal;
                      EXPECT_EQ(seen->objectName(), c.form);
                      EXPECT_EQ(seen->parentWidget(), nullptr);
                      seen->close();
                  });
        Item(c.item).trigger(); // returns once the window is closed
        ASSERT_TRUE(shown) << c.caption;
        EXPECT_EQ(size, QSize(1024, 600));
        EXPECT_TRUE(modal);
        // Deferred deletion normally waits for the event loop, which does not run here after
        // trigger() returns. Sending those events now destroys the form, and the QPointer turns
        // null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(seen.isNull()) << "the form stays after it closed";
    }
    EXPECT_EQ(m_fixture.Count("CreateForm.Message"), 1);
    EXPECT_EQ(m_fixture.Count("CreateForm.ASKPrice"), 1);
}

TEST_F(StatusBarMessageTrayTest, HotKeyWithoutATrayMinimisesAndRestoresButNeverHides)
{
    Tfrm_Main& window = Bar();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(Property("TrayIcon", "TrayAvailable").toBool());

    HotKey(3); // not the window's hot key
    EXPECT_FALSE(TrayEnabled());
    HotKey(0);
    EXPECT_TRUE(TrayEnabled());
    EXPECT_TRUE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(Property("TrayIcon", "IconVisible").toBool());
    HotKey(0);
    EXPECT_FALSE(TrayEnabled());
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());

    // With a lock up, the hot key that would otherwise minimise the window does nothing. The lock
    // is ended before the checks, so the shared state is free again for the next test.
    ASSERT_TRUE(TLockState::Instance().Begin("test"));
    HotKey(0);
    TLockState::Instance().End();
    EXPECT_FALSE(TrayEnabled());
    EXPECT_FALSE(window.isMinimized());
}

// No hot key is involved: the tray follows the change of window state, and does so before
// showMinimized() and showNormal() return, as nothing waits in between.
TEST_F(StatusBarMessageTrayTest, MinimisingEnablesTheTrayAndRestoringDisablesIt)
{
    Tfrm_Main& window = Bar();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.showMinimized();
    EXPECT_TRUE(TrayEnabled());
    EXPECT_TRUE(window.isVisible());
    window.showNormal();
    EXPECT_FALSE(TrayEnabled());
}

} // namespace
} // namespace tradeshell::test
