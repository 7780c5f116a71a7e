/*
 * Checks how an endpoint cuts a byte stream into commands, by writing raw bytes to its socket and
 * comparing the answers, the recorded commands and the diagnostics. The endpoint serves on its own
 * thread, so the tests first wait for an answer or a closed connection and only then read the
 * record. Later tests cover a handler that throws and the exact bytes of the encoding.
 */
#include "ChannelTestSupport.h"

#include <gtest/gtest.h>

namespace tradeshell::test {
namespace {

constexpr intptr_t kSender = 1;
constexpr intptr_t kTarget = 2;
// The 300 ms time-out is well below the two seconds after which a TRawPeer read gives up, so
// Closed sees the endpoint act and not its own time-out.
constexpr TChannelLimits kQuickLimits {300, kMaxCommandConnections};

// The endpoint under test and an open endpoint of this process whose handle the messages name.
class CommandFraming : public ::testing::Test {
protected:
    CommandFraming()
    {
        // By now target is already being served, as members are built before this body runs.
        std::string error;
        if (!sender.Open(folder.Dir(), kDisplay, kSender, error)) throw std::runtime_error(error);
    }

    // Declared first so that it is destroyed last, after both endpoints that use the folder.
    TTempDir folder;
    TCommandEndpoint sender {{}};
    TServedEndpoint target {folder.Dir(), kTarget, kQuickLimits};
};

TEST_F(CommandFraming, EachMessageIsHandedOverAndAnsweredOrTheConnectionIsClosed)
{
    // One less than the cap, because the encoded length counts the closing NUL.
    const std::string atCap = std::string(kMaxCommandLength - 1, 'x');
    struct TCase {
        const char* name;
        std::string bytes;
        std::vector<std::string> texts; // handed to the handler, each answered 0
        const char* closedWith;         // a diagnostic when the endpoint closes the connection
    };
    // Texts with a NUL inside are given with their size, since a plain literal would end at the
    // first one. The cut message keeps 11 bytes: 8 of header and 3 of the 10 announced.
    const TCase cases[] = {
        {"text read up to its first NUL", RawMessage(kCopyDataTag, 6, {"ab\0cd\0", 6}, kSender), {"ab"}, nullptr},
        {"empty text", RawMessage(kCopyDataTag, 1, {"\0", 1}, kSender), {""}, nullptr},
        {"length 0", RawMessage(kCopyDataTag, 0, "", kSender), {""}, nullptr},
        {"text without a NUL", RawMessage(kCopyDataTag, 3, "abc", kSender), {"abc"}, nullptr},
        {"tag not examined", RawMessage(0xDEADBEEF, 4, {"abc\0", 4}, kSender), {"abc"}, nullptr},
        {"GBK bytes as they came", EncodeCommandMessage("\xBD\xBB\xD2\xD7", kSender), {"\xBD\xBB\xD2\xD7"}, nullptr},
        {"two messages in one write", EncodeCommandMessage("one", kSender) + EncodeCommandMessage("two", kSender),
         {"one", "two"}, nullptr},
        {"text at the cap", EncodeCommandMessage(atCap, kSender), {atCap}, nullptr},
        {"length over the cap", RawMessage(kCopyDataTag, kMaxCommandLength + 1, "abc", kSender), {}, "超过上限"},
        {"garbage", std::string(64, '\xFF'), {}, "超过上限"},
        {"a peer that says nothing", "", {}, "未送完"},
        {"a message cut short", RawMessage(kCopyDataTag, 10, "abc", kSender).substr(0, 11), {}, "未送完"},
        {"one message, then part of a second",
         EncodeCommandMessage("one", kSender) + EncodeCommandMessage("two", kSender).substr(0, 9), {"one"}, "未送完"},
    };
    size_t handled = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t diagnostics = c.closedWith ? target.record.DiagnosticsWith(c.closedWith) : 0;
        TRawPeer peer(target.Path());
        peer.Send(c.bytes);
        // The answers are read first, or Closed would receive a byte of one and report the
        // connection as open.
        for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(peer.ReadAnswer(), 0);
        if (c.closedWith) {
            EXPECT_TRUE(peer.Closed());
            // Reports come once per peer process: this one is the first of its kind or already there.
            EXPECT_GE(target.record.DiagnosticsWith(c.closedWith), std::max<size_t>(diagnostics, 1));
        }
        const std::vector<TReceivedCommand> commands = target.record.Commands();
        // The record grows over all cases: six commands precede "two messages in one write", so 8
        // are expected after it. This is an assertion because the loop below indexes by that size.
        ASSERT_EQ(commands.size(), handled + c.texts.size());
        for (size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(commands[handled + i], (TReceivedCommand {kSender, c.texts[i]}));
        handled = commands.size();
    }
}

TEST_F(CommandFraming, AConnectionStaysOpenForOneMessageAfterAnother)
{
    TRawPeer peer(target.Path());
    for (const char* text : {"first", "second", "third"}) {
        peer.Send(EncodeCommandMessage(text, kSender));
        EXPECT_EQ(peer.ReadAnswer(), 0) << text;
    }
    EXPECT_EQ(target.record.Commands().size(), 3u);
}

TEST_F(CommandFraming, APeerThatTricklesBytesIsClosedAtTheTimeOutNotWhenItFinishes)
{
    // 20 bytes, one every 40 ms: the message would be whole after 800 ms, the time-out is 300 ms.
    const std::string message = EncodeCommandMessage("abc", kSender);
    TRawPeer peer(target.Path());
    for (char byte : message) {
        // A time-out restarted by each byte would never expire with gaps of 40 ms, and the command
        // would arrive. Sending after the endpoint has closed just returns.
        peer.Send({&byte, 1});
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    EXPECT_TRUE(peer.Closed());
    EXPECT_TRUE(target.record.Commands().empty());
}

TEST(CommandHandler, AHandlerThatThrowsIsReportedAndItsMessageStillAnswered)
{
    TTempDir folder;
    TServedEndpoint target(folder.Dir(), kTarget, {}, [](TCommandEndpoint&, intptr_t, std::string_view text) {
        if (text == "bad") throw std::runtime_error("no such action");
    });
    TRawPeer peer(target.Path());
    for (const char* text : {"bad", "good"}) {
        peer.Send(EncodeCommandMessage(text, kTarget)); // its own handle: a sender of this process
        EXPECT_EQ(peer.ReadAnswer(), 0) << text;
    }
    // Both texts count, because TServedEndpoint records a command before it calls the extra
    // handler that throws.
    EXPECT_EQ(target.record.Commands().size(), 2u);
    EXPECT_EQ(target.record.DiagnosticsWith("处理命令时出错:no such action"), 1u);
}

TEST(CommandFrame, TheMessageLayoutIsLittleEndianWithTheNulCounted)
{
    const std::string bytes = EncodeCommandMessage("ab", intptr_t(0x0102030405060708));
    // The size 19 is 4 for the tag, 4 for the length, 3 for the text and 8 for the sender. The
    // literal is split before "ab" because those letters would otherwise be read as further hex
    // digits.
    EXPECT_EQ(bytes, std::string("\x12\x00\x00\x4F\x03\x00\x00\x00" "ab\0" "\x08\x07\x06\x05\x04\x03\x02\x01", 19));
    EXPECT_EQ(EncodeCommandAnswer(-2), std::string(8, '\xFF').replace(0, 1, "\xFE"));
}

} // namespace
} // namespace tradeshell::test
