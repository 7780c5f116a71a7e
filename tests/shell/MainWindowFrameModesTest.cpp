// The frame modes: each mode's geometry and window buttons on the offscreen screen (Qt 6.4's
// offscreen platform has one screen whose work area is 800 x 800), restricted mode, and the
// components the window is made of.
#include "MainWindowTestSupport.h"

#include "kit/Panels.h"
#include "kit/PictureButton.h"

#include "startup/Restart.h"

#include <QIcon>
#include <QStackedWidget>

#include <filesystem>

using namespace tradeshell;
using namespace tradeshell::test;
using TFrameMode = Tfrm_Main::TFrameMode;

namespace {

// One row of the table: first what is set up, then what the window must report. The rows are
// filled by position, so a new field has to be added at the same place in each row.
struct TModeCase {
    const char* name;
    // The texts for Config.ini and Custom.ini. With an empty custom the test does not call
    // Custom() at all.
    std::string config, custom;
    // Empty means that no ParentHandle is stored, which is not the same as storing "0".
    std::string parentHandle;
    // Sets LoginState to 2 before the window is created.
    bool restricted;
    TFrameMode mode;
    QRect geometry;
    bool maximised, minWindow;
    bool max, max2, min; // bt_Max (restore), bt_Max2 (maximise), bt_Min visible
    // The text the window must leave under "MinWindow" in the data store, "Y" or "N".
    const char* storedMinWindow;
};

// GoogleTest finds this function by argument lookup and prints the case's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const TModeCase& c, std::ostream* out) { *out << c.name; }

// MainWindowTest brings the window but no parameter, so the parameter interface is mixed in beside
// it.
class FrameModeTest : public MainWindowTest, public ::testing::WithParamInterface<TModeCase> {};

TEST_P(FrameModeTest, TakesItsGeometryAndButtons)
{
    const TModeCase& c = GetParam();
    // The geometries in the table are worked out for this work area. On another screen the test
    // stops here with a clear message instead of failing in many places.
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
    Config(c.config);
    if (!c.custom.empty()) Custom(c.custom);
    // Called for its effect alone: the following lines go through m_modules, which has to exist by
    // then.
    Services();
    // The host and the login state are put in place before Window(), because the frame mode
    // follows from them at creation.
    if (!c.parentHandle.empty()) m_modules->DataStore().SetString("ParentHandle", c.parentHandle);
    if (c.restricted) m_modules->Config()->LoginState = 2;

    // Uses Window() and not Shown(): the table describes the state after creation. The max-screen
    // mode, for one, takes its own bounds only at its first show.
    Tfrm_Main& window = Window();
    EXPECT_EQ(window.property("FrameMode").value<TFrameMode>(), c.mode);
    EXPECT_EQ(window.geometry(), c.geometry);
    EXPECT_EQ(window.property("Maximised").toBool(), c.maximised);
    EXPECT_EQ(window.property("MinWindowMode").toBool(), c.minWindow);
    EXPECT_EQ(window.property("Restricted").toBool(), c.restricted);
    // isVisibleTo() tells whether the button would be seen if the window were shown; isVisible()
    // would be false throughout, as the window is still hidden.
    EXPECT_EQ(Child("bt_Max")->isVisibleTo(&window), c.max);
    EXPECT_EQ(Child("bt_Max2")->isVisibleTo(&window), c.max2);
    EXPECT_EQ(Child("bt_Min")->isVisibleTo(&window), c.min);
    // Neither restricted nor single-market mode has a status bar or a system menu.
    const bool full = !c.restricted && c.mode != TFrameMode::fmMaxScreen;
    // Being embedded does not count as restricted here, so that case keeps both the status bar and
    // the system menu.
    EXPECT_EQ(Child("pl_StatusBar")->isVisibleTo(&window), full);
    EXPECT_EQ(Child("bt_SysMenu")->isVisibleTo(&window), full);
    EXPECT_EQ(m_modules->DataStore().GetString("MinWindow"), c.storedMinWindow);
    // The design's bounds, the same in each case: even a window that starts maximised has not
    // recorded bounds of its own yet.
    EXPECT_EQ(window.property("RestoreBounds").toRect(), QRect(-100, 100, 1000, 600));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
}

// After the name come the two ini texts, the parent handle and the restricted flag, then the
// expected values. A height of 0 becomes half the work area, 800 / 2 = 400, placed at top 800 -
// 400 = 400, while a width of 640 is kept. The lambda makes each case's name part of the test's
// name, so names must be unique and consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, FrameModeTest,
    ::testing::Values(
        TModeCase{"WorkArea", "", "", "", false, TFrameMode::fmWorkArea, QRect(0, 0, 800, 800), true, false, true, false,
                  true, "N"},
        // The four geometry values 0: as wide as the work area, half as high, on its bottom edge.
        TModeCase{"SingleModeOnTheBottomEdge", "DefaultWidth=0\r\nDefaultHeight=0\r\nDefaultTop=0\r\nDefaultLeft=0\r\n",
                  "SingleModeFlag=1\r\n", "", false, TFrameMode::fmSingleMode, QRect(0, 400, 800, 400), false, false,
                  false, true, true, "N"},
        TModeCase{"SingleModeAtItsDefaults", "DefaultWidth=500\r\nDefaultHeight=301\r\nDefaultTop=7\r\nDefaultLeft=9\r\n",
                  "SingleModeFlag=1\r\n", "", false, TFrameMode::fmSingleMode, QRect(9, 7, 500, 301), false, false, false,
                  true, true, "N"},
        TModeCase{"MinWindowNeverMaximises", "MinWindow=1\r\nDefaultWidth=640\r\nDefaultHeight=0\r\n", "", "", false,
                  TFrameMode::fmMinWindow, QRect(0, 400, 640, 400), false, true, false, false, true, "Y"},
        TModeCase{"MinWindowRestrictedIsNoMinWindow", "MinWindow=1\r\n", "", "", true, TFrameMode::fmWorkArea,
                  QRect(0, 0, 800, 800), true, false, true, false, true, "N"},
        TModeCase{"MaxScreenBeforeItsFirstShow", "", "SingleMarketFlag=1\r\n", "", false, TFrameMode::fmMaxScreen,
                  QRect(0, 0, 800, 800), true, false, true, false, true, "N"},
        TModeCase{"Embedded", "", "", "4711", false, TFrameMode::fmEmbedded, QRect(0, 0, 800, 800), true, false, false,
                  false, false, "N"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST_F(MainWindowTest, IsMadeOfTheNamedComponents)
{
    Tfrm_Main& window = Window();
    EXPECT_EQ(window.objectName(), "frm_Main");
    for (const char* name : {"cn_Main", "pl_Title", "img_AppIcon", "img_Caption", "bt_Close", "bt_Max", "bt_Max2",
                             "bt_Min", "bt_SysMenu", "bt_Skin", "bt_Help", "pnlLeftSide", "cn_Module", "pnlTempTitle",
                             "pc_Module", "pl_StatusBar"})
        EXPECT_NE(window.findChild<QWidget*>(name), nullptr) << name;
    // The loop accepts any widget type; the page area must be a stacked widget in particular.
    EXPECT_NE(window.findChild<QStackedWidget*>("pc_Module"), nullptr);
    auto* sysMenu = Child<kit::TGxPictureButton>("bt_SysMenu");
    EXPECT_EQ(sysMenu->Caption(), "更多");
    EXPECT_EQ(sysMenu->size(), QSize(45, 18));
    EXPECT_EQ(Child("pl_Title")->height(), 27);
    EXPECT_EQ(Child("pl_StatusBar")->height(), 26);
    // Without a skin the status bar keeps its design colours.
    EXPECT_EQ(Child<kit::TGxPanel>("pl_StatusBar")->Color(), 0x272523u);
    EXPECT_EQ(Child<kit::TGxPanel>("pl_StatusBar")->BorderColor(), 0x797979u);
    // Two pixels on each side explain why the title is four pixels narrower than the window.
    EXPECT_EQ(Child<kit::TGxContainer>("cn_Main")->FrameWidth(), 2);
    EXPECT_FALSE(Child("bt_Help")->isVisibleTo(&window));
    EXPECT_FALSE(Child("pnlTempTitle")->isVisibleTo(&window));
    EXPECT_FALSE(Child("pnlLeftSide")->isVisibleTo(&window));
    EXPECT_EQ(window.windowTitle(), "交易客户端");
    // Before any show the first activation is still pending, nothing has been activated, and a
    // host of 0 means stand-alone.
    EXPECT_TRUE(window.property("FirstActivation").toBool());
    EXPECT_FALSE(window.property("Activated").toBool());
    EXPECT_EQ(window.property("HostWindow").toLongLong(), 0);
    // The parts are called in the creation's order.
    EXPECT_EQ(m_events, (std::vector<std::string>{"build pages", "build system menu", "trade date timer"}));
}

TEST_F(MainWindowTest, CreationReadsTheSystemSettingsAndTracesTheMainThread)
{
    // Values chosen to be recognisable, so that a setting which was not read shows up as a
    // different result.
    Config("AnalyseMarketPos=3\r\nDefaultHint=看这里\r\nDefModule=Trade\r\nVisibleIcon=0\r\n");
    // Both files exist, which is the condition for the copy; the text of UpdateEx.ini must replace
    // that of Update.ini.
    m_dir.WriteBytes("Update.ini", "old");
    m_dir.WriteBytes("UpdateEx.ini", "new");
    Tfrm_Main& window = Window();
    EXPECT_EQ(window.property("AnalyseMarketPos").toInt(), 3);
    EXPECT_EQ(window.property("DefaultHint").toString(), "看这里");
    EXPECT_EQ(window.property("DefModule").toString(), "Trade");
    EXPECT_FALSE(Child("img_AppIcon")->isVisibleTo(&window));
    EXPECT_EQ(m_dir.ReadBytes("Update.ini"), "new");
    // The window is created on the test's own thread, so gettid() here gives the number that the
    // trace must contain.
    EXPECT_TRUE(Traced("SYS MainThread ThreadID" + std::to_string(gettid())));
    // This is the mailbox address to which other tests send their requests, so it must not be 0.
    EXPECT_NE(window.property("Handle").toLongLong(), 0);
}

TEST_F(MainWindowTest, WithoutAPendingUpdateFileNothingIsCopied)
{
    // UpdateEx.ini alone is not enough: the copy replaces an Update.ini that is already there and
    // never creates one.
    m_dir.WriteBytes("UpdateEx.ini", "new");
    Window();
    EXPECT_FALSE(m_dir.Exists("Update.ini"));
}

TEST_F(MainWindowTest, EmbeddedModeHasTheNarrowTitleWithCaptionAndVersion)
{
    // The blanks around the number must not stop it from being read as 4711.
    Services().DataStore().SetString("ParentHandle", " 4711 ");
    Tfrm_Main& window = Window();
    EXPECT_EQ(window.property("HostWindow").toLongLong(), 4711);
    auto* title = Child<kit::TGxPanel>("pl_Title");
    // Four pixels lower than the 27 of the stand-alone title.
    EXPECT_EQ(title->height(), 23);
    EXPECT_EQ(title->BorderSides(), kit::TSides(kit::TSide::sdLeft) | kit::TSide::sdBottom);
    // Only the beginning is compared, because the version that follows changes from build to
    // build. The five leading blanks belong to the caption.
    EXPECT_TRUE(title->Caption().startsWith("     【交易客户端】  Ver:")) << title->Caption().toStdString();
    EXPECT_EQ(Child("pnlLeftSide")->width(), 1);
    EXPECT_TRUE(Child("pnlLeftSide")->isVisibleTo(&window));
    EXPECT_FALSE(Child("img_Caption")->isVisibleTo(&window));
}

TEST_F(MainWindowTest, TheSkinColoursTheStatusBarOutsideEmbeddedMode)
{
    for (const bool embedded : {false, true}) {
        SCOPED_TRACE(embedded ? "embedded" : "stand-alone");
        // Each round needs a fresh window, since the colours are taken at creation. The skin file
        // and the parent handle are therefore set again after the reset.
        Reset();
        m_dir.WriteBytes("Skins/Skin.xml", R"(<Skins><scheme id="default">
            <color id="main.status.panel" value="$00112233"/>
            <color id="main.status.frame" value="$00445566"/>
        </scheme></Skins>)");
        // Storing "0" has to mean the same as no host.
        Services().DataStore().SetString("ParentHandle", embedded ? "4711" : "0");
        Window();
        auto* bar = Child<kit::TGxPanel>("pl_StatusBar");
        // The first round takes the skin's numbers, the second keeps the design's in spite of the
        // same skin file.
        EXPECT_EQ(bar->Color(), embedded ? 0x272523u : 0x112233u);
        EXPECT_EQ(bar->BorderColor(), embedded ? 0x797979u : 0x445566u);
    }
}

TEST_F(MainWindowTest, AParentHandleThatIsNoNumberIsNoHost)
{
    // The whole text has to be a number: reading just the leading digits would give a host of 12
    // and embedded mode.
    Services().DataStore().SetString("ParentHandle", "12ab");
    EXPECT_EQ(Window().property("HostWindow").toLongLong(), 0);
    EXPECT_EQ(Window().property("FrameMode").value<TFrameMode>(), TFrameMode::fmWorkArea);
}

TEST_F(MainWindowTest, TheSkinButtonShowsWhenThereIsAChoiceOfSkins)
{
    // Two schemes are the smallest number that gives a choice; the next test has one and expects
    // the button hidden.
    m_dir.WriteBytes("Skins/Skin.xml", R"(<Skins><scheme id="default" desc="a"/><scheme id="dark" desc="b"/></Skins>)");
    EXPECT_TRUE(Child("bt_Skin")->isVisibleTo(&Window()));
}

TEST_F(MainWindowTest, WithOneSkinTheSkinButtonStaysHidden)
{
    m_dir.WriteBytes("Skins/Skin.xml", R"(<Skins><scheme id="default" desc="a"/></Skins>)");
    EXPECT_FALSE(Child("bt_Skin")->isVisibleTo(&Window()));
}

TEST_F(MainWindowTest, TheFirstShowIsTracedWithTheFrameModeAndTheGeometry)
{
    Config("DefaultLeft=3\r\nDefaultTop=4\r\nDefaultWidth=500\r\nDefaultHeight=300\r\n");
    Custom("SingleModeFlag=1\r\n");
    // Gives the trace line its word "restricted". It has to be set before Shown(), which writes
    // the line.
    Services().Config()->LoginState = 2;
    Shown();
    EXPECT_TRUE(Traced("SYS Main window shown: fmSingleMode, restricted, 3,4 500x300"));
}

TEST_F(MainWindowTest, AnIconNextToTheProgramFileBecomesTheApplicationsAndTheWindowsIcon)
{
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    std::filesystem::create_directories(m_dir.PathOf("bin"));
    // The icon carries the program file's name with .ico added, and lies in the same folder.
    ASSERT_TRUE(picture.save(QString::fromStdString(m_dir.PathOf("bin/tradeshell.ico")), "ICO"));
    // Must be set before the window is created, which looks for the icon beside this path.
    SetProgramFile(m_dir.PathOf("bin/tradeshell"));
    // The application's icon is shared by the whole process, so it is kept here and put back at
    // the end for the tests that follow.
    const QIcon before = QApplication::windowIcon();
    Tfrm_Main& window = Window();
    // Cleared as soon as the window exists, so that no later window finds this folder.
    SetProgramFile("");
    EXPECT_FALSE(window.windowIcon().isNull());
    // The centre pixel is compared, far from any edge that scaling could blend.
    EXPECT_EQ(window.windowIcon().pixmap(32, 32).toImage().pixelColor(16, 16), QColor(Qt::magenta));
    EXPECT_EQ(QApplication::windowIcon().pixmap(32, 32).toImage().pixelColor(16, 16), QColor(Qt::magenta));
    QApplication::setWindowIcon(before);
}
