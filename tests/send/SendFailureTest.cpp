// tradeshell-send when nothing can be sent (exit status 1 and the reason) and when the command
// line is wrong (exit status 2 and what is wrong with it).
#include "SendHarness.h"

#include "commands/ChannelTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace tradeshell;
using namespace tradeshell::test;

} // namespace

// Runs the program with arguments that must fail and checks exit status, standard error and
// standard output together. Status 1 stands for a send or host start that could not be done,
// status 2 for a command line refused beforehand, and the help text must come with status 0.
// Tables drive the two failure tests, and each case gets its own folder, so no endpoint or output
// file carries over to the next.
TEST(SendFailureTest, ASendThatCannotBeDeliveredFailsWithTheReason)
{
    struct TCase {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> said; // parts of what is printed on standard error
    };
    // No case creates an endpoint for 4241, while 4242 and 4243 exist in every case's folder. The
    // --host case fails because StartSend passes no display.
    const TCase cases[] = {
        {"no such window", {"4241", "<Trader/>"}, {"cannot send to 4241", "窗口4241没有命令通道"}},
        {"a dead endpoint", {"4242", "<Trader/>"}, {"cannot send to 4242", "拒绝连接"}},
        {"an endpoint that never answers", {"--timeout", "300", "4243", "<Trader/>"},
         {"cannot send to 4243", "300毫秒内没有应答"}},
        {"the announcement", {"--peer", "4241", "<Trader/>"}, {"cannot announce to 4241", "没有命令通道"}},
        {"--host without a display", {"--host"}, {"--host needs an X display"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSendFolder folder;
        BindLocal(folder.Folder() + "cmd--4242"); // bound, never listening: a dead name
        // Kept in a variable so that the descriptor lasts until the send has ended; nothing in the
        // test answers on it, and the sender runs into its 300 ms.
        const TFd silent = BindLocal(folder.Folder() + "cmd--4243", 4);
        auto send = StartSend(folder, c.args, "send");
        EXPECT_EQ(send->Wait(), 1) << send->Out() << send->Err();
        for (const std::string& part : c.said) EXPECT_NE(send->Err().find(part), std::string::npos) << send->Err();
        // Successful sends print "answer" on standard output, so the word must be missing there
        // after a failure.
        EXPECT_EQ(send->Out().find("answer"), std::string::npos) << send->Out();
    }
}

TEST(SendFailureTest, UsageErrorsExitWithTwoAndSayWhatIsWrong)
{
    struct TCase {
        std::vector<std::string> args;
        const char* said;
    };
    // Handle 12 has no endpoint in the folder, yet the status is 2 and not 1, so the command line
    // is checked before a send is tried. "-5" counts as an option because of its dash, "0x" has no
    // digits, and the twenty nines exceed 64 bits. The byte FF never occurs in UTF-8.
    const TCase cases[] = {
        {{}, "HANDLE and TEXT are missing"},
        {{"12"}, "TEXT is missing"},
        {{"--stay", "12"}, "TEXT is missing"},
        {{"--peer"}, "--peer needs the HANDLE"},
        {{"12", "a", "b"}, "too many arguments"},
        {{"abc", "<Trader/>"}, "HANDLE \"abc\" is not a window handle"},
        {{"0", "<Trader/>"}, "HANDLE \"0\" is not a window handle"},
        {{"0x", "<Trader/>"}, "HANDLE \"0x\" is not a window handle"},
        {{"99999999999999999999", "<Trader/>"}, "is not a window handle"},
        {{"12", "\xFF<Trader/>"}, "TEXT is not UTF-8"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"-5", "<Trader/>"}, "unknown option -5"},
        {{"--stay=yes"}, "--stay takes no value"},
        {{"12", "<Trader/>", "--timeout"}, "--timeout needs MS"},
        {{"--timeout", "0", "12", "<Trader/>"}, "the timeout is a number of milliseconds"},
        {{"--timeout", "+5", "12", "<Trader/>"}, "the timeout is a number of milliseconds"},
        {{"--list", "12"}, "--list takes no"},
        {{"--host", "--stay"}, "--host takes no"},
        {{"12", "<Trader/>", "--", "true"}, "only with --host"},
        {{"--host", "--"}, "must be followed by a PROGRAM"},
    };
    for (const TCase& c : cases) {
        // The expected message names the case, since the first one has no arguments to show.
        SCOPED_TRACE(c.said);
        TSendFolder folder;
        auto send = StartSend(folder, c.args, "send");
        EXPECT_EQ(send->Wait(), 2) << send->Err();
        EXPECT_NE(send->Err().find(c.said), std::string::npos) << send->Err();
        EXPECT_NE(send->Err().find("tradeshell-send --help"), std::string::npos) << send->Err();
        // Not even the handle line may appear, so the refusal comes before the program announces
        // itself.
        EXPECT_EQ(send->Out(), "");
    }
}

TEST(SendFailureTest, HelpListsEveryOption)
{
    TSendFolder folder;
    auto help = StartSend(folder, {"--help"}, "help");
    EXPECT_EQ(help->Wait(), 0) << help->Err();
    // A fixed list: a new option is covered only once it is added here.
    for (const char* option : {"--peer", "--stay", "--host", "--list", "--display NAME", "--timeout MS", "--help",
                               "-- PROGRAM", "TRADESHELL_HOST_WINDOW", "1073741824 plus the process id"})
        EXPECT_NE(help->Out().find(option), std::string::npos) << option;
}
