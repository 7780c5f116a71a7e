// The module pages: groups and buttons, the choice of the first page, page switches with their
// frame notices, refused pages, and no page at all.
#include "PagesTestSupport.h"

#include <QImage>

#include <filesystem>

using namespace tradeshell;
using namespace tradeshell::test;

namespace {

// Opens most descriptions below: a system module named Sys that lets any id open. The closing
// semicolon lets frame entries be appended directly.
const std::string kAllowAll = "sys module=Sys allow=*;";

TEST_F(PagesTest, FramesOfOneNameShareOnePageWhoseFirstFrameAloneIsAsked)
{
    // Trade and TRADE differ only in case and so share page 0. Its button takes the first frame's
    // spelling, and only that frame's id and form are used.
    Open(kAllowAll + "frame module=A name=Trade id=T1;frame module=B name=TRADE id=T2;frame module=C name=Quote id=Q");
    EXPECT_EQ(Pages().count(), 2);
    ASSERT_NE(Button(1), nullptr);
    EXPECT_EQ(Button(0)->Caption(), "Trade");
    EXPECT_EQ(Button(1)->Caption(), "Quote");
    EXPECT_EQ(Button(2), nullptr);
    // Every frame gets BuildNotify, even B, which has no page of its own; the opening steps that
    // follow concern only A.
    EXPECT_EQ(Journal(), "BuildNotify(A);BuildNotify(B);BuildNotify(C);CanActivate(Sys,T1);FormClass(A);Activate(A);");
    EXPECT_EQ(ActiveForm(), "Form_A");
    // The window is not shown yet, so isVisible would be false whatever the panel's state;
    // isVisibleTo leaves the window's own state out.
    EXPECT_FALSE(Child<QWidget>("pl_AppMode")->isVisibleTo(m_window.get())) << "hidden once a page opened";
}

TEST_F(PagesTest, TheFirstPageIsChosenInItsOrder)
{
    // The buttons are Alpha (T1) 0, Alpha2 (t1) 1 and Beta (T2) 2. The ids T1 and t1 differ only
    // in case, so "^T1" passes over Alpha and takes page 1, while "^t1" already accepts Alpha.
    // Where two sources are set they name different pages, which shows the order: DefModule, then
    // the start-up page name, then Sys.FirstModule. Page names match in any case and with blanks
    // around them; ids match exactly.
    const struct {
        const char* what;
        std::vector<std::string> parameters;
        std::string config, custom, firstModule;
        int page;
    } cases[] = {
        {"nothing chosen: the first button", {}, "", "", "", 0},
        {"Sys.FirstModule names an id exactly", {}, "", "", "t1", 1},
        {"\"^\" avoids an id, case-sensitively", {}, "", "", "^T1", 1},
        {"\"^\" with a lower-case id", {}, "", "", "^t1", 0},
        {"no id matches: the first button", {}, "", "", "T9", 0},
        {"the start-up page name", {"", "", "", " beta "}, "", "", "", 2},
        {"the start-up page name before Sys.FirstModule", {"", "", "", "beta"}, "", "", "t1", 2},
        {"DefModule over the start-up page name", {"", "", "", "alpha2"}, "DefModule=Beta\r\n", "", "", 2},
        {"DefModule alone", {}, "DefModule=BETA\r\n", "", "t1", 2},
        {"single-market mode's module", {}, "", "SingleMarketFlag=1\r\nActiveModuleName=Beta\r\n", "", 2},
        {"single-market mode skips a hidden button",
         {},
         "",
         "SingleMarketFlag=1\r\nActiveModuleName=Hidden\r\n",
         "",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts afresh, since a choice left from the row before would decide this one.
        Reset();
        parameters = c.parameters;
        Config(c.config);
        Custom(c.custom);
        Services().DataStore().SetString("Sys.FirstModule", c.firstModule);
        // The first page is chosen in here, so the parameters, files and data store values above
        // must be set before it.
        Open(kAllowAll +
             "frame module=A name=Alpha id=T1;frame module=C name=Alpha2 id=t1;frame module=B name=Beta id=T2;"
             "frame module=H name=Hidden id=T3 hidden");
        EXPECT_EQ(Pages().currentIndex(), c.page);
        EXPECT_TRUE(Button(c.page)->Down());
    }
}

TEST_F(PagesTest, APageSwitchPublishesTheChoiceAndTellsBothFrames)
{
    Open(kAllowAll + "frame module=A name=Alpha id=T1;frame module=B name=Beta id=T2");
    EXPECT_EQ(m_events, (std::vector<std::string>{"wait:正在加载模块信息... 3000", "page switched"}));
    // Opening has already activated page 0; without clearing, its calls would mix with those of
    // the click.
    ClearJournal();
    m_events.clear();
    Button(1)->click();
    // The new frame is activated before the old one is deactivated, so a frame must not count on
    // the other having let go first.
    EXPECT_EQ(Journal(), "CanActivate(Sys,T2);FormClass(B);Activate(B);Deactivate(A);");
    EXPECT_EQ(ActiveForm(), "Form_B");
    EXPECT_TRUE(Button(1)->Down());
    EXPECT_FALSE(Button(0)->Down());
    EXPECT_STREQ(m_modules->Config()->ActiveTradeTypeID, "T2");
    EXPECT_STREQ(m_modules->Config()->ActiveModuleName, "Beta");
    // The form is the first widget found in the page, and the published pointer must be that same
    // widget.
    EXPECT_EQ(m_modules->Config()->ActiveForm, Pages().currentWidget()->findChild<QWidget*>());
    EXPECT_EQ(m_modules->DataStore().GetString("ActiveTradeTypeID"), "T2");
    EXPECT_EQ(m_events, std::vector<std::string>{"page switched"});

    // The form is made once; clicking the page on show tells its frame Activate, then Deactivate.
    ClearJournal();
    Button(0)->click();
    Button(0)->click();
    // Once a page has its form, neither CanActivate nor FormClass is called again. On the second
    // click A is both the new and the previous frame, hence the Activate and Deactivate of the
    // same module.
    EXPECT_EQ(Journal(), "Activate(A);Deactivate(B);Activate(A);Deactivate(A);");

    // The window's resize reaches the active page's frame; its button is found by caption.
    m_window->show();
    QCoreApplication::processEvents();
    // Showing the window can resize it as well; those notices are processed and dropped first, so
    // that only the resize below is counted.
    ClearJournal();
    m_window->resize(640, 480);
    QCoreApplication::processEvents();
    EXPECT_EQ(Journal(), "Resize(A);");
    QWidget* page = Pages().currentWidget();
    EXPECT_EQ(page->findChild<QWidget*>()->geometry(), QRect(QPoint(0, 0), page->size())) << "the form fills its page";
    // The caption is matched in any letter case, and an unknown one gives null.
    EXPECT_EQ(m_mainPages->FindTitleButton(*m_window, "BETA"), Button(1));
    EXPECT_EQ(m_mainPages->FindTitleButton(*m_window, "Gamma"), nullptr);
}

TEST_F(PagesTest, TheHundredthPageWhoseSheetIsTaggedNinetyNineIsNotToldToResize)
{
    std::string frames;
    // The names differ, so 100 separate pages arise with indexes 0 to 99; sharing one id does not
    // join them.
    for (int i = 0; i < 100; ++i) frames += "frame module=M" + std::to_string(i) + " name=P" + std::to_string(i) + " id=T;";
    Open(kAllowAll + frames);
    m_window->show();
    QCoreApplication::processEvents();
    // Index 98 is the last that gets the notice and 99 the one that does not, so the pair pins the
    // boundary from both sides.
    for (const int page : {98, 99}) {
        Button(page)->click();
        ClearJournal();
        // Narrower each time, because resizing to the present size would send no resize event and
        // the empty journal would prove nothing.
        m_window->resize(m_window->width() - 10, m_window->height());
        QCoreApplication::processEvents();
        EXPECT_EQ(Journal(), page == 98 ? "Resize(M98);" : "") << page;
    }
}

TEST_F(PagesTest, APageThatMayNotOpenLeavesThePreviousOne)
{
    // The journals show how far each attempt gets. A refusal stops before FormClass; a missing or
    // failing form class stops after it. In no row is B activated or A deactivated.
    const struct {
        const char* what;
        std::string second;
        std::string journal;
    } cases[] = {
        {"CanActivate refuses", "frame module=B name=Beta id=NO", "CanActivate(Sys,NO);"},
        {"no form class", "frame module=B name=Beta id=T2 noform", "CanActivate(Sys,T2);FormClass(B);"},
        {"the form class fails", "frame module=B name=Beta id=T2 throw", "CanActivate(Sys,T2);FormClass(B);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        // The id NO is missing from the allowed list, which is what makes the first row a refusal.
        Open("sys module=Sys allow=T1,T2;frame module=A name=Alpha id=T1;" + c.second);
        ClearJournal();
        Button(1)->click();
        EXPECT_EQ(Journal(), c.journal);
        EXPECT_EQ(Pages().currentIndex(), 0);
        EXPECT_EQ(ActiveForm(), "Form_A");
        // The click was on Beta, so the down state has to return to the button of the page still
        // on show.
        EXPECT_TRUE(Button(0)->Down());
        EXPECT_FALSE(Button(1)->Down());
        EXPECT_STREQ(m_modules->Config()->ActiveModuleName, "Alpha");
    }
}

TEST_F(PagesTest, TheLastSystemModuleDecidesWhetherAPageOpens)
{
    // S1 allows everything, so if one yes were enough Alpha would open. Both modules are asked for
    // each id, even after a yes.
    Open("sys module=S1 allow=*;sys module=S2 allow=T2;frame module=A name=Alpha id=T1;frame module=B name=Beta id=T2");
    // The first page is refused by the last answer: the next button opens instead.
    EXPECT_EQ(Journal(), "BuildNotify(A);BuildNotify(B);CanActivate(S1,T1);CanActivate(S2,T1);"
                         "CanActivate(S1,T2);CanActivate(S2,T2);FormClass(B);Activate(B);");
    EXPECT_EQ(Pages().currentIndex(), 1);
    EXPECT_TRUE(Button(1)->Down());
    EXPECT_FALSE(Button(0)->Down());
}

TEST_F(PagesTest, FailingFramesDoNotStopTheWindow)
{
    // The two failures come at different moments: A's when its page is activated, C's while the
    // pages are built and again when its form is wanted.
    Open(kAllowAll + "frame module=A name=Alpha id=T1 failactivation;frame module=B name=Beta id=T2;"
                     "frame module=C name=Gamma id=T3 throw buttons=Go:g");
    // A's Activate failed, C's BuildNotify failed: the first page is on show all the same.
    EXPECT_EQ(ActiveForm(), "Form_A");
    m_events.clear();
    ClearJournal();
    Button(1)->click();
    EXPECT_EQ(Journal(), "CanActivate(Sys,T2);FormClass(B);Activate(B);Deactivate(A);");
    EXPECT_EQ(m_events, std::vector<std::string>{"page switched"}) << "the click went on after A's failure";
    // C's form class fails: its page is refused.
    Button(2)->click();
    // C keeps its button and its page although its BuildNotify failed. Refusing the page leaves B
    // on show and removes nothing, so the count stays 3.
    EXPECT_EQ(Pages().currentIndex(), 1);
    EXPECT_EQ(Pages().count(), 3);
}

TEST_F(PagesTest, MenuButtonsOpenOnePageAndTellTheirKeys)
{
    // An entry in buttons is a caption and a key parted by a colon; Info has an empty key.
    Open(kAllowAll + "frame module=A name=Alpha id=T1 buttons=Buy:b,Sell:s,Info:;frame module=B name=Beta id=T2");
    ASSERT_NE(Button(3), nullptr);
    EXPECT_EQ(Button(0)->Caption(), "Buy");
    EXPECT_EQ(Button(2)->Caption(), "Info");
    EXPECT_EQ(Button(3)->Caption(), "Beta");
    // The tag is the page's index and not the button's: the three buttons of A carry 0, and Beta,
    // the fourth button, carries 1.
    EXPECT_EQ(Button(1)->Tag(), 0);
    EXPECT_EQ(Button(3)->Tag(), 1);
    // The first button counts as clicked on opening: its key b reaches the frame before Activate
    // does.
    EXPECT_EQ(Journal(),
              "BuildNotify(A);BuildNotify(B);CanActivate(Sys,T1);FormClass(A);ButtonClicked(A,b);Activate(A);");
    ClearJournal();
    Button(1)->click();
    Button(2)->click();
    // Sell passes its key s; Info, having none, causes no ButtonClicked. Both stay on page 0, so A
    // gets Activate and Deactivate each time.
    EXPECT_EQ(Journal(), "ButtonClicked(A,s);Activate(A);Deactivate(A);Activate(A);Deactivate(A);");
    EXPECT_TRUE(Button(2)->Down());
}

TEST_F(PagesTest, WithoutAPageTheProcessEndsThroughTheWayOut)
{
    const struct {
        const char* what;
        std::string description;
        bool restricted;
    } cases[] = {
        {"no frame", kAllowAll, false},
        {"only a disabled frame", kAllowAll + "frame module=A name=Alpha id=T1 disabled", false},
        {"only the web page in restricted mode", kAllowAll + "frame module=A name=web id=W", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        // Set before Open, because the pages are built there and the restricted mode decides
        // whether the web page counts.
        Services().Config()->LoginState = c.restricted ? 2 : 0;
        Open(c.description);
        // The order matters: the user is told first, then the hook is detached, then the process
        // leaves. The way out is only recorded here, so the test runs on after it.
        EXPECT_EQ(m_events, (std::vector<std::string>{"error:没有找到启用的交易模式或插件!", "detach hook",
                                                      "way out TMainPages.BuildModulePages"}));
        EXPECT_EQ(Button(0), nullptr);
    }
}

TEST_F(PagesTest, TheButtonLayoutFilePlacesTheNamedButtons)
{
    // The lines give the order from left to right. Blanks around a name, its letter case, empty
    // lines and names without a button make no difference.
    m_dir.WriteGbk("BtnLayout.ini", "  gamma \r\n\r\nAlpha\r\nNobody\r\n");
    Open(kAllowAll + "frame module=A name=Alpha id=T1;frame module=B name=Beta id=T2;frame module=C name=Gamma id=T3");
    // Button counts in the order of building, which the layout file does not change.
    kit::TGxPictureButton *alpha = Button(0), *beta = Button(1), *gamma = Button(2);
    EXPECT_EQ(gamma->x(), 5);
    // Placed buttons start at 5 with gaps of 2: with gamma 50 wide, alpha stands at 5 + 50 + 2 =
    // 57.
    EXPECT_EQ(alpha->x(), 5 + gamma->width() + 2);
    // Built at 8 + width of Alpha + 3, and left there.
    EXPECT_EQ(beta->x(), 8 + alpha->width() + 3);
    // The caption's width plus 20, but at least 50: a caption of 40 gives 60, one of 25 gives 50
    // and not 45.
    EXPECT_EQ(beta->width(), std::max(QFontMetrics(beta->font()).horizontalAdvance("Beta") + 20, 50));
    // The caption picture starts after the buttons as built.
    EXPECT_EQ(Child<QWidget>("img_Caption")->x(), 8 + alpha->width() + 3 + beta->width() + 3 + gamma->width() + 3 + 10);
}

TEST_F(PagesTest, ModuleButtonsWearTheMenuButtonPictures)
{
    QImage picture(12, 12, QImage::Format_RGB32);
    picture.fill(QColor(0xFF, 0, 0xFF));
    // QImage::save does not create folders, so Resource must exist first.
    std::filesystem::create_directories(m_dir.PathOf("Resource"));
    ASSERT_TRUE(picture.save(QString::fromStdString(m_dir.PathOf("Resource/MenuBtn_Up.bmp")), "BMP"));
    Open(kAllowAll + "frame module=A name=Alpha id=T1");
    kit::TGxPictureButton& button = *Button(0);
    // The button is 2 lower than the title panel and starts at 1, which leaves one pixel free
    // above and below: a panel of 30 gives a button of 28.
    const int title = Child<QWidget>("pl_Title")->height();
    EXPECT_FALSE(button.UpPicture().isNull());
    EXPECT_TRUE(button.HotPicture().isNull()) << "a missing file leaves its picture empty";
    EXPECT_EQ(button.SliceCorner(), 3);
    EXPECT_EQ(button.TransparentColor(), 0xFF00FFu);
    // The whole bitmap has the transparent colour, so any pixel would do; the zero alpha shows
    // that the colour is applied to the picture and not just stored.
    EXPECT_EQ(button.UpPicture().toImage().pixelColor(0, 0).alpha(), 0) << "the transparent colour";
    EXPECT_EQ(button.height(), title - 2);
    EXPECT_EQ(button.y(), 1);
    EXPECT_FALSE(button.ShowFocusRect());
    EXPECT_EQ(button.HotTextColor(), 0xFFFFFFu);
    EXPECT_TRUE(button.HotBold());
    EXPECT_EQ(button.GroupIndex(), 1);
}

} // namespace
