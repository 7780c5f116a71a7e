// Resizing by the frame, the minimum size, the maximise toggle, full screen and the max-screen
// layout of the main window, driven through its components and its mailbox handle.
#include "MainWindowTestSupport.h"

#include "kit/Panels.h"
#include "kit/PictureButton.h"
#include "shell/FrameResizer.h"
#include "text/IniFile.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QTest>

using namespace tradeshell;
using namespace tradeshell::test;

namespace {

// A point and what must be found there; std::nullopt stands for the inner area, where no edge is
// near enough.
struct TZoneCase {
    QPoint point;
    std::optional<TResizeZone> zone;
};

// Shows a failing case by its coordinates, which identify it in the table.
void PrintTo(const TZoneCase& c, std::ostream* out) { *out << c.point.x() << "," << c.point.y(); }

// ResizeZoneAt is a plain function of point and size, so these cases run without the main window.
class ResizeZoneTest : public ::testing::TestWithParam<TZoneCase> {};

// A 300 x 200 frame: the zones are 10 pixels wide, the first match wins.
TEST_P(ResizeZoneTest, ThePointerPositionGivesTheCursorAndTheEdges)
{
    EXPECT_EQ(ResizeZoneAt(GetParam().point, QSize(300, 200)), GetParam().zone);
}

// The forward diagonal cursor serves the top left and bottom right corners, the backward one the
// other two.
const TResizeZone kLeft{Qt::SizeHorCursor, Qt::LeftEdge}, kRight{Qt::SizeHorCursor, Qt::RightEdge},
    kTop{Qt::SizeVerCursor, Qt::TopEdge}, kBottom{Qt::SizeVerCursor, Qt::BottomEdge},
    kTopLeft{Qt::SizeFDiagCursor, Qt::TopEdge | Qt::LeftEdge}, kTopRight{Qt::SizeBDiagCursor, Qt::TopEdge | Qt::RightEdge},
    kBottomLeft{Qt::SizeBDiagCursor, Qt::BottomEdge | Qt::LeftEdge},
    kBottomRight{Qt::SizeFDiagCursor, Qt::BottomEdge | Qt::RightEdge};

// The points sit on both sides of each limit. In the 300 x 200 frame, x up to 10 is left, x from
// 290 is right, y up to 10 is top and y from 190 is bottom. So {10, 190} meets two limits and is
// the bottom left corner, {11, 190} is only the bottom, and {289, 189} is nothing.
INSTANTIATE_TEST_SUITE_P(Points, ResizeZoneTest,
                         ::testing::Values(TZoneCase{{0, 100}, kLeft}, TZoneCase{{10, 11}, kLeft},
                                           TZoneCase{{10, 189}, kLeft}, TZoneCase{{290, 100}, kRight},
                                           TZoneCase{{299, 11}, kRight}, TZoneCase{{150, 0}, kTop},
                                           TZoneCase{{11, 10}, kTop}, TZoneCase{{289, 10}, kTop},
                                           TZoneCase{{0, 0}, kTopLeft}, TZoneCase{{10, 10}, kTopLeft},
                                           TZoneCase{{290, 10}, kTopRight}, TZoneCase{{299, 0}, kTopRight},
                                           TZoneCase{{150, 199}, kBottom}, TZoneCase{{11, 190}, kBottom},
                                           TZoneCase{{10, 190}, kBottomLeft}, TZoneCase{{0, 199}, kBottomLeft},
                                           TZoneCase{{290, 190}, kBottomRight}, TZoneCase{{299, 199}, kBottomRight},
                                           TZoneCase{{11, 11}, std::nullopt}, TZoneCase{{150, 100}, std::nullopt},
                                           TZoneCase{{289, 189}, std::nullopt}));

// Delivers a mouse event straight to the given widget, whatever lies on top of it at that point.
// The position is relative to the target.
void Mouse(QWidget& target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    // Qt reports no button as the cause of a move; the buttons held down during it are passed
    // separately. For a release the cause is the left button while none is held any more.
    QMouseEvent event(type, at, target.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    // sendEvent() returns after the event has been handled, so the caller can check the result at
    // once.
    QCoreApplication::sendEvent(&target, &event);
}

// Gives the frame tests a window with known bounds that is free to move and resize; tests that
// need another mode call Shown() themselves.
class MainWindowFrameTest : public MainWindowTest {
protected:
    // A single-mode window at 100,100 of 400 x 300.
    Tfrm_Main& SingleMode()
    {
        Config("DefaultLeft=100\r\nDefaultTop=100\r\nDefaultWidth=400\r\nDefaultHeight=300\r\n");
        Custom("SingleModeFlag=1\r\n");
        return Shown();
    }
};

} // namespace

TEST_F(MainWindowFrameTest, ThePointerOnTheFrameSetsTheCursorAndAPressStartsTheSystemResize)
{
    Tfrm_Main& window = SingleMode();
    QWidget& frame = *Child("cn_Main");
    const QRect before = window.geometry();
    // With no button held, the move may change the cursor but must not start anything. In a 400 x
    // 300 window {1, 150} is on the left edge.
    Mouse(frame, QEvent::MouseMove, {1, 150}, Qt::NoButton);
    EXPECT_EQ(frame.cursor().shape(), Qt::SizeHorCursor);
    // The resize cursor is the frame's alone: what lies inside shows the arrow.
    for (const char* inside : {"pl_Title", "cn_Module", "pc_Module", "pl_StatusBar"})
        EXPECT_EQ(Child(inside)->cursor().shape(), Qt::ArrowCursor) << inside;
    Mouse(frame, QEvent::MouseMove, {399, 299}, Qt::NoButton);
    EXPECT_EQ(frame.cursor().shape(), Qt::SizeFDiagCursor);
    EXPECT_FALSE(Traced("resize"));

    // The press only arms the resize. The first move with the button held hands it to the window
    // system and disarms it, even when the system refuses.
    Mouse(frame, QEvent::MouseButtonPress, {399, 299}, Qt::LeftButton);
    EXPECT_TRUE(window.property("ResizeArmed").toBool());
    Mouse(frame, QEvent::MouseMove, {399, 298}, Qt::LeftButton);
    EXPECT_FALSE(window.property("ResizeArmed").toBool());
    // offscreen has no window manager: it refuses, and the window stays as it was.
    EXPECT_TRUE(Traced("SYS Main window resize by the bottom right edge: refused by the window system"));
    EXPECT_EQ(window.geometry(), before);

    // A click without a move in between must not leave the resize armed, or a later move would
    // start it.
    Mouse(frame, QEvent::MouseButtonPress, {1, 150}, Qt::LeftButton);
    Mouse(frame, QEvent::MouseButtonRelease, {1, 150}, Qt::NoButton);
    EXPECT_FALSE(window.property("ResizeArmed").toBool());

    // A press and a move on the status bar, which passes them on to the frame, resize nothing,
    // even within 10 pixels of the bottom edge.
    m_trace.clear();
    QWidget& bar = *Child("pl_StatusBar");
    // Two pixels above the bar's lower end, near enough to the bottom edge to count as a resize
    // zone if the frame took the position as its own.
    const QPoint nearBottom(bar.width() / 2, bar.height() - 2);
    Mouse(bar, QEvent::MouseButtonPress, nearBottom, Qt::LeftButton);
    EXPECT_FALSE(window.property("ResizeArmed").toBool());
    Mouse(bar, QEvent::MouseMove, nearBottom, Qt::LeftButton);
    EXPECT_FALSE(Traced("resize by"));
    // The last move on the frame was at the corner; the press and release at {1, 150} did not
    // touch the cursor.
    EXPECT_EQ(frame.cursor().shape(), Qt::SizeFDiagCursor) << "as the frame last set it";
}

TEST_F(MainWindowFrameTest, AMaximisedWindowShowsTheDefaultCursorAndDoesNotResize)
{
    Tfrm_Main& window = Shown(); // work-area mode starts maximised
    QWidget& frame = *Child("cn_Main");
    // Sets a resize cursor first, so that the arrow found later proves the frame reset it and did
    // not simply leave it alone.
    frame.setCursor(Qt::SizeHorCursor);
    Mouse(frame, QEvent::MouseButtonPress, {1, 150}, Qt::LeftButton);
    Mouse(frame, QEvent::MouseMove, {1, 150}, Qt::LeftButton);
    EXPECT_EQ(frame.cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(Traced("resize by"));
    EXPECT_TRUE(window.property("Maximised").toBool());
}

TEST_F(MainWindowFrameTest, AWindowOfTheMinimumSizeStartsNoResizeAndKeepsTheCursor)
{
    Tfrm_Main& window = SingleMode();
    // Exactly the minimum size, as the next test shows by trying to go below it.
    window.resize(200, 100);
    ASSERT_TRUE(RunUntil([&] { return window.size() == QSize(200, 100); }));
    QWidget& frame = *Child("cn_Main");
    // The point {1, 50} is on the left edge and would start a resize in a larger window.
    Mouse(frame, QEvent::MouseButtonPress, {1, 50}, Qt::LeftButton);
    Mouse(frame, QEvent::MouseMove, {1, 50}, Qt::LeftButton);
    EXPECT_EQ(frame.cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(Traced("resize by"));
}

TEST_F(MainWindowFrameTest, AResizeBelowTheMinimumIsRaisedToIt)
{
    Tfrm_Main& window = SingleMode();
    // Each dimension is raised by itself: 150 becomes 200 while the height of 300 stays, and
    // further down 40 becomes 100 beside a width of 300.
    window.resize(150, 300);
    ASSERT_TRUE(RunUntil([&] { return window.size() == QSize(200, 300); })) << window.width();
    window.resize(300, 40);
    ASSERT_TRUE(RunUntil([&] { return window.size() == QSize(300, 100); })) << window.height();
    // Only sizes of at least the minimum reach the page.
    for (const std::string& event : m_events) {
        // The list also holds events of other kinds, which are passed over.
        if (event.rfind("resize page ", 0) != 0) continue;
        EXPECT_TRUE(event == "resize page 400x300" || event == "resize page 200x300" || event == "resize page 300x100")
            << event;
    }
}

TEST_F(MainWindowFrameTest, TheMaximiseToggleFlipsTheStateTheButtonsAndTheFrameSides)
{
    Tfrm_Main& window = SingleMode();
    auto* frame = Child<kit::TGxContainer>("cn_Main");
    auto* restore = Child<QAbstractButton>("bt_Max");
    auto* maximise = Child<QAbstractButton>("bt_Max2");
    EXPECT_FALSE(window.property("Maximised").toBool());
    // The two buttons replace each other: a click on bt_Max2 hides it and shows bt_Max in the same
    // place, and the other way round.
    maximise->click();
    EXPECT_TRUE(window.property("Maximised").toBool());
    EXPECT_TRUE(restore->isVisible());
    EXPECT_FALSE(maximise->isVisible());
    // The bounds held just before the change are kept as the ones to return to.
    EXPECT_EQ(window.property("RestoreBounds").toRect(), QRect(100, 100, 400, 300));
    // While maximised, the frame gives up its bottom side and keeps the other three.
    EXPECT_EQ(frame->FrameSides(), kit::TSides(kit::TSide::sdLeft) | kit::TSide::sdTop | kit::TSide::sdRight);
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);

    restore->click();
    EXPECT_FALSE(window.property("Maximised").toBool());
    EXPECT_FALSE(restore->isVisible());
    EXPECT_TRUE(maximise->isVisible());
    EXPECT_EQ(frame->FrameSides(), kit::kAllSides);
    EXPECT_FALSE(window.windowState() & Qt::WindowMaximized);

    // A double-click on the title toggles as well; one on the icon does nothing.
    QTest::mouseDClick(Child("pl_Title"), Qt::LeftButton, {}, QPoint(200, 10));
    // Starts from the normal state that the restore click left, so one toggle gives true.
    EXPECT_TRUE(window.property("Maximised").toBool());
    QTest::mouseDClick(Child("img_AppIcon"), Qt::LeftButton, {}, QPoint(5, 5));
    // Still true: had the icon passed the double-click on, a toggle would have made it false.
    EXPECT_TRUE(window.property("Maximised").toBool());
}

TEST_F(MainWindowFrameTest, InMinWindowModeTheToggleDoesNothing)
{
    Config("MinWindow=1\r\n");
    Tfrm_Main& window = Shown();
    // Called directly, because neither of the buttons that would trigger it is visible in this
    // mode.
    window.ToggleMaximised();
    EXPECT_FALSE(window.property("Maximised").toBool());
    EXPECT_FALSE(Child("bt_Max")->isVisible());
    EXPECT_FALSE(Child("bt_Max2")->isVisible());
    // bt_Min sits where bt_Max would be.
    EXPECT_EQ(Child("bt_Min")->geometry(), Child("bt_Max")->geometry());
}

TEST_F(MainWindowFrameTest, APressOnTheTitleMovesTheWindowThroughTheWindowSystemUnlessMaximised)
{
    Tfrm_Main& window = SingleMode();
    // Traced() only tells whether a line exists; the loop below needs to know how many there are.
    auto moves = [&] {
        return std::count_if(m_trace.begin(), m_trace.end(),
                             [](const std::string& line) { return line.find("move by the title") != std::string::npos; });
    };
    QTest::mousePress(Child("pl_Title"), Qt::LeftButton, {}, QPoint(200, 10));
    // The offscreen platform cannot move windows by itself, so the refusal in the trace is the
    // evidence that the move was asked for.
    EXPECT_TRUE(Traced("SYS Main window move by the title: refused by the window system"));
    EXPECT_EQ(window.geometry(), QRect(100, 100, 400, 300));
    // One move for a press on the caption picture, none for one on the icon.
    for (const auto& [name, count] : {std::pair{"img_Caption", 1}, std::pair{"img_AppIcon", 0}}) {
        // Each round counts only its own lines. The 1 for the caption picture also rules out that
        // picture and title both react to the same press.
        m_trace.clear();
        QTest::mousePress(Child(name), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(moves(), count) << name;
    }

    m_trace.clear();
    // A maximised window has to ignore the press that started a move a moment ago.
    window.ToggleMaximised();
    QTest::mousePress(Child("img_Caption"), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_FALSE(Traced("move by the title"));
}

TEST_F(MainWindowFrameTest, FullScreenHidesTitleAndStatusBarAndLeavingRestoresTheBounds)
{
    Tfrm_Main& window = SingleMode();
    const TMailHandle handle = window.Handle();
    // The last argument chooses: 1 enters full screen, 0 leaves it, other values are ignored.
    // Send() has done its work on return, so the layout is checked without waiting.
    m_mailbox.Send(handle, kMainFullScreen, 0, 1);
    EXPECT_FALSE(Child("pl_Title")->isVisible());
    EXPECT_FALSE(Child("pl_StatusBar")->isVisible());
    // Entering records the current bounds, which leaving needs to put the window back.
    EXPECT_EQ(window.property("RestoreBounds").toRect(), QRect(100, 100, 400, 300));
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    // A window left with its updates off would no longer repaint, so this is checked after the
    // layout has changed.
    EXPECT_TRUE(window.updatesEnabled());

    m_mailbox.Send(handle, kMainFullScreen, 0, 0);
    EXPECT_TRUE(Child("pl_Title")->isVisible());
    EXPECT_TRUE(Child("pl_StatusBar")->isVisible());
    EXPECT_FALSE(window.windowState() & Qt::WindowMaximized);
    // Waited for, because the window system may deliver the restored geometry later than the
    // message returns.
    ASSERT_TRUE(RunUntil([&] { return window.geometry() == QRect(100, 100, 400, 300); })) << window.width();

    // Neither 0 nor 1: the title would vanish if any number other than 0 counted as entering.
    m_mailbox.Send(handle, kMainFullScreen, 0, 5);
    EXPECT_TRUE(Child("pl_Title")->isVisible());
}

TEST_F(MainWindowFrameTest, LeavingFullScreenKeepsTheStatusBarOfARestrictedWindowHidden)
{
    // LoginState 2 makes the window restricted, a mode without a status bar. Leaving full screen
    // must not simply show whatever entering may hide.
    Services().Config()->LoginState = 2;
    Tfrm_Main& window = Shown();
    window.EnterFullScreen();
    window.LeaveFullScreen();
    EXPECT_TRUE(Child("pl_Title")->isVisible());
    EXPECT_FALSE(Child("pl_StatusBar")->isVisible());
}

TEST_F(MainWindowFrameTest, TheFirstShowAppliesTheMaxScreenLayoutOnce)
{
    // Each setting differs from its default, which the next test checks, so a value that was not
    // read would be noticed.
    Config("ShowTitle=0\r\nMaxScreenTitle=大屏\r\nMaxScreenTitleHeight=40\r\nMaxScreenTitleBack=clNavy\r\n"
           "MaxScreenTitleFont=宋体,14,,0,clRed\r\nMaxScreenLeft=10\r\nMaxScreenTop=20\r\nMaxScreenWidth=640\r\n"
           "MaxScreenHeight=480\r\n");
    Custom("SingleMarketFlag=1\r\n");
    Tfrm_Main& window = Shown();
    // The bounds come from the MaxScreen keys, in place of the maximised 800 x 800 that the window
    // has before its first show.
    EXPECT_EQ(window.geometry(), QRect(10, 20, 640, 480));
    EXPECT_FALSE(window.property("Maximised").toBool());
    EXPECT_FALSE(Child("pl_Title")->isVisible());
    auto* bigTitle = Child<kit::TGxPanel>("pnlTempTitle");
    EXPECT_TRUE(bigTitle->isVisible());
    EXPECT_EQ(bigTitle->Caption(), "大屏");
    EXPECT_EQ(bigTitle->height(), 40);
    EXPECT_EQ(bigTitle->Color(), 0x800000u); // clNavy
    // The title is bold by default, so false shows that the font setting was applied.
    EXPECT_EQ(bigTitle->font().bold(), false);
    // The title is hidden, which would make isVisible() false for both buttons. Asking relative to
    // the title gives each button's own state.
    EXPECT_TRUE(Child("bt_Max2")->isVisibleTo(Child("pl_Title")));
    EXPECT_FALSE(Child("bt_Max")->isVisibleTo(Child("pl_Title")));
    // The first show leaves this mark in the data store.
    EXPECT_EQ(m_modules->DataStore().GetString("Main.Show"), "1");

    // A second show (after the lock screen, say) leaves the window where it is.
    window.hide();
    // Bounds unlike the configured 10, 20, 640 x 480, so a second run of the layout would be seen.
    window.setGeometry(50, 60, 500, 400);
    window.show();
    // Gives anything queued by the second show the chance to move the window before it is
    // compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.geometry(), QRect(50, 60, 500, 400));
}

TEST_F(MainWindowFrameTest, TheMaxScreenDefaultsAndTheFrameRequestsOfTheFramework)
{
    Custom("SingleMarketFlag=1\r\n");
    Tfrm_Main& window = Shown();
    // Without the keys the layout falls back to 800 x 600 at the origin, not to the height of the
    // work area.
    EXPECT_EQ(window.geometry(), QRect(0, 0, 800, 600));
    auto* bigTitle = Child<kit::TGxPanel>("pnlTempTitle");
    // Without a MaxScreenTitle the large title repeats the window's own, and without ShowTitle the
    // normal title stays visible beneath it.
    EXPECT_EQ(bigTitle->Caption(), "交易客户端");
    EXPECT_EQ(bigTitle->height(), 27);
    EXPECT_EQ(bigTitle->Color(), 0u);
    EXPECT_TRUE(bigTitle->font().bold());
    EXPECT_TRUE(Child("pl_Title")->isVisible());

    window.setGeometry(30, 40, 700, 500);
    ASSERT_TRUE(RunUntil([&] { return window.geometry() == QRect(30, 40, 700, 500); }));
    // The last argument 1 saves the current bounds to Config.ini, 0 applies the saved ones, and 2
    // sets a height taken from the argument before it.
    m_mailbox.Send(window.Handle(), kMainFrame, 0, 1);
    // Opened after the message, so it reads what the window has just written.
    TIniFile saved(m_dir.PathOf("Config.ini"));
    EXPECT_EQ(saved.ReadInteger("System", "MaxScreenLeft", -1), 30);
    EXPECT_EQ(saved.ReadInteger("System", "MaxScreenTop", -1), 40);
    EXPECT_EQ(saved.ReadInteger("System", "MaxScreenWidth", -1), 700);
    EXPECT_EQ(saved.ReadInteger("System", "MaxScreenHeight", -1), 500);

    // Different bounds in between, so that the return to 30, 40, 700 x 500 can only come from the
    // saved values.
    window.setGeometry(0, 0, 300, 300);
    m_mailbox.Send(window.Handle(), kMainFrame, 0, 0);
    ASSERT_TRUE(RunUntil([&] { return window.geometry() == QRect(30, 40, 700, 500); })) << window.width();
}

TEST_F(MainWindowFrameTest, OutsideSingleMarketModeTheMaxScreenLayoutIsNeitherAppliedNorSaved)
{
    Tfrm_Main& window = SingleMode();
    // Both requests are sent, saving and applying. Outside single-market mode the first must write
    // no key and the second must not move the window.
    m_mailbox.Send(window.Handle(), kMainFrame, 0, 1);
    m_mailbox.Send(window.Handle(), kMainFrame, 0, 0);
    EXPECT_FALSE(TIniFile(m_dir.PathOf("Config.ini")).ValueExists("System", "MaxScreenLeft"));
    EXPECT_EQ(window.geometry(), QRect(100, 100, 400, 300));
    EXPECT_FALSE(Child("pnlTempTitle")->isVisible());
}

TEST_F(MainWindowFrameTest, AHeightRequestSetsTheHeightAndTheMinimumStillHolds)
{
    Tfrm_Main& window = SingleMode();
    // Asks for a height of 350, which is above the minimum and is taken as it is.
    m_mailbox.Send(window.Handle(), kMainFrame, 300 + 50, 2);
    ASSERT_TRUE(RunUntil([&] { return window.height() == 350; })) << window.height();
    // A request for 40 ends at the minimum height of 100; the message does not get round the
    // limit.
    m_mailbox.Send(window.Handle(), kMainFrame, 40, 2);
    ASSERT_TRUE(RunUntil([&] { return window.height() == 100; })) << window.height();
    EXPECT_TRUE(window.updatesEnabled());
}

TEST_F(MainWindowFrameTest, AnEmbeddedWindowNeitherMovesNorResizesNorMaximises)
{
    Services().DataStore().SetString("ParentHandle", "4711");
    Tfrm_Main& window = Shown();
    // An embedded window reports itself as maximised from the start, so a toggle that worked would
    // turn this to false.
    window.ToggleMaximised();
    EXPECT_TRUE(window.property("Maximised").toBool());
    window.ToggleMaximised(); // the design's state, not changed by the toggle
    EXPECT_TRUE(window.property("Maximised").toBool());
    // The same gestures that start a move and a resize in a single-mode window; here the trace
    // must stay empty of both.
    QTest::mousePress(Child("pl_Title"), Qt::LeftButton, {}, QPoint(200, 10));
    QWidget& frame = *Child("cn_Main");
    Mouse(frame, QEvent::MouseButtonPress, {1, 150}, Qt::LeftButton);
    Mouse(frame, QEvent::MouseMove, {1, 150}, Qt::LeftButton);
    EXPECT_FALSE(window.property("ResizeArmed").toBool());
    EXPECT_FALSE(Traced("move by the title"));
    EXPECT_FALSE(Traced("resize by"));
}

TEST_F(MainWindowFrameTest, TheFirstActivationIsRecordedAndHintsAreOffWhileTheWindowLives)
{
    Tfrm_Main& window = SingleMode();
    window.activateWindow();
    // Activation is reported through the event loop, so the property may change only after
    // activateWindow() has returned.
    ASSERT_TRUE(RunUntil([&] { return window.property("Activated").toBool(); }));

    QWidget& sysMenu = *Child("bt_SysMenu");
    // Sent by hand in place of resting the pointer on the button, so that no hint delay has to
    // pass.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), sysMenu.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&sysMenu, &help);
    EXPECT_TRUE(QToolTip::text().isEmpty());
    // Destroying the window has to end the suppression of hints, which the second half tests with
    // a widget that has nothing to do with it.
    m_window.reset();
    QWidget other;
    other.setToolTip("提示");
    other.show();
    QHelpEvent again(QEvent::ToolTip, QPoint(5, 5), other.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&other, &again);
    // Also confirms that a hint can appear on this platform at all, which gives the empty text
    // above its meaning.
    EXPECT_EQ(QToolTip::text(), "提示");
    // The hint belongs to the whole application and would otherwise still be showing in the next
    // test.
    QToolTip::hideText();
}
