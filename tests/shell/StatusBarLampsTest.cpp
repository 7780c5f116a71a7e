// The link lamps: which entries get one, the lights of 0x500 and of tm_UpdateTCPTray read against
// the shell's tick clock (also across its wrap), the connected link clearing the status line, and
// the details pop-up of a click.
#include "StatusBarTestSupport.h"

#include "kit/HTMLLabel.h"
#include "kit/LinkState.h"
#include "shell/LinkDetails.h"
#include "shell/ServerLamps.h"

#include <QLabel>
#include <QTest>

#include <cstdlib>
#include <string>

namespace tradeshell::test {
namespace {

using kit::TLsLight;

const char* const kNetwork =
    "<Network>"
    "<S Kind=\"Trade\" Name=\"交易服务器\" ShortName=\"交易\" ShowTray=\"True\">"
    "<Host WAY=\"电信\" IP=\"127.0.0.1\" Port=\"7001\"/><Host WAY=\"联通\" IP=\"127.0.0.2\" Port=\"7002\"/></S>"
    "<S Kind=\"News\" Name=\"资讯\" ShortName=\"资讯\" ShowTray=\"False\"><Host IP=\"127.0.0.1\" Port=\"7201\"/></S>"
    "<S Kind=\"Market\" Name=\"行情服务器\" ShortName=\"行情\" ShowTray=\"True\"><Host IP=\"127.0.0.1\" Port=\"7101\"/></S>"
    "<S Kind=\"Other\" Name=\"其他\" ShortName=\"其他\" ShowTray=\"True\" Main=\"False\"><Host IP=\"127.0.0.1\" Port=\"7301\"/></S>"
    "</Network>";

class StatusBarLampsTest : public StatusBarTest {
protected:
    void SetUp() override { Loaded(kNetwork); }

