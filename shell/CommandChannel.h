// TCommandChannel: the main window's end of the local command channel and its host of embedded
// mode (IMainHost). It opens the window's endpoint under the window's published handle (its X11
// window id) in the per-user runtime folder, serves it from the Qt event loop through one
// QSocketNotifier, hands the verified commands to TCopyDataCommands and sends the texts to the host
// from the same endpoint. The process's way out closes the endpoint, which removes its socket.
//
// In embedded mode on X11 the window becomes a child of the host's window and follows its size
// (THostEmbedding); when the host's window is destroyed the process leaves through the way out.
// An endpoint that cannot be opened is logged and the window works without it. GUI thread.
#pragma once

#include "shell/MainWindowParts.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class QSocketNotifier;

namespace tradeshell {

class TCommandEndpoint;
class TCopyDataCommands;
class THostEmbedding;
class TSysLog;

struct TCommandChannelSettings {
    // The runtime folder (with its trailing "/") and the display name as $DISPLAY gives it.
    std::string folder;
    std::string display;
    // Where refusals and the endpoint's diagnostics go; may be null.
    TSysLog* log = nullptr;
    // How the process ends when the host's window is gone.
    TWayOut wayOut;
};

// The settings of the running program: FindRuntimeFolder's folder (empty, with the reason in
// folderError, when refused) and $DISPLAY.
TCommandChannelSettings ProgramChannelSettings(TSysLog* log, TWayOut wayOut, std::string& folderError);

class TCommandChannel final : public IMainHost {
public:
    explicit TCommandChannel(TCommandChannelSettings settings, std::string folderError = {});
    ~TCommandChannel() override;
    TCommandChannel(const TCommandChannel&) = delete;
    TCommandChannel& operator=(const TCommandChannel&) = delete;

    void Open(Tfrm_Main& window) override;
    void Embed(Tfrm_Main& window) override;
    void Announce(Tfrm_Main& window) override;
    void Closed(Tfrm_Main& window) override;

    bool IsOpen() const;
    // The endpoint's socket; empty while closed.
    std::string Path() const;

private:
    void Serve();
    void SendToHost(Tfrm_Main& window, std::string_view text);
    void LogError(const std::string& text) const;

    TCommandChannelSettings m_settings;
    std::string m_folderError;
    std::unique_ptr<TCommandEndpoint> m_endpoint;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<TCopyDataCommands> m_commands;
    std::unique_ptr<THostEmbedding> m_embedding;
    int m_cleanUpStep = 0;
};

} // namespace tradeshell
