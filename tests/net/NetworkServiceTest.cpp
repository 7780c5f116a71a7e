/*
 * Checks how a Network.xml becomes server entries with hosts, and what else a load leaves behind.
 * Each fixture test writes a small file into a temporary directory, has TNetworkService::Load read
 * it, and then looks at the entries, at the way list in m_config or at the objects published in
 * m_store. The tables mostly put one case into one entry, so that entry i answers for case i.
 * Malformed and missing files are judged by the exact text of the EShellError they raise. The URL
 * parsing functions are tested directly, without a file.
 */
#include "net/NetworkService.h"

#include "net/HostAddress.h"
#include "startup/DataProvider.h"
#include "startup/Errors.h"
#include "startup/SystemConfig.h"
#include "support/TempDir.h"

#include <tradeshell/datainfo.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tradeshell {
namespace {

using test::TTempDir;

// GoogleTest builds a new fixture object for each test, so directory, configuration, store and
// service start fresh and nothing carries over from one test to the next.
class NetworkServiceTest : public ::testing::Test {
protected:
    // Writes Network.xml (GBK unless bytes are given as they stand) and loads it.
    void LoadGbk(const std::string& xml)
    {
        m_dir.WriteGbk("Network.xml", xml);
        m_service.Load(Path(), m_config, m_store);
    }
    void LoadBytes(const std::string& bytes)
    {
        m_dir.WriteBytes("Network.xml", bytes);
        m_service.Load(Path(), m_config, m_store);
    }
    // The message of the EShellError that loading these bytes raises.
    std::string LoadError(const std::string& bytes)
    {
        m_dir.WriteBytes("Network.xml", bytes);
        try {
            m_service.Load(Path(), m_config, m_store);
        } catch (const EShellError& e) {
            // Only EShellError is turned into text. An exception of another type passes through
            // and fails the test.
            return e.what();
        }
        return "(no error)";
    }
    std::string Path() const { return m_dir.PathOf("Network.xml"); }
    // Throws on a missing entry instead of returning a null reference, so a wrong index is
    // reported as a failure of that test and the run goes on.
    TServerItem& Entry(int index)
    {
        TServerItem* item = m_service.ServerItem(index);
        if (!item) throw std::runtime_error("no entry " + std::to_string(index));
        return *item;
    }

    // Members are built in the order of declaration, and m_config is initialized from m_dir, so
    // m_dir has to stay above it.
    TTempDir m_dir;
    TSystemConfigHolder m_config{m_dir.Dir()};
    TDataProvider m_store;
    TNetworkService m_service{nullptr};
};

TEST_F(NetworkServiceTest, EntryWithoutAttributesTakesTheDefaults)
{
    LoadGbk("<Network><Server/></Network>");
    ASSERT_EQ(m_service.ServerCount(), 1);
    const TServerItem& s = Entry(0);
    EXPECT_EQ(s.Id, 0);
    // Absent texts are empty strings, not null pointers, so users of an entry can read them
    // without a null check.
    for (const char* text : {s.Kind, s.Name, s.ShortName, s.Params, s.DebugFilter}) {
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "");
    }
    // The default of True stays in force with no host at all; it is a single host that switches it
    // off.
    EXPECT_TRUE(s.RandomMode);
    EXPECT_EQ(s.RandomTimeOut, 200);
    EXPECT_EQ(s.SelectMode, 1);
    EXPECT_EQ(s.RandomWaitTimeOut, 2000);
    EXPECT_EQ(s.AutoConnectTime, 5000);
    EXPECT_EQ(s.ConnectTimeOut, 15000);
    EXPECT_EQ(s.ReadTimeOut, 30000);
    EXPECT_EQ(s.KeepOnLine, 15000);
    EXPECT_EQ(s.RecvMultiPacketTimeOut, 10000);
    EXPECT_FALSE(s.HostEncrypt);
    EXPECT_FALSE(s.ShowTray);
    EXPECT_EQ(s.TryLoginTime, 0);
    EXPECT_FALSE(s.Debug);
    EXPECT_TRUE(s.Main);
    EXPECT_EQ(s.MTI, 0);
    EXPECT_EQ(s.HostCount, 0);
    // Run-time state stays untouched until a link exists.
    EXPECT_FALSE(s.LinkExists);
    EXPECT_FALSE(s.Connected);
    EXPECT_EQ(s.LastSendTick, 0u);
    EXPECT_EQ(s.LastRecvTick, 0u);
    EXPECT_EQ(s.PacketsSent + s.BytesSent + s.PacketsDispatched + s.BytesDispatched, 0);
}

