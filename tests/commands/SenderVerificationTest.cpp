/*
 * Checks which senders an endpoint believes. A message carries its sender's handle as a plain
 * number that any process could fill in, so the target has to hold it against the endpoint of that
 * handle and the process at the other end of the connection. A false claim is answered with 0 like
 * a true one, but the command is dropped and a diagnostic recorded; a connection of another user
 * is closed without an answer. The tests serve `target` on their own thread while a second thread
 * or a forked child sends.
 */
#include "ChannelTestSupport.h"

#include "remote/commands/SendCopyData.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

namespace tradeshell::test {
namespace {

constexpr intptr_t kOwnHandle = 31;
constexpr intptr_t kTargetHandle = 32;

// Sends one message with the given sender handle on a new connection and returns the answer:
// -1 when none came, -2 when the connection could not be made. Raw system calls only: it runs in
// a forked child.
int64_t SendRaw(const std::string& path, intptr_t senderHandle)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = LocalAddress(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -2;
    const std::string message = EncodeCommandMessage("<Trader/>", senderHandle);
    if (::send(fd, message.data(), message.size(), MSG_NOSIGNAL) != ssize_t(message.size())) return -1;
    char answer[kCommandAnswerSize];
    size_t got = 0;
    // A stream may deliver the answer in pieces, so reading goes on until all its bytes are there;
    // 0 from recv means the endpoint closed the connection first.
    while (got < sizeof answer) {
        const ssize_t n = ::recv(fd, answer + got, sizeof answer - got, 0);
        if (n <= 0) return -1;
        got += size_t(n);
    }
    ::close(fd);
    return DecodeCommandAnswer(answer);
}

class SenderVerification : public ::testing::Test {
protected:
    SenderVerification()
    {
        std::string error;
        // ASSERT_TRUE cannot be used in a constructor because it returns a value, so a failed Open
        // throws and the test body does not run.
        for (TCommandEndpoint* endpoint : {&own, &target})
            if (!endpoint->Open(folder.Dir(), kDisplay, endpoint == &own ? kOwnHandle : kTargetHandle, error))
                throw std::runtime_error(error);
    }

    // Members are destroyed in reverse order: the endpoints go before the record their callbacks
    // write to and before the folder that holds their sockets.
    TTempDir folder;
    TChannelRecord record;
    TCommandEndpoint own {{}};
    TCommandEndpoint target {[this](intptr_t sender, std::string_view text) { record.AddCommand(sender, text); },
                             [this](const std::string& line) { record.AddDiagnostic(line); }};
};

TEST_F(SenderVerification, ACommandFromAnEndpointOfThisProcessIsTaken)
{
    // The sending thread owns `own`; this one serves the target.
    std::optional<TCopyDataResult> result;
    std::thread sending([&] { result = SendCopyData(kTargetHandle, "<Trader/>", own); });
    EXPECT_TRUE(ServeUntil({&target}, [&] { return record.Commands().size() == 1; }));
    sending.join();
    EXPECT_EQ(result->status, TCopyDataStatus::Answered) << result->error;
    EXPECT_EQ(record.Commands(), (std::vector<TReceivedCommand> {{kOwnHandle, "<Trader/>"}}));
    EXPECT_TRUE(record.Diagnostics().empty());
}

TEST_F(SenderVerification, ACommandNamingAHandleWithoutEndpointIsAnsweredButDropped)
{
    std::optional<int64_t> answer;
    std::thread sending([&] { answer = SendRaw(target.Path(), 99); });
    EXPECT_TRUE(ServeUntil({&target}, [&] { return record.DiagnosticsWith("以窗口句柄99发来的命令") == 1; }));
    sending.join();
    // The sender gets the same 0 as for an accepted command; only the diagnostic shows that it was
    // dropped.
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(record.Commands().empty());
    EXPECT_EQ(record.DiagnosticsWith("没有命令通道"), 1u);
}

TEST_F(SenderVerification, AnotherProcessNamingAHandleItDoesNotOwnIsDroppedAndReportedOnce)
{
    // The child names this process's endpoint as its sender, on two connections.
    const pid_t child = fork();
    if (child == 0) {
        // The second connection starts only after the first was answered, so both messages have
        // been judged when the child exits with 0.
        const bool answered = SendRaw(target.Path(), kOwnHandle) == 0 && SendRaw(target.Path(), kOwnHandle) == 0;
        _exit(answered ? 0 : 1);
    }
    int status = -1;
    // The child waits for answers that this thread has to give. A blocking waitpid would leave
    // both waiting, so WNOHANG polls between rounds of serving.
    EXPECT_TRUE(ServeUntil({&target, &own}, [&] { return waitpid(child, &status, WNOHANG) == child; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child got no answer 0";
    EXPECT_TRUE(record.Commands().empty());
    const std::vector<std::string> lines = record.Diagnostics();
    // Two dropped messages but one line: the repeated claim is not reported again.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("进程" + std::to_string(child)), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("属于进程" + std::to_string(getpid())), std::string::npos) << lines[0];
}

TEST_F(SenderVerification, AConnectionOfAnotherUserIsClosedWithoutAnAnswerAndReported)
{
    if (geteuid() != 0) GTEST_SKIP() << "connecting as another user needs root";
    // Let the other user reach the socket at all; the endpoint itself must turn it away.
    ASSERT_EQ(::chmod(folder.Dir().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(target.Path().c_str(), 0777), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The group has to change first, because after setuid the process no longer has the right
        // to change it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(3);
        // An answer of 0 would make the exit code 0, which the parent counts as a failure.
        _exit(int(-SendRaw(target.Path(), kOwnHandle))); // 1: closed without answer, 2: no connection
    }
    int status = -1;
    EXPECT_TRUE(ServeUntil({&target, &own}, [&] { return waitpid(child, &status, WNOHANG) == child; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "child exit " << WEXITSTATUS(status);
    EXPECT_TRUE(record.Commands().empty());
    EXPECT_EQ(record.DiagnosticsWith("已关闭其他用户的进程" + std::to_string(child) + "的连接"), 1u);
}

} // namespace
} // namespace tradeshell::test
