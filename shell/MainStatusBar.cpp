/*
 * Builds the status bar row once and passes calls on to the part that does the work: status line,
 * ticker, lamps, message indicator or tray icon. The methods that show or change something run
 * Build first, directly or through another method, so callers need no set-up step;
 * DetachMessageHook and Release act only on what already exists. m_row holds the panel widths, and
 * a change of font, trader width or lamps has to be reported to it. PageSwitched clears the texts
 * and progress of the page left and restarts the ticker.
 */
#include "shell/MainStatusBar.h"

#include "kit/Fonts.h"
#include "kit/Gradient.h"
#include "kit/HTMLLabel.h"
#include "kit/Marquee.h"
#include "kit/Panels.h"
#include "kit/Theme.h"
#include "modules/ModuleService.h"
#include "shell/LockScreen.h"
#include "shell/MainWindow.h"
#include "shell/MessageIndicator.h"
#include "shell/NewsTicker.h"
#include "shell/ServerLamps.h"
#include "shell/StatusBarLayout.h"
#include "shell/StatusLine.h"
#include "shell/TrayIcon.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>

namespace tradeshell {

namespace {

constexpr uint32_t kDesignBackground = 0x272523;
constexpr uint32_t kDesignFrame = 0x797979;
constexpr uint32_t kDesignText = 0x808080;
constexpr uint32_t kTradeDateText = 0x0000FF;
constexpr int kFontPixels = 13;
constexpr int kAppModeWidth = 62;
constexpr int kClockMargin = 4;

void Colour(kit::TGxCustomPanel& panel, uint32_t background, uint32_t frame, uint32_t text)
{
    panel.SetColor(background);
    panel.SetBorderColor(frame);
    kit::SetFontColor(panel, kit::ResolveColor(text));
}

} // namespace

// Keeps a reference, so the lock screen must outlive the runner, which Build hands on to
// TApplicationEvents.
void TMainStatusBar::SetLockScreen(TModuleLockScreen& lockScreen)
{
    m_lockRunner = [&lockScreen](std::string_view startedBy) { lockScreen.Lock(startedBy); };
}

void TMainStatusBar::Build(Tfrm_Main& window)
{
    // A row whose top-level widget is already this window is kept, which lets the other methods
    // call Build each time.
    if (m_sb_Status && m_sb_Status->window() == &window) return;
    kit::TGxPanel& host = *window.StatusBarPanel();
    auto* fill = new QHBoxLayout(&host);
    fill->setContentsMargins(0, 0, 0, 0);
    m_sb_Status = new kit::TGxPanel(&host);
    m_sb_Status->setObjectName("sb_Status");
    m_sb_Status->SetBevelOuter(kit::TPanelBevel::bvNone);
    fill->addWidget(m_sb_Status);
    // The status line, the ticker and the application events are all given the same m_activePage.
    m_statusLine = new TStatusLine(window, *m_sb_Status, m_activePage);
    m_news = new TNewsTicker(window, *m_sb_Status, m_activePage);
    m_pl_AppMode = new kit::TGxPanel(m_sb_Status);
    m_pl_AppMode->setObjectName("pl_AppMode");
    m_pl_AppMode->SetBevelOuter(kit::TPanelBevel::bvNone);
    m_pl_AppMode->setCursor(Qt::PointingHandCursor);
    m_pl_AppMode->SetCaption("单独下单");
    m_messageIndicator = new TMessageIndicator(window, *m_sb_Status);
    m_lamps = new TServerLamps(window, *m_sb_Status);

    using TSide = TStatusBarLayout::TSide;
    m_row = new TStatusBarLayout(m_sb_Status);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(1);
    m_row->AddPanel(m_statusLine->sp_TraderID, TSide::Left, TStatusLine::kTraderWidth, 0, m_statusLine->img_TraderID,
                    TStatusLine::kTraderIconWidth);
    m_row->AddPanel(m_statusLine->pl_ErrMsg, TSide::Left, TStatusLine::kErrMsgWidth);
    // The ticker has no width of its own and takes what the panels on both sides leave.
    m_row->AddPanel(m_news->pnlNews, TSide::Fill, 0);
    m_row->AddPanel(m_pl_AppMode, TSide::Right, kAppModeWidth, kAppModeWidth);
    m_row->AddPanel(m_statusLine->sp_TradeDate, TSide::Right, TStatusLine::kTradeDateWidth);
    m_row->AddPanel(m_messageIndicator->pnlMessage, TSide::Right, TMessageIndicator::kPanelWidth,
                    TMessageIndicator::kPanelWidth);
    m_row->AddPanel(m_lamps->pl_ServerState, TSide::Right, m_lamps->DesignWidth(), m_lamps->DesignWidth());
    // When the row is short of room the ticker goes first, then the texts are cut: the status line,
    // the trader, the page text beside the clock. The panels of fixed content are never cut, only
    // dropped whole as the last resort; the lamps, which tell whether the links are up, stay longest.
    m_row->SetShrinkOrder({m_statusLine->pl_ErrMsg, m_statusLine->sp_TraderID, m_statusLine->sp_TradeDate});
    m_row->SetDropOrder({m_messageIndicator->pnlMessage, m_pl_AppMode, m_statusLine->sp_TradeDate,
                         m_lamps->pl_ServerState});
    KeepClockWhole();
    // When the status line reports another trader width the row has to learn of it, or it would go
    // on laying out with kTraderWidth.
    m_statusLine->SetTraderWidthListener(
        [this](int width) { m_row->SetDesignWidth(m_statusLine->sp_TraderID, width); });

    m_applicationEvents = new TApplicationEvents(window, m_activePage, m_lockRunner);
    m_tray = new TTrayIcon(window);
    // Comes last, because it touches the widgets made above. These colours hold until ApplyColors
    // brings others.
    PaintPanels(kDesignBackground, kDesignFrame, kDesignText);
}

void TMainStatusBar::ApplyFonts(Tfrm_Main& window)
{
    Build(window);
    // Starts from the row's present font, so weight and style are kept and only family and size
    // change.
    QFont font = m_sb_Status->font();
    font.setFamily(QString::fromStdString(kit::TKitTheme::Instance().Text("UI_FONT_DEFAULT_NAME")));
    font.setPixelSize(kFontPixels);
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_sb_Status, m_statusLine->sp_TraderID, m_statusLine->pl_ErrMsg, m_news->pnlNews, m_pl_AppMode,
             m_statusLine->sp_TradeDate, m_messageIndicator->pnlMessage, m_lamps->pl_ServerState,
             m_statusLine->lb_ErrMsg, m_news->ms_News})
        control->setFont(font);
    // The floor was measured with the clock's earlier font, so it has to be worked out again.
    KeepClockWhole();
}

