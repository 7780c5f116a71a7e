// The title bar's other buttons: custom buttons, the action buttons ordered by tag, the system
// menu, the link menu from UrlList.ini and the skin menu with its restart.
#include "PagesTestSupport.h"

#include "startup/Restart.h"
#include "support/ChildRun.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

using namespace tradeshell;
using namespace tradeshell::test;

namespace {

// The Sys module gets no button of its own, so Button(0) is Alpha, Button(1) is Beta and whatever
// a test appends starts at Button(2).
const std::string kTwoPages = "sys module=Sys allow=*;frame module=A name=Alpha id=T1;frame module=B name=Beta id=T2;";

// Each item reads name|caption|tag|target page. The name becomes the tooltip, and the caption is
// taken literally, so %20 is not decoded.
TEST_F(PagesTest, CustomButtonsOpenTheirTargetPageAndTellEveryModule)
{
    Open(kTwoPages + "custom module=Cu items=Open|%20网页|7|Beta,Web|网上|8|web");
    kit::TGxPictureButton* open = Button(2);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->Caption(), "%20网页");
    EXPECT_EQ(open->Tag(), 7);
    EXPECT_EQ(open->toolTip(), "Open");
    EXPECT_EQ(open->whatsThis(), "Custom");
    EXPECT_EQ(Button(3)->Caption(), "网上");
    EXPECT_EQ(Button(4), nullptr) << "the missing item makes no button";

    ClearJournal();
    open->click();
    // The target page is built and activated first; the notice with the item's name follows once
    // the page is open.
    EXPECT_EQ(Journal(), "FormClass(B);Activate(B);ItemClicked(Cu,Open);");
    EXPECT_EQ(Pages().currentIndex(), 1);
    EXPECT_STREQ(m_modules->Config()->ActiveModuleName, "Beta");

    // No page is named "web": only the notice. The last module button stays the one clicked last.
    ClearJournal();
    Button(3)->click();
    EXPECT_EQ(Journal(), "ItemClicked(Cu,Web);");
    EXPECT_EQ(Pages().currentIndex(), 1);
    ClearJournal();
    Button(0)->click();
    // Alpha's form was already built by Open, so there is no FormClass(A), and the new page is
    // activated before the old one is deactivated.
    EXPECT_EQ(Journal(), "Activate(A);Deactivate(B);");
}

// Beta is opened first so that there is a last page to return to. Gamma is asked for its form, has
// none, and Beta is activated again with its button pressed. The click ends there, without an
// ItemClicked.
TEST_F(PagesTest, ACustomButtonWhosePageHasNoFormOpensTheLastPageAgain)
{
    Open(kTwoPages + "frame module=G name=Gamma id=T3 noform;custom module=Cu items=Bad|坏|9|Gamma");
    Button(1)->click();
    ClearJournal();
    Button(3)->click();
    EXPECT_EQ(Journal(), "FormClass(G);Activate(B);Deactivate(B);") << "no item notice either";
    EXPECT_EQ(Pages().currentIndex(), 1);
    EXPECT_TRUE(Button(1)->Down());
}

TEST_F(PagesTest, RestrictedModeHidesWebPagesAndButtons)
{
    // Login state 2 is the restricted mode. It is set before Open, because pages and buttons are
    // decided while the window is built.
    Services().Config()->LoginState = 2;
    Open(kTwoPages + "frame module=W name=Web id=W;custom module=Cu items=Web|网上|8|WEB,Open|网页|7|Beta");
    EXPECT_EQ(Pages().count(), 2);
    // The dropped Web item leaves no hole: the item listed after it moves up to index 2, right
    // behind the two page buttons.
    EXPECT_EQ(Button(2)->Caption(), "网页");
    EXPECT_EQ(Button(3), nullptr);
}

TEST_F(PagesTest, ACustomButtonStandsInForAHiddenFirstPage)
{
    Open("sys module=Sys allow=*;frame module=A name=Alpha id=T1 hidden;custom module=Cu items=Go|去|5|Alpha");
    EXPECT_EQ(Button(1)->Tag(), kStandInButtonTag);
    EXPECT_TRUE(Button(0)->isHidden());
    EXPECT_EQ(Journal(), "BuildNotify(A);FormClass(A);Activate(A);ItemClicked(Cu,Go);");
    EXPECT_EQ(ActiveForm(), "Form_A");
}

