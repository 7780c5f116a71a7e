// The status bar's texts: the trader and date panels, the status line (0x600) and the progress
// gauge (0x700), on the real window with the real status bar.
#include "StatusBarTestSupport.h"

#include "kit/HTMLLabel.h"
#include "kit/Panels.h"
#include "shell/StatusLine.h"

#include <QProgressBar>

namespace tradeshell::test {
namespace {

// The whole part counts days from 1899-12-30 and the fraction is the time of day: 37230.2 s /
// 86400 is about 0.4309. The extra 0.2 s keeps floating-point error from turning the expected
// 10:20:30 into 10:20:29.
constexpr double kMarch5At102030 = 45356.0 + (10 * 3600 + 20 * 60 + 30.2) / 86400.0; // 2024-03-05 10:20:30

// Drives the window with synchronous messages and direct calls of the timer slot, then reads the
// panels by object name, so no test here waits for a real timer.
class StatusBarTextsTest : public StatusBarTest {
protected:
    void SetUp() override
    {
        // The red here, 253,97,85, differs from the built-in fallback 255,0,0, so a test can tell
        // whether a colour came from the skin.
        m_dir.WriteGbk("Skins/Skin.xml", "<Skins><scheme id=\"default\" desc=\"默认\">"
                                         "<color id=\"UI_COLOR_RED\" rgb=\"253,97,85\"/>"
                                         "<color id=\"main.status.text\" rgb=\"1,2,3\"/>"
                                         "</scheme></Skins>");
        // Has to come before the two lines that use m_modules, and loads the fixture; the later
        // Loaded() call inside Bar() then returns early.
        Loaded();
        // Makes T1 the prefix of the type-specific keys, so T1.Trade.TDate is looked up ahead of
        // Trade.TDate.
        m_modules->Config()->ActiveTradeTypeID = "T1";
        m_modules->TradeClock().Set(kMarch5At102030);
    }

    QString Caption(const char* panel) { return Find<kit::TGxPanel>(panel)->Caption(); }
    kit::TGxHTMLLabel& ErrMsg() { return *Find<kit::TGxHTMLLabel>("lb_ErrMsg"); }

