/*
 * Carries out the commands that the host or a peer window sends as short XML texts. Handle
 * converts the text, reads its action and lets Run check the sender and act; the verdict that
 * comes back goes to the debug trace. The peer becomes known through MainWndHandle, so until then
 * only the host can use the other commands. Security and price changes go to the modules as a
 * notice, while hiding, showing and closing act on the main window.
 */
#include "shell/CopyDataCommands.h"

#include "modules/ModuleService.h"
#include "shell/MainWindow.h"
#include "startup/DebugSink.h"
#include "text/Ascii.h"
#include "text/Encoding.h"
#include "text/Format.h"
#include "text/TextUtils.h"

#include <tradeshell/services.h>

#include <charconv>
#include <optional>

namespace tradeshell {

namespace {

// A decimal window handle; 0 when the text is no number.
intptr_t ParseWindowHandle(std::string_view text)
{
    text = TrimControls(text);
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number has to use up the whole text: "123" gives 123, while "123x", an empty text or a
    // value too large for long long gives 0.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return 0;
    return static_cast<intptr_t>(value);
}

std::string Attribute(const std::string& xml, std::string_view name) { return ReadOrderAttribute(xml, name, ""); }

} // namespace

std::string SendMsgHandleText(intptr_t handle)
{
    return Format(R"(<Trader><Order action = "SendMsgHandle"  handle= "%lld" /></Trader>)", static_cast<long long>(handle));
}

// Counts characters, not bytes: a cut of 2 turns "SH600000" into "600000", and a Chinese character
// of three UTF-8 bytes counts as one. A cut of 0 or less keeps the whole label, and one beyond its
// end gives an empty text.
std::string CutSecurityLabel(std::string_view label, int cut)
{
    size_t at = 0;
    for (int skipped = 0; skipped < cut && at < label.size(); ++skipped) {
        ++at;
        // Continuation bytes belong to the character just passed.
        while (at < label.size() && (static_cast<unsigned char>(label[at]) & 0xC0) == 0x80) ++at;
    }
    return std::string(label.substr(at));
}

TCopyDataCommands::TCopyDataCommands(Tfrm_Main& window, TSendToHost sendToHost)
    : m_window(window), m_sendToHost(std::move(sendToHost))
{
}

void TCopyDataCommands::Handle(intptr_t sender, std::string_view gbkText)
{
    std::string action;
    std::optional<std::string> verdict;
    // The conversion is inside the try as well, so a failure anywhere ends as a traced verdict and
    // does not reach the channel that called.
    try {
        const std::string xml = Gb18030ToUtf8(gbkText);
        action = std::string(TrimBlanks(Attribute(xml, "action")));
        verdict = Run(sender, xml, action);
    } catch (const std::exception& e) {
        verdict = std::string("failed: ") + e.what();
    } catch (...) {
        verdict = "failed";
    }
    if (verdict) Trace(sender, action, *verdict);
}

void TCopyDataCommands::Trace(intptr_t sender, const std::string& action, const std::string& verdict)
{
    if (DebugSinkEnabled())
        DebugOutput("SYS Command \"" + action + "\" from " + std::to_string(sender) + ": " +
                    (verdict.empty() ? "accepted" : verdict));
}

bool TCopyDataCommands::FromHostOrPeer(intptr_t sender) const
{
    // The tests against 0 matter: a host or peer that is not set is 0, and a sender of 0 would
    // otherwise match it.
    return (m_window.HostWindow() != 0 && sender == m_window.HostWindow()) ||
           (m_window.PeerWindow() != 0 && sender == m_window.PeerWindow());
}

// An empty result means accepted, other text gives the reason for a refusal, and no value means
// that the command has already been traced.
std::optional<std::string> TCopyDataCommands::Run(intptr_t sender, const std::string& xml, const std::string& action)
{
    if (action.empty()) return "ignored, no action";
    // Handled ahead of the FromHostOrPeer check, because this command is what makes a peer known.
    if (EqualsNoCaseAscii(action, "MainWndHandle")) {
        const intptr_t announced = ParseWindowHandle(Attribute(xml, "mainHandle"));
        // A window may announce itself, and the host may announce any window. A handle that cannot
        // be read counts as 0, which from the host clears the peer.
        if (sender != announced && (m_window.HostWindow() == 0 || sender != m_window.HostWindow()))
            return "ignored, the sender is neither the announced window nor the host";
        m_window.SetPeerWindow(announced);
        // The peer's window would repaint here; a window of another process repaints by itself.
        if (announced != 0) SendToHost(SendMsgHandleText(m_window.PublishedHandle()));
        return std::string();
    }
    const bool setSecurity = EqualsNoCaseAscii(action, "SetCurrentSecurity");
    const bool sendPrice = EqualsNoCaseAscii(action, "SendPrice");
    const bool hide = EqualsNoCaseAscii(action, "SpiritHide");
    const bool show = EqualsNoCaseAscii(action, "SpiritShow");
    const bool release = EqualsNoCaseAscii(action, "Release");
    if (!(setSecurity || sendPrice || hide || show || release)) return "ignored, unknown action";
    if (!FromHostOrPeer(sender)) return "ignored, the sender is neither the host nor the peer";

    if (setSecurity || sendPrice) {
        std::string text = "WareID=" + CutSecurityLabel(Attribute(xml, "stkLabel"), m_window.AnalyseMarketPos());
        // With a cut of 2, the label "SH600000", bid 10.01 and ask 10.02, the fields are
        // WareID=600000, BuyPrice=10.01 and SalePrice=10.02, separated by the byte 1. The literals
        // are split because the B of BuyPrice would otherwise be read as a further hex digit of
        // the escape.
        if (sendPrice) text += "\x01" "BuyPrice=" + Attribute(xml, "bid") + "\x01" "SalePrice=" + Attribute(xml, "ask");
        NotifyModules(text);
    } else if (hide) {
        m_window.hide();
        SendToHost(kSpiritHiddenText);
    } else if (show) {
        m_window.show();
        SendToHost(kSpiritShownText);
    } else {
        // Closing can handle events while its question is open, so a second Release may arrive
        // inside the first; it is turned away here.
        if (m_releasing) return "ignored, the closing question is up";
        // Traced first: a confirmed close may end the process.
        Trace(sender, action, "");
        Release();
        return std::nullopt;
    }
    return std::string();
}

// The text is a local of Run, so its address holds only during SendNotify; a receiver that needs
// it later has to copy it.
void TCopyDataCommands::NotifyModules(const std::string& text)
{
    // Unlike the window's own messages, the notice carries the text's address itself.
    if (IMessageService* messages = m_window.Modules().GetMessageService())
        messages->SendNotify(kNoticeWareChange, reinterpret_cast<intptr_t>(text.c_str()), 0);
}

void TCopyDataCommands::SendToHost(std::string_view text)
{
    if (m_window.HostWindow() != 0 && m_sendToHost) m_sendToHost(text);
}

void TCopyDataCommands::Release()
{
    m_releasing = true;
    try {
        m_window.close();
    } catch (...) {
        // Cleared on a failure too, or every later Release would be refused; the exception goes on
        // to Handle, which traces it.
        m_releasing = false;
        throw;
    }
    m_releasing = false;
}

} // namespace tradeshell
