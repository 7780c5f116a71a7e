// The main window's commands over the real command channel: another program's endpoint on a thread
// of the test sends them to the window's endpoint and takes what the window sends back.
#include "CommandChannelTestSupport.h"

#include "remote/commands/EndpointName.h"
#include "shell/CopyDataCommands.h"

#include <gmock/gmock.h>

#include <QPointer>

#include <sys/stat.h>

namespace tradeshell::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The case table below is built outside the fixture, where its static members need the class name,
// so the two handles get short names here.
constexpr intptr_t kHost = CommandChannelTest::kHost, kStranger = CommandChannelTest::kStranger;

// One message and its expected outcome. The text goes once from sender to a window embedded in
// kHost, and notices must equal the whole list of texts heard, so an empty list means that no
// module was told anything.
struct TNoticeCase {
    const char* name;
    intptr_t sender;
    std::string text;
    std::vector<std::string> notices;
    const char* verdict; // the end of the traced line
};

class CommandTableTest : public CommandChannelTest, public ::testing::WithParamInterface<TNoticeCase> {};

// Defined ahead of the case table because objects in one source file are initialised in the order
// of their definitions, and the table copies this string while it is being built.
const std::string kSecurity = R"(<Trader><Order action="SetCurrentSecurity" stkLabel="SH600000"/></Trader>)";

// With the cut of two characters that these cases expect, SH600000 gives 600000, and SH gives an
// empty WareID rather than no notice. Fields are joined by the character 0x01; its literal is
// closed before BuyPrice because a hex escape takes in every hex digit that follows, and B is one.
// With two Order elements the second alone counts: it has just an ask of 3, so the label and bid
// of the first are lost and WareID and BuyPrice come out empty.
const TNoticeCase kNoticeCases[] = {
    {"EightCharactersLoseTheFirstTwo", kHost, kSecurity, {"WareID=600000"}, "accepted"},
    {"ALabelNoLongerThanTheCutLeavesNothing", kHost,
     R"(<Trader><Order action="SetCurrentSecurity" stkLabel="SH"/></Trader>)", {"WareID="}, "accepted"},
    {"TheCutCountsCharactersNotBytes", kHost,
     R"(<Trader><Order action="SetCurrentSecurity" stkLabel="沪深600000"/></Trader>)", {"WareID=600000"}, "accepted"},
    {"ActionTrimmedAndInAnyCase", kHost,
     R"(<Trader><ORDER action="  setcurrentSECURITY " stkLabel="SH600000"/></Trader>)", {"WareID=600000"}, "accepted"},
    {"SendPriceWithoutAskEndsInAnEmptySalePrice", kHost,
     R"(<Trader><Order action="SendPrice" stkLabel="SH600000" bid="12.5"/></Trader>)",
     {"WareID=600000\x01" "BuyPrice=12.5\x01" "SalePrice="}, "accepted"},
    {"TheLastOrderDecidesEveryAttribute", kHost,
     R"(<Trader><Order action="SendPrice" stkLabel="SH600000" bid="1" ask="2"/><Order action="SendPrice" ask="3"/></Trader>)",
     {"WareID=\x01" "BuyPrice=\x01" "SalePrice=3"}, "accepted"},
    {"NotWellFormedDoesNothing", kHost,
     R"(<Trader><Order action="SetCurrentSecurity" stkLabel="SH600000"></Trader>)", {}, "ignored, no action"},
    {"NoOrderChildDoesNothing", kHost,
     R"(<Trader><Command action="SetCurrentSecurity" stkLabel="SH600000"/></Trader>)", {}, "ignored, no action"},
    {"AnUnknownActionDoesNothing", kHost, R"(<Trader><Order action="Buy"/></Trader>)", {},
     "ignored, unknown action"},
    {"AStrangerIsNotListenedTo", kStranger, kSecurity, {},
     "ignored, the sender is neither the host nor the peer"},
};

