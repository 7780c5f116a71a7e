/*
 * Drives the lock screen from the lock to the unlock, together with what happens around it:
 * notices to modules, hidden windows, waiting boxes and traces. Lock returns only after the lock
 * window is done, so a test first queues its steps with WhenReady or UnlockWhenShown and then
 * calls Lock, whose event loop runs them. What the steps see goes into local variables and is
 * checked after the unlock. The lock state, the mailbox, the message boxes and the debug sink are
 * shared by the whole process, so the fixture and the tests must put them back.
 */
#include "LockTestSupport.h"
#include "ShellTestSupport.h"

#include "kit/PictureButton.h"
#include "messages/MessageService.h"
#include "messages/PlainMailbox.h"
#include "modules/ModuleService.h"
#include "modules/gui/MainWindowService.h"
#include "shell/LockAwareMessageBoxes.h"
#include "shell/LockScreen.h"
#include "shell/LockState.h"
#include "shell/SoftKeyboard.h"
#include "startup/DebugSink.h"
#include "text/Md5.h"

#include <tradeshell/module.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QToolButton>

#include <memory>
#include <stdexcept>

using namespace tradeshell;
using tradeshell::test::FindVisible;
using tradeshell::test::RunUntil;
using tradeshell::test::TInstalledBoxes;
using tradeshell::test::TRecordingBoxes;
using tradeshell::test::TTempDir;
using tradeshell::test::WhenReady;

namespace {

constexpr const char* kPassword = "open sesame";

// A module object that records its lock notices; it may fail in QueryInterface or in the notice.
class TLockListener final : public IModuleLockNotify {
public:
    // fQuery throws before the interface is handed out, fNotice only when the lock or unlock is
    // told, so the two failures hit different steps of the notification.
    enum TFailure { fNone, fQuery, fNotice };
    TLockListener(std::string name, std::vector<std::string>& heard, TFailure failure = fNone, bool offers = true)
        : m_name(std::move(name)), m_heard(heard), m_failure(failure), m_offers(offers)
    {
    }
    int32_t QueryInterface(const TGuid& iid, void** object) override
    {
        if (m_failure == fQuery) throw std::runtime_error("query failed");
        // With offers false the object answers like a module that does not know the interface,
        // which is an ordinary refusal and not a failure.
        if (!m_offers || !(iid == IModuleLockNotify::IID)) return kResultNoInterface;
        *object = static_cast<IModuleLockNotify*>(this);
        return kResultOk;
    }
    // Nothing is counted: the listeners are local variables of the test, and a Release must not
    // delete them.
    int32_t AddRef() override { return -1; }
    int32_t Release() override { return -1; }
    void ScreenLocked(bool locked) override
    {
        if (m_failure == fNotice) throw std::runtime_error("notice failed");
        m_heard.push_back(m_name + (locked ? ":locked" : ":unlocked"));
    }

private:
    std::string m_name;
    // Shared by all listeners of a test, so the order of the entries is the order in which the
    // modules were told.
    std::vector<std::string>& m_heard;
    TFailure m_failure;
    bool m_offers;
};

// Takes whichever lock window is visible and gives null when there is none, which is why callers
// wait for it first.
TfrmLockScreen* ShownLock() { return FindVisible<TfrmLockScreen>([](const TfrmLockScreen&) { return true; }); }

// Types the password into the lock window once it is up and unlocks.
void UnlockWhenShown(std::function<void()> before = {})
{
    // Must be called before Lock, which does not return until these steps have run. The steps
    // given in before see the lock still up.
    WhenReady([] { return ShownLock() != nullptr; },
              [before = std::move(before)] {
                  if (before) before();
                  // Looked up after the caller's steps have run, not kept from the time the window
                  // appeared.
                  TfrmLockScreen* window = ShownLock();
                  window->ed_PassWord->setText(kPassword);
                  window->bt_Lock->click();
              });
}

class LockScreenTest : public ::testing::Test {
protected:
    // m_boxes is declared above m_installed and therefore already exists when it is installed
    // here.
    LockScreenTest() : m_installed(m_boxes)
    {
        SetMailbox(&m_mailbox);
        // The store holds the upper-case hex MD5 of the password, while the tests type the plain
        // text into the lock window.
        m_modules.DataStore().SetString("Trade.Password", Md5UpperHex(kPassword));
    }
    ~LockScreenTest() override
    {
        // The mailbox is a member of the fixture, so the process must let go of it before the
        // members are destroyed.
        SetMailbox(nullptr);
        SetDebugSink({});
    }

