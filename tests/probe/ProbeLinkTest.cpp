// tradeshell-probe driving what a link does beyond plain sends: a server that closes at once, the
// body size limit on both links, header fields, keep-alive, automatic reconnection, a manual close
// and new connects, cancelled waits, and ports that cannot be read.
#include "ProbeHarness.h"
#include "sim/SimHarness.h"

#include <gtest/gtest.h>

namespace tradeshell::test {
namespace {

// Drives the probe program over a real local connection to a simulated server and checks the
// events it prints. A test starts a TSimProcess with a short script for the server's behaviour,
// puts its port into a TProbeInstallation and calls Probe, which returns once the program has
// ended; the checks then pick out JSON lines by event name. Among the state codes, 0 marks an
// attempt, 1 a connection and 2 its end. EndLine returns a reference into the result it is given,
// so that result must outlive it.
const TJsonLine& EndLine(const TProbeResult& result)
{
    // It is static because a reference to it is returned. Looking up a key in this constant null
    // value throws, so a run without output fails the test and does not read past an empty vector.
    static const TJsonLine none;
    return result.Lines.empty() ? none : result.Lines.back();
}

TEST(ProbeLink, ConnectedCountsWhenTheServerClosesAtOnceAndLaterSendsAreReported)
{
    // Port 0 leaves the choice of a free port to the system; sim.Port() tells which one it became.
    TSimProcess sim({"--trade", "0"}, "on connect close\n");
    ASSERT_TRUE(sim.Started());
    TProbeInstallation installation(ProbeHost(sim.Port()));
    // The pause lets the link see the close before the sends.
    const TProbeResult result =
        installation.Probe({"--pause", "500", "--send", "0x1001:00", "--request", "0x1002:", "--duration", "0"});
    // One connection during the run is enough for status 0, even if it is gone at the end;
    // connected and connectedAtEnd keep the two apart.
    EXPECT_EQ(result.Status, 0) << result.Stdout << result.Stderr;
    EXPECT_EQ(result.StateCodes(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(EndLine(result)["event"], "end");
    EXPECT_EQ(EndLine(result)["connected"], true);
    EXPECT_EQ(EndLine(result)["connectedAtEnd"], false);
    EXPECT_EQ(EndLine(result)["reason"], "duration");
    const auto sent = result.Events("sent"), answers = result.Events("answer");
    ASSERT_EQ(sent.size(), 1u) << result.Stdout;
    ASSERT_EQ(answers.size(), 1u) << result.Stdout;
    // A send and a request are reported under different events, but both carry skipped: the probe
    // saw the closed link and did not hand them over.
    for (const TJsonLine& line : {sent[0], answers[0]}) {
        EXPECT_EQ(line["skipped"], true) << line;
        EXPECT_EQ(line["ok"], false) << line;
        EXPECT_FALSE(line["error"].get<std::string>().empty()) << line;
    }
}

TEST(ProbeLink, BodiesUpToTheSizeFieldGoOutAndALongerOneIsRefusedOnEachLink)
{
    TSimProcess sim({"--trade", "0", "--market", "0"}, "echo\n");
    ASSERT_TRUE(sim.Started());
    struct TCase {
        const char* Kind;
        uint16_t Port;
    };
    // Port(0) and Port(1) follow the order of the options above, trade first and then market.
    for (const TCase& c : {TCase{"Trade", sim.Port(0)}, TCase{"Market", sim.Port(1)}}) {
        SCOPED_TRACE(c.Kind);
        TProbeInstallation installation(ProbeHost(c.Port), "", c.Kind);
        // 65535 is 0xFFFF, the largest value of a 16-bit size field; one byte more is the refused
        // case.
        const std::string largest = Pattern(65535, 3);
        installation.Dir().WriteBytes("largest.bin", largest);
        const TProbeResult result =
            installation.Probe({"--request", "0x1001:@" + installation.Dir().PathOf("largest.bin"), "--request",
                                "0x1002:size=65536", "--send", "0x1003:size=65536", "--request", "0x1004:size=3",
                                "--duration", "0"});
        ASSERT_EQ(result.Status, 0) << result.Stderr;
        const auto answers = result.Events("answer");
        // Only the start of the output is shown on failure, since the body of the first answer
        // alone takes 131070 hexadecimal digits.
        ASSERT_EQ(answers.size(), 3u) << result.Stdout.substr(0, 2000);
        EXPECT_EQ(answers[0]["ok"], true);
        EXPECT_EQ(answers[0]["HeaderDataSize"], 65535);
        EXPECT_EQ(answers[0]["answer"]["DataSize"], 65535);
        // Compared inside EXPECT_TRUE so that a mismatch does not print both long strings.
        EXPECT_TRUE(answers[0]["answer"]["body"] == HexOf(largest));
        // 65536 does not fit the 16-bit size field (it would read 0): the link sends nothing.
        EXPECT_EQ(answers[1]["DataSize"], 65536);
        EXPECT_EQ(answers[1]["HeaderDataSize"], 0);
        EXPECT_EQ(answers[1]["ok"], false);
        EXPECT_EQ(answers[1]["error"], "数据包过大,不能发送");
        // A plain send waits for no answer, so its refusal shows up in a sent line. That is why
        // four bodies give three answers and one sent line.
        const auto sent = result.Events("sent");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]["ok"], false);
        EXPECT_EQ(sent[0]["error"], "数据包过大,不能发送");
        // The link goes on: nothing of the refused bodies reached the server.
        EXPECT_EQ(answers[2]["ok"], true);
        // The body made for size=3 is "ABC", which HexOf turns into 414243.
        EXPECT_EQ(answers[2]["answer"]["body"], HexOf("ABC"));
        // No code 2 follows, so a refused body does not cost the connection.
        EXPECT_EQ(result.StateCodes(), (std::vector<int>{0, 1}));
    }
}

TEST(ProbeLink, HeaderFieldsOfASendReachTheServer)
{
    TSimProcess sim({"--trade", "0"}, "echo\n");
    ASSERT_TRUE(sim.Started());
    TProbeInstallation installation(ProbeHost(sim.Port()));
    struct TCase {
        std::string TraderID, Compress, MoreFollows, CustomMode;
    };
    // The two cases differ in all four fields, so a value that is fixed somewhere on the way fails
    // in one of them. The second TraderID is 16 characters long and must come back uncut.
    const TCase cases[] = {{"T001", "1", "N", "7"}, {"TRADER-SIXTEEN-B", "0", "Y", "A"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.TraderID);
        const TProbeResult result =
            installation.Probe({"--trader-id", c.TraderID, "--compress", c.Compress, "--more-follows", c.MoreFollows,
                                "--custom-mode=" + c.CustomMode, "--request", "0x1001:00", "--duration", "0"});
        ASSERT_EQ(result.Status, 0) << result.Stderr;
        const auto answers = result.Events("answer");
        ASSERT_EQ(answers.size(), 1u);
        ASSERT_EQ(answers[0]["ok"], true) << answers[0];
        // The echo brings back the header as the server got it.
        const TJsonLine& answer = answers[0]["answer"];
        EXPECT_EQ(answer["TraderID"], c.TraderID);
        EXPECT_EQ(answer["Compress"], c.Compress);
        EXPECT_EQ(answer["MoreFollows"], c.MoreFollows);
        EXPECT_EQ(answer["CustomMode"], c.CustomMode);
        // The first 8 characters of the header text are left out of the comparison; the rest must
        // come back unchanged, which also covers header fields that TCase does not name.
        EXPECT_EQ(answer["header"].get<std::string>().substr(8), answers[0]["header"].get<std::string>().substr(8));
    }
}

TEST(ProbeLink, KeepAliveSendsTheProvidersPacketOnlyWhenSwitchedOn)
{
    TSimProcess sim({"--trade", "0"}, "echo\n");
    ASSERT_TRUE(sim.Started());
    TProbeInstallation installation(ProbeHost(sim.Port()), "KeepOnLine=\"200\"");
    struct TCase {
        const char* Name;
        std::vector<std::string> Args;
        size_t Packets;
    };
    // In the first case --count ends the run at the third packet and the 20 seconds are only an
    // upper limit. The second has no count, so it listens for its whole second before "none came"
    // means something.
    const TCase cases[] = {
        {"switched on", {"--keep-alive", "0x0F01:6B61", "--register", "0x0F01", "--count", "3", "--duration", "20"}, 3},
        // Id 0 too: the packet a link would send with keep-alive on and nothing filling it.
        {"switched off", {"--register", "0x0F01", "--register", "0", "--duration", "1"}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TProbeResult result = installation.Probe(c.Args);
        ASSERT_EQ(result.Status, 0) << result.Stderr;
        // The server echoes the keep-alive, and the echo arrives as a packet with the registered
        // id.
        const auto packets = result.Events("packet");
        ASSERT_EQ(packets.size(), c.Packets) << result.Stdout;
        for (const TJsonLine& packet : packets) {
            EXPECT_EQ(packet["ProtocolID"], "0x0F01");
            EXPECT_EQ(packet["body"], "6B61");
        }
        const auto built = result.Events("keep-alive");
        // The link may build one more keep-alive before the third echo ends the run, so this is a
        // lower bound. With 0 expected packets it would hold for any number, hence the separate
        // check for none.
        EXPECT_GE(built.size(), c.Packets);
        if (c.Packets == 0) {
            EXPECT_TRUE(built.empty());
        }
        for (const TJsonLine& line : built) EXPECT_EQ(line["ProtocolID"], "0x0F01");
    }
}

TEST(ProbeLink, AutomaticReconnectionShowsItsPausesRetriesAndTheRetryLimit)
{
    TSimProcess sim({"--trade", "0"}, "on connect close\n");
    ASSERT_TRUE(sim.Started());
    // With pauses of 3000 ms the attempts start at about 0, 3 and 6 seconds. A fourth would come
    // at about 9, after the 7.5 seconds of the run, so exactly three are expected.
    TProbeInstallation installation(ProbeHost(sim.Port()), "AutoConnectTime=\"3000\" TryLoginTime=\"1\"");
    const TProbeResult result = installation.Probe({"--auto-reconnect", "--duration", "7.5"});
    ASSERT_EQ(result.Status, 0) << result.Stderr;
    const auto on = result.Events("auto-reconnect");
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0]["AutoReconnect"], true);