    void SendStatus(const char* text, intptr_t kind)
    {
        // The message carries the address of a pointer to the text, not the text itself, so the
        // receiver has to dereference once to reach it. The pointer is a local, which works
        // because Send returns after the message was handled; a posted message would find it gone.
        // A null text is sent as 0.
        const char* pointer = text;
        m_mailbox.Send(Bar().Handle(), 0x600, text ? reinterpret_cast<intptr_t>(&pointer) : 0, kind);
    }
    void SendProgress(intptr_t maximum, intptr_t position) { m_mailbox.Send(Bar().Handle(), 0x700, maximum, position); }
};

// The type-specific value wins over the plain one: 20240306 is shown although Trade.TDate says
// 20990101. A date of only spaces counts as empty. Eight digits get dashes, while seven
// characters, as in 2024038, are shown unchanged.
TEST_F(StatusBarTextsTest, TraderPanelShowsTheFirmAndTheSettlementDateWithTheirFallbacks)
{
    struct Case {
        const char *typeDate, *plainDate, *typeFirm, *traderId, *shown;
    } cases[] = {
        {"20240306", "20990101", "某会员", "T001", "  交易商: 某会员 结算日:2024-03-06"},
        {"", "20240307", "", "T001", "  交易商: T001 结算日:2024-03-07"},
        {"  ", "2024/03/08", "", "T002", "  交易商: T002 结算日:2024/03/08"}, // ten characters stay as they are
        {"", "", "", "", "  交易商:  结算日:2024-03-05"},                      // the trade clock's date
        {"2024038", "", "", "T3", "  交易商: T3 结算日:2024038"},
    };
    Bar();
    // Each case writes all four keys, empty ones included, so nothing from the case before can
    // stand in for a missing value.
    for (const Case& c : cases) {
        TDataProvider& store = m_modules->DataStore();
        store.SetString("T1.Trade.TDate", c.typeDate);
        store.SetString("Trade.TDate", c.plainDate);
        store.SetString("T1.Trade.FirmInfo", c.typeFirm);
        store.SetString("Trade.TraderID", c.traderId);
        Find<TStatusLine>("StatusLine")->tm_UpdateTradeDateTimer();
        EXPECT_EQ(Caption("sp_TraderID").toStdString(), c.shown) << c.typeDate << "/" << c.plainDate;
    }
}

TEST_F(StatusBarTextsTest, TraderPanelUsesTheInstallationsWords)
{
    // The second key includes its colon, so the replacement brings its own; the first has none,
    // and the colon after it in the caption stays. The file is written after SetUp loaded the
    // services, hence the explicit Load().
    m_dir.WriteGbk("WordList.ini", "[WordList]\r\n交易商=经纪会员\r\n结算日:=交收日:\r\n");
    m_modules->ConfigHolder().WordReplace().Load();
    m_modules->DataStore().SetString("Trade.TraderID", "T9");
    m_modules->DataStore().SetString("Trade.TDate", "20240305");
    // The data is in place before the window is built and the timer slot is not called here, so
    // the panel must be filled by the time Bar() returns.
    Bar();
    EXPECT_EQ(Caption("sp_TraderID").toStdString(), "  经纪会员: T9 交收日:2024-03-05");
}

TEST_F(StatusBarTextsTest, TradeDatePanelShowsTheClockAndTheActivePagesStatusText)
{
    struct Case {
        bool pageActive, hidesTexts;
        const char *status, *throws, *shown;
    } cases[] = {
        {true, false, "  持仓 3 ", "0", "10:20:30 持仓 3"},
        {true, true, "持仓 3", "0", "10:20:30"},
        {false, false, "持仓 3", "0", "10:20:30"},
        {true, false, "持仓 3", "1", "10:20:30"},
    };
    EXPECT_EQ(Timer("tm_UpdateTradeDate").interval(), 500);
    EXPECT_TRUE(Timer("tm_UpdateTradeDate").isActive());
    for (const Case& c : cases) {
        // The page source given to the status bar reads these two flags on each call, so changing
        // them works without rebuilding the window.
        m_pageActive = c.pageActive;
        m_pageHidesTexts = c.hidesTexts;
        m_fixture.Set("status", c.status);
        m_fixture.Set("statusThrows", c.throws);
        m_modules->TradeClock().Set(kMarch5At102030);
        Find<TStatusLine>("StatusLine")->tm_UpdateTradeDateTimer();
        EXPECT_EQ(Caption("sp_TradeDate").toStdString(), c.shown) << c.status << " active " << c.pageActive;
    }
    // A frame whose interface query fails shows no text either.
    m_fixture.Set("statusThrows", "0");
    // The last case left the page active, its texts allowed and a status text set, so the panel
    // would show that text if the query succeeded.
    m_fixture.Set("queryThrows", "1");
    Find<TStatusLine>("StatusLine")->tm_UpdateTradeDateTimer();
    EXPECT_EQ(Caption("sp_TradeDate").toStdString(), "10:20:30");
}

// Kind 1 selects the error colour; kinds 0 and 2 use the normal one. Markup and trailing spaces
// stay in the caption as sent. A blank or null text leaves the colour alone too: the null case has
// kind 0, yet the label stays red.
TEST_F(StatusBarTextsTest, StatusLineShowsTimedTextsInTheirColoursAndIgnoresBlankOnes)
{
    struct Case {
        const char* text;
        intptr_t kind;
        const char* caption;
        QColor color;
    } cases[] = {
        {"委托已发送", 0, " 10:20:30 委托已发送", QColor(1, 2, 3)},
        {"<RED>下单失败</C> ", 1, " 10:20:30 <RED>下单失败</C> ", QColor(253, 97, 85)},
        {"   ", 1, " 10:20:30 <RED>下单失败</C> ", QColor(253, 97, 85)}, // blank: unchanged
        {nullptr, 0, " 10:20:30 <RED>下单失败</C> ", QColor(253, 97, 85)},
        {"连接恢复", 2, " 10:20:30 连接恢复", QColor(1, 2, 3)},
    };
    Bar();
    for (const Case& c : cases) {
        m_modules->TradeClock().Set(kMarch5At102030);
        SendStatus(c.text, c.kind);
        EXPECT_EQ(ErrMsg().Caption().toStdString(), c.caption) << (c.text ? c.text : "null");
        EXPECT_EQ(ErrMsg().toolTip(), ErrMsg().Caption());
        EXPECT_EQ(ErrMsg().FontColor(), c.color) << (c.text ? c.text : "null");
    }
    EXPECT_TRUE(Traced("SYS Status line: blank text ignored"));
    EXPECT_TRUE(Traced("SYS Status line: status \" 10:20:30 连接恢复\""));

    m_statusPart.ClearStatusText(Bar());
    EXPECT_TRUE(ErrMsg().Caption().isEmpty());
    EXPECT_TRUE(ErrMsg().toolTip().isEmpty());
}

TEST_F(StatusBarTextsTest, ErrorColourDefaultsToRedWithoutASkin)
{
    m_dir.WriteGbk("Skins/Skin.xml", "<Skins><scheme id=\"default\" desc=\"默认\"/></Skins>");
    // SetUp has not built the window, so the first Bar() call, made inside SendStatus, already
    // gets this new service.
    m_skins = std::make_unique<TSkinService>(m_dir.PathOf("Skins/"), m_dir.PathOf("Users/"));
    m_modules->SetSkinService(m_skins.get());
    SendStatus("失败", 1);
    EXPECT_EQ(ErrMsg().FontColor(), QColor(255, 0, 0));
}

// Visibility depends on the position being above zero, not on the maximum. QProgressBar ignores a
// value outside its range, so 30 of 20 must be clamped to 20 before it is set, and going from 10
// to 50 needs the new maximum first, or 40 would be dropped.
TEST_F(StatusBarTextsTest, ProgressGaugeFollowsMaximumAndPosition)
{
    struct Case {
        intptr_t maximum, position;
        bool visible;
        int value;
    } cases[] = {
        {10, 5, true, 5},
        {50, 40, true, 40}, // the maximum grows before the position is set
        {100, 0, false, 0},
        {0, 5, true, 0},    // an empty range: an empty gauge, never a busy bar
        {-3, -1, false, 0},
        {20, 30, true, 20},
    };
    auto& bar = *Find<kit::TGxPanel>("pnlBar");
    auto& gauge = *Find<QProgressBar>("pb_Progress");
    // isHidden() reports the panel's own state, whereas isVisible() would also depend on the main
    // window being shown.
    EXPECT_TRUE(bar.isHidden());
    EXPECT_FALSE(gauge.isTextVisible());
    for (const Case& c : cases) {
        SendProgress(c.maximum, c.position);
        EXPECT_EQ(!bar.isHidden(), c.visible) << c.maximum << "," << c.position;
        EXPECT_EQ(gauge.value(), c.value) << c.maximum << "," << c.position;
        // Qt draws a moving busy bar when minimum and maximum are both 0, so even a maximum of 0
        // or -3 must leave a real range.
        EXPECT_LT(gauge.minimum(), gauge.maximum()) << "busy bar at " << c.maximum;
        if (c.maximum > 0) {
            EXPECT_EQ(gauge.maximum(), c.maximum);
        }
    }
    // A page switch empties the gauge; whether it shows stays with the module.
    m_statusPart.PageSwitched(Bar());
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(gauge.value(), 0);
    EXPECT_EQ(gauge.maximum(), 20);
}

} // namespace
} // namespace tradeshell::test