TEST_F(NetworkServiceTest, IntegerAttributesAreDefaultedAndClamped)
{
    struct TCase {
        const char* attribute;
        const char* text;
        // A pointer to member lets one loop read a different field for each case.
        int32_t TServerItem::*field;
        int32_t expected;
    };
    // Text that is no number, or does not fit 32 bits, takes the default, while a readable number
    // below the minimum is raised to it. So ReadTimeOut "-1" gives 3000 but "12abc" gives 30000,
    // and 99999999999 gives the default 10000. One sign is accepted, two are not. The last case
    // uses character references because an XML parser turns a literal line break in an attribute
    // into a space.
    const std::vector<TCase> cases = {
        {"AutoConnectTime", "0", &TServerItem::AutoConnectTime, 3000},
        {"AutoConnectTime", "500", &TServerItem::AutoConnectTime, 3000},
        {"AutoConnectTime", "2999", &TServerItem::AutoConnectTime, 3000},
        {"AutoConnectTime", "4000", &TServerItem::AutoConnectTime, 4000},
        {"AutoConnectTime", "soon", &TServerItem::AutoConnectTime, 5000},
        {"ConnectTimeOut", "1000", &TServerItem::ConnectTimeOut, 3000},
        {"ConnectTimeOut", "20000", &TServerItem::ConnectTimeOut, 20000},
        {"ConnectTimeOut", "", &TServerItem::ConnectTimeOut, 15000},
        {"ReadTimeOut", "-1", &TServerItem::ReadTimeOut, 3000},
        {"ReadTimeOut", "12abc", &TServerItem::ReadTimeOut, 30000},
        {"RecvMultiPacketTimeOut", "4999", &TServerItem::RecvMultiPacketTimeOut, 5000},
        {"RecvMultiPacketTimeOut", "99999999999", &TServerItem::RecvMultiPacketTimeOut, 10000},
        {"RandomTimeOut", "-5", &TServerItem::RandomTimeOut, 0},
        {"RandomTimeOut", " 300 ", &TServerItem::RandomTimeOut, 300},
        {"KeepOnLine", "100", &TServerItem::KeepOnLine, 100}, // not clamped
        {"KeepOnLine", "x", &TServerItem::KeepOnLine, 15000},
        {"SelectMode", "+2", &TServerItem::SelectMode, 2},
        {"RandomWaitTimeOut", "0", &TServerItem::RandomWaitTimeOut, 0},
        {"TryLoginTime", "3", &TServerItem::TryLoginTime, 3},
        {"MTI", "7", &TServerItem::MTI, 7},
        {"MTI", "+-7", &TServerItem::MTI, 0},
        {"TryLoginTime", "&#10;4&#13;&#1;", &TServerItem::TryLoginTime, 4}, // line breaks are blanks here
    };
    std::string xml = "<Network>";
    // Each case becomes its own element with a single attribute, so the other attributes of that
    // entry are absent and cannot affect the result.
    for (const TCase& c : cases) xml += std::string("<S ") + c.attribute + "=\"" + c.text + "\"/>";
    LoadGbk(xml + "</Network>");
    ASSERT_EQ(m_service.ServerCount(), int(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].attribute) + "=\"" + cases[i].text + "\"");
        EXPECT_EQ(Entry(int(i)).*cases[i].field, cases[i].expected);
    }
}