    const auto races = result.Events("race");
    ASSERT_EQ(races.size(), 3u) << result.Stdout;
    // The first race is retry 0, so three races count 0, 1, 2.
    for (size_t i = 0; i < races.size(); ++i) EXPECT_EQ(races[i]["retry"], i) << races[i];
    std::vector<TJsonLine> attempts;
    for (const TJsonLine& state : result.Events("state"))
        if (state["code"] == 0) attempts.push_back(state);
    ASSERT_EQ(attempts.size(), 3u);
    // The first attempt follows no earlier one and so has no pause to report.
    EXPECT_FALSE(attempts[0].contains("pauseMs"));
    for (size_t i = 1; i < attempts.size(); ++i) {
        // The pause is AutoConnectTime rounded up to the next 50 ms step.
        EXPECT_GE(attempts[i]["pauseMs"].get<int>(), 3000) << attempts[i];
        // The upper bound leaves room for a slow machine but stays below two pauses, 6000 ms.
        EXPECT_LT(attempts[i]["pauseMs"].get<int>(), 4500) << attempts[i];
    }
    // The second retry passes TryLoginTime 1: the link asks the status bar for its message.
    const auto statusBar = result.Events("status bar");
    // Retry 1 is still within the limit and only retry 2 is past it, so there is one message and
    // not two.
    ASSERT_EQ(statusBar.size(), 1u) << result.Stdout;
    EXPECT_EQ(statusBar[0]["text"], "[<GREEN>交易服务器</C>]连接已被断开!!");
    EXPECT_EQ(statusBar[0]["error"], true);
}

TEST(ProbeLink, AManualCloseRefusesSendsAndConnectsUntilItIsCleared)
{
    TSimProcess sim({"--trade", "0"}, "echo\n");
    ASSERT_TRUE(sim.Started());
    TProbeInstallation installation(ProbeHost(sim.Port()), "ConnectTimeOut=\"3000\"");
    // The options are actions carried out in the order given: close, a send and a connect that are
    // refused, then the reopening and a request that works.
    const TProbeResult result = installation.Probe({"--close-manually", "--send", "0x1001:00", "--connect",
                                                    "--reopen", "--request", "0x1002:41", "--duration", "0"});
    ASSERT_EQ(result.Status, 0) << result.Stderr;
    // The first 0, 1 is the opening connection and 2 the manual close. The refused --connect adds
    // no code, and --reopen adds the second 0, 1.
    EXPECT_EQ(result.StateCodes(), (std::vector<int>{0, 1, 2, 0, 1}));
    const auto closed = result.Events("closed");
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0]["connected"], false);
    EXPECT_EQ(closed[0]["ManualDisconnect"], true);
    EXPECT_EQ(closed[0]["text"], "主动断开与[<RED>交易服务器</C>]的连接!");
    const auto sent = result.Events("sent");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].contains("skipped")); // the link itself refuses
    EXPECT_EQ(sent[0]["error"], "交易服务器 手工断开!");
    const auto connects = result.Events("connect");
    ASSERT_EQ(connects.size(), 2u);
    // A connect after a manual close is turned away before it tries a host, so it adds no race:
    // the two counted below belong to the opening connection and to --reopen.
    EXPECT_EQ(connects[0]["attempted"], false);
    EXPECT_EQ(connects[0]["connected"], false);
    EXPECT_EQ(connects[1]["reopen"], true);
    EXPECT_EQ(connects[1]["attempted"], true);
    EXPECT_EQ(connects[1]["connected"], true);
    EXPECT_EQ(result.Events("race").size(), 2u);
    const auto answers = result.Events("answer");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]["ok"], true);
}

