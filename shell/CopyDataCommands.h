// TCopyDataCommands: what the main window does with the XML commands a host program (embedded
// mode) or a companion program (security selection, prices) sends it over the local command
// channel, and the texts the window sends its host.
//
// A command is "<Trader><Order action=... .../></Trader>"; every attribute is read from the last
// Order child (ReadOrderAttribute). The sender is the published handle the channel verified with
// the kernel. "MainWndHandle" is taken from the window it announces or from the host window; every
// other command only from the host window or the recorded peer window. Anything else, and any
// failure while handling, is dropped without a word to the sender; with the debug sink on, each
// command is traced with its sender and verdict. GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tradeshell {

class Tfrm_Main;

// The texts sent to the host: the window's published handle, shown again, hidden, closed.
std::string SendMsgHandleText(intptr_t handle);
inline constexpr std::string_view kSpiritShownText = R"(<Trader><Order action = "SpiritStation" value = "1"/></Trader>)";
inline constexpr std::string_view kSpiritHiddenText = R"(<Trader><Order action = "SpiritStation" value = "0"/></Trader>)";
inline constexpr std::string_view kSpiritClosedText = R"(<Trader><Order action = "SpiritClosed"/></Trader>)";

// The label a companion program names, without its first cut characters (UTF-8 characters, not
// bytes); empty when it is not longer than that.
std::string CutSecurityLabel(std::string_view label, int cut);

class TCopyDataCommands {
public:
    // Sends a text to the host window; the window's own endpoint is the sender.
    using TSendToHost = std::function<void(std::string_view text)>;

    TCopyDataCommands(Tfrm_Main& window, TSendToHost sendToHost);

    // A command as it arrived: the verified sender handle and the text's bytes (GBK).
    void Handle(intptr_t sender, std::string_view gbkText);

private:
    // The verdict: empty when the command was taken, else why not; none when it is traced already.
    std::optional<std::string> Run(intptr_t sender, const std::string& xml, const std::string& action);
    static void Trace(intptr_t sender, const std::string& action, const std::string& verdict);
    bool FromHostOrPeer(intptr_t sender) const;
    void NotifyModules(const std::string& text);
    void SendToHost(std::string_view text);
    void Release();

    Tfrm_Main& m_window;
    TSendToHost m_sendToHost;
    // "Release" is asking the closing question.
    bool m_releasing = false;
};

} // namespace tradeshell