    TServerItem& Entry(int index) { return *m_network->ServerItem(index); }
    kit::TRbLinkState* Lamp(int index)
    {
        return Bar().findChild<kit::TRbLinkState*>("ls_Server" + QString::number(Entry(index).Id));
    }
    void Activity(int index, intptr_t event) { m_mailbox.Send(Bar().Handle(), 0x500, Entry(index).Id, event); }
    void Tick() { Find<TServerLamps>("ServerLamps")->tm_UpdateTCPTrayTimer(); }
};

TEST_F(StatusBarLampsTest, OneLampPerMainEntryShownInTheTrayInFileOrder)
{
    Bar();
    EXPECT_TRUE(Property("ServerLamps", "LampsReady").toBool());
    EXPECT_EQ(Property("ServerLamps", "LampCount").toInt(), 2);
    ASSERT_NE(Lamp(0), nullptr);
    ASSERT_NE(Lamp(2), nullptr);
    EXPECT_EQ(Lamp(1), nullptr); // not ShowTray
    EXPECT_EQ(Lamp(3), nullptr); // not Main
    auto* tradeLabel = Find<QLabel>(("lb_Server" + std::to_string(Entry(0).Id)).c_str());
    EXPECT_EQ(tradeLabel->text(), "交易");
    EXPECT_EQ(tradeLabel->x(), 4);
    EXPECT_EQ(Lamp(0)->x(), 2 + tradeLabel->width() + 2);
    EXPECT_EQ(Lamp(2)->x(), 2 + tradeLabel->width() + Lamp(0)->width() + 6 + Find<QLabel>(("lb_Server" + std::to_string(Entry(2).Id)).c_str())->width() + 2);
    EXPECT_FALSE(Lamp(0)->Linked());
    EXPECT_FALSE(Timer("tm_UpdateTCPTray").isActive());
}

TEST_F(StatusBarLampsTest, LightsFollowTheLastSendAndReceiveTicks)
{
    // A packet sent 150 ms after the last one received shows both lights; 100 ms later only the
    // send light; another 150 ms later none. Once in the middle of the tick range, once across its wrap.
    for (const bool acrossWrap : {false, true}) {
        SCOPED_TRACE(acrossWrap ? "across the wrap" : "plain");
        m_tickOffset = 0;
        SetTickOffsetForTesting(0);
        if (acrossWrap) AdvanceTicks(0u - GetTickCount() - 100); // 100 ms before the wrap
        Bar();
        TServerItem& entry = Entry(0);
        entry.LastRecvTick = Now();
        AdvanceTicks(150);
        entry.LastSendTick = Now();
        Activity(0, 1);
        EXPECT_EQ(Lamp(0)->LsLight(), TLsLight::llLocalRemote);
        EXPECT_TRUE(Lamp(0)->Linked());
        EXPECT_TRUE(Timer("tm_UpdateTCPTray").isActive());
        EXPECT_EQ(Timer("tm_UpdateTCPTray").interval(), 100);

        AdvanceTicks(100);
        Tick();
        EXPECT_EQ(Lamp(0)->LsLight(), TLsLight::llLocal);
        EXPECT_TRUE(Lamp(0)->Linked());

        AdvanceTicks(150);
        Tick();
        EXPECT_EQ(Lamp(0)->LsLight(), TLsLight::llNone);
        EXPECT_FALSE(Lamp(0)->Linked()); // the link is not connected
        entry.Connected = true;
        Tick();
        EXPECT_TRUE(Lamp(0)->Linked());
        m_window.reset();
        entry.Connected = false;
    }
}

TEST_F(StatusBarLampsTest, EachEventSetsTheLightsAtOnce)
{
    struct Case {
        intptr_t event;
        uint32_t sentAgo, receivedAgo;
        TLsLight light;
        bool linked;
    } cases[] = {
        // The clock runs while the case is set up: the ages keep clear of the 200 ms edge.
        {1, 0, 150, TLsLight::llLocalRemote, true}, {1, 0, 250, TLsLight::llLocal, true},
        {2, 150, 0, TLsLight::llLocalRemote, true}, {2, 250, 0, TLsLight::llRemote, true},
        {7, 0, 0, TLsLight::llRemote, true}, // other events change nothing (the light of the case before)
    };
    Bar();
    AdvanceTicks(1000);
    for (const Case& c : cases) {
        Entry(0).LastSendTick = Now() - c.sentAgo;
        Entry(0).LastRecvTick = Now() - c.receivedAgo;
        Activity(0, c.event);
        EXPECT_EQ(Lamp(0)->LsLight(), c.light) << c.event << " " << c.sentAgo << " " << c.receivedAgo;
        EXPECT_EQ(Lamp(0)->Linked(), c.linked);
    }
}

TEST_F(StatusBarLampsTest, EventForAnEntryWithoutALampStillStartsTheLampTimer)
{
    Bar();
    Activity(1, 1);
    Activity(3, 2);
    EXPECT_EQ(Lamp(0)->LsLight(), TLsLight::llNone);
    EXPECT_EQ(Lamp(2)->LsLight(), TLsLight::llNone);
    EXPECT_TRUE(Timer("tm_UpdateTCPTray").isActive());
}

TEST_F(StatusBarLampsTest, StateChangeFollowsTheConnectedFlagAndAConnectedLinkClearsTheStatusLine)
{
    auto& errMsg = *Find<kit::TGxHTMLLabel>("lb_ErrMsg");
    const char* text = "连接断开";
    m_mailbox.Send(Bar().Handle(), 0x600, reinterpret_cast<intptr_t>(&text), 1);
    Activity(0, 0);
    EXPECT_FALSE(Lamp(0)->Linked());
    EXPECT_FALSE(errMsg.Caption().isEmpty());
    Entry(0).Connected = true;
    Activity(0, 0);
    EXPECT_TRUE(Lamp(0)->Linked());
    EXPECT_TRUE(errMsg.Caption().isEmpty());
    EXPECT_TRUE(errMsg.toolTip().isEmpty());
}

TEST_F(StatusBarLampsTest, ClickShowsTheLinksHostAndHowLongAgoPacketsWent)
{
    Bar().show();
    AdvanceTicks(100000);
    TServerItem& entry = Entry(0);
    entry.Connected = true;
    entry.LastConnectedLink = 1;
    entry.LastRecvTick = Now() - 1500;
    entry.LastSendTick = Now() - 80;
    QTest::mouseClick(Lamp(0), Qt::LeftButton);
    auto* details = Lamp(0)->findChild<TLinkDetails*>("pop_LinkDetails");
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->isVisible());
    // The tick clock runs on between the set-up and the click: the send may be a little older.
    const std::string text = details->Text().toStdString();
    const std::string head = "交易服务器\n已连接: 127.0.0.2:7002 (联通)\n最后收到: 1 秒前\n最后发送: ";
    ASSERT_EQ(text.substr(0, head.size()), head) << text;
    const std::string sent = text.substr(head.size());
    const int sentAgo = std::atoi(sent.c_str());
    EXPECT_TRUE(sentAgo >= 80 && sentAgo < 1000 && sent.ends_with(" 毫秒前")) << sent;
    details->close();

    struct Case {
        bool connected;
        int32_t link;
        uint32_t receivedAgo;
        bool neverSent;
        const char* text;
    } cases[] = {
        {false, 0, 3000, true, "交易服务器\n未连接\n最后收到: 3 秒前\n最后发送: 无"},
        {true, 5, 180000, false, "交易服务器\n已连接\n最后收到: 3 分钟前\n最后发送: 0 毫秒前"}, // no such host
    };
    for (const Case& c : cases) {
        entry.Connected = c.connected;
        entry.LastConnectedLink = c.link;
        const uint32_t now = Now(); // one reading: the clock runs on
        entry.LastRecvTick = now - c.receivedAgo;
        entry.LastSendTick = c.neverSent ? 0 : now;
        EXPECT_EQ(TLinkDetails::DescribeEntry(entry, now), c.text);
    }
}

} // namespace
} // namespace tradeshell::test
