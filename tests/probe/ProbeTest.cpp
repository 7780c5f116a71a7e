// tradeshell-probe against tradeshell-sim: answers and failure texts, registered packets, the
// connect race, a link that cannot connect, and the command line's errors.
#include "ProbeHarness.h"
#include "sim/SimHarness.h"

#include "text/Encoding.h"

#include <gtest/gtest.h>

namespace tradeshell::test {
namespace {

// Checks the probe as a user sees it, by its exit status and the JSON lines it prints. The tests
// that need a server start the simulator with a short script of replies, write an installation
// whose server entry holds the simulator's port, and run the probe on it with command line
// options. The simulator must have started before its port goes into the installation. Hosts that
// refuse, and an entry without hosts, take the simulator's place where connecting has to fail.
// Status 0 stands for a run that connected, 1 for one that could not, 2 for a bad command line or
// configuration.
TEST(Probe, PrintsAnswersFailureTextsAndSends)
{
    // The first rule sets header fields to distinct values, so that a mix-up between fields shows
    // in the checks below. The second carries a non-zero return code, which turns the reply into a
    // failure.
    TSimProcess sim({"--trade", "0"}, "on 0x1001 reply body \"登录成功\" trader \"T001\" sign 3 custom 7 word 513\n"
                                      "on 0x1002 reply body \"资金不足\" code 10023\n");
    ASSERT_TRUE(sim.Started());
    TProbeInstallation installation(ProbeHost(sim.Port()));
    // 4098 is 0x1002 in decimal, with an empty body after the colon: ids are taken in both
    // notations and printed in hexadecimal. A duration of 0 adds no listening time, yet both
    // answers must still be printed before the run ends.
    const TProbeResult result = installation.Probe(
        {"--request", "0x1001:616263", "--request", "4098:", "--send", "0x1003:00ff", "--duration", "0"});
    ASSERT_EQ(result.Status, 0) << result.Stdout << result.Stderr;

    const auto link = result.Events("link");
    ASSERT_EQ(link.size(), 1u);
    EXPECT_EQ(link[0]["Name"], "交易服务器");
    // State 0 followed by 1 is the course of a run that connects. The runs that cannot connect,
    // further down, give 0 and then 4.
    EXPECT_EQ(result.StateCodes(), (std::vector<int>{0, 1}));

    const auto answers = result.Events("answer");
    ASSERT_EQ(answers.size(), 2u) << result.Stdout;
    EXPECT_EQ(answers[0]["ProtocolID"], "0x1001");
    EXPECT_EQ(answers[0]["ok"], true);
    const TJsonLine& answer = answers[0]["answer"];
    EXPECT_EQ(answer["ProtocolID"], "0x1001");
    // Four characters of two bytes each in GB18030. The same text takes 12 bytes in the script's
    // UTF-8, so 8 shows that the size counts the bytes on the wire.
    EXPECT_EQ(answer["DataSize"], 8);
    EXPECT_EQ(answer["ReturnCode"], "00000");
    EXPECT_EQ(answer["MoreFollows"], "N");
    EXPECT_EQ(answer["SignState"], 3);
    // Compress and CustomMode are printed as strings, SignState and MarketWord as numbers; the
    // JSON comparison tells "7" from 7.
    EXPECT_EQ(answer["Compress"], "0");
    EXPECT_EQ(answer["CustomMode"], "7");
    // 513 is 0x0201, two different bytes, so a swapped byte order would show up as 258 (0x0102).
    EXPECT_EQ(answer["MarketWord"], 513);
    EXPECT_EQ(answer["TraderID"], "T001");
    // The body is printed as the hexadecimal form of the raw bytes, not as decoded text, so the
    // expected text has to be encoded first.
    EXPECT_EQ(answer["body"], HexOf(Utf8ToGb18030("登录成功")));

    // A failure answer: its body, decoded from GBK, is the link's error text.
    EXPECT_EQ(answers[1]["ProtocolID"], "0x1002");
    EXPECT_EQ(answers[1]["ok"], false);
    EXPECT_EQ(answers[1]["error"], "资金不足");
    // A failed request has its error in place of the answer object, not beside it.
    EXPECT_FALSE(answers[1].contains("answer"));

    const auto sent = result.Events("sent");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["ProtocolID"], "0x1003");
    // The body 00ff begins with a zero byte; code that took it for zero-terminated text would
    // report a size of 0.
    EXPECT_EQ(sent[0]["DataSize"], 2);
    EXPECT_EQ(sent[0]["ok"], true);