TEST_P(CommandTableTest, SecurityNoticesToTheModules)
{
    // The window is embedded, so kHost may command it from the start and kStranger may not,
    // without any announcement beforehand.
    const TNoticeCase& c = GetParam();
    ChannelWindow(true);
    Command(c.sender, c.text);
    // Command runs the loop until the sender has its answer, so the notices are compared here
    // without another wait.
    EXPECT_EQ(m_notices.texts, c.notices);
    EXPECT_TRUE(Traced("SYS Command") && Traced("from " + std::to_string(c.sender) + ": " + c.verdict))
        << ::testing::PrintToString(m_trace);
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandTableTest, ::testing::ValuesIn(kNoticeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandChannelTest, TheCutIsAnalyseMarketPos)
{
    // The setting is written before the window is made. A cut of 3 takes S, H and 6 from SH600000
    // and leaves 00000.
    Config("AnalyseMarketPos=3\r\n");
    ChannelWindow(true);
    Command(kHost, kSecurity);
    EXPECT_THAT(m_notices.texts, ElementsAre("WareID=00000"));
}

TEST_F(CommandChannelTest, AnEmbeddedWindowAnnouncesItsPublishedHandleAtCreation)
{
    // The host's endpoint has to exist before the window, since the handle is announced while the
    // window is being made and nobody would be there to take it otherwise.
    TPeerProgram& host = Peer(kHost);
    ChannelWindow(true);
    EXPECT_NE(m_window->PublishedHandle(), 0);
    // HandleText and FromWindow use the handle that ChannelWindow stored, so they are valid only
    // after that call.
    EXPECT_THAT(host.Received(), ElementsAre(FromWindow(HandleText())));
}

TEST_F(CommandChannelTest, MainWndHandleOutsideEmbeddedModeRecordsThePeerAndSendsNothing)
{
    // The host gets an endpoint although the window is not embedded: the empty list at the end
    // then means that nothing was sent, not that nobody could receive it.
    TPeerProgram& host = Peer(kHost);
    ChannelWindow(false);
    // The handle in the text is the sender's own, 5151, so the companion is announcing itself.
    Command(kCompanion, R"(<Trader><Order action="MainWndHandle" mainHandle="5151"/></Trader>)");
    EXPECT_EQ(m_window->PeerWindow(), kCompanion);
    // The recorded peer is listened to from now on.
    Command(kCompanion, kSecurity);
    EXPECT_THAT(m_notices.texts, ElementsAre("WareID=600000"));
    EXPECT_THAT(host.Received(), IsEmpty());
}

TEST_F(CommandChannelTest, MainWndHandleNamingAnotherWindowIsIgnoredUnlessTheHostSendsIt)
{
    TPeerProgram& host = Peer(kHost);
    ChannelWindow(true);
    // The sender is 5151 but names 7777, and it is not the host either, so no peer is recorded.
    Command(kCompanion, R"(<Trader><Order action="MainWndHandle" mainHandle="7777"/></Trader>)");
    EXPECT_EQ(m_window->PeerWindow(), 0);
    EXPECT_TRUE(Traced("from 5151: ignored, the sender is neither the announced window nor the host"));

    // The host may speak for another window: the sender is 4242 and the peer recorded is 5151.
    Command(kHost, R"(<Trader><Order action="MainWndHandle" mainHandle="5151"/></Trader>)");
    EXPECT_EQ(m_window->PeerWindow(), kCompanion);
    // Once at creation, once for the announcement.
    EXPECT_THAT(host.Received(), ElementsAre(FromWindow(HandleText()), FromWindow(HandleText())));
    // A peer announced as no number is none.
    Command(kHost, R"(<Trader><Order action="MainWndHandle" mainHandle="51x"/></Trader>)");
    EXPECT_EQ(m_window->PeerWindow(), 0);
    // An unreadable handle clears the recorded peer but earns no reply, so the count stays at the
    // two messages above.
    EXPECT_EQ(host.Received().size(), 2u);
}

TEST_F(CommandChannelTest, SpiritHideAndShowTellTheHost)
{
    TPeerProgram& host = Peer(kHost);
    Tfrm_Main& window = ChannelWindow(true);
    window.show();
    // Both commands come from the host, and the second is spelled in lower case, since the
    // action's case does not matter. The host should then hold three messages in order: the handle
    // from creation, the hidden text and the shown text.
    Command(kHost, R"(<Trader><Order action="SpiritHide"/></Trader>)");
    EXPECT_FALSE(window.isVisible());
    Command(kHost, R"(<Trader><Order action="spiritshow"/></Trader>)");
    EXPECT_TRUE(window.isVisible());
    EXPECT_THAT(host.Received(), ElementsAre(FromWindow(HandleText()), FromWindow(std::string(kSpiritHiddenText)),
                                             FromWindow(std::string(kSpiritShownText))));
}

TEST_F(CommandChannelTest, ReleaseFromAStrangerIsIgnoredAndFromThePeerClosesAfterTheQuestion)
{
    ChannelWindow(false);
    m_window->show();
    // The question would be answered with consent. If the stranger's command were obeyed, both the
    // question and the way out would therefore appear among the events.
    m_boxes.confirmAnswer = 1;
    Command(kStranger, R"(<Trader><Order action="Release"/></Trader>)");
    EXPECT_THAT(Closing(), IsEmpty());

    // Outside embedded mode the companion counts for nothing until it has announced itself, so
    // this has to come before its Release.
    Command(kCompanion, R"(<Trader><Order action="MainWndHandle" mainHandle="5151"/></Trader>)");
    Command(kCompanion, R"(<Trader><Order action="Release"/></Trader>)");
    // Closing keeps the order of the events, so this also checks that the question came before the
    // way out.
    EXPECT_THAT(Closing(), ElementsAre("confirm0:确认<RED>退出系统</C>吗?", "way out Tfrm_Main.FormClose"));
}

TEST_F(CommandChannelTest, ReleaseFromTheHostEndsWithSpiritClosed)
{
    TPeerProgram& host = Peer(kHost);
    ChannelWindow(true);
    m_window->show();
    m_boxes.confirmAnswer = 1;
    // The fixture gives up its ownership before the command is sent, or the window would be
    // deleted twice. FromWindow still works afterwards because the handle was stored when the
    // window was made.
    QPointer<Tfrm_Main> window(m_window.release()); // it frees itself
    Command(kHost, R"(<Trader><Order action="Release"/></Trader>)");
    EXPECT_THAT(host.Received(), ElementsAre(FromWindow(HandleText()), FromWindow(std::string(kSpiritClosedText))));
    EXPECT_THAT(Closing(), ElementsAre("confirm0:确认<RED>退出系统</C>吗?", "way out Tfrm_Main.FormClose"));
    // The guarded pointer turns null once the window is destroyed. Waiting for that matters
    // because the window holds a plain pointer to the channel, which the fixture destroys next.
    ASSERT_TRUE(RunUntil([&] { return window.isNull(); }));
}

// Confirm waits in a loop of its own, as the real box does, until the test lets it answer.
class TWaitingConfirm final : public IMessageBoxes {
public:
    int32_t ShowInfo(std::string_view) override { return 1; }
    int32_t ShowSuccess(std::string_view) override { return 1; }
    int32_t ShowError(std::string_view) override { return 1; }
    int32_t ShowWarning(std::string_view) override { return 1; }
    // Runs whileUp in a nested loop, so other messages are handled while the question is open,
    // then answers 2, which is No. A test must set whileUp before the question can come up.
    int32_t Confirm(std::string_view, int32_t) override
    {
        ++asked;
        RunUntil(whileUp);
        return 2;
    }
    void ShowWait(std::string_view, int32_t) override {}
    void HideWait(bool) override {}
    void ShowPopup(std::string_view, std::string_view, TPopupDetailAction, bool) override {}

    int asked = 0;
    std::function<bool()> whileUp;
};

TEST_F(CommandChannelTest, ASecondReleaseWhileTheQuestionIsUpAsksNothingMore)
{
    ChannelWindow(true);
    m_window->show();
    // The companion has to be the recorded peer first; otherwise its Release would be refused as a
    // stranger's and the test would never reach the check for an open question.
    Command(kHost, R"(<Trader><Order action="MainWndHandle" mainHandle="5151"/></Trader>)");
    TWaitingConfirm boxes;
    SetMessageBoxes(&boxes);
    TPeerProgram& host = Peer(kHost);
    TPeerProgram& companion = Peer(kCompanion);
    // While the host's question is up, the peer asks too, and its answer comes back meanwhile.
    boxes.whileUp = [&, sent = false]() mutable {
        // The condition is polled many times, so the flag kept inside the lambda makes sure that
        // the second Release goes out once.
        if (!sent) companion.Send(m_windowHandle, R"(<Trader><Order action="Release"/></Trader>)");
        sent = true;
        return companion.AllAnswered();
    };
    host.Send(m_windowHandle, R"(<Trader><Order action="Release"/></Trader>)");
    ASSERT_TRUE(RunUntil([&] { return host.AllAnswered(); }));
    SetMessageBoxes(&m_boxes);
    // The count covers both commands: the host's raised the question, and the peer's was answered
    // without raising another.
    EXPECT_EQ(boxes.asked, 1);
    EXPECT_TRUE(Traced("from 5151: ignored, the closing question is up"));
    EXPECT_TRUE(m_window->isVisible()); // the question was answered No
}

TEST_F(CommandChannelTest, ARefusedFolderLeavesTheWindowWithoutAnEndpoint)
{
    // Mode 0755 lets other users into the folder, which the channel refuses. It must be set before
    // ChannelWindow, where the folder is judged and the channel opened.
    ASSERT_EQ(chmod(Folder().c_str(), 0755), 0);
    Tfrm_Main& window = ChannelWindow(true);
    EXPECT_FALSE(m_channel->IsOpen());
    EXPECT_TRUE(Traced("SYS 命令通道未打开:"));
    // A closed channel is no obstacle to the window itself, which still opens and shows.
    window.show();
    EXPECT_TRUE(window.isVisible());
}

TEST_F(CommandChannelTest, TheEndpointIsNamedByTheDisplayAndThePublishedHandle)
{
    ChannelWindow(false);
    ASSERT_TRUE(m_channel->IsOpen());
    // Folder and file name are joined as they are, so the separator is already part of one of
    // them. The display text is the one the fixture read at its start, empty when DISPLAY is not
    // set.
    EXPECT_EQ(m_channel->Path(), Folder() + EndpointFileName(m_display, m_window->PublishedHandle()));
    EXPECT_TRUE(std::filesystem::exists(m_channel->Path()));
}

} // namespace
} // namespace tradeshell::test
