/*
 * Ties the command endpoint to the Qt event loop and to the host's window. Open builds the command
 * handler, the endpoint and then the notifier; from there on readable data runs through Serve and
 * the endpoint to TCopyDataCommands. Replies, Announce and Closed share SendToHost, which sends
 * from that same endpoint, so they need a successful Open first. Embed works without the endpoint.
 */
#include "shell/CommandChannel.h"

#include "remote/commands/CommandEndpoint.h"
#include "remote/commands/SendCopyData.h"
#include "shell/CopyDataCommands.h"
#include "shell/HostEmbedding.h"
#include "shell/MainWindow.h"
#include "startup/DebugSink.h"
#include "startup/RuntimeFolder.h"
#include "startup/SysLog.h"
#include "startup/WayOut.h"

#include <QSocketNotifier>

#include <cstdlib>

namespace tradeshell {

TCommandChannelSettings ProgramChannelSettings(TSysLog* log, TWayOut wayOut, std::string& folderError)
{
    TCommandChannelSettings settings;
    const TRuntimeFolder folder = FindRuntimeFolder();
    settings.folder = folder.path;
    folderError = folder.error;
    const char* display = std::getenv("DISPLAY");
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    settings.display = display ? display : "";
    settings.log = log;
    settings.wayOut = std::move(wayOut);
    return settings;
}

TCommandChannel::TCommandChannel(TCommandChannelSettings settings, std::string folderError)
    : m_settings(std::move(settings)), m_folderError(std::move(folderError))
{
}

// The notifier goes before the endpoint whose descriptor it watches (members go in reverse order).
TCommandChannel::~TCommandChannel() { RemoveCleanUpStep(m_cleanUpStep); }

bool TCommandChannel::IsOpen() const { return m_endpoint && m_endpoint->IsOpen(); }

std::string TCommandChannel::Path() const { return IsOpen() ? m_endpoint->Path() : std::string(); }

void TCommandChannel::LogError(const std::string& text) const
{
    if (m_settings.log) m_settings.log->Error(text);
    if (DebugSinkEnabled()) DebugOutput("SYS " + text);
}

void TCommandChannel::Open(Tfrm_Main& window)
{
    // m_endpoint is set before the opening is tried, so a second call does nothing even after a
    // failed one; IsOpen tells the two cases apart.
    if (m_endpoint) return;
    // Made before the endpoint, whose handler uses m_commands without a check. The lambda keeps a
    // reference to the window, which therefore has to outlive the commands.
    m_commands = std::make_unique<TCopyDataCommands>(window, [this, &window](std::string_view text) {
        SendToHost(window, text);
    });
    TSysLog* log = m_settings.log;
    m_endpoint = std::make_unique<TCommandEndpoint>(
        [this](intptr_t sender, std::string_view text) { m_commands->Handle(sender, text); },
        [log](const std::string& message) {
            if (log) log->Info(message);
            if (DebugSinkEnabled()) DebugOutput("SYS " + message);
        });
    if (m_settings.folder.empty()) {
        LogError("命令通道未打开:" + m_folderError);
        return;
    }
    std::string error;
    if (!m_endpoint->Open(m_settings.folder, m_settings.display, window.PublishedHandle(), error)) {
        LogError("命令通道未打开:" + error);
        return;
    }
    TCommandEndpoint* endpoint = m_endpoint.get();
    // The step holds the bare endpoint pointer, which is why the destructor takes the step out
    // before the members are destroyed.
    m_cleanUpStep = AddCleanUpStep("close the command endpoint", [endpoint] { endpoint->Close(); });
    m_notifier = std::make_unique<QSocketNotifier>(m_endpoint->Descriptor(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { Serve(); });
}

void TCommandChannel::Serve()
{
    // The clean-up step can close the endpoint while the notifier still exists.
    if (IsOpen()) m_endpoint->ServeReady();
}

void TCommandChannel::Embed(Tfrm_Main& window)
{
    const intptr_t host = window.HostWindow();
    // X11 window ids have 32 bits, so zero, a negative value or a larger one names no host window
    // and the shell stays a window of its own.
    if (host <= 0 || host > intptr_t(UINT32_MAX)) return;
    // The lambda gets its own copy and does not depend on this object's settings.
    TWayOut wayOut = m_settings.wayOut;
    m_embedding = std::make_unique<THostEmbedding>(window, uint32_t(host), [wayOut] {
        if (wayOut) wayOut("host window destroyed");
    });
    if (DebugSinkEnabled())
        DebugOutput("SYS Main window " + std::string(m_embedding->Embedded() ? "embedded in " : "not embedded in ") +
                    std::to_string(host) + (m_embedding->Embedded() ? "" : ": " + m_embedding->Error()));
}

void TCommandChannel::Announce(Tfrm_Main& window) { SendToHost(window, SendMsgHandleText(window.PublishedHandle())); }

void TCommandChannel::Closed(Tfrm_Main& window)
{
    // Sent while the window still has its endpoint and its place in the host.
    SendToHost(window, kSpiritClosedText);
    // Out of sight first: once detached it would be a top-level window until it goes.
    window.hide();
    if (m_embedding) m_embedding->Detach();
}

void TCommandChannel::SendToHost(Tfrm_Main& window, std::string_view text)
{
    const intptr_t host = window.HostWindow();
    // Without a host or an open endpoint the text is dropped silently; a failed delivery is
    // logged, and the caller is not told.
    if (host == 0 || !IsOpen()) return;
    const TCopyDataResult result = SendCopyData(host, text, *m_endpoint);
    if (result.Failed()) LogError("命令通道:发往宿主窗口" + std::to_string(host) + "的命令未送达:" + result.error);
}

} // namespace tradeshell
