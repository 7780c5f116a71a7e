// TMainStatusBar: the main window's status bar part (IMainStatusBar). It builds sb_Status in
// pl_StatusBar on the window's first call and hands each call on to the piece that owns it:
//   TStatusLine        sp_TraderID, lb_ErrMsg with pb_Progress, sp_TradeDate, tm_UpdateTradeDate
//   TNewsTicker        pnlNews with ms_News, tm_News
//   TServerLamps       pl_ServerState with the lamps, tm_UpdateTCPTray
//   TMessageIndicator  pnlMessage with Animator, pop_Message and the log windows
//   TApplicationEvents the application-message hook, TimerLock and the key notice
//   TTrayIcon          the tray icon and the hot-key toggle
// The pieces are children of the window, so they go with it. pl_AppMode is placed here; its click
// belongs to the pages part. The start-up wires the active page (from the pages part) and the lock
// runner (the lock service). One per window. GUI thread.
#pragma once

#include "shell/ApplicationEvents.h"
#include "shell/MainWindowParts.h"
#include "shell/MessageIndicator.h"
#include "shell/NewsTicker.h"
#include "shell/ServerLamps.h"
#include "shell/StatusBarSupport.h"
#include "shell/StatusLine.h"
#include "shell/TrayIcon.h"

#include <QPointer>

namespace tradeshell {

namespace kit {
class TGxPanel;
} // namespace kit

class TModuleLockScreen;
class TStatusBarLayout;

class TMainStatusBar final : public IMainStatusBar {
public:
    TMainStatusBar() = default;
    TMainStatusBar(const TMainStatusBar&) = delete;
    TMainStatusBar& operator=(const TMainStatusBar&) = delete;

    // Before the window is made.
    void SetActivePageSource(TActivePageSource source) { m_activePage = std::move(source); }
    void SetLockRunner(TLockRunner runner) { m_lockRunner = std::move(runner); }
    // The usual runner: the lock service's Lock, which must outlive the window.
    void SetLockScreen(TModuleLockScreen& lockScreen);

    void ApplyFonts(Tfrm_Main& window) override;
    void ShowTraderId(Tfrm_Main& window) override;
    void ApplyColors(Tfrm_Main& window, uint32_t background, uint32_t frame, uint32_t text) override;
    void SetUpNews(Tfrm_Main& window) override;
    void BuildServerStates(Tfrm_Main& window) override;
    void RunTradeDateTimer(Tfrm_Main& window) override;
    void ShowLinkActivity(Tfrm_Main& window, intptr_t serverId, intptr_t event) override;
    void ShowStatusText(Tfrm_Main& window, std::string_view text, bool error) override;
    void ShowProgress(Tfrm_Main& window, intptr_t maximum, intptr_t position) override;
    void StartNewMessage(Tfrm_Main& window) override;
    void ToggleTray(Tfrm_Main& window, intptr_t hotKeyId) override;
    void PageSwitched(Tfrm_Main& window) override;
    void DetachMessageHook(Tfrm_Main& window) override;
    void Release(Tfrm_Main& window) override;

    // The two halves of a page switch besides the gauge: the status line and its hint cleared, and
    // the news cycle started again when no module item is on show.
    void ClearStatusText(Tfrm_Main& window);
    void RestartNews(Tfrm_Main& window);

    // The pieces, made on the window's first call; null before it and after the window went.
    TStatusLine* StatusLine() const { return m_statusLine; }
    TNewsTicker* News() const { return m_news; }
    TServerLamps* Lamps() const { return m_lamps; }
    TMessageIndicator* MessageIndicator() const { return m_messageIndicator; }
    TApplicationEvents* ApplicationEvents() const { return m_applicationEvents; }
    TTrayIcon* Tray() const { return m_tray; }

private:
    // Builds the controls once per window.
    void Build(Tfrm_Main& window);
    // The clock beside the page text is never cut.
    void KeepClockWhole();
    // The colours of every panel of the bar.
    void PaintPanels(uint32_t background, uint32_t frame, uint32_t text);

    TActivePageSource m_activePage;
    TLockRunner m_lockRunner;
    QPointer<kit::TGxPanel> m_sb_Status;
    QPointer<kit::TGxPanel> m_pl_AppMode;
    QPointer<TStatusBarLayout> m_row;
    QPointer<TStatusLine> m_statusLine;
    QPointer<TNewsTicker> m_news;
    QPointer<TServerLamps> m_lamps;
    QPointer<TMessageIndicator> m_messageIndicator;
    QPointer<TApplicationEvents> m_applicationEvents;
    QPointer<TTrayIcon> m_tray;
};

} // namespace tradeshell