// The least width of the clock panel is that of a full time text plus a margin on each side: if
// the text measures 52 pixels, the floor is 52 + 2 * 4 = 60.
void TMainStatusBar::KeepClockWhole()
{
    const QFontMetrics metrics(m_statusLine->sp_TradeDate->font());
    m_row->SetFloorWidth(m_statusLine->sp_TradeDate, metrics.horizontalAdvance("00:00:00") + 2 * kClockMargin);
}

void TMainStatusBar::ShowTraderId(Tfrm_Main& window)
{
    Build(window);
    m_statusLine->img_TraderID->show();
    m_statusLine->sp_TraderID->show();
}

// Repaints the row and then reads the ticker's visibility from the configuration file again; a
// missing entry means visible.
void TMainStatusBar::ApplyColors(Tfrm_Main& window, uint32_t background, uint32_t frame, uint32_t text)
{
    Build(window);
    PaintPanels(background, frame, text);
    // The host decides what an embedded window shows: its ticker stays.
    if (!window.IsEmbedded())
        m_news->pnlNews->setVisible(window.Modules().ConfigHolder().ConfigFile().ReadBool("System", "ScrollVisible", true));
}

void TMainStatusBar::PaintPanels(uint32_t background, uint32_t frame, uint32_t text)
{
    for (kit::TGxCustomPanel* panel : std::initializer_list<kit::TGxCustomPanel*>{
             m_sb_Status, m_statusLine->sp_TraderID, m_statusLine->pl_ErrMsg, m_statusLine->pnlBar, m_news->pnlNews,
             m_pl_AppMode, m_statusLine->sp_TradeDate, m_messageIndicator->pnlMessage, m_lamps->pl_ServerState})
        Colour(*panel, background, frame, text);
    // Has to follow the loop, which gave the date the common text colour.
    kit::SetFontColor(*m_statusLine->sp_TradeDate, kit::ResolveColor(kTradeDateText));
    m_statusLine->lb_ErrMsg->SetFontColor(kit::ResolveColor(text));
    m_statusLine->SetTextColor(text);
    kit::SetFontColor(*m_news->ms_News, kit::ResolveColor(text));
    // Only the Base role is changed, so the gauge keeps its other colours.
    QPalette gauge = m_statusLine->pb_Progress->palette();
    gauge.setColor(QPalette::Base, kit::ResolveColor(background));
    m_statusLine->pb_Progress->setPalette(gauge);
}

