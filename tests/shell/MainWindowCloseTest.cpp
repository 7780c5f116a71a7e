// Closing the main window: the question, what an answer other than OK leaves alone, the saves to
// Custom.ini and Config.ini, the order of the parts' release, and the way out of the process.
#include "MainWindowTestSupport.h"

#include "text/IniFile.h"

using namespace tradeshell;
using namespace tradeshell::test;

namespace {

// Adds a start in a normal, not maximised window to the common fixture, for the tests that need
// known bounds to save or to leave alone.
class MainWindowCloseTest : public MainWindowTest {
protected:
    Tfrm_Main& SingleMode()
    {
        Config("DefaultLeft=100\r\nDefaultTop=100\r\nDefaultWidth=400\r\nDefaultHeight=300\r\n");
        // LockScreenTime is there to show that closing carries over a setting the tests never
        // touch.
        Custom("SingleModeFlag=1\r\nLockScreenTime=5\r\n");
        Tfrm_Main& window = Shown();
        // Drops what creation and the first show recorded, so a test can compare the whole event
        // list with what closing adds.
        m_events.clear();
        return window;
    }
};

} // namespace

TEST_F(MainWindowCloseTest, CancelKeepsTheWindowOpenAndChangesNothing)
{
    Tfrm_Main& window = SingleMode();
    // The whole file is compared byte for byte afterwards, so even a rewrite with other formatting
    // would be noticed.
    const std::string custom = m_dir.ReadBytes("Custom.ini");
    // The box answers 1 for OK; 2 stands for a refusal. The answer must be set before the close,
    // which asks at once.
    m_boxes.confirmAnswer = 2;
    // QWidget::close() returns false when the close event was not accepted.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    // The question is the only entry: no part was released and the way out was not taken.
    EXPECT_EQ(m_events, (std::vector<std::string>{"confirm0:确认<RED>退出系统</C>吗?"}));
    EXPECT_EQ(m_dir.ReadBytes("Custom.ini"), custom);
}

TEST_F(MainWindowCloseTest, OkSavesTheWindowSettingsReleasesThePartsAndLeavesTheProcess)
{
    Tfrm_Main& window = SingleMode();
    window.setGeometry(120, 130, 640, 480);
    ASSERT_TRUE(RunUntil([&] { return window.geometry() == QRect(120, 130, 640, 480); }));
    // The change of size records page events of its own, which would otherwise precede the
    // question in the list.
    m_events.clear();
    m_boxes.confirmAnswer = 1;
    Child<QAbstractButton>("bt_Close")->click();
    // The order is part of the contract: the question comes before anything is undone, and the way
    // out is taken only after the hook, the status bar and the pages are gone.
    EXPECT_EQ(m_events, (std::vector<std::string>{"confirm0:确认<RED>退出系统</C>吗?", "detach hook",
                                                  "release status bar", "release pages", "way out Tfrm_Main.FormClose"}));
    TIniFile custom(m_dir.PathOf("Custom.ini"));
    // The default of -1 differs from each value expected, so a missing key fails the check.
    EXPECT_EQ(custom.ReadInteger("System", "DefaultLeft", -1), 120);
    EXPECT_EQ(custom.ReadInteger("System", "DefaultTop", -1), 130);
    EXPECT_EQ(custom.ReadInteger("System", "DefaultWidth", -1), 640);
    EXPECT_EQ(custom.ReadInteger("System", "DefaultHeight", -1), 480);
    EXPECT_EQ(custom.ReadInteger("System", "LockScreenTime", -1), 5);
    EXPECT_TRUE(custom.ReadBool("System", "SingleModeFlag", false));
    // Not single-market mode: no max-screen bounds.
    EXPECT_FALSE(TIniFile(m_dir.PathOf("Config.ini")).ValueExists("System", "MaxScreenLeft"));
}

TEST_F(MainWindowCloseTest, AMaximisedWindowSavesNoGeometry)
{
    Tfrm_Main& window = Shown(); // work-area mode: maximised
    m_boxes.confirmAnswer = 1;
    window.close();
    TIniFile custom(m_dir.PathOf("Custom.ini"));
    EXPECT_FALSE(custom.ValueExists("System", "DefaultWidth"));
    EXPECT_FALSE(custom.ValueExists("System", "DefaultLeft"));
    // Shows that the save did run, so the missing geometry keys are a choice and not a skipped
    // save.
    EXPECT_TRUE(custom.ValueExists("System", "SingleModeFlag"));
    EXPECT_EQ(m_events.back(), "way out Tfrm_Main.FormClose");
}

TEST_F(MainWindowCloseTest, TheCloseButtonOfTheLargeTitleClosesAndSingleMarketModeSavesItsBounds)
{
    Custom("SingleMarketFlag=1\r\n");
    Config("MaxScreenLeft=5\r\nMaxScreenTop=6\r\nMaxScreenWidth=500\r\nMaxScreenHeight=400\r\n");
    Tfrm_Main& window = Shown();
    // Moved away from the bounds in Config.ini, so that saved values can be told from those read
    // at the start.
    window.setGeometry(15, 16, 510, 410);
    ASSERT_TRUE(RunUntil([&] { return window.geometry() == QRect(15, 16, 510, 410); }));
    m_boxes.confirmAnswer = 1;
    Child<QAbstractButton>("bt_TempTitleClose")->click();
    TIniFile config(m_dir.PathOf("Config.ini"));
    EXPECT_EQ(config.ReadInteger("System", "MaxScreenLeft", -1), 15);
    EXPECT_EQ(config.ReadInteger("System", "MaxScreenHeight", -1), 410);
    EXPECT_TRUE(TIniFile(m_dir.PathOf("Custom.ini")).ReadBool("System", "SingleMarketFlag", false));
    EXPECT_EQ(m_events.back(), "way out Tfrm_Main.FormClose");
}

TEST_F(MainWindowCloseTest, AnEmbeddedWindowTellsItsHostThenGoesAndTheProcessWithIt)
{
    // Writes into the fixture's own event list, which puts the host's calls in one sequence with
    // the question and the way out.
    struct THost final : IMainHost {
        std::vector<std::string>& events;
        explicit THost(std::vector<std::string>& e) : events(e) {}
        void Announce(Tfrm_Main& window) override { events.push_back("announce " + std::to_string(window.HostWindow())); }
        void Closed(Tfrm_Main&) override { events.push_back("host told"); }
    } host(m_events);
    // Must be stored before the window is constructed, as the announcement already carries this
    // number.
    Services().DataStore().SetString("ParentHandle", "77");
    // Created with new and not held by the fixture, because closing an embedded window also ends
    // its life. The QPointer turns null at that moment without owning anything.
    auto* window = new Tfrm_Main(TMainWindowParams{*m_modules, *m_skins, nullptr, nullptr, nullptr, &host,
                                                   [this](std::string_view) { m_events.push_back("way out"); }});
    QPointer<Tfrm_Main> alive(window);
    window->show();
    m_boxes.confirmAnswer = 1;
    window->close();
    EXPECT_EQ(m_events, (std::vector<std::string>{"announce 77", "confirm0:确认<RED>退出系统</C>吗?", "host told", "way out"}));
    // The deletion may come after close() has returned, so the event loop has to run until the
    // pointer is null.
    ASSERT_TRUE(RunUntil([&] { return alive.isNull(); }));
}