    void AddModule(IInterface* object)
    {
        // LockModules hands out the list and UnlockModules has to follow it. Objects are added at
        // the end, so the order of the calls is the order of the notices.
        m_modules.LockModules().Add(object);
        m_modules.UnlockModules();
    }

    TTempDir m_dir;
    // The order of these members matters: the message service takes the mailbox, the main window
    // service takes the message service, and the lock screen takes the main window and module
    // services. They are destroyed in reverse, so no member outlives what it refers to.
    TPlainMailbox m_mailbox;
    TRecordingBoxes m_boxes;
    TInstalledBoxes m_installed;
    TMessageService m_messages{&m_mailbox};
    TMainWindowService m_mainWindow{m_messages};
    TModuleService m_modules{m_dir.Dir(), {}};
    TModuleLockScreen m_lock{m_mainWindow, m_modules, nullptr};
};

} // namespace

TEST_F(LockScreenTest, OwnsTheSystemMenuActionLockScreen)
{
    QAction* action = m_lock.Action();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->objectName(), "LockScreen");
    EXPECT_EQ(action->text(), QString::fromUtf8("锁屏"));
    EXPECT_EQ(action->property("category").toString(), QString::fromUtf8("系统"));
    EXPECT_EQ(action->property("helpKeyword").toString(), "SysMenu");
    EXPECT_EQ(action->property("tag").toInt(), -1) << "no action before it";
    EXPECT_TRUE(action->isVisible());
    EXPECT_TRUE(m_mainWindow.GetActionList()->actions().contains(action));

    QString startedBy;
    // The starter is read while the lock is up, since after the unlock there is no running lock to
    // ask about.
    UnlockWhenShown([&startedBy] { startedBy = TLockState::Instance().StartedBy(); });
    // trigger calls its slots directly and so comes back after the unlock; the state below is
    // already free again.
    action->trigger();
    EXPECT_EQ(startedBy, "action LockScreen");
    EXPECT_FALSE(TLockState::Instance().Locking());
}

// The modules hear the lock and the unlock in list order; one that fails, in its interface query
// or in its notice, is skipped and the others still hear it; objects without the interface hear
// nothing.
TEST_F(LockScreenTest, TellsTheModulesInListOrderSkippingFailingOnes)
{
    std::vector<std::string> heard;
    // Two failing modules and one without the interface stand between A and B, so B is heard only
    // if the round goes on past all three.
    TLockListener a("A", heard), brokenQuery("Q", heard, TLockListener::fQuery),
        brokenNotice("N", heard, TLockListener::fNotice), silent("S", heard, TLockListener::fNone, false), b("B", heard);
    for (IInterface* object : std::initializer_list<IInterface*>{&a, &brokenQuery, &brokenNotice, &silent, &b})
        AddModule(object);
    std::vector<std::string> heardWhileLocked;
    // A copy taken while the lock is up separates the notices of the lock from those of the
    // unlock, which join the same list later.
    UnlockWhenShown([&] { heardWhileLocked = heard; });
    EXPECT_TRUE(m_lock.Lock("menu"));
    EXPECT_EQ(heardWhileLocked, (std::vector<std::string>{"A:locked", "B:locked"}));
    EXPECT_EQ(heard, (std::vector<std::string>{"A:locked", "B:locked", "A:unlocked", "B:unlocked"}));
}

