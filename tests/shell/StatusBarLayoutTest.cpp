// The status bar's row at the widths the window allows: the design widths while there is room, the
// order in which the panels give way when there is not, no two panels overlapping, and the lamps
// always whole in a panel that grows to hold them.
#include "StatusBarTestSupport.h"

#include "kit/LinkState.h"
#include "kit/Panels.h"
#include "shell/StatusLine.h"
#include "shell/ServerLamps.h"

#include <QFontMetrics>
#include <QTest>

#include <algorithm>
#include <vector>

namespace tradeshell::test {
namespace {

const char* const kTwoLamps =
    "<Network>"
    "<S Kind=\"Trade\" Name=\"交易服务器\" ShortName=\"交易\" ShowTray=\"True\"><Host IP=\"127.0.0.1\" Port=\"7001\"/></S>"
    "<S Kind=\"Market\" Name=\"行情服务器\" ShortName=\"行情\" ShowTray=\"True\"><Host IP=\"127.0.0.1\" Port=\"7101\"/></S>"
    "</Network>";

// Left to right.
const char* const kPanels[] = {"img_TraderID", "sp_TraderID", "pl_ErrMsg",  "pnlNews",
                               "pl_AppMode",   "sp_TradeDate", "pnlMessage", "pl_ServerState"};

enum TShown { Design, Cut, Gone, Rest };

class StatusBarLayoutTest : public StatusBarTest {
protected:
    Tfrm_Main& ShownAt(int width)
    {
        Tfrm_Main& window = Bar();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.resize(width, 600);
        EXPECT_TRUE(RunUntil([&] { return window.width() == width; })) << window.width();
        return window;
    }
    QWidget& Panel(const char* name) { return *Find<QWidget>(name); }
    int LampPanelWidth() { return Find<TServerLamps>("ServerLamps")->DesignWidth(); }

    // Two lamps do not fit in the panel's design width: it grows to hold them, and a window 1000
    // wide still has room for the trader at its design width.
    void ExpectLampsWhole(int designWidth)
    {
        Loaded(kTwoLamps);
        ShownAt(1000);
        ExpectNoOverlap();
        QWidget& panel = Panel("pl_ServerState");
        EXPECT_GT(panel.width(), designWidth);
        const auto lamps = panel.findChildren<kit::TRbLinkState*>();
        ASSERT_EQ(lamps.size(), 2);
        for (const kit::TRbLinkState* lamp : lamps)
            EXPECT_TRUE(panel.rect().contains(lamp->geometry())) << lamp->objectName().toStdString();
        EXPECT_EQ(Panel("sp_TraderID").width(), 321);
    }