// Equal tags keep their list order, so First stands to the right of Second. An action with the
// SysMenu keyword goes to the menu even when its tag is in range, as Menu with 4 and ReLogin with
// 2 show.
TEST_F(PagesTest, ActionButtonsStandRightToLeftByTag)
{
    // Ten actions: tags from 20 down to -10 are placed, the higher ones to the right.
    const struct {
        const char* name;
        int tag;
        const char* helpKeyword;
    } actions[] = {{"Low", -10, ""},  {"TooLow", -11, ""},      {"High", 20, ""}, {"TooHigh", 25, ""},
                   {"First", 3, ""},  {"Second", 3, ""},        {"Zero", 0, ""},  {"Menu", 4, "SysMenu"},
                   {"Hidden", 5, ""}, {"ReLogin", 2, "SysMenu"}};
    // The order of adding fixes each action's index, which both the setVisible call below and the
    // ModuleItem names further down rely on: Hidden is 8, Menu is 7 and ReLogin is 9.
    for (const auto& action : actions) AddAction(action.name, action.tag, action.helpKeyword);
    Services().GetMainWindowService()->GetActionList()->actions()[8]->setVisible(false);
    Open(kTwoPages);

    for (const char* absent : {"TooLow", "TooHigh", "Menu", "Hidden", "ReLogin"})
        EXPECT_EQ(TitleButton(absent), nullptr) << absent;
    std::vector<int> lefts;
    for (const char* present : {"High", "First", "Second", "Zero", "Low"}) {
        kit::TGxPictureButton* button = TitleButton(present);
        ASSERT_NE(button, nullptr) << present;
        lefts.push_back(button->x());
    }
    // The names above run from the rightmost button to the leftmost, so their x values must fall;
    // reading them backwards turns that into an ascending check.
    EXPECT_TRUE(std::is_sorted(lefts.rbegin(), lefts.rend())) << "right to left in this order";
    const kit::TGxPictureButton &second = *TitleButton("Second"), &zero = *TitleButton("Zero");
    // Neighbours are 1 pixel apart, and 6 more separate the positive tags from those at 0 and
    // below. With Second at x 500 and Zero 40 wide, Zero starts at 453.
    EXPECT_EQ(second.x() - 1 - 6 - zero.width(), zero.x()) << "the gap before the tags from 0 down";
    EXPECT_EQ(TitleButton("High")->x() + TitleButton("High")->width() + 1, m_window->SysMenuButton()->x() - 20)
        << "next to 更多";

    // The system menu holds the actions with a help keyword, named by their place in the list.
    QMenu& menu = Menu("pop_SysMenu");
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[0]->objectName(), "ModuleItem_7");
    EXPECT_EQ(menu.actions()[1]->objectName(), "ModuleItem_9");
    EXPECT_EQ(menu.actions()[1]->text(), "ReLogin");
    // Menu entry and title button must both run the action's own handler, so the two events come
    // from the same kind of callback.
    m_events.clear();
    menu.actions()[1]->trigger();
    TitleButton("First")->click();
    EXPECT_EQ(m_events, (std::vector<std::string>{"action ReLogin", "action First"}));
}

TEST_F(PagesTest, TheWindowsOwnActionsAnswerWithAnInformationBox)
{
    Open(kTwoPages);
    auto* list = Child<QActionGroup>("al_Sys");
    ASSERT_NE(list, nullptr);
    m_events.clear();
    for (QAction* action : list->actions()) {
        EXPECT_EQ(action->property("category").toString(), "附加菜单");
        action->trigger();
    }
    EXPECT_EQ(m_events, (std::vector<std::string>{"info:帮助", "info:进入网站", "info:软件更新", "info:关于"}));
    // This action's text differs from the words its information box shows, so the two are checked
    // separately.
    EXPECT_EQ(list->actions()[1]->text(), "系统设置");
}

