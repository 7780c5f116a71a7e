// The wait window: nesting, the time-out, the forced hide, the refused close, the pumping and the
// animation.
#include "ShellTestSupport.h"

#include "kit/HTMLLabel.h"
#include "messages/MessageBoxes.h"
#include "messages/PlainMailbox.h"
#include "messages/gui/QtMessageBoxes.h"
#include "shell/WaitWindow.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace tradeshell {
namespace {

// The wait window and its nesting count are static and outlive a test, so the destructor clears
// them. It forces the hide and runs the pending deletion while the mailbox is still installed, and
// takes the mailbox away last.
class WaitWindowTest : public ::testing::Test {
protected:
    WaitWindowTest() { SetMailbox(&mailbox); }
    ~WaitWindowTest() override
    {
        TfrmWait::HideWait(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetMailbox(nullptr);
    }

    // True once the window is hidden, no longer the wait window, and deleted.
    static bool Freed(const QPointer<TfrmWait>& window)
    {
        // The window is deleted through a deferred-delete event, which would otherwise wait for an
        // event loop; sending it here lets the pointer turn null at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull() && TfrmWait::Current() == nullptr && TfrmWait::NestingCount() == 0;
    }

    TPlainMailbox mailbox;
};

// A second show reuses the window and replaces its text, raising the count to 2; the window goes
// when the count is back at 0.
TEST_F(WaitWindowTest, NestedShowsNeedAsManyHides)
{
    TfrmWait::ShowWait("正在加载<BLUE>模块</C>...", kWaitForever);
    QPointer<TfrmWait> window = TfrmWait::Current();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(352, 71));
    TfrmWait::ShowWait("正在查询...", kWaitForever);
    EXPECT_EQ(TfrmWait::Current(), window.data());
    EXPECT_EQ(window->lb_Tips->Caption(), "正在查询...");
    EXPECT_EQ(TfrmWait::NestingCount(), 2);

    TfrmWait::HideWait(false);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(TfrmWait::NestingCount(), 1);
    TfrmWait::HideWait(false);
    EXPECT_TRUE(Freed(window));

    // A surplus hide must not push the count below zero, or the next show would start from the
    // wrong number.
    TfrmWait::HideWait(false); // no window: nothing
    EXPECT_EQ(TfrmWait::NestingCount(), 0);
    TfrmWait::ShowWait("又一次", kWaitForever);
    EXPECT_NE(TfrmWait::Current(), nullptr);
}

TEST_F(WaitWindowTest, AForcedHideFreesTheWindowAtOnce)
{
    for (int i = 0; i < 3; ++i) TfrmWait::ShowWait("等待", kWaitForever);
    QPointer<TfrmWait> window = TfrmWait::Current();
    TfrmWait::HideWait(true);
    // The window is hidden at once but deleted later, so it can still be asked here; MayClose()
    // has turned true, which lets it close.
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->MayClose());
    EXPECT_TRUE(Freed(window));
}

TEST_F(WaitWindowTest, TheTimeOutHidesTheWindowWhateverTheNesting)
{
    TfrmWait::ShowWait("一", kWaitForever);
    TfrmWait::ShowWait("二", 3000);
    QPointer<TfrmWait> window = TfrmWait::Current();
    EXPECT_TRUE(window->Timer->isActive());
    EXPECT_EQ(window->Timer->interval(), 3000);
    // Emits the timer's signal directly. The count is 2 at this point, so an ordinary hide would
    // have left the window open.
    QMetaObject::invokeMethod(window->Timer, "timeout"); // as if three seconds were over
    EXPECT_TRUE(Freed(window));
}

// The latest show decides the time-out: 3000 becomes 5000, then waiting forever stops the timer,
// while the count still rises to 3.
TEST_F(WaitWindowTest, ALaterShowWithoutATimeOutCancelsTheRunningOne)
{
    TfrmWait::ShowWait("一", 3000);
    TfrmWait::ShowWait("二", 5000);
    TfrmWait* window = TfrmWait::Current();
    EXPECT_EQ(window->Timer->interval(), 5000);
    TfrmWait::ShowWait("三", kWaitForever);
    EXPECT_FALSE(window->Timer->isActive());
    EXPECT_EQ(TfrmWait::NestingCount(), 3);
}

TEST_F(WaitWindowTest, AShortTimeOutRunsOutInTheEventLoop)
{
    TfrmWait::ShowWait("稍候", 20);
    QPointer<TfrmWait> window = TfrmWait::Current();
    EXPECT_TRUE(test::RunUntil([&] { return Freed(window); }));
}

// A close request from outside is refused as long as MayClose() is false; hiding is the way to end
// the wait.
TEST_F(WaitWindowTest, ClosingIsRefusedWhileWaiting)
{
    TfrmWait::ShowWait("等待", kWaitForever);
    TfrmWait* window = TfrmWait::Current();
    EXPECT_FALSE(window->close()); // what Alt+F4 asks for
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(TfrmWait::Current(), window);
    EXPECT_FALSE(window->MayClose());
}

TEST_F(WaitWindowTest, ShowWaitLetsPendingMessagesRun)
{
    bool ran = false;
    mailbox.PostTask([&] { ran = true; });
    TfrmWait::ShowWait("等待", kWaitForever);
    // No event loop is run in between, so ShowWait itself must have processed the posted task
    // before returning.
    EXPECT_TRUE(ran);
    EXPECT_TRUE(TfrmWait::Current()->Timer1->isActive());
    EXPECT_EQ(TfrmWait::Current()->Timer1->interval(), 10);
}

TEST_F(WaitWindowTest, MessageFiveHundredStepsTheAnimationAndTheLastFrameWrapsToTheFirst)
{
    TfrmWait::ShowWait("等待", kWaitForever);
    TfrmWait* window = TfrmWait::Current();
    ASSERT_NE(window->Handle(), 0);
    std::vector<int> frames;
    // Nine readings of eight frames include one wrap from 7 to 0 whatever the starting frame is.
    for (int i = 0; i < 9; ++i) {
        frames.push_back(window->AnimationFrame());
        mailbox.Send(window->Handle(), TfrmWait::kStepAnimation, 0, 0);
    }
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i], (frames[i - 1] + 1) % 8) << i;
}

TEST_F(WaitWindowTest, TheMessageBoxesForwardToTheWaitWindow)
{
    test::TTempDir dir;
    TQtMessageBoxes boxes(dir.Dir());
    TWaitWindowProvider wait;
    boxes.SetWaitWindow(&wait);
    SetMessageBoxes(&boxes);
    ShowWait("经由消息框", kWaitForever);
    ASSERT_NE(TfrmWait::Current(), nullptr);
    EXPECT_EQ(TfrmWait::Current()->lb_Tips->Caption(), "经由消息框");
    HideWait(false);
    EXPECT_EQ(TfrmWait::Current(), nullptr);
    // The boxes and the provider are locals, so the global pointer is cleared before they go out
    // of scope.
    SetMessageBoxes(nullptr);
}

} // namespace
} // namespace tradeshell
