// The application-message hook on the shown window: the idle count of TimerLock and the lock it
// starts, the key notice 0xE514 with its Windows codes, keys held back while the screen is locked,
// and the activity notice to the active page.
#include "StatusBarTestSupport.h"

#include "kit/Marquee.h"
#include "shell/ApplicationEvents.h"
#include "shell/LockScreen.h"
#include "kit/PictureButton.h"
#include "text/Md5.h"

#include <QTest>
#include <QWindow>

namespace tradeshell::test {
namespace {

// Drives the ApplicationEvents hook in two ways: by direct calls to its timer handler, which count
// idle seconds without waiting, and by simulated input and posted messages that pass through the
// event loop. Input sets the count to zero; a mouse move also stops TimerLock until a message that
// is no input starts it again. Locks are read from m_locks, key notices from m_listener after
// ListenForKeys, and page activity from the fixture's MessageDispatched count.
class StatusBarIdleLockTest : public StatusBarTest {
protected:
    Tfrm_Main& ShownBar()
    {
        Tfrm_Main& window = Bar();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return window;
    }
    TApplicationEvents& Hook() { return *Find<TApplicationEvents>("ApplicationEvents"); }
    uint32_t Idle() { return Property("ApplicationEvents", "IdleSeconds").toUInt(); }
    void LockTicks(int count)
    {
        for (int i = 0; i < count; ++i) Hook().TimerLockTimer();
    }
    // windowHandle() is null until the widget has a native window, and it is dereferenced here, so
    // tests that send input show the window first.
    QWindow& Handle() { return *Bar().windowHandle(); }
    // Messages that are no input: a mailbox item and a timer event.
    void OtherMessages()
    {
        bool posted = false, timed = false;
        m_mailbox.PostTask([&] { posted = true; });
        QTimer::singleShot(1, [&] { timed = true; });
        EXPECT_TRUE(RunUntil([&] { return posted && timed; }));
    }
    // A move to where the mouse already is reaches nobody: each one goes somewhere new.
    void MoveMouse()
    {
        // The static step survives from one test to the next. The remainder is taken before the
        // addition, so x runs 201, 202 up to 299, then 200, and two calls in a row never give the
        // same point.
        static int step = 0;
        QTest::mouseMove(&Handle(), QPoint(200 + ++step % 100, 200));
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
    {
        QTest::simulateEvent(&Handle(), true, key, modifiers, QString(), repeat);
        QTest::simulateEvent(&Handle(), false, key, modifiers, QString(), repeat);
    }
};

// LockScreenTime counts minutes: with 1, tick 59 leaves the count at 59, and tick 60 locks and
// sets it back to 0. With 0 the first tick already locks. SingleMarketFlag=1 or
// AutoLockScreenFlag=0 leaves the count at 0 even after 600 ticks.
TEST_F(StatusBarIdleLockTest, LocksAfterLockScreenTimeOfIdleTicksUnlessSingleMarket)
{
    struct Case {
        const char* config;
        int ticks;
        size_t locks;
        uint32_t idle; // counted seconds afterwards
    } cases[] = {
        {"AutoLockScreenFlag=1\r\nLockScreenTime=1\r\n", 59, 0, 59},
        {"AutoLockScreenFlag=1\r\nLockScreenTime=1\r\n", 60, 1, 0},
        {"AutoLockScreenFlag=1\r\nLockScreenTime=0\r\n", 1, 1, 0},
        {"AutoLockScreenFlag=1\r\nLockScreenTime=1\r\nSingleMarketFlag=1\r\n", 600, 0, 0},
        {"AutoLockScreenFlag=0\r\nLockScreenTime=1\r\n", 600, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        // The window goes before the modules, and the fixture and m_locks are emptied, so that
        // locks of the previous row are not counted in the next.
        m_window.reset();
        m_modules.reset();
        m_fixture = {};
        m_locks.clear();
        Settings(c.config);
        Bar();
        LockTicks(c.ticks);
        ASSERT_EQ(m_locks.size(), c.locks);
        if (c.locks > 0) {
            EXPECT_EQ(m_locks[0], "idle timer");
        }
        EXPECT_EQ(Idle(), c.idle);
    }
}

TEST_F(StatusBarIdleLockTest, MouseMoveAtSecondFiftyNineStartsTheCountAgain)
{
    Settings("AutoLockScreenFlag=1\r\nLockScreenTime=1\r\n");
    ShownBar();
    LockTicks(59);
    EXPECT_EQ(Idle(), 59u);
    MoveMouse();
    EXPECT_EQ(Idle(), 0u);
    EXPECT_FALSE(Timer("TimerLock").isActive());
    // The next message that is no input lets the count resume.
    OtherMessages();
    EXPECT_TRUE(Timer("TimerLock").isActive());
    // Another 59 ticks pass without a lock. Had the mouse move not cleared the earlier 59, the
    // first of these would have been the sixtieth.
    LockTicks(59);
    EXPECT_TRUE(m_locks.empty());
    LockTicks(1);
    EXPECT_EQ(m_locks.size(), 1u);
    EXPECT_FALSE(Timer("TimerLock").isActive());
}

// Five minutes are 300 ticks, so the 10 ticks before each input cannot lock. That matters because
// a lock also sets the count to 0, and here the zero must come from the key or the click.
TEST_F(StatusBarIdleLockTest, KeysAndClicksResetTheCount)
{
    Settings("AutoLockScreenFlag=1\r\nLockScreenTime=5\r\n");
    ShownBar();
    LockTicks(10);
    Key(Qt::Key_A);
    EXPECT_EQ(Idle(), 0u);
    LockTicks(10);
    QTest::mouseClick(&Handle(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    EXPECT_EQ(Idle(), 0u);
}

TEST_F(StatusBarIdleLockTest, TimerLockFiresWhileTheTickerScrollsAndTheLampTimerRuns)
{
    // TimerLock is started only when stopped: the 30 ms ticker and the 100 ms lamp timer must not
    // keep pushing its next tick away.
    Settings("AutoLockScreenFlag=1\r\nLockScreenTime=0\r\n");
    ShownBar();
    auto& ticker = *Find<kit::TGxMarquee>("ms_News");
    ticker.SetCaption("滚动中的新闻");
    ASSERT_TRUE(ticker.Active());
    m_mailbox.Send(Bar().Handle(), 0x500, 99, 1);
    ASSERT_TRUE(Timer("tm_UpdateTCPTray").isActive());
    // The event loop has to fire TimerLock itself here, with no help from LockTicks; at
    // LockScreenTime=0 its first tick is enough.
    EXPECT_TRUE(RunUntil([&] { return !m_locks.empty(); }));
}

TEST_F(StatusBarIdleLockTest, NoSecondLockAndNoCountingWhileALockIsUp)
{
    Settings("AutoLockScreenFlag=1\r\nLockScreenTime=0\r\n");
    ShownBar();
    ListenForKeys();
    bool checked = false;
    // Runs while the lock is up, inside the LockTicks(1) call below. That lock is already in
    // m_locks, so the size stays 1 if the three ticks, each of them due at LockScreenTime=0, start
    // nothing.
    m_duringLock = [&] {
        OtherMessages();
        EXPECT_FALSE(Timer("TimerLock").isActive()); // other messages do not start it while locked
        LockTicks(3);
        EXPECT_EQ(m_locks.size(), 1u); // no lock under the lock
        Key(Qt::Key_P);
        EXPECT_TRUE(m_listener.notices.empty()); // the password is no key for the modules
        checked = true;
    };
    LockTicks(1);
    EXPECT_TRUE(checked);
    EXPECT_EQ(m_locks.size(), 1u);
    Key(Qt::Key_P);
    EXPECT_EQ(m_listener.notices.size(), 1u);
}

TEST_F(StatusBarIdleLockTest, IdleTimerRunsTheRealLockScreenAndCountsAgainAfterTheUnlock)
{
    Settings("AutoLockScreenFlag=1\r\nLockScreenTime=0\r\n");
    Services();
    TModuleLockScreen lockScreen(*m_mainWindowService, *m_modules, nullptr);
    m_statusPart.SetLockScreen(lockScreen);
    // The store holds the password's MD5 as upper-case hex, while the edit box below gets the
    // plain text, so the unlock works only if the lock screen hashes what was typed.
    m_modules->DataStore().SetString("Trade.Password", Md5UpperHex("open sesame"));
    ShownBar();
    ListenForKeys();
    bool checked = false;
    // Has to be set up before the tick: LockTicks(1) does not return until the lock ends, and this
    // step enters the password that ends it.
    WhenReady([&] { return lockScreen.Window() && lockScreen.Window()->isVisible(); },
              [&] {
                  EXPECT_TRUE(TLockState::Instance().Locking());
                  EXPECT_EQ(TLockState::Instance().StartedBy(), "idle timer");
                  LockTicks(5); // no second lock under this one
                  OtherMessages();
                  EXPECT_FALSE(Timer("TimerLock").isActive());
                  EXPECT_TRUE(m_listener.notices.empty());
                  checked = true;
                  lockScreen.Window()->ed_PassWord->setText("open sesame");
                  lockScreen.Window()->bt_Lock->click();
              });
    LockTicks(1); // returns after the unlock
    EXPECT_TRUE(checked);
    EXPECT_FALSE(TLockState::Instance().Locking());
    OtherMessages();
    EXPECT_TRUE(Timer("TimerLock").isActive());
}

TEST_F(StatusBarIdleLockTest, RestrictedWindowNeverStartsTimerLock)
{
    Settings("AutoLockScreenFlag=1\r\n");
    Loaded().Config()->LoginState = 2;
    ShownBar();
    OtherMessages();
    EXPECT_FALSE(Timer("TimerLock").isActive());
}

TEST_F(StatusBarIdleLockTest, KeyPressesReachTheModulesWithWindowsCodes)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool repeat;
        // lParam holds a repeat count of 1 in the low word, the scan code from bit 16, Alt in bit
        // 29 and a held key in bit 30. Alt+X is 0x20000000 + 0x2D0000 + 1 = 0x202D0001; a
        // repeating B is 0x40000000 + 0x300000 + 1 = 0x40300001. wParam names the key and not the
        // character, so Shift with the exclamation mark gives 0x31, the digit 1.
        intptr_t wParam, lParam;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, false, 0x41, 0x001E0001},
        {Qt::Key_A, Qt::ShiftModifier, false, 0x41, 0x001E0001},
        {Qt::Key_Exclam, Qt::ShiftModifier, false, 0x31, 0x00020001},
        {Qt::Key_0, Qt::NoModifier, false, 0x30, 0x000B0001},
        {Qt::Key_F1, Qt::NoModifier, false, 0x70, 0x003B0001},
        {Qt::Key_F10, Qt::NoModifier, false, 0x79, 0x00440001},
        {Qt::Key_F12, Qt::NoModifier, false, 0x7B, 0x00580001},
        {Qt::Key_X, Qt::AltModifier, false, 0x58, 0x202D0001},
        {Qt::Key_B, Qt::NoModifier, true, 0x42, 0x40300001},
        {Qt::Key_5, Qt::KeypadModifier, false, 0x65, 0x004C0001},
        {Qt::Key_Enter, Qt::KeypadModifier, false, 0x0D, 0x001C0001},
        {Qt::Key_Return, Qt::NoModifier, false, 0x0D, 0x001C0001},
        {Qt::Key_Escape, Qt::NoModifier, false, 0x1B, 0x00010001},
        {Qt::Key_Left, Qt::NoModifier, false, 0x25, 0x004B0001},
        {Qt::Key_PageDown, Qt::NoModifier, false, 0x22, 0x00510001},
        {Qt::Key_Delete, Qt::NoModifier, false, 0x2E, 0x00530001},
        {Qt::Key_Semicolon, Qt::NoModifier, false, 0xBA, 0x00270001},
        {Qt::Key_Question, Qt::ShiftModifier, false, 0xBF, 0x00350001},
        {Qt::Key_Control, Qt::ControlModifier, false, 0x11, 0x001D0001},
    };
    ShownBar();
    ListenForKeys();
    for (const Case& c : cases) {
        m_listener.notices.clear();
        Key(c.key, c.modifiers, c.repeat);
        ASSERT_EQ(m_listener.notices.size(), 1u) << std::hex << c.key; // one per press, none per release
        EXPECT_EQ(m_listener.notices[0].message, kNoticeKeyDown);
        EXPECT_EQ(m_listener.notices[0].wParam, c.wParam) << std::hex << c.key;
        EXPECT_EQ(m_listener.notices[0].lParam, c.lParam) << std::hex << c.key;
    }
    EXPECT_TRUE(Traced("SYS Key notice 0xE514 wParam=0x11 lParam=0x1D0001"));
}

TEST_F(StatusBarIdleLockTest, KeysWhileLockedAreNotPassedOn)
{
    ShownBar();
    ListenForKeys();
    ASSERT_TRUE(TLockState::Instance().Begin("test"));
    Key(Qt::Key_Z);
    // The lock state is one shared instance, so it is released before the second key, which must
    // get through.
    TLockState::Instance().End();
    EXPECT_TRUE(m_listener.notices.empty());
    Key(Qt::Key_Z);
    EXPECT_EQ(m_listener.notices.size(), 1u);
}

TEST_F(StatusBarIdleLockTest, ActivePageHearsOfEachTakenMessageOnce)
{
    ShownBar();
    // Quiet: no timer of the window may add a message of its own while the key is delivered.
    Find<kit::TGxMarquee>("ms_News")->SetActive(false);
    for (const char* timer : {"tm_UpdateTradeDate", "tm_News", "TimerLock"}) Timer(timer).stop();
    QTest::qWait(20);
    // Messages handled during the wait may have started TimerLock again, so it is stopped a second
    // time right before the count is read.
    Timer("TimerLock").stop();
    const int before = m_fixture.Count("MessageDispatched");
    // A press alone: Key() would add the release, a second message that would spoil the expected
    // difference of 1.
    QTest::simulateEvent(&Handle(), true, Qt::Key_K, Qt::NoModifier, QString(), false);
    EXPECT_EQ(m_fixture.Count("MessageDispatched") - before, 1);

    m_fixture.Set("activityThrows", "1");
    Timer("tm_UpdateTradeDate").start();
    QTest::qWait(600); // timers are taken messages too; the failures are swallowed
    EXPECT_GT(m_fixture.Count("MessageDispatched"), before + 1);
    m_fixture.Set("queryThrows", "1");
    QTest::qWait(600); // so is a failing interface query
    // Queries work again from here, so the unchanged count below comes from the inactive page and
    // not from a failing query.
    m_fixture.Set("queryThrows", "0");

    m_pageActive = false;
    const int inactive = m_fixture.Count("MessageDispatched");
    QTest::qWait(20);
    EXPECT_EQ(m_fixture.Count("MessageDispatched"), inactive);
}

TEST_F(StatusBarIdleLockTest, DetachedHookHearsNothing)
{
    ShownBar();
    ListenForKeys();
    m_statusPart.DetachMessageHook(Bar());
    EXPECT_FALSE(Property("ApplicationEvents", "Attached").toBool());
    Key(Qt::Key_Z);
    EXPECT_TRUE(m_listener.notices.empty());
}

} // namespace
} // namespace tradeshell::test