TEST(ProbeLink, ACancelledWaitEndsTheRequestWithTheLinksText)
{
    TSimProcess sim({"--trade", "0"}, "on 0x1005 silent\necho\n");
    ASSERT_TRUE(sim.Started());
    TProbeInstallation installation(ProbeHost(sim.Port()));
    struct TCase {
        const char* Id;
        bool Cancelled;
    };
    // The server never answers 0x1005, so the wait is still open when the cancel comes after 300
    // ms. 0x1001 is echoed at once and shows that the same option leaves a finished request alone.
    for (const TCase& c : {TCase{"0x1005", true}, TCase{"0x1001", false}}) {
        SCOPED_TRACE(c.Id);
        const TProbeResult result =
            installation.Probe({"--cancel-after", "300", "--request", std::string(c.Id) + ":00", "--duration", "0"});
        // A cancelled request does not change the exit status; the connection was made, and that
        // is what counts.
        ASSERT_EQ(result.Status, 0) << result.Stderr;
        const auto answers = result.Events("answer");
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0]["cancelled"], c.Cancelled);
        EXPECT_EQ(answers[0]["ok"], !c.Cancelled);
        if (c.Cancelled) {
            EXPECT_EQ(answers[0]["error"], "手工中断对[<GREEN>交易服务器</C>]的反馈等待");
        }
    }
}