TEST_F(NetworkServiceTest, BooleansAreTrueOnlyForTrueInAnyCase)
{
    struct TCase {
        const char* text;
        bool expected;
    };
    // Unlike the integers, booleans are not trimmed: " True" with its leading blank is false. So
    // is an empty value, even for Main and RandomMode, whose default when absent is true.
    const std::vector<TCase> cases = {{"True", true},   {"TRUE", true}, {"true", true}, {"False", false},
                                      {"1", false},     {"yes", false}, {"", false},    {" True", false}};
    std::string xml = "<Network>";
    for (const TCase& c : cases) {
        std::string v = std::string("\"") + c.text + "\"";
        // Two hosts are needed here, because an entry with just one has RandomMode turned off
        // whatever its attribute says.
        xml += "<S ShowTray=" + v + " Main=" + v + " Debug=" + v + " HostEncrypt=" + v + " RandomMode=" + v +
               "><Host/><Host/></S>";
    }
    LoadGbk(xml + "</Network>");
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string("\"") + cases[i].text + "\"");
        const TServerItem& s = Entry(int(i));
        EXPECT_EQ(s.ShowTray, cases[i].expected);
        EXPECT_EQ(s.Main, cases[i].expected);
        EXPECT_EQ(s.Debug, cases[i].expected);
        EXPECT_EQ(s.HostEncrypt, cases[i].expected);
        EXPECT_EQ(s.RandomMode, cases[i].expected);
    }
}

TEST_F(NetworkServiceTest, EveryChildElementOfTheRootIsAnEntry)
{
    // The element names differ on purpose, since a child counts whatever it is called. Text,
    // comments and the CDATA section are no elements and use up no index, so the Ids run 0, 1.
    LoadGbk("<?xml version=\"1.0\"?>\n<!-- servers -->\n<Network>text<!-- note -->\n"
            "  <Trade Kind=\"Trade\" Name=\"交易\" ShortName=\"交\"/>\n"
            "  <Anything Kind=\"Market\" Name=\"行情\"/>\n"
            "  <![CDATA[<NotAnEntry/>]]>\n"
            "</Network>");
    ASSERT_EQ(m_service.ServerCount(), 2);
    EXPECT_EQ(Entry(0).Id, 0);
    EXPECT_STREQ(Entry(0).Kind, "Trade");
    EXPECT_STREQ(Entry(0).ShortName, "交");
    EXPECT_EQ(Entry(1).Id, 1);
    EXPECT_STREQ(Entry(1).Kind, "Market");
    EXPECT_STREQ(Entry(1).ShortName, "行情"); // defaults to the Name
    // An index outside the list, on either side, yields null and does not throw.
    EXPECT_EQ(m_service.ServerItem(-1), nullptr);
    EXPECT_EQ(m_service.ServerItem(2), nullptr);
}

TEST_F(NetworkServiceTest, HostsTakeTheirOwnValuesOrTheEntrys)
{
    // The host tag matches in any case, but "Hosts" is another name and is skipped, which leaves
    // four hosts.
    LoadGbk("<Network>\n"
            "<S Kind=\"Trade\" Name=\"交易\" ShowTray=\"True\" HostEncrypt=\"True\" ConnectTimeOut=\"1000\"\n"
            "   ReadTimeOut=\"40000\" KeepOnLine=\"20000\" RecvMultiPacketTimeOut=\"6000\">\n"
            "  <Params>p=1</Params>\n"
            "  <Host WAY=\"电信\" IP=\"10.0.0.1\" Port=\"9001\"/>\n"
            "  <HOST ConnectTimeOut=\"20000\" ReadTimeOut=\"100\" KeepOnLine=\"5\" RecvPacketTimeOut=\"100\"\n"
            "        HostEncrypt=\"no\"/>\n"
            "  <host ConnectTimeOut=\"1000\" ReadTimeOut=\"x\" KeepOnLine=\"x\" RecvPacketTimeOut=\"x\"/>\n"
            "  <host ConnectTimeOut=\"x\"/>\n"
            "  <Hosts IP=\"not a host\"/>\n"
            "</S>\n"
            "</Network>");
    const TServerItem& s = Entry(0);
    ASSERT_EQ(s.HostCount, 4);
    EXPECT_EQ(s.ConnectTimeOut, 3000);

    struct TExpected {
        int32_t connect, read, keep, recv;
        bool encrypt;
    };
    // A host inherits only where its attribute is absent. One that is present but unreadable takes
    // the built-in default, not the entry's value: ReadTimeOut "x" on the third host gives 30000
    // although the entry says 40000. Inherited values are the clamped ones, so the entry's
    // ConnectTimeOut of 1000 reaches the first host as 3000.
    const TExpected expected[] = {
        {3000, 40000, 20000, 6000, true},  // all from the entry
        {20000, 3000, 5, 100, false},      // own values; RecvPacketTimeOut is not clamped
        {3000, 30000, 15000, 10000, true}, // own values clamped or, unreadable, defaulted
        {15000, 40000, 20000, 6000, true},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("host " + std::to_string(i));
        const THostItem& h = s.Hosts[i];
        EXPECT_EQ(h.ConnectTimeOut, expected[i].connect);
        EXPECT_EQ(h.ReadTimeOut, expected[i].read);
        EXPECT_EQ(h.KeepOnLine, expected[i].keep);
        EXPECT_EQ(h.RecvPacketTimeOut, expected[i].recv);
        EXPECT_EQ(h.HostEncrypt, expected[i].encrypt);
        EXPECT_STREQ(h.Kind, "Trade");
        EXPECT_STREQ(h.Name, "交易");
        EXPECT_STREQ(h.ShortName, "交易");
        EXPECT_STREQ(h.Params, "p=1");
        EXPECT_TRUE(h.ShowTray);
        for (const char* text : {h.WAY, h.IP, h.URL}) EXPECT_NE(text, nullptr);
    }
    EXPECT_STREQ(s.Hosts[0].WAY, "电信");
    EXPECT_STREQ(s.Hosts[0].IP, "10.0.0.1");
    EXPECT_EQ(s.Hosts[0].Port, 9001);
    EXPECT_STREQ(s.Hosts[1].IP, "");
}