    // Calling back() on an empty vector is undefined, so this must stop the test first.
    ASSERT_FALSE(result.Lines.empty());
    EXPECT_EQ(result.Lines.back()["event"], "end");
    EXPECT_EQ(result.Lines.back()["connected"], true);
    EXPECT_EQ(result.Lines.back()["reason"], "duration");
}

TEST(Probe, PrintsOnlyRegisteredIdsWithSplitAnswersJoined)
{
    // The unregistered answer comes first on the connection, so it has been passed over by the
    // time the joined answer ends the run.
    TSimProcess sim({"--trade", "0"}, "on 0x1004 reply 0x3001 body \"other family\"\n"
                                      "on 0x1003 reply parts 3 of 10 bytes\n");
    ASSERT_TRUE(sim.Started());
    TProbeInstallation installation(ProbeHost(sim.Port()));
    // The count refers to joined packets: the three parts of the 0x1003 answer make one, which is
    // enough to end the run. The 60 seconds are only an upper limit, and the reason checked at the
    // end shows that they were not what stopped it.
    const TProbeResult result = installation.Probe({"--register", "0x1003", "--record-size", "0x1003:7", "--send",
                                                    "0x1004:", "--send", "0x1003:", "--count", "1", "--duration",
                                                    "60"});
    ASSERT_EQ(result.Status, 0) << result.Stdout << result.Stderr;
    const auto packets = result.Events("packet");
    ASSERT_EQ(packets.size(), 1u) << result.Stdout;
    EXPECT_EQ(packets[0]["ProtocolID"], "0x1003");
    // Each 10-byte part cut to the one whole record of 7 bytes, then joined.
    EXPECT_EQ(packets[0]["body"], HexOf(Pattern(7) + Pattern(7, 10) + Pattern(7, 20)));
    // Three parts of 7 bytes give 21, not the 30 that were sent: a record size of 7 fits once into
    // 10 bytes, and the last 3 bytes of each part are dropped. The size thus follows the joined
    // body, although other header fields stay those of the first part.
    EXPECT_EQ(packets[0]["DataSize"], 21);
    EXPECT_EQ(packets[0]["MoreFollows"], "Y"); // the joined packet keeps the first part's header
    EXPECT_EQ(result.Lines.back()["reason"], "count");
}

TEST(Probe, StopsAtTheCountEvenWithinABatch)
{
    // The simulator streams these packets by itself, so the probe registers the id and sends
    // nothing.
    TSimProcess sim({"--trade", "0"}, "stream 0x2001 rate 0 body-size 16\n");
    ASSERT_TRUE(sim.Started());
    TProbeInstallation installation(ProbeHost(sim.Port()));
    const TProbeResult result = installation.Probe({"--register", "0x2001", "--count", "5", "--duration", "60"});
    ASSERT_EQ(result.Status, 0) << result.Stderr;
    const auto packets = result.Events("packet");
    // Exactly five, not at least five: packets that arrive together with the fifth must be neither
    // printed nor counted in "received".
    ASSERT_EQ(packets.size(), 5u);
    for (const TJsonLine& packet : packets) EXPECT_EQ(packet["ProtocolID"], "0x2001");
    EXPECT_EQ(result.Lines.back()["received"], 5);
    EXPECT_EQ(result.Lines.back()["reason"], "count");
}

TEST(Probe, RaceShowsTheRefusingHostBesideTheOneThatAnswered)
{
    TSimProcess sim({"--trade", "0"}, "echo\n");
    ASSERT_TRUE(sim.Started());
    const int refusing = RefusingPort();
    // The order of the entries fixes the host numbers: the refusing one is 0, the simulator is 1.
    // With the refusing host first, a probe that tried only the first entry would fail here.
    TProbeInstallation installation(ProbeHost(refusing, "电信") + ProbeHost(sim.Port(), "联通"));
    const TProbeResult result = installation.Probe({"--duration", "0"});
    // One host that answers is enough for status 0, whatever happened to the other.
    ASSERT_EQ(result.Status, 0) << result.Stdout << result.Stderr;

    const auto races = result.Events("race");
    ASSERT_EQ(races.size(), 1u) << result.Stdout;
    const TJsonLine& hosts = races[0]["hosts"];
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[0]["host"], 0);
    EXPECT_EQ(hosts[0]["WAY"], "电信");
    EXPECT_EQ(hosts[0]["IP"], "127.0.0.1");
    EXPECT_EQ(hosts[0]["Port"], refusing);
    EXPECT_EQ(hosts[0]["connected"], false);
    EXPECT_EQ(hosts[0]["chosen"], false);
    // "error" is the fixed text for the user and "cause" the underlying reason. The cause is only
    // searched for "refused", which leaves the rest of its wording free.
    EXPECT_EQ(hosts[0]["error"], "无法与服务器建立连接");
    EXPECT_NE(hosts[0]["cause"].get<std::string>().find("refused"), std::string::npos) << hosts[0];
    EXPECT_EQ(hosts[1]["WAY"], "联通");
    EXPECT_EQ(hosts[1]["Port"], sim.Port());
    EXPECT_EQ(hosts[1]["connected"], true);
    EXPECT_EQ(hosts[1]["chosen"], true);
    EXPECT_FALSE(hosts[1].contains("error"));
    // The time differs from run to run, so only its type can be checked.
    EXPECT_TRUE(hosts[1]["ms"].is_number());
}