void TMainStatusBar::SetUpNews(Tfrm_Main& window)
{
    Build(window);
    m_news->InitNews();
}

// Build took the lamp panel's width before the indicators were made, so it is given to the row
// again here. The same number serves as design and floor width, so the lamps are not cut.
void TMainStatusBar::BuildServerStates(Tfrm_Main& window)
{
    Build(window);
    m_lamps->BuildServerIndicators(window.Modules().NetworkService());
    m_row->SetDesignWidth(m_lamps->pl_ServerState, m_lamps->DesignWidth());
    m_row->SetFloorWidth(m_lamps->pl_ServerState, m_lamps->DesignWidth());
}

void TMainStatusBar::RunTradeDateTimer(Tfrm_Main& window)
{
    Build(window);
    m_statusLine->tm_UpdateTradeDateTimer();
}

void TMainStatusBar::ShowLinkActivity(Tfrm_Main& window, intptr_t serverId, intptr_t event)
{
    Build(window);
    // The lamps tell by their return value whether the status text is to go.
    if (m_lamps->ShowLinkActivity(serverId, event)) m_statusLine->ClearStatusText();
}

void TMainStatusBar::ShowStatusText(Tfrm_Main& window, std::string_view text, bool error)
{
    Build(window);
    m_statusLine->ShowStatusText(text, error);
}

void TMainStatusBar::ShowProgress(Tfrm_Main& window, intptr_t maximum, intptr_t position)
{
    Build(window);
    m_statusLine->ShowProgress(maximum, position);
}

void TMainStatusBar::StartNewMessage(Tfrm_Main& window)
{
    Build(window);
    m_messageIndicator->StartNewMessage();
}

void TMainStatusBar::ToggleTray(Tfrm_Main& window, intptr_t hotKeyId)
{
    Build(window);
    m_tray->ToggleTray(hotKeyId);
}

// ClearStatusText must stay first: it runs Build, without which m_statusLine may not exist yet.
void TMainStatusBar::PageSwitched(Tfrm_Main& window)
{
    ClearStatusText(window);
    m_statusLine->EmptyProgress();
    RestartNews(window);
}

void TMainStatusBar::ClearStatusText(Tfrm_Main& window)
{
    Build(window);
    m_statusLine->ClearStatusText();
}

void TMainStatusBar::RestartNews(Tfrm_Main& window)
{
    Build(window);
    m_news->Restart();
}

// Does not build a row just to detach from it; before Build there are no application events.
void TMainStatusBar::DetachMessageHook(Tfrm_Main&)
{
    if (m_applicationEvents) m_applicationEvents->Detach();
}

// No Build here either, so closing a window that never had a row creates none.
void TMainStatusBar::Release(Tfrm_Main&)
{
    if (m_lamps) m_lamps->Release();
    if (m_news) m_news->Release();
}

} // namespace tradeshell