TEST_F(NetworkServiceTest, OneHostTurnsRandomModeOff)
{
    // Entries with one, two and no hosts: only the count of exactly one overrides the attribute.
    LoadGbk("<Network>"
            "<S RandomMode=\"True\"><Host/></S>"
            "<S RandomMode=\"True\"><Host/><Host/></S>"
            "<S RandomMode=\"True\"/>"
            "</Network>");
    EXPECT_FALSE(Entry(0).RandomMode);
    EXPECT_TRUE(Entry(1).RandomMode);
    EXPECT_TRUE(Entry(2).RandomMode);
}

TEST(NetworkUrl, PortAndHostFromUrl)
{
    struct TCase {
        const char* url;
        bool hasPort;
        int32_t port;
        const char* host;
    };
    // The host is what stands between "//" and the next ":" or "/", with blanks and line breaks
    // dropped. A ":" in that part means there is a port, and a port that cannot be read, or is
    // empty, becomes 8095 and still counts as found. Text without "//" yields no host.
    const TCase cases[] = {
        {"http://trade.example.com:9000/login", true, 9000, "trade.example.com"},
        {"tcp://10.0.0.1:9000", true, 9000, "10.0.0.1"},
        {"tcp:// 10.0.0.1 : 9000 /", true, 9000, "10.0.0.1"},
        {"http://trade.example.com/login", false, 0, "trade.example.com"},
        {"http://trade.example.com", false, 0, "trade.example.com"},
        {"http://host:port/x", true, 8095, "host"},
        {"http://host:/x", true, 8095, "host"},
        {"http://host:\r\n9000\t/x", true, 9000, "host"},
        {"http://host:+-9000/x", true, 8095, "host"},
        {"http://host/x:9000", false, 0, "host"}, // a ":" in the path is not a port
        {"host:9000", false, 0, ""},              // no "/" at all
        {"", false, 0, ""},
        {"a/", false, 0, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.url);
        int32_t port = 0;
        EXPECT_EQ(PortFromUrl(c.url, port), c.hasPort);
        // With no port found, only the return value matters; what is left in the variable is not
        // checked.
        if (c.hasPort) {
            EXPECT_EQ(port, c.port);
        }
        EXPECT_EQ(HostFromUrl(c.url), c.host);
    }
}

