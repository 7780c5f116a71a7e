// The connection lifecycle of a link: the connect race, the states, manual and automatic
// disconnection and reconnection, against real sockets on 127.0.0.1.
#include "LinkTestSupport.h"

#include <algorithm>
#include <fstream>

namespace tradeshell {
namespace {

using namespace test;

using TClock = std::chrono::steady_clock;

// Puts a link through connecting, choosing among several hosts, failing, being cut and
// reconnecting, and checks each outcome from both ends: the link's own state and the sockets the
// test servers accept. A test starts its servers first, since their ports go into the entry's XML,
// then gets the link from TradeLink and adjusts the entry's times before asking for a connection.
// State notices are awaited on the recorder, while posted messages and some status and log texts
// are awaited by pumping the test thread, which plays the GUI thread. Where a connection must not
// happen, the test waits briefly for one and expects none.
long long MsSince(TClock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count();
}

// Linux lists one directory per thread here, and its comm file holds the thread's name, cut by the
// kernel to 15 characters. A thread that ends between the listing and the read leaves an empty
// string, which matches no name looked for.
std::vector<std::string> ThreadNames()
{
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    return names;
}

bool Contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

class LinkConnectTest : public LinkTest {
protected:
    // The link of kind Trade named 交易, with the framer and the state recorder as providers.
    TTCPService& TradeLink(const std::string& hosts, const std::string& attributes = "")
    {
        // Loading comes first because Entry() and Link() both refer to what it creates. A test
        // that wants other times must set them after this method returns, or the short ones would
        // replace them.
        Load(EntryXml("Trade", "交易", hosts, attributes));
        UseShortTimes(Entry());
        TTCPService& link = Link();
        // The framer has to be there before Connect, as a link without one refuses to connect. The
        // recorder goes in early too, so that the first connecting notice is not missed. The login
        // provider is left to the tests that expect a login.
        link.AddModule(m_framer.AsInterface());
        link.AddModule(m_states.AsInterface());
        return link;
    }
};

TEST_F(LinkConnectTest, ConnectWithWaitConnectsSendsTheLoginAndTellsTheStates)
{
    TTestServer server;
    TTCPService& link = TradeLink(HostXml(server.Port()), "ShowTray=\"True\"");
    link.AddModule(m_login.AsInterface());

    ASSERT_TRUE(link.Connect(true));
    EXPECT_TRUE(link.Connected());
    EXPECT_TRUE(EntryConnected());
    EXPECT_TRUE(Entry().LinkExists);
    EXPECT_EQ(link.StatusText(), "");
    EXPECT_EQ(link.WireHeaderLength(), 32);

    std::unique_ptr<TTestPeer> peer = server.Accept();
    ASSERT_TRUE(peer);
    std::string header, body;
    // No Send was called: the frame read here is the login the link sends by itself once
    // connected, built by m_login.
    ASSERT_TRUE(peer->ReadTradeFrame(header, body));
    EXPECT_EQ(TradeFrameId(header), 0x0101);
    EXPECT_EQ(body, "user");
    EXPECT_EQ(m_login.built, 1);

    // The notice may come after Connect has returned, so the exact sequence is compared only once
    // the last state is in.
    ASSERT_TRUE(m_states.WaitFor(kLinkConnected));
    EXPECT_EQ(m_states.Codes(), (std::vector<uint8_t>{kLinkConnecting, kLinkConnected}));
    // The end of the attempt is posted to the main window with the entry's id.
    ASSERT_TRUE(PumpUntil([&] { return m_window.Count(0x500, 0) > 0; }));
    EXPECT_EQ(m_window.messages.front().wParam, Entry().Id);

    const std::vector<std::string> names = ThreadNames();
    // Both names stay under the 15-character limit, so they can be compared whole.
    EXPECT_TRUE(Contains(names, "link Trade"));
    EXPECT_TRUE(Contains(names, "alive Trade"));
}

TEST_F(LinkConnectTest, WithoutAPacketSizeProviderNothingConnectsAndSendsFail)
{
    TTestServer server;
    Load(EntryXml("Trade", "交易", HostXml(server.Port())));
    UseShortTimes(Entry());
    TTCPService& link = Link();
    link.AddModule(m_states.AsInterface());
    const std::string expected = "[交易]未找到实现<RED>ITCP_PacketSize</C>接口的模块,不能进行连接!";

    EXPECT_FALSE(link.Connect(true));
    // The refusal is kept as the last error, and the sends below leave the same text as the
    // status, so a caller sees the missing provider named whichever call it made.
    EXPECT_EQ(Read([&](IStringSink* s) { link.GetLastErrorText(s); }), expected);
    TSocketPacket* packet = MakePacket(0x1001, "x");
    EXPECT_FALSE(link.Send(packet));
    EXPECT_FALSE(link.SendAndWait(packet, nullptr));
    // The test holds its own reference across both failed sends and gives it up only here.
    packet->Release();
    EXPECT_EQ(link.StatusText(), expected);

    // Asked to reconnect on its own, the link still does not connect without framing.
    link.SetAutoReconnect(true);
    ASSERT_TRUE(m_states.WaitFor(kLinkFailed));
    EXPECT_EQ(m_states.States().back().second, expected);
    EXPECT_FALSE(server.Accept(200ms));
    EXPECT_FALSE(link.Connected());
}

TEST_F(LinkConnectTest, ConnectWithoutWaitOnlyRequestsTheConnection)
{
    TTestServer server;
    TTCPService& link = TradeLink(HostXml(server.Port()));
    const TClock::time_point start = TClock::now();
    EXPECT_TRUE(link.Connect(false));
    EXPECT_LT(MsSince(start), 40); // the race polls every 50 ms: it cannot have chosen yet
    EXPECT_FALSE(link.Connected());
    ASSERT_TRUE(m_states.WaitFor(kLinkConnected));
    EXPECT_TRUE(link.Connected());
}

TEST_F(LinkConnectTest, ConnectWaitingOnTheGuiThreadRunsPendingMessages)
{
    TStalledListener stalled;
    TTCPService& link = TradeLink(HostXml(stalled.Port()));
    // The stalled handshake keeps Connect waiting for up to this long, which gives the posted task
    // time to run and still bounds the test.
    Entry().ConnectTimeOut = 400;
    bool ran = false;
    // Posted before Connect, and nothing in this test pumps: ran can turn true only if the waiting
    // Connect runs the messages itself.
    m_mailbox.PostTask([&] { ran = true; });
    EXPECT_FALSE(link.Connect(true));
    EXPECT_TRUE(ran);
}

TEST_F(LinkConnectTest, WithoutRandomModeTheHostThatConnectedLastBeforeThePollIsUsed)
{
    TTestServer a, b, c;
    TTCPService& link = TradeLink(HostXml(a.Port()) + HostXml(b.Port()) + HostXml(c.Port()), "RandomMode=\"False\"");
    ASSERT_TRUE(link.Connect(true));

    // The losers may already be closed by the link, but a completed connection stays in the
    // listener's queue, so each server can still accept its own. The array index equals the host's
    // ordinal.
    std::unique_ptr<TTestPeer> peers[3] = {a.Accept(), b.Accept(), c.Accept()};
    for (auto& peer : peers) ASSERT_TRUE(peer);
    // All three connected within the first poll interval; the last of them is the link's.
    EXPECT_EQ(Entry().ConnectedLinks, 3);
    const int32_t chosen = Entry().LastConnectedLink;
    ASSERT_GE(chosen, 0);
    ASSERT_LT(chosen, 3);
    for (int i = 0; i < 3; ++i) {
        // With chosen == 1, for example, peer 1 must still be open after 100 ms while peers 0 and
        // 2 must see their connections end.
        if (i == chosen)
            EXPECT_FALSE(peers[i]->WaitClosed(100ms)) << i;
        else
            EXPECT_TRUE(peers[i]->WaitClosed()) << i;
    }
}

TEST_F(LinkConnectTest, WithRandomModeOneOfTheConnectedHostsIsUsedAndTheOthersClosed)
{
    TTestServer a, b;
    TTCPService& link = TradeLink(HostXml(a.Port()) + HostXml(b.Port()));
    // TradeLink was given no attributes, so this also pins random mode as the default.
    ASSERT_TRUE(Entry().RandomMode);
    ASSERT_TRUE(link.Connect(true));
    std::unique_ptr<TTestPeer> pa = a.Accept(), pb = b.Accept();
    ASSERT_TRUE(pa && pb);
    EXPECT_EQ(Entry().ConnectedLinks, 2);
    const bool aClosed = pa->WaitClosed(300ms);
    const bool bClosed = pb->WaitClosed(300ms);
    // Either host may win, so only the difference is checked: one closed and one open passes, both
    // closed or both open fails.
    EXPECT_NE(aClosed, bClosed);
}

TEST_F(LinkConnectTest, DefaultWayLimitsTheHostsTried)
{
    struct TCase {
        const char* defaultWay;
        bool firstTried, secondTried;
    };
    // An empty way tries every host; a named one tries only the hosts marked with it.
    for (const TCase& c : {TCase{"", true, true}, TCase{"联通", false, true}, TCase{"电信", true, false}}) {
        SCOPED_TRACE(c.defaultWay);
        // The link of the previous pass must go before the same entry is loaded again with new
        // ports.
        m_service.Clear();
        TTestServer first, second;
        m_config.SetText(&TSystemConfig::DefaultWay, c.defaultWay);
        // The first host's way is padded with spaces and is still expected to match in the third
        // case, so the comparison has to ignore them.
        TTCPService& link = TradeLink(HostXml(first.Port(), " 电信 ") + HostXml(second.Port(), "联通"));
        ASSERT_TRUE(link.Connect(true));
        // An expected connection may take up to 5 s but ends the wait as soon as it comes. An
        // unwanted one costs the full wait each time, hence only 200 ms.
        EXPECT_EQ(bool(first.Accept(c.firstTried ? 5s : 200ms)), c.firstTried);
        EXPECT_EQ(bool(second.Accept(c.secondTried ? 5s : 200ms)), c.secondTried);
    }
}

TEST_F(LinkConnectTest, AHostWithoutIpGetsNoLinkAndTheOthersKeepTheirOrdinals)
{
    TTestServer unused, used;
    // The URL names a port that really listens, so a link that fell back to the URL would be
    // noticed by the unused server.
    TTCPService& link = TradeLink("<Host IP=\"\" URL=\"tcp://127.0.0.1:" + std::to_string(unused.Port()) + "\"/>" +
                                      HostXml(used.Port()),
                                  "RandomMode=\"False\"");
    ASSERT_TRUE(link.Connect(true));
    EXPECT_TRUE(used.Accept());
    EXPECT_FALSE(unused.Accept(200ms));
    // The used host stands second in the XML but is number 0: a host without an IP takes up no
    // ordinal.
    EXPECT_EQ(Entry().LastConnectedLink, 0);
}

TEST_F(LinkConnectTest, WhenEveryHostRefusesTheAttemptFailsAtOnce)
{
    TTCPService& link = TradeLink(HostXml(RefusingPort()) + HostXml(RefusingPort()));
    // Well above the 2000 ms bound below, so a failure within that bound must come from the
    // refusals and not from the time-out.
    Entry().ConnectTimeOut = 3000;
    const TClock::time_point start = TClock::now();
    EXPECT_TRUE(link.Connect(false));
    ASSERT_TRUE(m_states.WaitFor(kLinkFailed));
    EXPECT_LT(MsSince(start), 2000);
    // The notice speaks of a time-out even though refusals ended the attempt; the socket's own
    // reason appears only in the status text.
    EXPECT_EQ(m_states.States().back().second, "连接[<RED>交易</C>]超时");
    // Then the links are released and the last one's error becomes the status text.
    EXPECT_TRUE(PumpUntil([&] { return link.StatusText() == "无法与服务器建立连接"; }, 2s));
    EXPECT_FALSE(EntryConnected());
    EXPECT_EQ(Entry().FailedLinks, 2);
}

TEST_F(LinkConnectTest, TheLastErrorTextGoesThroughTheErrorTextsAndTheWordReplacement)
{
    m_dir.WriteGbk("Lang/Error.dat", "连接超时=网络超时\r\n无法与服务器建立连接=服务器无响应\r\n");
    m_dir.WriteGbk("WordList.ini", "[VagueList]\r\n服务器=主站\r\n");
    // Made after both files are written, so that it finds them in the directory.
    TSystemConfigHolder config(m_dir.Dir());
    m_service.SetConfig(&config);
    TTCPService& link = TradeLink(HostXml(RefusingPort()));
    EXPECT_TRUE(link.Connect(false));
    EXPECT_TRUE(PumpUntil([&] { return link.StatusText() == "无法与服务器建立连接"; }, 2s));
    // Two steps lead here: Error.dat turns 无法与服务器建立连接 into 服务器无响应, then the word list turns 服务器
    // into 主站, giving 主站无响应. The status text above keeps the untranslated wording.
    EXPECT_EQ(Read([&](IStringSink* s) { link.GetLastErrorText(s); }), "主站无响应");
    m_service.Clear(); // before the configuration goes
    // The local configuration ends with this test, so the service is pointed back at the
    // fixture's.
    m_service.SetConfig(&m_config);
}

TEST_F(LinkConnectTest, AHostWhoseHandshakeNeverCompletesLosesTheRace)
{
    TStalledListener stalled;
    TTestServer answering;
    TTCPService& link = TradeLink(HostXml(stalled.Port()) + HostXml(answering.Port()));
    Entry().ConnectTimeOut = 5000;
    // The entry's limit and each host's own limit are both raised far above the 2500 ms bound, so
    // the stalled host cannot have dropped out by timing out.
    for (int i = 0; i < 2; ++i) Entry().Hosts[i].ConnectTimeOut = 5000;
    const TClock::time_point start = TClock::now();
    ASSERT_TRUE(link.Connect(true));
    // Chosen once RandomTimeOut passed after the first success, without waiting for the other.
    EXPECT_LT(MsSince(start), 2500);
    std::unique_ptr<TTestPeer> peer = answering.Accept();
    ASSERT_TRUE(peer);
    EXPECT_FALSE(peer->WaitClosed(100ms));
}

TEST_F(LinkConnectTest, OnlyAStalledHostEndsInAConnectTimeOut)
{
    TStalledListener stalled;
    TTCPService& link = TradeLink(HostXml(stalled.Port()));
    Entry().ConnectTimeOut = 800;
    // Shorter than the entry's 800 ms, so the host's own attempt runs out first and leaves its
    // error for the status text.
    Entry().Hosts[0].ConnectTimeOut = 300;
    EXPECT_FALSE(link.Connect(true));
    ASSERT_TRUE(m_states.WaitFor(kLinkFailed));
    EXPECT_TRUE(PumpUntil([&] { return link.StatusText() == "连接超时"; }, 2s));
}

TEST_F(LinkConnectTest, CloseManuallyThenConnectFailsWithoutASocketUntilTheFlagIsCleared)
{
    TTestServer server;
    TTCPService& link = TradeLink(HostXml(server.Port()));
    // Switched on only so that CloseManually can be seen to switch it off.
    link.SetAutoReconnect(true);
    ASSERT_TRUE(link.Connect(true));
    std::unique_ptr<TTestPeer> peer = server.Accept();
    ASSERT_TRUE(peer);

    link.CloseManually();
    EXPECT_TRUE(peer->WaitClosed());
    EXPECT_FALSE(link.GetAutoReconnect());
    EXPECT_TRUE(link.GetManualDisconnect());
    ASSERT_TRUE(m_states.WaitFor(kLinkDisconnected));
    EXPECT_EQ(m_states.States().back().second, "主动断开与[<RED>交易</C>]的连接!");
    EXPECT_NE(LogText().find("[交易]:主动断开与服务器的连接"), std::string::npos);

    Entry().ConnectTimeOut = 300;
    const TClock::time_point start = TClock::now();
    EXPECT_FALSE(link.Connect(true));
    // The wait lasts the full ConnectTimeOut although no socket is opened: a manual disconnect
    // does not make a waiting Connect return early.
    EXPECT_GE(MsSince(start), 300);
    EXPECT_FALSE(server.Accept(100ms));
    TSocketPacket* packet = MakePacket(0x1001, "x");
    EXPECT_FALSE(link.Send(packet));
    EXPECT_EQ(link.StatusText(), "交易 手工断开!");
    EXPECT_FALSE(link.SendAndWait(packet, nullptr));
    packet->Release();

    // Clearing the flag only permits connecting again. Automatic reconnection stays off after
    // CloseManually, so the test asks for the connection itself.
    link.SetManualDisconnect(false);
    Entry().ConnectTimeOut = 1000;
    EXPECT_TRUE(link.Connect(true));
    EXPECT_TRUE(server.Accept());
}

TEST_F(LinkConnectTest, AServerThatClosesOrResetsTheConnectionDisconnectsTheLink)
{
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "close");
        m_service.Clear();
        TTestServer server;
        TTCPService& link = TradeLink(HostXml(server.Port()));
        ASSERT_TRUE(link.Connect(true));
        std::unique_ptr<TTestPeer> peer = server.Accept();
        ASSERT_TRUE(peer);
        // The recorder outlives the passes, so the second one still holds the first one's
        // disconnected notice. Waiting from this count on skips it.
        const size_t before = m_states.Count();
        if (reset)
            peer->Reset();
        else
            peer->Close();
        ASSERT_TRUE(m_states.WaitFor(kLinkDisconnected, 5s, before));
        EXPECT_FALSE(link.Connected());
        EXPECT_FALSE(EntryConnected());
        EXPECT_TRUE(PumpUntil([&] { return LogText().find("[交易].Execute.Except:") != std::string::npos; }, 2s));
    }
}

