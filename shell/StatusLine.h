// TStatusLine: the left and middle texts of the status bar. sp_TraderID names the firm and the
// settlement date, sp_TradeDate the trade clock and the active page's status text (both refreshed
// by tm_UpdateTradeDate every 500 ms), lb_ErrMsg the framework's last status or error text (0x600)
// and pb_Progress in pnlBar its progress (0x700). A child of the main window (object name
// "StatusLine"), made by TMainStatusBar. GUI thread.
#pragma once

#include "shell/StatusBarSupport.h"

#include <QObject>
#include <QProgressBar>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string_view>

class QLabel;

namespace tradeshell {

namespace kit {
class TGxHTMLLabel;
class TGxPanel;
} // namespace kit

class Tfrm_Main;

class TStatusLine final : public QObject {
    Q_OBJECT

public:
    // The panels' design widths (the status bar's layout gives them).
    static constexpr int kTraderIconWidth = 24, kTraderWidth = 321, kErrMsgWidth = 420, kTradeDateWidth = 194;

    // Builds the controls into statusBar; tm_UpdateTradeDate runs from here on.
    TStatusLine(Tfrm_Main& window, QWidget& statusBar, const TActivePageSource& activePage);

    QLabel* img_TraderID = nullptr;
    kit::TGxPanel* sp_TraderID = nullptr;
    kit::TGxPanel* pl_ErrMsg = nullptr;
    kit::TGxHTMLLabel* lb_ErrMsg = nullptr;
    kit::TGxPanel* pnlBar = nullptr;
    QProgressBar* pb_Progress = nullptr;
    kit::TGxPanel* sp_TradeDate = nullptr;

    // The trader and date panels; also once at creation, before the first tick.
    void tm_UpdateTradeDateTimer();
    // Told at once and whenever it changes the width the trader panel needs for its whole text, at
    // least its design width: a firm's long name would otherwise cut off the settlement date.
    void SetTraderWidthListener(std::function<void(int)> listener);
    // 0x600: a blank text leaves the line as it is.
    void ShowStatusText(std::string_view text, bool error);
    // A page switch and a link that reports it is connected clear the line.
    void ClearStatusText();
    // 0x700.
    void ShowProgress(intptr_t maximum, intptr_t position);
    // A page switch: the gauge goes back to 0 and stays shown or hidden as it is.
    void EmptyProgress() { pb_Progress->setValue(pb_Progress->minimum()); }
    // The status bar's text colour (0x00BBGGRR), the default of information texts.
    void SetTextColor(uint32_t color) { m_textColor = color; }

private:
    Tfrm_Main& m_window;
    const TActivePageSource& m_activePage;
    QTimer m_tm_UpdateTradeDate;
    uint32_t m_textColor = 0x808080;
    int m_traderWidth = kTraderWidth;
    std::function<void(int)> m_traderWidthListener;
};

} // namespace tradeshell