TEST(ProbeLink, APortThatCannotBeReadIsNamed)
{
    TSimProcess sim({"--trade", "0"}, "echo\n");
    ASSERT_TRUE(sim.Started());
    // The third case puts the simulated server's real port into the entry, so falling back to it
    // ends in a connection that can be checked.
    const std::string simPort = std::to_string(sim.Port());
    struct TCase {
        std::string EntryPort, HostPort; // attributes; "" leaves one out
        std::string Problem;             // "" when the port was read
    };
    const TCase cases[] = {
        {"", "abc", "unreadable port: the host Port \"abc\" is not a number and the server entry has no Port"},
        {"x1", "", "unreadable port: the host has no Port and the server entry Port \"x1\" is not a number"},
        {simPort, "abc", ""}, // the entry's port stands in
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Problem);
        // The element is built here because ProbeHost takes a number and always writes a Port,
        // while these cases need an unreadable one or none.
        const std::string host =
            "<Host IP=\"127.0.0.1\"" + (c.HostPort.empty() ? "" : " Port=\"" + c.HostPort + "\"") + "/>";
        TProbeInstallation installation(host, c.EntryPort.empty() ? "" : "Port=\"" + c.EntryPort + "\"");
        const TProbeResult result = installation.Probe({"--duration", "0"});
        const auto link = result.Events("link");
        ASSERT_EQ(link.size(), 1u) << result.Stderr;
        // The race takes place even if the only host has no usable port; the host is then listed
        // in it as failed.
        const auto races = result.Events("race");
        ASSERT_EQ(races.size(), 1u);
        ASSERT_EQ(races[0]["hosts"].size(), 1u);
        const TJsonLine& raced = races[0]["hosts"][0];
        if (c.Problem.empty()) {
            EXPECT_EQ(result.Status, 0);
            EXPECT_FALSE(link[0]["Hosts"][0].contains("PortError"));
            EXPECT_EQ(raced["connected"], true);
        } else {
            // Nothing was ever connected, so the status is 1.
            EXPECT_EQ(result.Status, 1);
            EXPECT_EQ(link[0]["Hosts"][0]["PortError"], c.Problem);
            // error holds the link's general text, and cause holds the precise reason, the same
            // one the link line gives as PortError.
            EXPECT_EQ(raced["error"], "无法与服务器建立连接");
            EXPECT_EQ(raced["cause"], c.Problem);
        }
    }
}

} // namespace
} // namespace tradeshell::test