// The buttons are matched to the action list again on each page switch. A button whose caption is
// still in the list survives as the same object, so the pointers taken at the start can tell reuse
// from rebuilding.
TEST_F(PagesTest, ActionButtonsAreKeptByCaptionAcrossPageSwitches)
{
    AddAction("Keep", 1);
    AddAction("Drop", 2);
    Open(kTwoPages);
    // QPointer turns null when its widget is deleted, which makes the freeing of a button visible
    // without touching freed memory.
    QPointer<kit::TGxPictureButton> keep = TitleButton("Keep"), drop = TitleButton("Drop");
    ASSERT_TRUE(keep && drop);
    // Deleting a QAction also takes it out of its group, so the next page switch finds Drop
    // missing from the list.
    delete Services().GetMainWindowService()->GetActionList()->actions()[1];
    Button(1)->click();
    EXPECT_EQ(TitleButton("Keep"), keep.data());
    EXPECT_TRUE(drop.isNull()) << "the button of a gone action is freed";

    // A new action with a kept caption takes the kept button over.
    QActionGroup& list = *Services().GetMainWindowService()->GetActionList();
    delete list.actions()[0];
    CreateSystemAction(list, TSystemActionParams{"Keep", "KeepAgain", "", 1, [this] { m_events.push_back("new Keep"); }});
    Button(0)->click();
    ASSERT_EQ(TitleButton("Keep"), keep.data());
    m_events.clear();
    keep->click();
    // Exactly one event shows that the kept button now runs the new action and no longer anything
    // of the deleted one.
    EXPECT_EQ(m_events, std::vector<std::string>{"new Keep"});

    // Built before the window first showed, they stand next to 更多 once it shows and whenever
    // its width changes; the caption picture ends 20 pixels before them and the gap of the tags
    // from 0 down.
    auto nextToSysMenu = [&] {
        // With the menu button at x 600 and Keep 40 wide, Keep starts at 539 and the caption
        // picture ends at 513. The 6 pixel gap is taken off even though no action with a tag of 0
        // or below is left.
        QWidget& caption = *Child<QWidget>("img_Caption");
        EXPECT_EQ(keep->x() + keep->width() + 1, m_window->SysMenuButton()->x() - 20);
        EXPECT_EQ(caption.x() + caption.width(), keep->x() - 6 - 20);
    };
    m_window->show();
    // Showing and resizing deliver their layout work through events, so the positions are settled
    // only after these have run.
    QCoreApplication::processEvents();
    nextToSysMenu();
    m_window->resize(m_window->width() - 150, m_window->height());
    QCoreApplication::processEvents();
    nextToSysMenu();
}

// Here the action becomes a title button although its SysMenu keyword would put it in the menu in
// ordinary mode, and the lower-case spelling is accepted too. The menu button is hidden in both
// modes; the menu's emptiness is checked for the restricted one.
TEST_F(PagesTest, RestrictedAndSingleMarketModesShowOnlyReLogin)
{
    for (const bool restricted : {true, false}) {
        SCOPED_TRACE(restricted ? "restricted" : "single-market");
        Reset();
        Custom(restricted ? "" : "SingleMarketFlag=1\r\n");
        AddAction("Other", 1);
        AddAction("relogin", 2, "SysMenu");
        if (restricted) Services().Config()->LoginState = 2;
        Open(kTwoPages);
        EXPECT_NE(TitleButton("relogin"), nullptr);
        EXPECT_EQ(TitleButton("Other"), nullptr);
        EXPECT_TRUE(m_window->SysMenuButton()->isHidden());
        if (restricted) {
            EXPECT_TRUE(Menu("pop_SysMenu").isEmpty());
        }
    }
}

// Qt calls a URL handler by its method name through the meta-object, so the class needs Q_OBJECT
// and a slot, and the moc output is included at the end because the class lives in a source file.
class TUrlCatcher final : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void Open(const QUrl& url) { opened.push_back(url); }
};

