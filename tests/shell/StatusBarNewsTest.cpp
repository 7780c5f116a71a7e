// The news ticker: the first item by tm_News, the cycle driven by the ticker's end of pass, the
// refill, the page's news text and DefaultHint, NewsScrollFlag, the click and the page switch.
#include "StatusBarTestSupport.h"

#include "kit/Marquee.h"
#include "shell/NewsTicker.h"

#include <QTest>

namespace tradeshell::test {
namespace {

// Steps the news cycle by hand: tm_NewsTimer brings the first text, and PassEnds stands for the
// ticker having scrolled through once and brings the next. The fixture plays the news module, with
// its items divided by a bar, and also supplies the page's news text. What shows is read from the
// ticker's caption, and the position in the cycle from the NewsTicker properties. Settings are
// written before Loaded(), while the fixture's items may follow it, because the list is filled
// when the timer handler runs.
class StatusBarNewsTest : public StatusBarTest {
protected:
    TNewsTicker& News() { return *Find<TNewsTicker>("NewsTicker"); }
    kit::TGxMarquee& Ticker() { return *Find<kit::TGxMarquee>("ms_News"); }
    std::string Shown() { return Ticker().Caption().toStdString(); }
    // The ticker's text has scrolled through once.
    void PassEnds() { emit Ticker().PassFinished(); }
};

TEST_F(StatusBarNewsTest, FirstItemComesFromTheTimerAndEachPassBringsTheNext)
{
    Loaded();
    m_fixture.Set("items", "甲|乙");
    QTimer& timer = Timer("tm_News");
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 1000);
    EXPECT_TRUE(Property("NewsTicker", "HasNewsModule").toBool());
    EXPECT_TRUE(Ticker().Active());

    News().tm_NewsTimer();
    // The timer's work ends with the first item; from here on the end of a pass moves the cycle.
    // NewsIndex is already one past the item on show, so it reads 1 while the first of the two is
    // displayed.
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(m_fixture.Count("FillNews"), 1);
    EXPECT_EQ(Shown(), "标题 甲");
    EXPECT_TRUE(Ticker().Blinking());
    EXPECT_EQ(Property("NewsTicker", "CurrentNewsItem").toString(), "甲");
    EXPECT_EQ(Property("NewsTicker", "NewsIndex").toInt(), 1);

    PassEnds();
    EXPECT_EQ(Shown(), "标题 乙");
    EXPECT_EQ(Property("NewsTicker", "NewsIndex").toInt(), 2);

