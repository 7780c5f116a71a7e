// tradeshell-send against another instance of itself and against an endpoint of the test's own:
// what goes over the wire (GBK, under the program's own handle, the peer announcement first), what
// the program prints of what it receives, the list of endpoints, and the end of --stay.
#include "SendHarness.h"

#include "commands/ChannelTestSupport.h"
#include "remote/commands/SendCopyData.h"
#include "text/Encoding.h"

#include <gtest/gtest.h>

namespace {

using namespace tradeshell;
using namespace tradeshell::test;

// Spawns the sender program in a fresh temporary runtime folder and judges it by exit status,
// printed lines and received bytes. Some tests pair two spawned processes, passing the handle
// printed by one to the other; others open an endpoint inside the test process and compare what
// arrives there or send from it. The printed handle ties the steps together, so a test waits for
// it before addressing a running instance. Each folder is declared before the runs that use it,
// because a run keeps a reference to the folder's directory and is killed in its destructor.
const std::string kSecurity = "<Trader><Order action=\"SetCurrentSecurity\" stkLabel=\"SH600000\" 名称=\"浦发银行\"/></Trader>";
// Groups 1 to 4 are hour, minute, second and milliseconds, 5 is the sender's handle and 6 the
// text.
constexpr const char* kReceivedLine = R"((\d\d):(\d\d):(\d\d)\.(\d\d\d) from (\d+): (.*))";

// An endpoint of the test's own in the program's folder, on the same (empty) display.
struct TTestWindow {
    TTestWindow(const TSendFolder& folder, intptr_t handle)
        : endpoint([this](intptr_t sender, std::string_view text) { record.AddCommand(sender, text); })
    {
        std::string error;
        // A constructor cannot use ASSERT macros, so a failed open throws and ends the test there.
        if (!endpoint.Open(folder.Folder(), "", handle, error)) throw std::runtime_error(error);
    }
    // Declared before the endpoint, hence destroyed after it: the endpoint's callback writes into
    // this record.
    TChannelRecord record;
    TCommandEndpoint endpoint;
};

} // namespace

TEST(SendExchangeTest, AStayInstancePrintsWhatAnotherInstanceSendsWholeDecodedAndWithTheSender)
{
    TSendFolder folder;
    auto receiver = StartSend(folder, {"--stay"}, "receiver");
    const std::string to = receiver->WaitForHandle();
    ASSERT_FALSE(to.empty()) << receiver->Err();

    auto sender = StartSend(folder, {to, kSecurity}, "sender");
    EXPECT_EQ(sender->Wait(), 0) << sender->Err();
    const std::string from = sender->WaitForHandle();
    EXPECT_FALSE(sender->WaitForLine("sent to " + to + ": answer 0").empty()) << sender->Out();

    const auto line = receiver->WaitForLine(kReceivedLine);
    ASSERT_FALSE(line.empty()) << receiver->Out() << receiver->Err();
    // The pattern accepts 00 to 99, so the ranges of hour and minute are checked here.
    EXPECT_LT(std::stoi(line[1]), 24);
    EXPECT_LT(std::stoi(line[2]), 60);
    EXPECT_EQ(line[5], from);
    EXPECT_EQ(line[6], kSecurity);
}

