// The pop-up notices: placement and stacking, the auto-close, texts from Message.ini and the
// detail link.
#include "ShellTestSupport.h"

#include "messages/gui/MessageWindow.h"
#include "startup/DataProvider.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

namespace tradeshell {
namespace {

// Sends a left press and release to the middle of the widget. sendEvent delivers directly, so
// whatever the click sets off has happened when this returns. The release carries no held buttons,
// as Qt reports it for a real mouse.
void Click(QWidget& widget)
{
    const QPointF at(widget.width() / 2.0, widget.height() / 2.0);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &event);
    }
}

// Collects the notices that still exist as widgets. This can be more than OpenCount(), which drops
// as soon as a notice is closed, while the widget lives on until it has rolled away and freed
// itself.
std::vector<TfrmMessage*> OpenNotices()
{
    std::vector<TfrmMessage*> notices;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* notice = qobject_cast<TfrmMessage*>(widget)) notices.push_back(notice);
    return notices;
}

class MessageWindowTest : public ::testing::Test {
protected:
    MessageWindowTest() { data.SetString("Trade.TraderID", "T8001"); }
    ~MessageWindowTest() override
    {
        // The notices were given a pointer to data, so they are closed and waited for here, before
        // the members are destroyed. Freeing needs the event loop, hence RunUntil. Leftovers would
        // also shift the placement in the next test.
        for (TfrmMessage* notice : OpenNotices()) notice->close();
        EXPECT_TRUE(test::RunUntil([] { return OpenNotices().empty(); })) << "the notices never freed themselves";
        EXPECT_EQ(TfrmMessage::OpenCount(), 0);
    }

    // Notices stay by default here, unlike passing ones, so the auto-close cannot interfere with a
    // test that does not ask for it.
    TfrmMessage* Show(std::string_view text, std::string_view title = "", bool stay = true,
                      TPopupDetailAction detail = {})
    {
        return TfrmMessage::ShowPopup(dir.Dir(), &data, text, title, stay, std::move(detail));
    }

    test::TTempDir dir;
    TDataProvider data;
};

TEST_F(MessageWindowTest, StacksThreeAboveTheFirstThenThirtyPixelsAPerOpenNotice)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const int left = area.x() + area.width() - 421;
    const int base = area.y() + area.height() - 220;
    // The first four notices are stacked a full height of 220 apart. From the fifth on, the offset
    // is 30 pixels for each notice already open: 4 * 30 = 120. On an 800 x 800 work area at the
    // origin, base is 580 and the tops are 580, 360, 140, -80 and 460, so the fourth one reaches
    // above the area.
    const int expectedTop[] = {base, base - 220, base - 440, base - 660, base - 120};
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        TfrmMessage* notice = Show("消息 " + std::to_string(n));
        EXPECT_EQ(notice->size(), QSize(421, 220));
        EXPECT_EQ(notice->pos(), QPoint(left, expectedTop[n]));
        EXPECT_EQ(TfrmMessage::OpenCount(), n + 1);
    }
    OpenNotices().front()->close();
    EXPECT_EQ(TfrmMessage::OpenCount(), 4); // at once, while it rolls away
}

TEST_F(MessageWindowTest, ShowsTheTraderIdAndKeepsItsTitleHidden)
{
    // A title of blanks counts as none and gives way to the default. The title is kept and can be
    // read through Title() although its label is not shown.
    TfrmMessage* plain = Show("文本", "   ");
    EXPECT_EQ(plain->pnlTitle->text(), "T8001");
    EXPECT_EQ(plain->Title(), "系统提示");
    EXPECT_FALSE(plain->lblTitle->isVisible());
    EXPECT_EQ(plain->Hint(), "文本");
    EXPECT_FALSE(plain->lblMore->isVisible());
    EXPECT_EQ(Show("文本", "成交回报")->Title(), "成交回报");
}

TEST_F(MessageWindowTest, ClosesByItselfUnlessAskedToStay)
{
    TfrmMessage* staying = Show("留下", "", true);
    EXPECT_FALSE(staying->TimerShow->isActive());

    TfrmMessage* passing = Show("八秒", "", false);
    EXPECT_TRUE(passing->TimerShow->isActive());
    EXPECT_EQ(passing->TimerShow->interval(), 8000);
    // Emits the timer's signal by name, so the connected close runs at once. The pointer remains
    // usable in the next lines because the notice frees itself later, in the event loop. The count
    // falls to 1 immediately, and the timer must have been stopped.
    QMetaObject::invokeMethod(passing->TimerShow, "timeout"); // as if the eight seconds were over
    EXPECT_EQ(TfrmMessage::OpenCount(), 1);
    EXPECT_FALSE(passing->TimerShow->isActive());
    EXPECT_TRUE(test::RunUntil([] { return OpenNotices().size() == 1; }));
    EXPECT_EQ(OpenNotices().front(), staying);
}

