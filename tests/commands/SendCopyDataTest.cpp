/*
 * Exercises SendCopyData, which delivers a text to the endpoint of another handle and blocks until
 * an answer, a failure or the deadline. While it waits it must keep serving the sending endpoint,
 * because the receiver's handler may send back before it returns; the first three tests depend on
 * this between threads, between processes and within one endpoint. The others put a silent, slow,
 * absent, dead or closing receiver at the target's name and check the status and the error text.
 * The target's path follows from its handle and from the folder and display the sender was opened
 * with.
 */
#include "ChannelTestSupport.h"

#include "remote/commands/EndpointName.h"
#include "remote/commands/SendCopyData.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

namespace tradeshell::test {
namespace {

constexpr intptr_t kA = 501;
constexpr intptr_t kB = 502;

TEST(SendCopyData, TwoEndpointsThatSendToEachOtherAtOnceDoNotDeadlock)
{
    // A (this thread) sends to B (its own thread); B's handler sends back to A before it returns.
    TTempDir folder;
    std::atomic<int> back {-1}; // the status of B's send, set on B's thread
    TServedEndpoint b(folder.Dir(), kB, {}, [&](TCommandEndpoint& self, intptr_t sender, std::string_view) {
        // A is still blocked in its own send at this point. If that call did not serve A's
        // endpoint meanwhile, each side would wait for the other.
        back = int(SendCopyData(sender, "pong", self).status);
    });
    TChannelRecord record;
    TCommandEndpoint a([&](intptr_t sender, std::string_view text) { record.AddCommand(sender, text); });
    std::string error;
    ASSERT_TRUE(a.Open(folder.Dir(), kDisplay, kA, error)) << error;

    const TCopyDataResult result = SendCopyData(kB, "ping", a);
    EXPECT_EQ(result.status, TCopyDataStatus::Answered) << result.error;
    EXPECT_EQ(result.answer, 0);
    EXPECT_EQ(b.record.Commands(), (std::vector<TReceivedCommand> {{kA, "ping"}}));
    EXPECT_EQ(record.Commands(), (std::vector<TReceivedCommand> {{kB, "pong"}}));
    // B answers "ping" only after its handler has returned, so this value is already stored when
    // A's send comes back.
    EXPECT_EQ(back, int(TCopyDataStatus::Answered));
}

TEST(SendCopyData, TwoProcessesThatSendToEachOtherAtOnceDoNotDeadlock)
{
    TTempDir folder;
    TChannelRecord record;
    TCommandEndpoint a([&](intptr_t sender, std::string_view text) { record.AddCommand(sender, text); });
    std::string error;
    ASSERT_TRUE(a.Open(folder.Dir(), kDisplay, kA, error)) << error;
    const std::string pathOfB = EndpointPath(folder.Dir(), kDisplay, kB, error);

    const pid_t child = fork();
    if (child == 0) {
        // B: sends "pong" back from inside its handler, then leaves with its verdict.
        int verdict = 2;
        // The handler needs the endpoint it is passed to, which does not exist yet; the pointer is
        // set before anything is served, so the handler never meets it null.
        TCommandEndpoint* self = nullptr;
        TCommandEndpoint b([&](intptr_t sender, std::string_view text) {
            verdict = text == "ping" && sender == kA && SendCopyData(sender, "pong", *self).status ==
                                                            TCopyDataStatus::Answered ? 0 : 1;
        });
        self = &b;
        std::string childError;
        if (!b.Open(folder.Dir(), kDisplay, kB, childError)) _exit(3);
        // The exit code tells the outcomes apart: 0 for the right message and an answered reply, 1
        // for anything else in the handler, 2 when no message came in time, 3 when Open failed.
        ServeUntil({&b}, [&] { return verdict != 2; }, 10000);
        b.Close();
        // _exit runs no destructors, so the child's copy of `a` does not remove the name the
        // parent is listening at.
        _exit(verdict);
    }
    // A send before B's name exists would end as NoEndpoint. The outcome is only stored here and
    // asserted after waitpid, so that the child is reaped even when it never listened.
    const bool childListens = ServeUntil({&a}, [&] { return std::filesystem::exists(pathOfB); });
    const TCopyDataResult result = childListens ? SendCopyData(kB, "ping", a) : TCopyDataResult {};
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_TRUE(childListens);
    EXPECT_EQ(result.status, TCopyDataStatus::Answered) << result.error;
    EXPECT_EQ(record.Commands(), (std::vector<TReceivedCommand> {{kB, "pong"}}));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child verdict " << WEXITSTATUS(status);
}

TEST(SendCopyData, AHandlerMaySendToItsOwnEndpointWhileItsPeerWaitsWithTheNextMessage)
{
    TTempDir folder;
    std::vector<std::string> texts;
    TCommandEndpoint* self = nullptr;
    std::optional<TCopyDataResult> inner;
    TCommandEndpoint a([&](intptr_t, std::string_view text) {
        texts.emplace_back(text);
        // The send to its own handle has to be accepted, handled and answered while the outer
        // handler is still on the stack.
        if (text == "outer") inner = SendCopyData(kA, "inner", *self);
    });
    self = &a;
    std::string error;
    ASSERT_TRUE(a.Open(folder.Dir(), kDisplay, kA, error)) << error;

    // The peer sends its second message at once, before the first is answered.
    std::vector<std::optional<int64_t>> answers;
    std::thread peer([&] {
        TRawPeer raw(a.Path());
        // Both messages go out together, so "after" may already be waiting when the handler starts
        // its inner send. It must still be handled last, because the first message of its
        // connection is not finished.
        raw.Send(EncodeCommandMessage("outer", kA) + EncodeCommandMessage("after", kA));
        // A braced list is evaluated from left to right, so the first element is the answer to
        // "outer".
        answers = {raw.ReadAnswer(), raw.ReadAnswer()};
    });
    ServeUntil({&a}, [&] { return texts.size() == 3; });
    peer.join();
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->status, TCopyDataStatus::Answered) << inner->error;
    EXPECT_EQ(texts, (std::vector<std::string> {"outer", "inner", "after"}));
    EXPECT_EQ(answers, (std::vector<std::optional<int64_t>> {0, 0}));
}

// A peer at B's name that takes the connection and then answers with one byte per `pace`, or
// (pace 0) never.
class TSlowPeer {
public:
    // The socket listens before the thread starts, so a sender can connect as soon as the
    // constructor returns.
    TSlowPeer(const std::string& path, std::chrono::milliseconds pace) : m_listen(BindLocal(path, 4))
    {
        m_thread = std::thread([this, pace] {
            // accept does not look at m_stop, so a test has to connect before the peer is
            // destroyed, or the join would not end.
            TFd connection(::accept(m_listen.Get(), nullptr, nullptr));
            auto next = std::chrono::steady_clock::now() + pace;
            // The sleep is the loop's step, so `continue` also passes through it and m_stop is
            // checked about every 5 ms.
            for (int sent = 0; !m_stop; std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
                if (pace.count() == 0 || sent == 8 || std::chrono::steady_clock::now() < next) continue;
                const char byte = 0;
                ::send(connection.Get(), &byte, 1, MSG_NOSIGNAL);
                ++sent;
                // Counted from the planned time and not from now, so late wake-ups do not add up.
                next += pace;
            }
        });
    }
    ~TSlowPeer()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    TFd m_listen;
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
};

TEST(SendCopyData, APeerThatNeverAnswersOrTricklesItsAnswerCannotStretchTheDeadline)
{
    // Eight bytes, one per 100 ms, would be a whole answer after 800 ms; the deadline is 300 ms.
    for (const auto pace : {std::chrono::milliseconds(0), std::chrono::milliseconds(100)}) {
        SCOPED_TRACE(pace.count());
        TTempDir folder;
        std::string error;
        TCommandEndpoint a {{}};
        ASSERT_TRUE(a.Open(folder.Dir(), kDisplay, kA, error)) << error;
        TSlowPeer peer(EndpointPath(folder.Dir(), kDisplay, kB, error), pace);
        // By 300 ms about three of the eight bytes have come. A limit that started again with each
        // byte would not expire, since the gaps are only 100 ms.
        const TCopyDataResult result = SendCopyData(kB, "ping", a, 300);
        EXPECT_EQ(result.status, TCopyDataStatus::TimedOut);
        EXPECT_NE(result.error.find("300毫秒内没有应答"), std::string::npos) << result.error;
    }
}

TEST(SendCopyData, FailuresSayWhatWentWrongAndTargetZeroSendsNothing)
{
    TTempDir folder;
    std::string error;
    TCommandEndpoint a {{}};
    TCopyDataResult notOpen = SendCopyData(kB, "x", a);
    EXPECT_EQ(notOpen.status, TCopyDataStatus::NotOpen);
    ASSERT_TRUE(a.Open(folder.Dir(), kDisplay, kA, error)) << error;
    const std::string pathOfB = EndpointPath(folder.Dir(), kDisplay, kB, error);

    // Handle 0 means there is nobody to tell: it has its own status but does not count as a
    // failure.
    TCopyDataResult noTarget = SendCopyData(0, "x", a);
    EXPECT_EQ(noTarget.status, TCopyDataStatus::NoTarget);
    EXPECT_FALSE(noTarget.Failed());
    EXPECT_EQ(noTarget.answer, 0);

    TCopyDataResult none = SendCopyData(kB, "x", a);
    EXPECT_EQ(none.status, TCopyDataStatus::NoEndpoint);
    EXPECT_NE(none.error.find("没有命令通道[" + pathOfB + "]"), std::string::npos) << none.error;

    // The same path gave NoEndpoint while nothing was there; with a file that nobody listens at,
    // the result becomes Refused.
    BindLocal(pathOfB); // a name whose process died
    TCopyDataResult refused = SendCopyData(kB, "x", a);
    EXPECT_EQ(refused.status, TCopyDataStatus::Refused);
    EXPECT_NE(refused.error.find("拒绝连接"), std::string::npos) << refused.error;

    TServedEndpoint c(folder.Dir(), 503);
    // The limit is exclusive: a text of kMaxCommandLength is refused before it reaches the
    // receiver, and one character less is delivered, hence the single command counted below.
    TCopyDataResult tooLong = SendCopyData(503, std::string(kMaxCommandLength, 'x'), a);
    EXPECT_EQ(tooLong.status, TCopyDataStatus::TooLong);
    EXPECT_EQ(SendCopyData(503, std::string(kMaxCommandLength - 1, 'x'), a).status, TCopyDataStatus::Answered);
    EXPECT_EQ(c.record.Commands().size(), 1u);
}

TEST(SendCopyData, AReceiverThatClosesWithoutAnsweringIsReported)
{
    TTempDir folder;
    std::string error;
    TCommandEndpoint a {{}};
    ASSERT_TRUE(a.Open(folder.Dir(), kDisplay, kA, error)) << error;
    // The handler closes its endpoint, and the waiting connection with it, before an answer can be
    // written; the sender must report that as Broken.
    TServedEndpoint b(folder.Dir(), kB, {}, [](TCommandEndpoint& self, intptr_t, std::string_view) { self.Close(); });
    const TCopyDataResult result = SendCopyData(kB, "Release", a);
    EXPECT_EQ(result.status, TCopyDataStatus::Broken);
    EXPECT_NE(result.error.find("在应答前关闭了连接"), std::string::npos) << result.error;
}

} // namespace
} // namespace tradeshell::test