TEST_F(LinkConnectTest, SetAutoReconnectNeedsAPositiveAutoConnectTime)
{
    TTestServer server;
    TTCPService& link = TradeLink(HostXml(server.Port()));
    Entry().AutoConnectTime = 0;
    // With a time of 0 the request is ignored without an error, so the getter is the way to learn
    // whether it took effect.
    link.SetAutoReconnect(true);
    EXPECT_FALSE(link.GetAutoReconnect());
    Entry().AutoConnectTime = 100;
    link.SetAutoReconnect(true);
    EXPECT_TRUE(link.GetAutoReconnect());
    // Switching it on also asks for a connection.
    ASSERT_TRUE(m_states.WaitFor(kLinkConnected));
}

TEST_F(LinkConnectTest, ReconnectsAfterTheServerRestarts)
{
    TTestServer server;
    TTCPService& link = TradeLink(HostXml(server.Port()));
    link.AddModule(m_login.AsInterface());
    link.SetAutoReconnect(true);
    ASSERT_TRUE(link.Connect(true));
    std::unique_ptr<TTestPeer> peer = server.Accept();
    ASSERT_TRUE(peer);

    // The listener closes before the connection does. The other way round, the link could
    // reconnect at once and the failed attempt awaited below might never happen.
    server.Close();
    peer->Close();
    ASSERT_TRUE(m_states.WaitFor(kLinkDisconnected));
    const size_t afterDisconnect = m_states.Count();
    ASSERT_TRUE(m_states.WaitFor(kLinkFailed, 5s, afterDisconnect)); // while the server is down
    server.Reopen();
    peer = server.Accept(5s);
    ASSERT_TRUE(peer);
    std::string header, body;
    ASSERT_TRUE(peer->ReadTradeFrame(header, body));
    EXPECT_EQ(body, "user");
    // One login for each connection: the first one and the one after the restart.
    EXPECT_EQ(m_login.built, 2);
    ASSERT_TRUE(m_states.WaitFor(kLinkConnected, 5s, afterDisconnect));
    // The login reset the retry counter; the reconnection itself counts as one attempt.
    PumpUntil([&] { return link.RetryCount() == 1; }, 1s);
    // The result of the pump above is not used; this check decides, and on failure it shows the
    // count actually reached.
    EXPECT_EQ(link.RetryCount(), 1);
}