TEST_F(NetworkServiceTest, HostPortComesFromUrlThenHostThenEntry)
{
    LoadGbk("<Network><S Port=\"7000\">"
            "<Host URL=\"http://h:9000/x\" Port=\"1\"/>"
            "<Host URL=\"http://h/x\" Port=\"1\"/>"
            "<Host URL=\"http://h:abc/x\" Port=\"1\"/>"
            "<Host URL=\"h:9000\" Port=\"1\"/>"
            "<Host URL=\"http://h/x\"/>"
            "<Host Port=\"bad\"/>"
            "</S><S><Host/></S></Network>");
    const TServerItem& s = Entry(0);
    ASSERT_EQ(s.HostCount, 6);
    // In order: the URL's port wins; a URL without one leaves the host's 1; "abc" counts as a port
    // and gives 8095, ahead of the host's 1; "h:9000" has no "/" and so no port; the last two fall
    // back to the entry's 7000, one with Port absent and one with it unreadable.
    const int32_t expected[] = {9000, 1, 8095, 1, 7000, 7000};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s.Hosts[i].Port, expected[i]) << "host " << i;
    // With no port given at any level the result is 0.
    EXPECT_EQ(Entry(1).Hosts[0].Port, 0);
}

TEST_F(NetworkServiceTest, ParamsTextAndItsBase64Form)
{
    struct TCase {
        std::string element;
        std::string expected;
    };
    // "中文" in GBK is D6 D0 CE C4, Base64 1tDOxA==; in UTF-8 5Lit5paH.
    const std::vector<TCase> cases = {
        {"<Params Encrypt=\"True\">YW\n        Jj</Params>", "abc"},
        {"<Params Encrypt=\"true\">YWI=</Params>", "ab"}, // padding leaves no zero byte behind
        {"<Params Encrypt=\"True\">Y!W*J j</Params>", "abc"},
        {"<Params Encrypt=\"True\">1tDOxA==</Params>", "中文"},
        {"<Params Encrypt=\"True\">5Lit5paH</Params>", "中文"},
        {"<Params Encrypt=\"True\">YWJjAAA=</Params>", "abc"},
        {"<Params Encrypt=\"True\">YWI</Params>", "ab"}, // unpadded
        {"<Params Encrypt=\"True\">YWJ=</Params>", "ab"}, // spare bits set
        {"<Params Encrypt=\"True\"></Params>", ""},
        {"<Params>\n    YWJj\n  </Params>", "YWJj"},
        {"<Params Encrypt=\"False\">a=1;b=中</Params>", "a=1;b=中"},
        {"", ""},
    };
    std::string xml = "<Network>";
    // The bare Host lets the loop also check that a host receives the decoded text, not the raw
    // element.
    for (const TCase& c : cases) xml += "<S>" + c.element + "<Host/></S>";
    LoadGbk(xml + "</Network>");
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].element);
        EXPECT_EQ(std::string(Entry(int(i)).Params), cases[i].expected);
        EXPECT_EQ(std::string(Entry(int(i)).Hosts[0].Params), cases[i].expected);
    }
}

TEST_F(NetworkServiceTest, WaysAreAddedOnceInOrderOfFirstAppearance)
{
    // A way already in the list before the load keeps its first place and is not added again.
    m_config.WayList().Add(std::string("联通"));
    LoadGbk("<Network>"
            "<S><Host WAY=\"电信\"/><Host WAY=\"联通\"/><Host WAY=\"电信\"/><Host WAY=\"\"/><Host WAY=\"  \"/>"
            "<Host/></S>"
            "<S><Host WAY=\"移动\"/><Host WAY=\"电信\"/></S>"
            "</Network>");
    // Empty, blank and absent WAY values add nothing, and 电信 appears once although three hosts in
    // two entries name it.
    EXPECT_EQ(m_config.WayList().Items(), (std::vector<std::string>{"联通", "电信", "移动"}));
}

TEST_F(NetworkServiceTest, EntriesWithHostsArePublishedUnderTheirKind)
{
    LoadGbk("<Network>"
            "<S Kind=\"Trade\"><Host/><Host/></S>"
            "<S Kind=\"Market\"><Host/></S>"
            "<S Kind=\"Empty\"/>"
            "</Network>");
    const struct {
        const char* kind;
        int index;
    } published[] = {{"Trade", 0}, {"Market", 1}};
    for (const auto& p : published) {
        SCOPED_TRACE(p.kind);
        TDataInfoValue value;
        ASSERT_TRUE(m_store.GetData(p.kind, *value.Reset()));
        EXPECT_EQ(value.Get().Kinds, kInfoObj);
        // The store holds the address of the service's own entry, not of a copy, so both lead to
        // the same object.
        EXPECT_EQ(value.Get().ObjValue, m_service.ServerItem(p.index));
    }
    // An entry without hosts is still in the service but is not published. The count of 2 shows
    // that nothing else was stored either.
    EXPECT_EQ(m_store.IndexOf("Empty"), -1);
    EXPECT_EQ(m_store.Count(), 2u);
}

