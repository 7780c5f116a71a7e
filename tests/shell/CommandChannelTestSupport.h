// The main window on its command channel: the window's endpoint in a temporary runtime folder
// (XDG_RUNTIME_DIR), and other programs played by the test, each with an endpoint of its own served
// on a thread of its own, so that the window's event loop runs on the test's thread while they send.
#pragma once

#include "MainWindowTestSupport.h"
#include "support/PeerProgram.h"

#include "shell/CommandChannel.h"
#include "startup/RuntimeFolder.h"
#include "text/Encoding.h"

#include <tradeshell/services.h>

#include <cstdlib>
#include <map>
#include <optional>

namespace tradeshell::test {

// Keeps the texts of the notices 0xE515, which are valid only while they are handled.
class TWareNoticeListener final : public IMailReceiver {
public:
    intptr_t HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        if (message == kNoticeWareChange)
            texts.push_back(std::string(reinterpret_cast<const char*>(wParam)) + (lParam == 0 ? "" : " lParam!=0"));
        return 0;
    }
    std::vector<std::string> texts;
};

class CommandChannelTest : public MainWindowTest {
public:
    static constexpr intptr_t kHost = 4242, kCompanion = 5151, kStranger = 6161;

    CommandChannelTest()
    {
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        if (previous) m_previousRuntime = previous;
        setenv("XDG_RUNTIME_DIR", m_runtime.Dir().c_str(), 1);
        m_runtimeFolder = FindRuntimeFolder();
        const char* display = std::getenv("DISPLAY");
        m_display = display ? display : "";
    }
protected:
    ~CommandChannelTest() override
    {
        m_window.reset();
        m_channel.reset();
        if (m_previousRuntime)
            setenv("XDG_RUNTIME_DIR", m_previousRuntime->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

    std::string Folder() const { return m_runtimeFolder.path; }

    // The window with its channel; embedded in kHost when asked.
    Tfrm_Main& ChannelWindow(bool embedded)
    {
        Services();
        if (embedded) m_modules->DataStore().SetString("ParentHandle", std::to_string(kHost));
        std::string folderError;
        auto wayOut = [this](std::string_view path) { m_events.push_back("way out " + std::string(path)); };
        m_channel = std::make_unique<TCommandChannel>(ProgramChannelSettings(nullptr, wayOut, folderError), folderError);
        m_window = std::make_unique<Tfrm_Main>(
            TMainWindowParams{*m_modules, *m_skins, nullptr, &m_pages, &m_statusBar, m_channel.get(), wayOut});
        m_listenerHandle = m_mailbox.Register(&m_notices);
        m_messageService.AddListener(m_listenerHandle, kNoticeWareChange);
        m_windowHandle = m_window->PublishedHandle();
        return *m_window;
    }

    TPeerProgram& Peer(intptr_t handle)
    {
        auto& peer = m_peers[handle];
        if (!peer) peer = std::make_unique<TPeerProgram>(Folder(), m_display, handle);
        EXPECT_TRUE(peer->Opened()) << m_runtimeFolder.error;
        return *peer;
    }

    // from sends the command to the window, and the test's loop runs until it is answered.
    void Command(intptr_t from, const std::string& text)
    {
        TPeerProgram& peer = Peer(from);
        peer.Send(m_windowHandle, Utf8ToGb18030(text));
        ASSERT_TRUE(RunUntil([&] { return peer.AllAnswered(); }));
        ASSERT_EQ(peer.Statuses().back(), TCopyDataStatus::Answered);
    }

    std::string HandleText() const
    {
        return std::string(R"(<Trader><Order action = "SendMsgHandle"  handle= ")") +
               std::to_string(m_windowHandle) + R"(" /></Trader>)";
    }
    std::string FromWindow(const std::string& text) const
    {
        return std::to_string(m_windowHandle) + ":" + text;
    }
    // The closing question and the way out among the window's events.
    std::vector<std::string> Closing() const
    {
        std::vector<std::string> closing;
        for (const std::string& event : m_events)
            if (event.starts_with("confirm") || event.starts_with("way out")) closing.push_back(event);
        return closing;
    }

    TTempDir m_runtime;
    std::optional<std::string> m_previousRuntime;
    TRuntimeFolder m_runtimeFolder;
    std::string m_display;
    std::unique_ptr<TCommandChannel> m_channel;
    intptr_t m_windowHandle = 0;
    std::map<intptr_t, std::unique_ptr<TPeerProgram>> m_peers;
    TWareNoticeListener m_notices;
    TMailHandle m_listenerHandle = 0;
};

} // namespace tradeshell::test