TEST_F(LinkConnectTest, TryLoginTimeThreeShowsTheStatusBarMessageAtTheFourthAttempt)
{
    TDebugCapture traces;
    TTestServer server;
    TTCPService& link = TradeLink(HostXml(server.Port()), "TryLoginTime=\"3\"");
    ASSERT_TRUE(link.Connect(true));
    std::unique_ptr<TTestPeer> peer = server.Accept();
    ASSERT_TRUE(peer);
    // Set before automatic reconnection is switched on, which needs a positive time. The pause
    // between attempts also gives the message time to be pumped before a fifth attempt is traced.
    Entry().AutoConnectTime = 300;
    link.SetAutoReconnect(true);
    server.Close();
    peer->Close();

    std::vector<std::string> tracesAtMessage;
    m_window.onMessage = [&](const TMainWindow::TMessage& m) {
        // The traces are copied at the first such message only, so attempts made while the test
        // goes on cannot slip into the comparison.
        if (m.message == 0x600 && tracesAtMessage.empty()) tracesAtMessage = traces.Lines();
    };
    ASSERT_TRUE(PumpUntil([&] { return m_window.Count(0x600, 1) > 0; }, 5s));
    link.SetAutoReconnect(false);
    // The pump above has already seen such a message, so the search finds one and the result can
    // be dereferenced.
    const TMainWindow::TMessage& shown = *std::find_if(m_window.messages.begin(), m_window.messages.end(),
                                                       [](const auto& m) { return m.message == 0x600; });
    EXPECT_EQ(shown.text, "[<GREEN>交易</C>]连接已被断开!!");
    auto traced = [&](const std::string& text) {
        return std::any_of(tracesAtMessage.begin(), tracesAtMessage.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(traced("正在尝试第3次登录交易"));
    EXPECT_TRUE(traced("正在尝试第4次登录交易"));
    // With a limit of 3, attempts 3 and 4 are traced by the time the message shows and attempt 5
    // is not, which ties the message to the fourth.
    EXPECT_FALSE(traced("正在尝试第5次登录交易"));
}

TEST_F(LinkConnectTest, NoMainWindowMeansNoActivityMessages)
{
    TTestServer server;
    // ShowTray is on as in the first test, where a message did arrive, so the missing window is
    // what keeps the list empty here.
    m_service.SetMainWindow(0);
    TTCPService& link = TradeLink(HostXml(server.Port()), "ShowTray=\"True\"");
    ASSERT_TRUE(link.Connect(true));
    // Posted messages arrive only while pumping; without this the empty list would prove nothing.
    m_mailbox.RunFor(100ms);
    EXPECT_TRUE(m_window.messages.empty());
}

TEST_F(LinkConnectTest, ServerTimeRunsOnFromTheValueSet)
{
    TTestServer server;
    TTCPService& link = TradeLink(HostXml(server.Port()));
    link.SetServerTime(45000.5);
    std::this_thread::sleep_for(20ms);
    const double t = link.GetServerTime();
    EXPECT_GT(t, 45000.5);
    // The value counts days: the 20 ms slept add about 0.00000023, and 1.0 / 24 leaves an hour of
    // room for a slow machine.
    EXPECT_LT(t, 45000.5 + 1.0 / 24);
    link.SetUserValue(7);
    EXPECT_EQ(link.GetUserValue(), 7);
    EXPECT_EQ(link.GetServerItem(), &Entry());
    // The link does not count references: both calls return -1, and its life ends with the
    // service's entries, not with a last Release.
    EXPECT_EQ(link.AddRef(), -1);
    EXPECT_EQ(link.Release(), -1);
}

} // namespace
} // namespace tradeshell