// While a lock is up, the state says so, keys stay away from the modules and a second lock (the
// idle timer's, say) does not start; each lock and unlock is traced with its starter.
TEST_F(LockScreenTest, OneLockAtATimeWithItsStateAndTraces)
{
    std::vector<std::string> traces;
    // Other parts of the program may trace as well, so only lines of the lock screen are kept.
    // They are copied because the sink gets a view of the text.
    SetDebugSink([&traces](std::string_view line) {
        if (line.starts_with("lock screen:")) traces.emplace_back(line);
    });
    TLockState& state = TLockState::Instance();
    EXPECT_FALSE(state.Locking());
    EXPECT_TRUE(state.KeysGoToModules());
    // Each variable starts with the opposite of what is expected, so the checks fail if the queued
    // steps never run.
    bool locking = false, keysToModules = true, secondLock = true;
    int windows = 0;
    UnlockWhenShown([&] {
        // Read by its property name, which checks that the state is also reachable through Qt's
        // property system.
        locking = state.property("Locking").toBool();
        keysToModules = state.KeysGoToModules();
        // This call has to come back at once with false. A second lock would wait in a loop of its
        // own, inside the step that is meant to unlock the first.
        secondLock = m_lock.Lock("idle timer");
        // Counts every top-level lock window, visible or not, so a hidden second one would be
        // noticed too.
        for (QWidget* widget : QApplication::topLevelWidgets()) windows += qobject_cast<TfrmLockScreen*>(widget) != nullptr;
    });
    EXPECT_TRUE(m_lock.Lock("menu"));
    EXPECT_TRUE(locking);
    EXPECT_FALSE(keysToModules);
    EXPECT_FALSE(secondLock);
    EXPECT_EQ(windows, 1);
    EXPECT_FALSE(state.Locking());
    EXPECT_TRUE(state.KeysGoToModules());
    EXPECT_EQ(m_lock.Window(), nullptr);
    EXPECT_EQ(traces, (std::vector<std::string>{"lock screen: locked, started by menu",
                                                "lock screen: already locked, idle timer starts no second lock",
                                                "lock screen: unlocked, started by menu"}));
}

TEST_F(LockScreenTest, ALockWindowClosedWithoutThePasswordEndsTheProcess)
{
    // In this style the child process starts the test program afresh instead of running on from a
    // fork, which matters where threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit with 7 is reached only if Lock returns, so a lock that merely ends is told apart
    // from one whose closing ends the process with 0.
    EXPECT_EXIT(
        {
            WhenReady([] { return ShownLock() != nullptr; }, [] { ShownLock()->close(); });
            m_lock.Lock("menu");
            std::exit(7);
        },
        ::testing::ExitedWithCode(0), "");
}

// Every other window of the shell is hidden while the lock is up, also one that shows meanwhile;
// the soft keyboard of the lock stays; all come back after the unlock.
TEST_F(LockScreenTest, HidesEveryOtherWindowUntilTheUnlock)
{
    QWidget main, notice;
    main.setObjectName("main");
    notice.setObjectName("notice");
    main.show();
    bool mainHidden = false, noticeHidden = false, keyboardShown = false;
    UnlockWhenShown([&] {
        mainHidden = !main.isVisible();
        notice.show();
        // A window that appears during the lock need not be hidden within the show call, so the
        // loop runs until it is.
        RunUntil([&] { return !notice.isVisible(); });
        noticeHidden = !notice.isVisible();
        // The button in the password field opens the soft keyboard, which is then looked for among
        // the children of the lock window.
        ShownLock()->ed_PassWord->Button()->click();
        QCoreApplication::processEvents();
        auto* keyboard = ShownLock()->findChild<Tfrm_KeyBoard*>();
        keyboardShown = keyboard && keyboard->isVisible();
    });
    EXPECT_TRUE(m_lock.Lock("menu"));
    EXPECT_TRUE(mainHidden);
    EXPECT_TRUE(noticeHidden);
    EXPECT_TRUE(keyboardShown);
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(notice.isVisible());
}