    // Every panel with some width lies inside the bar and clear of the others.
    void ExpectNoOverlap()
    {
        QWidget& bar = Panel("sb_Status");
        std::vector<QRect> shown;
        for (const char* name : kPanels) {
            const QWidget& panel = Panel(name);
            if (panel.isHidden() || panel.width() == 0) continue;
            EXPECT_TRUE(bar.rect().contains(panel.geometry())) << name << " outside the bar";
            shown.push_back(panel.geometry());
        }
        std::sort(shown.begin(), shown.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
        for (size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i].left(), shown[i - 1].right()) << "panel " << i;
    }
};

TEST_F(StatusBarLayoutTest, PanelsGiveWayInOrderAndNeverOverlap)
{
    struct Case {
        int width;
        TShown trader, errMsg, news, appMode, tradeDate, message;
    };
    const Case cases[] = {
        {1600, Design, Design, Rest, Design, Design, Design}, // room for all: the ticker takes the rest
        {1100, Design, Cut, Gone, Design, Design, Design},    // the ticker goes first, then the status line is cut
        {700, Cut, Gone, Gone, Design, Design, Design},       // then the trader
        {350, Gone, Gone, Gone, Design, Cut, Design},         // then the page text beside the clock
        {200, Gone, Gone, Gone, Gone, Cut, Gone},             // the minimum: fixed panels dropped whole
    };
    Loaded(kTwoLamps);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ShownAt(c.width);
        ExpectNoOverlap();
        auto expect = [&](const char* name, TShown shown, int design) {
            const int width = Panel(name).width();
            switch (shown) {
            case Design: EXPECT_EQ(width, design) << name; break;
            case Cut:
                EXPECT_GT(width, 0) << name;
                EXPECT_LT(width, design) << name;
                break;
            case Gone: EXPECT_EQ(width, 0) << name; break;
            case Rest: EXPECT_GT(width, 100) << name; break;
            }
        };
        expect("sp_TraderID", c.trader, 321);
        expect("img_TraderID", c.trader == Gone ? Gone : Design, 24);
        expect("pl_ErrMsg", c.errMsg, 420);
        expect("pnlNews", c.news, 0);
        expect("pl_AppMode", c.appMode, 62);
        expect("sp_TradeDate", c.tradeDate, 194);
        expect("pnlMessage", c.message, 30);
        expect("pl_ServerState", Design, LampPanelWidth());
        // The clock is never cut.
        if (c.tradeDate == Cut) {
            EXPECT_GE(Panel("sp_TradeDate").width(), Panel("sp_TradeDate").fontMetrics().horizontalAdvance("00:00:00"));
        }
    }
    // Wide again: every panel is back at its design width.
    ShownAt(1600);
    EXPECT_EQ(Panel("sp_TraderID").width(), 321);
    EXPECT_EQ(Panel("pl_ErrMsg").width(), 420);
    EXPECT_EQ(Panel("pnlMessage").width(), 30);
}

// The order-mode switch is hidden from the first page on: its room goes to the panels cut before.
// A firm's long name: the trader panel grows to show the settlement date while the ticker has room
// to give, and is cut like before once the row is short.
TEST_F(StatusBarLayoutTest, TheTraderPanelGrowsToItsWholeTextWhileThereIsRoom)
{
    Loaded(kTwoLamps);
    m_modules->DataStore().SetString("Trade.Trade.FirmInfo", "演示期货有限公司 张三(T001)");
    m_modules->Config()->ActiveTradeTypeID = "Trade";
    Tfrm_Main& window = ShownAt(1024);
    Find<TStatusLine>("StatusLine")->tm_UpdateTradeDateTimer();
    auto& trader = static_cast<kit::TGxPanel&>(Panel("sp_TraderID"));
    const int needed = QFontMetrics(trader.font()).horizontalAdvance(trader.Caption());
    EXPECT_GT(needed, 321);
    EXPECT_TRUE(RunUntil([&] { return trader.width() >= needed; })) << trader.width() << " < " << needed;
    ExpectNoOverlap();

    window.resize(700, 600);
    EXPECT_TRUE(RunUntil([&] { return window.width() == 700 && trader.width() < needed; })) << trader.width();
    ExpectNoOverlap();
}

TEST_F(StatusBarLayoutTest, AHiddenPanelTakesNoRoom)
{
    Loaded(kTwoLamps);
    ShownAt(600);
    const int trader = Panel("sp_TraderID").width();
    Panel("pl_AppMode").hide();
    QCoreApplication::processEvents(); // the bar's layout request
    EXPECT_EQ(Panel("sp_TraderID").width(), trader + 62 + 1);
    ExpectNoOverlap();
    EXPECT_EQ(Panel("sp_TradeDate").geometry().right() + 1 + 1, Panel("pnlMessage").x());
}

TEST_F(StatusBarLayoutTest, EveryLampShowsWhole) { ExpectLampsWhole(98); }

TEST_F(StatusBarLayoutTest, EveryLampShowsWholeInSingleMode)
{
    Settings("SingleModeFlag=1\r\n");
    ExpectLampsWhole(50);
}

} // namespace
} // namespace tradeshell::test