TEST(SendExchangeTest, SendsTheTextAsGbkUnderItsOwnHandleAfterThePeerAnnouncement)
{
    struct TCase {
        std::vector<std::string> args;
        bool announced;
        bool text;
    };
    // The trace below reads args[0] and args[1], so a case needs at least two arguments.
    const TCase cases[] = {
        {{"777", kSecurity}, false, true},
        {{"--peer", "777", kSecurity}, true, true},
        {{"--peer", "777"}, true, false},
        {{"0x309", kSecurity}, false, true}, // 777 in hexadecimal, as X tools print window ids
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        TSendFolder folder;
        TTestWindow shell(folder, 777);
        auto sender = StartSend(folder, c.args, "sender");
        // The endpoint lives in this process, so the exit is polled with a zero wait while the
        // endpoint is served. Once the child is reaped, the later Wait returns the stored status
        // again.
        ASSERT_TRUE(ServeUntil({&shell.endpoint}, [&] { return sender->Wait(0ms) >= 0; }, 10000));
        EXPECT_EQ(sender->Wait(), 0) << sender->Err();

        const intptr_t own = std::stoll(sender->WaitForHandle());
        std::vector<TReceivedCommand> expected;
        if (c.announced)
            expected.push_back(
                {own, "<Trader><Order action=\"MainWndHandle\" mainHandle=\"" + std::to_string(own) + "\"/></Trader>"});
        if (c.text) expected.push_back({own, Utf8ToGb18030(kSecurity)});
        // Comparing whole vectors also checks order and rejects extra commands: with --peer and a
        // text, the announcement must be entry 0 and the text entry 1.
        EXPECT_EQ(shell.record.Commands(), expected);
        EXPECT_EQ(sender->Out().find("announced to 777: answer 0\n") != std::string::npos, c.announced)
            << sender->Out();
    }
}

TEST(SendExchangeTest, PrintsOneLinePerTextWithItsControlCharactersEscaped)
{
    TSendFolder folder;
    auto receiver = StartSend(folder, {"--stay"}, "receiver");
    const std::string to = receiver->WaitForHandle();
    ASSERT_FALSE(to.empty()) << receiver->Err();

    TTestWindow shell(folder, 778);
    // The bytes C2 9B are one character in UTF-8, the control character U+009B, so a single \x9B
    // is expected for them.
    for (const char* text : {"第一行\n第二行\x1b[31m\xC2\x9B", "<Trader/>"}) {
        const TCopyDataResult result = SendCopyData(std::stoll(to), Utf8ToGb18030(text), shell.endpoint);
        EXPECT_EQ(result.status, TCopyDataStatus::Answered) << result.error;
    }
    // Waiting for the second text first means both have been printed before the lines are counted;
    // an unescaped line break in the first would make four lines.
    ASSERT_FALSE(receiver->WaitForLine(".* from 778: <Trader/>").empty()) << receiver->Out();
    const auto lines = receiver->Lines();
    ASSERT_EQ(lines.size(), 3u) << receiver->Out(); // the handle and the two texts
    const auto first = receiver->WaitForLine(kReceivedLine);
    EXPECT_EQ(first[5], "778");
    EXPECT_EQ(first[6], "第一行\\x0A第二行\\x1B[31m\\x9B");
}

TEST(SendExchangeTest, ListShowsARunningInstanceWithItsDisplayAndProcessId)
{
    TSendFolder folder;
    auto stay = StartSend(folder, {"--stay", "--display", ":send test"}, "stay");
    const std::string handle = stay->WaitForHandle();
    ASSERT_FALSE(handle.empty()) << stay->Err();

    auto list = StartSend(folder, {"--list"}, "list");
    EXPECT_EQ(list->Wait(), 0) << list->Err();
    // The colon and the blank of ":send test" both show as underscores. Pid() is valid only
    // because nothing has waited for the stay instance yet.
    EXPECT_FALSE(list->WaitForLine(handle + R"( +_send_test +)" + std::to_string(stay->Pid())).empty())
        << list->Out();
}

TEST(SendExchangeTest, StayEndsOnSigintAndSigtermAndRemovesItsEndpoint)
{
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        TSendFolder folder;
        auto stay = StartSend(folder, {"--stay"}, "stay");
        const std::string handle = stay->WaitForHandle();
        ASSERT_FALSE(handle.empty()) << stay->Err();
        // The display's name stands between the two dashes and is empty here, so handle 777 would
        // give cmd--777.
        const std::string endpoint = folder.Folder() + "cmd--" + handle;
        ASSERT_TRUE(std::filesystem::exists(endpoint));

        stay->Signal(signal);
        // A run killed by the signal itself would give 128 plus its number, 130 for SIGINT, so 0
        // shows the program ended in its own way.
        EXPECT_EQ(stay->Wait(), 0) << stay->Err();
        EXPECT_FALSE(std::filesystem::exists(endpoint));
    }
}