TEST_F(MessageWindowTest, TakesTitleTextAndPictureFromMessageIniById)
{
    // The number after "#Msg" is the key in all three sections. Id 8 has just a picture line, and
    // that file is never created, so each part can be seen to be missing separately.
    dir.WriteGbk("Message.ini", "[Title]\r\n7=委托提醒\r\n[TEXT]\r\n7=委托<RED>已成交</C>\r\n[RES]\r\n7=deal.png\r\n"
                                "8=missing.png\r\n");
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(QString::fromStdString(dir.PathOf("deal.png"))));
    std::filesystem::create_directories(dir.PathOf("Resource"));
    // Pictures named under [RES] are looked for in the Resource folder, so the file has to be
    // there before the first notice is shown.
    std::filesystem::rename(dir.PathOf("deal.png"), dir.PathOf("Resource/deal.png"));

    struct TCase {
        const char* text;
        const char* title;
        QString wantTitle;
        QString wantHint;
        bool picture;
    };
    // Letter case and blanks around the number do not matter, as "#msg  7 " shows. A title from
    // Message.ini replaces the one passed in; where there is none, as for id 8, the passed title
    // stays. An id without a text gives an empty hint, not the raw "#Msg9".
    const TCase cases[] = {
        {"#Msg7", "", "委托提醒", "委托<RED>已成交</C>", true},
        {"#msg  7 ", "原标题", "委托提醒", "委托<RED>已成交</C>", true},
        {"#MSG8", "原标题", "原标题", "", false},   // no title, no text, a picture that is not there
        {"#Msg9", "", "系统提示", "", false},       // an id Message.ini does not know
        {"#Msg", "", "系统提示", "#Msg", false},    // exactly the four characters: not looked up
        {"#MORE", "", "系统提示", "#MORE", false},  // likewise
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        TfrmMessage* notice = Show(c.text, c.title);
        EXPECT_EQ(notice->Title(), c.wantTitle);
        EXPECT_EQ(notice->Hint(), c.wantHint);
        EXPECT_EQ(!notice->ImgInfo->pixmap().isNull(), c.picture);
        EXPECT_FALSE(notice->HasDetail());
    }
}

TEST_F(MessageWindowTest, CreatesTheResourceFolderWhenAnIdIsLookedUp)
{
    // No Message.ini is written in this test, so the folder must appear even when the look-up has
    // nothing to read.
    Show("#Msg 1");
    EXPECT_TRUE(dir.Exists("Resource"));
}

TEST_F(MessageWindowTest, MoreShowsTheLinkThatOnlyCloses)
{
    // The "#more" mark is cut off and the rest trimmed. It makes the link visible without an
    // action behind it, so a click has nothing to run and just closes the notice.
    TfrmMessage* notice = Show("#more  详见委托明细 ");
    EXPECT_EQ(notice->Hint(), "详见委托明细");
    EXPECT_TRUE(notice->lblMore->isVisible());
    Click(*notice->lblMore);
    EXPECT_EQ(TfrmMessage::OpenCount(), 0);
}

TEST_F(MessageWindowTest, TheDetailLinkClosesTheNoticeThenRunsTheAction)
{
    // The value -1 means the action never ran. A 0 shows that the notice had already left the
    // count when the action started, so an action that opens a new notice does not have this one
    // counted in its placement.
    int openWhenRun = -1;
    TfrmMessage* notice = Show("有新公告", "", true, [&] { openWhenRun = TfrmMessage::OpenCount(); });
    EXPECT_TRUE(notice->lblMore->isVisible());
    EXPECT_EQ(TfrmMessage::OpenCount(), 1);
    Click(*notice->lblMore);
    EXPECT_EQ(openWhenRun, 0);
}

TEST_F(MessageWindowTest, TheClosePictureClosesTheNotice)
{
    TfrmMessage* notice = Show("关闭我");
    Click(*notice->imgClose);
    // The count drops within the click itself, while the widget disappears only once the event
    // loop has run, so the two are checked separately.
    EXPECT_EQ(TfrmMessage::OpenCount(), 0);
    EXPECT_TRUE(test::RunUntil([] { return OpenNotices().empty(); }));
}

} // namespace
} // namespace tradeshell