// An entry needs a semicolon to count, so b, c and e are dropped while d, a dash with a semicolon,
// becomes a separator. Caption and address are trimmed. The item number is the line's place in the
// section, dropped lines included, which is why f is WebItem_5.
TEST_F(PagesTest, TheLinkMenuComesFromUrlList)
{
    m_dir.WriteGbk("UrlList.ini", "[UrlList]\r\n"
                                  "a= 网银 ;http://127.0.0.1:1/bank ;\r\n"
                                  "b=-\r\n"
                                  "c=no address\r\n"
                                  "d=-;\r\n"
                                  "e=\r\n"
                                  "f=帮助;http://127.0.0.1:1/help\r\n");
    Open(kTwoPages);
    kit::TGxPictureButton* button = Child<kit::TGxPictureButton>("bt_URL");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Caption(), "银行通道");
    QMenu& menu = Menu("pop_URL");
    std::vector<std::string> items;
    for (QAction* item : menu.actions())
        items.push_back(item->objectName().toStdString() + " " + item->text().toStdString() + " " +
                        item->toolTip().toStdString() + (item->isSeparator() ? " separator" : ""));
    // The separator's tooltip reads as a dash because a QAction without a tooltip of its own
    // returns its text.
    EXPECT_EQ(items, (std::vector<std::string>{"WebItem_0 网银 http://127.0.0.1:1/bank", "WebItem_3 - - separator",
                                                "WebItem_5 帮助 http://127.0.0.1:1/help"}));

    TUrlCatcher catcher;
    // Registered before the trigger, so the link reaches the catcher instead of a browser. The
    // registration is global and the catcher a local, so it is removed again right after.
    QDesktopServices::setUrlHandler("http", &catcher, "Open");
    menu.actions()[2]->trigger();
    QDesktopServices::unsetUrlHandler("http");
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl("http://127.0.0.1:1/help")});
}

TEST_F(PagesTest, NoLinkButtonWithoutLinks)
{
    // The restricted case has a valid link, so the mode alone must suppress the button there; the
    // other two have nothing to list.
    const struct {
        const char* what;
        std::string file;
        bool restricted;
    } cases[] = {{"no file", "", false}, {"an empty section", "[UrlList]\r\n", false},
                 {"restricted mode", "[UrlList]\r\na=网银;http://127.0.0.1:1/\r\n", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        std::remove(m_dir.PathOf("UrlList.ini").c_str());
        if (!c.file.empty()) m_dir.WriteGbk("UrlList.ini", c.file);
        Services().Config()->LoginState = c.restricted ? 2 : 0;
        Open(kTwoPages);
        EXPECT_EQ(Child<QWidget>("bt_URL"), nullptr);
    }
}

// Choosing a skin stores it whatever the user answers; the answer decides only about the restart.
// Answer 2 declines and answer 1 confirms.
TEST_F(PagesTest, AnotherSkinIsKeptAndAsksForARestart)
{
    m_dir.WriteGbk("Skins/Skin.xml",
                   R"(<Skins><scheme id="default" desc="默认风格"/><scheme id="dark" desc="黑色风格"/></Skins>)");
    DirectChildOutput(m_dir);
    // The restart starts this helper program instead of the test itself, and the replaced exit
    // function records the code so that the test process lives on.
    SetProgramFile(HANDOFF_CHILD);
    std::vector<int> exits;
    TProcessExit previous = SetProcessExit([&](int code) { exits.push_back(code); });
    // The order matters: the declined pass already stores dark, so in the second pass the default
    // skin is no longer the marked one.
    for (const int answer : {2, 1}) {
        SCOPED_TRACE(answer);
        Reset();
        m_boxes.confirmAnswer = answer;
        Open(kTwoPages);
        m_window->SkinButton()->click();
        QMenu& menu = Menu("pop_Skin");
        ASSERT_EQ(menu.actions().size(), 2);
        EXPECT_EQ(menu.actions()[0]->objectName(), "SkinItem_0");
        EXPECT_EQ(menu.actions()[1]->text(), QString("黑色风格"));
        EXPECT_EQ(menu.actions()[0]->isChecked(), answer == 2) << "marked: the current skin";
        menu.close();
        m_events.clear();
        menu.actions()[1]->trigger();
        EXPECT_TRUE(menu.actions()[1]->isChecked());
        EXPECT_EQ(m_events, std::vector<std::string>{"confirm0:修改界面风格需要重新登录才能启用<BR>确认<RED>重新登录系统</C>吗?"});
        // A fresh service reads the choice back from the files, which proves it was saved and not
        // just held in memory.
        EXPECT_EQ(TSkinService(m_dir.PathOf("Skins/"), m_dir.PathOf("Users/")).CurrentScheme(), "dark");
    }
    // Two passes but one exit: the declined one must not have ended the program.
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(WaitForChild(m_dir), "args\npassword none\nvariable gone\nopen \n");
    // The recording function refers to the local vector above, so the earlier one has to be put
    // back before the test returns.
    SetProcessExit(previous);
    SetProgramFile("");
    unsetenv("HANDOFF_CHILD_OUT");
}

} // namespace

#include "TitleButtonsTest.moc"
