// SelectHost: which host of a kind to use, optionally by a connect race; and CloseAll.
#include "LinkTestSupport.h"

#include <set>

namespace tradeshell {
namespace {

using namespace test;

class SelectHostTest : public LinkTest {};

TEST_F(SelectHostTest, WithoutARaceOrWithOneHostTheFirstHostIsTakenUntouched)
{
    TTestServer one, a, b;
    Load(EntryXml("Single", "单", HostXml(one.Port())) + EntryXml("Pair", "双", HostXml(a.Port()) + HostXml(b.Port())) +
         EntryXml("Empty", "空", ""));
    // The lower-case name finds the entry "Single", so the lookup ignores case. The comparison is
    // by address: the result points into the entry's own Hosts list.
    EXPECT_EQ(m_service.SelectHost("single", true), &Entry(0).Hosts[0]);
    EXPECT_EQ(m_service.SelectHost("Pair", false), &Entry(1).Hosts[0]);
    EXPECT_EQ(m_service.SelectHost("Empty", true), nullptr);
    EXPECT_EQ(m_service.SelectHost("None", true), nullptr);
    // The 100 ms give a stray connection time to arrive. The check on the second server can then
    // use 0 ms, as that time has already passed for it too.
    EXPECT_FALSE(one.Accept(100ms));
    EXPECT_FALSE(a.Accept(0ms));
    EXPECT_EQ(m_service.LinkCount(), 0);
}

TEST_F(SelectHostTest, TheRaceChoosesEveryConnectedHostAlikeAndClosesItsConnections)
{
    TTestServer a, b;
    Load(EntryXml("Pair", "双", HostXml(a.Port()) + HostXml(b.Port())));
    UseShortTimes(Entry());
    std::set<THostItem*> chosen;
    // The loop ends as soon as both hosts have been chosen. With an even choice, twenty rounds
    // that all pick the same host have a chance of 2 in 2^20, about one in 500,000.
    for (int i = 0; i < 20 && chosen.size() < 2; ++i) {
        THostItem* host = m_service.SelectHost("Pair", true);
        ASSERT_NE(host, nullptr);
        chosen.insert(host);
        // Both servers must see a connection in every round, the losing one too. Taking both peers
        // here also keeps a connection of this round from being mistaken for one of the next.
        std::unique_ptr<TTestPeer> pa = a.Accept(), pb = b.Accept();
        ASSERT_TRUE(pa && pb);
        EXPECT_TRUE(pa->WaitClosed());
        EXPECT_TRUE(pb->WaitClosed());
    }
    // The first host in list order can be chosen too.
    EXPECT_EQ(chosen.size(), 2u);
}

TEST_F(SelectHostTest, OnlyAHostThatConnectedCanBeChosen)
{
    TTestServer answering;
    Load(EntryXml("Pair", "双", HostXml(RefusingPort()) + HostXml(answering.Port())) +
         EntryXml("Dead", "死", HostXml(RefusingPort()) + HostXml(RefusingPort())));
    UseShortTimes(Entry(0));
    UseShortTimes(Entry(1));
    // The refusing host comes first in the list, so a choice by list order alone would return
    // Hosts[0] and fail.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m_service.SelectHost("Pair", true), &Entry(0).Hosts[1]);
    // When every host refuses, the race has nothing left to wait for and must return nullptr
    // within 900 ms.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_service.SelectHost("Dead", true), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms);
}

TEST_F(SelectHostTest, TheRaceKeepsToTheDefaultWay)
{
    TTestServer a, b;
    Load(EntryXml("Pair", "双", HostXml(a.Port(), "电信") + HostXml(b.Port(), "联通")));
    UseShortTimes(Entry());
    // Both hosts would accept, so only the way's name keeps the first one out. The check after the
    // loop shows that it was not even tried.
    m_config.SetText(&TSystemConfig::DefaultWay, "联通");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m_service.SelectHost("Pair", true), &Entry().Hosts[1]);
    EXPECT_FALSE(a.Accept(100ms));
}

TEST_F(SelectHostTest, CloseAllClosesEveryLinkManually)
{
    TTestServer trade, market;
    Load(EntryXml("Trade", "交易", HostXml(trade.Port())) + EntryXml("Market", "行情", HostXml(market.Port())));
    std::unique_ptr<TTestPeer> peers[2];
    TTestServer* servers[2] = {&trade, &market};
    for (int i = 0; i < 2; ++i) {
        UseShortTimes(Entry(i));
        TTCPService& link = Link(i == 0 ? "Trade" : "Market");
        // The framer is added before Connect, so the link has its module when the connection comes
        // up.
        link.AddModule(m_framer.AsInterface());
        ASSERT_TRUE(link.Connect(true));
        peers[i] = servers[i]->Accept();
        ASSERT_TRUE(peers[i]);
    }
    // Both ends are checked afterwards: the peer sees its connection close, and the link reports a
    // manual disconnect, which sets this apart from a lost connection.
    m_service.CloseAll();
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(peers[i]->WaitClosed());
        EXPECT_TRUE(Link(i == 0 ? "Trade" : "Market").GetManualDisconnect());
    }
}

} // namespace
} // namespace tradeshell