// Through the lock-aware boxes: a module's box waits (its call does not return) until the unlock,
// the lock's own error box shows at once, and notices wait in order and show after the unlock.
TEST_F(LockScreenTest, BoxesAndNoticesOfModulesWaitForTheUnlock)
{
    TRecordingBoxes inner;
    TLockAwareMessageBoxes aware(inner);
    // Puts the lock-aware boxes in place of the fixture's for this test. It is declared last, so
    // it is undone before the boxes it refers to are destroyed.
    TInstalledBoxes installed(aware);
    bool moduleBoxReturned = false;
    std::vector<std::string> shownWhileLocked;
    int waitingPopups = 0, waitingBoxes = 0;
    WhenReady([] { return ShownLock() != nullptr; },
              [&] {
                  ShowPopup("第一", "通知", {}, false);
                  ShowPopup("第二", "", {}, true);
                  // ShowInfo does not return before the unlock, so it gets a timer call of its
                  // own. Called directly, it would keep this step from ever reaching the one that
                  // unlocks.
                  QTimer::singleShot(0, [&] {
                      ShowInfo("模块的消息");
                      moduleBoxReturned = true;
                  });
                  // One waiting box means that the module's call has arrived and is blocked; only
                  // then is the password tried.
                  WhenReady([&] { return aware.WaitingBoxes() == 1; },
                            [&] {
                                TfrmLockScreen* window = ShownLock();
                                // The wrong password raises the lock's own error box, which must
                                // get through at once, and the lock stays up for the right
                                // password below.
                                window->ed_PassWord->setText("wrong");
                                window->bt_Lock->click();
                                shownWhileLocked = inner.shown;
                                waitingPopups = aware.property("WaitingPopups").toInt();
                                waitingBoxes = aware.WaitingBoxes();
                                window->ed_PassWord->setText(kPassword);
                                window->bt_Lock->click();
                            });
              });
    EXPECT_TRUE(m_lock.Lock("menu"));
    EXPECT_EQ(shownWhileLocked, std::vector<std::string>{"error:<RED>密码不正确</C>请重新输入!"});
    EXPECT_EQ(waitingPopups, 2);
    EXPECT_EQ(waitingBoxes, 1);
    // Lock may return before the module's blocked call does, so the loop runs on until that one
    // has finished as well.
    ASSERT_TRUE(RunUntil([&] { return moduleBoxReturned; }));
    // The order is part of the check: the error from the time of the lock, then the two notices as
    // they were queued, then the module's box.
    EXPECT_EQ(inner.shown, (std::vector<std::string>{"error:<RED>密码不正确</C>请重新输入!", "popup:通知|第一",
                                                     "popup(stay):|第二", "info:模块的消息"}));
    EXPECT_EQ(aware.WaitingPopups(), 0);
}

// At most kMaxWaitingPopups notices wait; beyond that the oldest goes.
TEST_F(LockScreenTest, TheNoticeQueueIsBounded)
{
    TRecordingBoxes inner;
    TLockAwareMessageBoxes aware(inner);
    // The state is set directly, without a lock window, as the queue depends on the state alone.
    // End below must match it, or later tests would find the process locked.
    ASSERT_TRUE(TLockState::Instance().Begin("test"));
    const size_t total = TLockAwareMessageBoxes::kMaxWaitingPopups + 5;
    for (size_t i = 0; i < total; ++i) aware.ShowPopup(std::to_string(i), "", {}, false);
    EXPECT_EQ(size_t(aware.WaitingPopups()), TLockAwareMessageBoxes::kMaxWaitingPopups);
    // Five more than the limit were sent, numbered from 0, so 0 to 4 are dropped and the first one
    // shown later is 5.
    EXPECT_EQ(aware.DroppedPopups(), 5u);
    EXPECT_TRUE(inner.shown.empty());
    TLockState::Instance().End();
    // End hands over the waiting notices before it returns, so no event loop is needed here.
    ASSERT_EQ(inner.shown.size(), TLockAwareMessageBoxes::kMaxWaitingPopups);
    EXPECT_EQ(inner.shown.front(), "popup:|5");
    EXPECT_EQ(inner.shown.back(), "popup:|" + std::to_string(total - 1));
    // Once the lock is over, a notice goes straight through and is not queued.
    aware.ShowPopup("after", "", {}, false);
    EXPECT_EQ(inner.shown.back(), "popup:|after");
}