TEST_F(NetworkServiceTest, ChineseTextsInEveryEncoding)
{
    const std::string body = "<Network><S Name=\"交易服务器\" DebugFilter=\"委托\"><Host WAY=\"电信\"/></S></Network>";
    struct TCase {
        const char* label;
        std::string bytes;
    };
    // A file with neither declaration nor byte-order mark is read as GBK, although XML itself
    // would assume UTF-8. A byte-order mark alone is enough to select UTF-8.
    const TCase cases[] = {
        {"GBK without a declaration", Utf8ToGb18030(body)},
        {"GBK declared", Utf8ToGb18030("<?xml version=\"1.0\" encoding=\"GBK\"?>\n" + body)},
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body},
        {"UTF-8 with a byte-order mark", std::string(kUtf8Bom) + body},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Drops the previous case's entries, so that the count of 1 below speaks for this file
        // alone.
        m_service.Clear();
        LoadBytes(c.bytes);
        ASSERT_EQ(m_service.ServerCount(), 1);
        EXPECT_STREQ(Entry(0).Name, "交易服务器");
        EXPECT_STREQ(Entry(0).ShortName, "交易服务器");
        EXPECT_STREQ(Entry(0).DebugFilter, "委托");
        EXPECT_STREQ(Entry(0).Hosts[0].WAY, "电信");
    }
}

TEST_F(NetworkServiceTest, MissingFileIsReportedByName)
{
    try {
        m_service.Load(Path(), m_config, m_store);
        // Reached only if Load returns normally; without it a load that raised nothing would pass
        // unnoticed.
        FAIL() << "no error";
    } catch (const EShellError& e) {
        EXPECT_EQ(std::string(e.what()), "网络配置文件[" + Path() + "]不存在!");
    }
    EXPECT_EQ(m_service.ServerCount(), 0);
}

TEST_F(NetworkServiceTest, MalformedFileIsReportedWithLineAndColumn)
{
    struct TCase {
        std::string bytes;
        const char* where;
        const char* description;
    };
    // In the GBK case the unquoted x is the 19th character of its line; the two Chinese characters
    // take four bytes, so a byte count would say 21. In the third case the column points at the
    // name after "</", not at the bracket.
    const std::vector<TCase> cases = {
        {"", "第1行第1列", "No document element found"},
        {"<!-- only a comment -->\n", "第2行第1列", "No document element found"},
        {"<Network>\n  <S Name=\"a\">\n</Network>", "第3行第3列", "Start-end tags mismatch"},
        // Columns count characters, not bytes: the GBK name is two characters wide.
        {Utf8ToGb18030("<Network>\n<S Name=\"交易\" Kind=x/>\n</Network>"), "第2行第19列",
         "Error parsing element attribute"},
        {"<Network><S/>", "第1行第13列", "Start-end tags mismatch"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(LoadError(c.bytes),
                  "网络配置文件[" + Path() + "]格式错误:" + c.where + "," + c.description);
    }
    // An unknown encoding is reported without line and column, as the text cannot be decoded to
    // count them.
    EXPECT_EQ(LoadError("<?xml version=\"1.0\" encoding=\"no-such-code\"?><Network/>"),
              "网络配置文件[" + Path() + "]格式错误:不支持的字符编码");
    // Several of the files above hold an entry before the point of failure, yet none of it stays
    // in the service or the store.
    EXPECT_EQ(m_service.ServerCount(), 0);
    EXPECT_EQ(m_store.Count(), 0u);
}

TEST_F(NetworkServiceTest, ClearFreesTheEntries)
{
    LoadGbk("<Network><S/><S/></Network>");
    ASSERT_EQ(m_service.ServerCount(), 2);
    m_service.Clear();
    EXPECT_EQ(m_service.ServerCount(), 0);
    // After Clear, index 0 is out of range like any other and gives null.
    EXPECT_EQ(m_service.ServerItem(0), nullptr);
}

} // namespace
} // namespace tradeshell