TEST(Probe, ExitsOneWhenItCannotConnectAndReportsTheSkippedSends)
{
    // RaceHosts is the expected length of the race's host list. An empty Note means that the event
    // has no note, or an empty one.
    struct TCase {
        const char* Name;
        std::string Hosts;
        size_t RaceHosts;
        std::string Note, Reason;
    };
    const TCase cases[] = {
        {"a host that refuses", ProbeHost(RefusingPort()), 1, "", "not connected"},
        {"an entry without hosts", "", 0, "the server entry has no hosts", "no hosts"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TProbeInstallation installation(c.Hosts);
        // One send of each kind, because they report differently: --request prints an "answer"
        // line, --send a "sent" line. No duration is given, so the probe has to end by itself
        // after the failure.
        const TProbeResult result = installation.Probe({"--request", "0x1001:00", "--send", "0x1002:"});
        EXPECT_EQ(result.Status, 1) << result.Stdout << result.Stderr;
        EXPECT_EQ(result.StateCodes(), (std::vector<int>{0, 4}));
        const auto states = result.Events("state");
        ASSERT_EQ(states.size(), 2u);
        // The link's own text, also for an entry without hosts.
        EXPECT_EQ(states[1]["text"], "连接[<RED>交易服务器</C>]超时");
        const auto races = result.Events("race");
        // The race event appears even when there was nothing to race; its host list is then empty
        // and the note gives the reason.
        ASSERT_EQ(races.size(), 1u);
        EXPECT_EQ(races[0]["hosts"].size(), c.RaceHosts);
        // value() supplies the default when the key is absent, so a missing note does not raise an
        // exception.
        EXPECT_EQ(races[0].value("note", ""), c.Note);
        // Nothing is sent without a connection, and each send says so.
        const auto answers = result.Events("answer"), sent = result.Events("sent");
        ASSERT_EQ(answers.size(), 1u);
        ASSERT_EQ(sent.size(), 1u);
        for (const TJsonLine& line : {answers[0], sent[0]}) {
            EXPECT_EQ(line["ok"], false) << line;
            EXPECT_EQ(line["skipped"], true) << line;
            EXPECT_FALSE(line["error"].get<std::string>().empty()) << line;
        }
        ASSERT_FALSE(result.Lines.empty());
        EXPECT_EQ(result.Lines.back()["connected"], false);
        EXPECT_EQ(result.Lines.back()["reason"], c.Reason);
    }
}

TEST(Probe, UsageAndConfigurationErrorsExitTwo)
{
    // A port that refuses keeps the statuses apart: should a bad command line get as far as
    // connecting, the probe would end with 1 instead of 2.
    TProbeInstallation installation(ProbeHost(RefusingPort()));
    TTempDir empty, noServers;
    noServers.WriteGbk("Network.xml", "<Network/>");
    // The cases append names to this path without a separator, so they rely on it ending in a
    // slash.
    const std::string dir = installation.Dir().Dir();
    struct TCase {
        std::vector<std::string> Args;
        std::string Message;
        // The last three rows set this to false: their command lines are well formed, and the
        // fault lies in the network configuration.
        bool Usage = true; // a usage error, with its pointer to --help
    };
    // Several values sit one step past their limit: 0x10000 is 65536 against 65535, 16777217 bytes
    // against 16777216, a TraderID of 17 bytes against 16, and a header length of 33 against 32.
    // When a limit changes, its row must change with it.
    const TCase cases[] = {
        {{}, "PROGRAM_DIR and KIND are needed"},
        {{dir}, "KIND is needed"},
        {{dir, "Trade", "extra"}, "unexpected argument extra"},
        {{dir, "Trade", "--frobnicate"}, "unknown option --frobnicate"},
        {{dir, "Trade", "--register"}, "--register needs a value (ID)"},
        // The next option is not taken as the value.
        {{dir, "Trade", "--register", "--count", "3"}, "--register needs a value (ID)"},
        {{dir, "Trade", "--duration", "--help-me"}, "--duration needs a value (SECONDS)"},
        {{dir, "Trade", "--auto-reconnect=1"}, "--auto-reconnect takes no value"},
        {{dir, "Trade", "--register", "0x10000"}, "the id is 0..65535"},
        {{dir, "Trade", "--register", "12ab"}, "the id is 0..65535"},
        {{dir, "Trade", "--send", "0x1001:ABC"}, "even number of hexadecimal digits"},
        {{dir, "Trade", "--send", "0x1001:@" + dir + "missing.bin"}, "no such file: " + dir + "missing.bin"},
        {{dir, "Trade", "--send", "0x1001:size=12x"}, "size=N takes a number of bytes"},
        {{dir, "Trade", "--send", "0x1001:size=16777217"}, "a body holds at most 16777216 bytes"},
        {{dir, "Trade", "--request", "0x1001"}, "expected ID:HEX, ID:@FILE or ID:size=N"},
        {{dir, "Trade", "--keep-alive", "0x0F01"}, "expected ID:HEX"},
        {{dir, "Trade", "--record-size", "0x1001:-1"}, "the record size is 0 to 65535"},
        {{dir, "Trade", "--header-length=33"}, "the header length is 1 to 32"},
        {{dir, "Trade", "--duration", "-1"}, "the duration is a number of seconds"},
        {{dir, "Trade", "--count", "0"}, "the count is a whole number, 1 or more"},
        {{dir, "Trade", "--cancel-after", "-5"}, "a number of milliseconds"},
        {{dir, "Trade", "--pause", "x"}, "a number of milliseconds"},
        {{dir, "Trade", "--trader-id", "12345678901234567"}, "the TraderID holds at most 16 bytes"},
        {{dir, "Trade", "--compress", "10"}, "--compress 10: one character"},
        {{dir + "missing/", "Trade"}, "no such folder: " + dir + "missing/"},
        {{dir, "Market"}, "网络配置文件[" + dir + "Network.xml]中没有类型为[Market]的服务器!已有的类型:[Trade]", false},
        {{noServers.Dir(), "Trade"}, "网络配置文件[" + noServers.Dir() + "Network.xml]中没有任何服务器!", false},
        {{empty.Dir(), "Trade"}, "网络配置文件[" + empty.Dir() + "Network.xml]不存在!", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message);
        // RunProbe takes the whole command line, which lets a case leave out the folder or the
        // kind.
        const TProbeResult result = TProbeInstallation::RunProbe(c.Args, empty);
        EXPECT_EQ(result.Status, 2);
        // Errors go to stderr alone, so a program that reads the JSON lines from stdout finds
        // none.
        EXPECT_EQ(result.Stdout, "");
        EXPECT_TRUE(result.Stderr.starts_with("tradeshell-probe: ")) << result.Stderr;
        EXPECT_NE(result.Stderr.find(c.Message), std::string::npos) << result.Stderr;
        // One line for the error and, for a usage error, one pointing to --help; never the usage.
        const std::string pointer = c.Usage ? "Run \"tradeshell-probe --help\" for the options.\n" : "";
        // Compares all that follows the first line. If there were no line break, find() would give
        // npos, adding 1 would wrap to 0, and the whole text would be compared, which fails as it
        // should.
        EXPECT_EQ(result.Stderr.substr(result.Stderr.find('\n') + 1), pointer) << result.Stderr;
    }

    // --help needs neither folder nor kind, although the same command line without it is the first
    // error case above.
    const TProbeResult help = TProbeInstallation::RunProbe({"--help"}, empty);
    EXPECT_EQ(help.Status, 0);
    for (const char* option :
         {"--header-length", "--record-size", "--register", "--send", "--request", "--pause", "--close-manually",
          "--connect", "--reopen", "--cancel-after", "--trader-id", "--compress", "--more-follows", "--custom-mode",
          "--keep-alive", "--auto-reconnect", "--duration", "--count", "--help"})
        EXPECT_NE(help.Stdout.find(option), std::string::npos) << option;
}

} // namespace
} // namespace tradeshell::test