    // Used up: the module fills the list again (this one appends) and the cycle starts over.
    PassEnds();
    EXPECT_EQ(m_fixture.Count("FillNews"), 2);
    // Two items and two appended ones make 4. The index reads 1 and not 3, so the cycle went back
    // to the head of the list and did not go on into the new part.
    EXPECT_EQ(Property("NewsTicker", "NewsCount").toInt(), 4);
    EXPECT_EQ(Shown(), "标题 甲");
    EXPECT_EQ(Property("NewsTicker", "NewsIndex").toInt(), 1);
}

TEST_F(StatusBarNewsTest, ScrollFlagDefaultHintAndPageNewsDecideWhatShows)
{
    struct Case {
        // first is the text after the timer, second the text after one pass. In the fourth row the
        // hint comes first and uses up no item, so the pass brings the first title. In the fifth
        // there are no items and the hint stays, ahead of the page's news. In the last the
        // untitled item changes nothing but is used up, so the pass goes on to the second.
        const char *scrollFlag, *defaultHint, *items, *pageNews, *first, *second;
    } cases[] = {
        {"1", "", "甲|乙", "", "标题 甲", "标题 乙"},
        {"0", "", "甲|乙", "", "", ""},                 // module items never show
        {"0", "", "甲", "页面新闻", "页面新闻", "页面新闻"}, // page news still does
        {"1", "请关注公告", "甲", "页面新闻", "请关注公告", "标题 甲"},
        {"1", "请关注公告", "", "页面新闻", "请关注公告", "请关注公告"},
        {"1", "", "-无标题|乙", "", "", "标题 乙"},      // an item without a caption leaves the text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scrollFlag) + " " + c.defaultHint + " " + c.items + " " + c.pageNews);
        m_window.reset();
        m_modules.reset();
        m_fixture = {};
        Config(std::string("NewsScrollFlag=") + c.scrollFlag + "\r\nDefaultHint=" + c.defaultHint + "\r\n");
        Loaded();
        m_fixture.Set("items", c.items);
        m_fixture.Set("pageNews", c.pageNews);
        News().tm_NewsTimer();
        EXPECT_EQ(Shown(), c.first);
        PassEnds();
        EXPECT_EQ(Shown(), c.second);
    }
}

TEST_F(StatusBarNewsTest, PageNewsBetweenRoundsShowsWithoutBlinking)
{
    Loaded();
    m_fixture.Set("items", "甲");
    News().tm_NewsTimer();
    EXPECT_TRUE(Ticker().Blinking());
    m_fixture.Set("pageNews", "  今日提示 ");
    // The single item is used up, so this pass ends the round, and the page's text goes ahead of a
    // new one. It is shown with its outer spaces trimmed.
    PassEnds();
    EXPECT_EQ(Shown(), "今日提示");
    EXPECT_FALSE(Ticker().Blinking());
    EXPECT_TRUE(Property("NewsTicker", "CurrentNewsItem").toString().isEmpty());
}

TEST_F(StatusBarNewsTest, WithoutANewsModuleTheTimerShowsNothing)
{
    Loaded();
    m_fixture.Set("offerNews", "0");
    m_fixture.Set("items", "甲");
    News().tm_NewsTimer();
    EXPECT_FALSE(Property("NewsTicker", "HasNewsModule").toBool());
    // The timer keeps running, unlike after a first item, so a later tick can ask again.
    EXPECT_TRUE(Timer("tm_News").isActive());
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(m_fixture.Count("FillNews"), 0);
}

TEST_F(StatusBarNewsTest, ScrollVisibleHidesTheTicker)
{
    Settings("ScrollVisible=0\r\n");
    // isVisibleTo() tells whether the panel would show together with the bar; plain isVisible() is
    // false for any child of a window not yet shown.
    EXPECT_FALSE(Find<QWidget>("pnlNews")->isVisibleTo(&Bar()));
}

TEST_F(StatusBarNewsTest, AnEmbeddedWindowKeepsItsTickerWhateverScrollVisibleSays)
{
    Settings("ScrollVisible=0\r\n");
    Services().DataStore().SetString("ParentHandle", "4711");
    EXPECT_TRUE(Find<QWidget>("pnlNews")->isVisibleTo(&Bar()));
}

TEST_F(StatusBarNewsTest, AModuleWhoseNewsQueryFailsCountsAsNoNewsModule)
{
    Loaded();
    m_fixture.Set("queryThrows", "news");
    m_fixture.Set("items", "甲");
    News().tm_NewsTimer();
    EXPECT_FALSE(Property("NewsTicker", "HasNewsModule").toBool());
    News().ms_NewsClick();
    EXPECT_EQ(m_fixture.Count("FillNews"), 0);
}

TEST_F(StatusBarNewsTest, RestrictedModeAndSingleModeStartNoTicker)
{
    Loaded().Config()->LoginState = 2;
    EXPECT_FALSE(Timer("tm_News").isActive());
    m_window.reset();
    m_modules.reset();
    m_fixture = {};
    Config("SingleModeFlag=1\r\n");
    Custom("SingleModeFlag=1\r\n");
    Loaded();
    m_fixture.Set("items", "甲");
    EXPECT_FALSE(Timer("tm_News").isActive());
    EXPECT_FALSE(Property("NewsTicker", "HasNewsModule").toBool());
}

TEST_F(StatusBarNewsTest, ClickTellsTheModuleWhichItemIsOnShow)
{
    Loaded();
    m_fixture.Set("items", "甲|乙");
    News().tm_NewsTimer();
    PassEnds();
    // By now NewsIndex is 2 and the second item is on show: the module must be told of that item
    // and not of the one the index points to next.
    QTest::mouseClick(&Ticker(), Qt::LeftButton);
    EXPECT_EQ(m_fixture.Journal(), "NewsClicked(乙)\n");
}

TEST_F(StatusBarNewsTest, PageSwitchRestartsTheCycleOnlyWhenNoItemIsOnShow)
{
    Loaded();
    m_fixture.Set("items", "甲|乙");
    News().tm_NewsTimer();
    PassEnds();
    m_statusPart.RestartNews(Bar());
    EXPECT_EQ(Shown(), "标题 乙"); // an item is on show: it stays
    EXPECT_EQ(Property("NewsTicker", "NewsIndex").toInt(), 2);

    m_fixture.Set("pageNews", "页面新闻");
    PassEnds(); // used up: the page's text, no item on show
    EXPECT_EQ(Shown(), "页面新闻");
    // With the page's text gone and no item on show, the restart has to take the first item again.
    m_fixture.Set("pageNews", "");
    m_statusPart.RestartNews(Bar());
    EXPECT_EQ(Shown(), "标题 甲");
    EXPECT_EQ(Property("NewsTicker", "NewsIndex").toInt(), 1);
    EXPECT_TRUE(Ticker().Active());
}

} // namespace
} // namespace tradeshell::test
