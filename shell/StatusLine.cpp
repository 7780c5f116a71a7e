/*
 * Builds the status bar's text and progress controls and keeps them filled. A 500 ms timer pulls
 * the trade clock, the page's text, the firm and the settlement date, while status texts and
 * progress are pushed in by callers. The placing of the outer panels is left to the bar's layout;
 * the one width worked out here, that of the trader text, goes out through a listener.
 */
#include "shell/StatusLine.h"

#include "kit/Gradient.h"
#include "kit/HTMLLabel.h"
#include "kit/Panels.h"
#include "modules/ModuleService.h"
#include "shell/MainWindow.h"
#include "skins/SkinService.h"
#include "startup/DebugSink.h"
#include "text/Ascii.h"
#include "text/TextUtils.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <climits>

namespace tradeshell {

namespace {

constexpr uint32_t kErrorDefaultColor = 0x0000FF;
constexpr uint32_t kGaugeColor = 0x0080FF;
// Beyond the trader text's advance: the panel's edge and a little air before the next panel.
constexpr int kTraderTextRoom = 6;

kit::TGxPanel* FlatPanel(QWidget& parent, const char* name, int width)
{
    auto* panel = new kit::TGxPanel(&parent);
    panel->setObjectName(name);
    panel->SetBevelOuter(kit::TPanelBevel::bvNone);
    // Width 0 leaves the panel without a fixed width, for a layout to decide.
    if (width > 0) panel->setFixedWidth(width);
    return panel;
}

// The trader's head and shoulders, drawn: the style's standard icons come from an icon theme or a set
// of files at every size, which the start would pay for one 16-pixel picture.
QPixmap TraderIcon(qreal scale)
{
    QPixmap picture(QSize(16, 16) * scale);
    // Set before the painter opens, so that the drawing below uses 16 by 16 logical units at any
    // scale; at 1.5 the pixmap holds 24 by 24 pixels.
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x3C, 0x6E, 0xB4));
    painter.drawEllipse(QRectF(5, 1.5, 6, 6));
    // Angles are in sixteenths of a degree: the upper half of the ellipse, from y 8.5 to 15, forms
    // the shoulders.
    painter.drawPie(QRectF(2, 8.5, 12, 13), 0, 180 * 16);
    return picture;
}

std::string Translate(TModuleService& modules, const std::string& term)
{
    return modules.ConfigHolder().WordReplace().Translate(term);
}

// Looks under the active trade type's own key first, then under the common one if that value is
// blank: type "X" asks for "X.Trade.TDate", then "Trade.TDate". Without a configuration or type
// the first key is the bare suffix.
std::string StoreValue(TModuleService& modules, const std::string& suffix, const std::string& fallbackKey)
{
    const TSystemConfig* config = modules.Config();
    const std::string tradeType = config && config->ActiveTradeTypeID ? config->ActiveTradeTypeID : "";
    std::string value = modules.DataStore().GetString(tradeType + suffix);
    if (TrimControls(value).empty()) value = modules.DataStore().GetString(fallbackKey);
    return value;
}

} // namespace

// The page source is kept by reference, so the function object passed in must outlive this one.
// The controls are children of the status bar, while this object is a child of the window.
TStatusLine::TStatusLine(Tfrm_Main& window, QWidget& statusBar, const TActivePageSource& activePage)
    : QObject(&window), m_window(window), m_activePage(activePage)
{
    setObjectName("StatusLine");

    sp_TraderID = FlatPanel(statusBar, "sp_TraderID", 0);
    sp_TraderID->SetAlignment(Qt::AlignLeft);
    // The icon sits at the panel's left, outside it, so that the caption is drawn from the panel's edge.
    img_TraderID = new QLabel(&statusBar);
    img_TraderID->setObjectName("img_TraderID");
    img_TraderID->setFixedHeight(kTraderIconWidth);
    img_TraderID->setPixmap(TraderIcon(statusBar.devicePixelRatioF()));
    img_TraderID->setAlignment(Qt::AlignCenter);

    pl_ErrMsg = FlatPanel(statusBar, "pl_ErrMsg", 0);
    auto* errRow = new QHBoxLayout(pl_ErrMsg);
    errRow->setContentsMargins(0, 0, 0, 0);
    errRow->setSpacing(0);
    lb_ErrMsg = new kit::TGxHTMLLabel(pl_ErrMsg);
    lb_ErrMsg->setObjectName("lb_ErrMsg");
    lb_ErrMsg->SetAutoSize(false);
    lb_ErrMsg->SetLayout(kit::TGxHTMLLabel::TTextLayout::Center);
    lb_ErrMsg->SetTransparent(true);
    errRow->addWidget(lb_ErrMsg, 1);
    pnlBar = FlatPanel(*pl_ErrMsg, "pnlBar", 65);
    auto* barRow = new QHBoxLayout(pnlBar);
    barRow->setContentsMargins(0, 0, 0, 0);
    pb_Progress = new QProgressBar(pnlBar);
    pb_Progress->setObjectName("pb_Progress");
    pb_Progress->setFixedSize(62, 16);
    pb_Progress->setTextVisible(false);
    QPalette gauge = pb_Progress->palette();
    gauge.setColor(QPalette::Highlight, kit::ResolveColor(kGaugeColor));
    pb_Progress->setPalette(gauge);
    barRow->addWidget(pb_Progress, 0, Qt::AlignCenter);
    errRow->addWidget(pnlBar);
    pnlBar->hide();

    sp_TradeDate = FlatPanel(statusBar, "sp_TradeDate", 0);
    sp_TradeDate->SetCaption("未知");

    m_tm_UpdateTradeDate.setObjectName("tm_UpdateTradeDate");
    // The timer is a member as well as a child: it is destroyed with the members, before the
    // QObject base deletes its children, and takes itself off the child list, so it is not deleted
    // twice.
    m_tm_UpdateTradeDate.setParent(this);
    m_tm_UpdateTradeDate.setInterval(500);
    connect(&m_tm_UpdateTradeDate, &QTimer::timeout, this, &TStatusLine::tm_UpdateTradeDateTimer);
    m_tm_UpdateTradeDate.start();
}

void TStatusLine::tm_UpdateTradeDateTimer()
{
    TModuleService& modules = m_window.Modules();
    const double now = modules.TradeClock().Get();
    const std::string clock = ClockText(now);
    const std::string pageText = ActiveFrameText(m_activePage, TFrameText::Status);
    sp_TradeDate->SetCaption(QString::fromStdString(std::string(TrimControls(clock + " " + pageText))));

    std::string date = StoreValue(modules, ".Trade.TDate", "Trade.TDate");
    // With no settlement date in the store, the trade clock's own date stands in.
    if (TrimControls(date).empty()) date = DateText(now);
    const std::string firm = StoreValue(modules, ".Trade.FirmInfo", "Trade.TraderID");
    const QString trader = QString::fromStdString("  " + Translate(modules, "交易商") + ": " + firm + " " +
                                                  Translate(modules, "结算日:") + FormatDate8(date));
    sp_TraderID->SetCaption(trader);
    // A text 400 pixels wide asks for 406; one of 200 stays at the design width of 321.
    const int needed =
        std::max<int>(kTraderWidth, QFontMetrics(sp_TraderID->font()).horizontalAdvance(trader) + kTraderTextRoom);
    // Without this check the listener would run at every tick, twice a second.
    if (needed == m_traderWidth) return;
    m_traderWidth = needed;
    if (m_traderWidthListener) m_traderWidthListener(needed);
}

void TStatusLine::SetTraderWidthListener(std::function<void(int)> listener)
{
    m_traderWidthListener = std::move(listener);
    // Reports the current width at once, since a tick speaks up only on a change and may already
    // have passed. An empty function turns the reports off.
    if (m_traderWidthListener) m_traderWidthListener(m_traderWidth);
}

void TStatusLine::ShowStatusText(std::string_view text, bool error)
{
    if (TrimControls(text).empty()) {
        if (DebugSinkEnabled()) DebugOutput("SYS Status line: blank text ignored");
        return;
    }
    TSkinService& skins = m_window.Skins();
    // The skin is asked at every text, so a changed colour shows from the next text on; the line
    // already shown keeps its own.
    const uint32_t color = error ? skins.GetColor("UI_COLOR_RED", kErrorDefaultColor)
                                 : skins.GetColor("main.status.text", m_textColor);
    lb_ErrMsg->SetFontColor(kit::ResolveColor(color));
    const QString line = QString::fromStdString(" " + ClockText(m_window.Modules().TradeClock().Get()) + " " + std::string(text));
    lb_ErrMsg->SetCaption(line);
    // The tooltip carries the whole line, for when the label is too narrow to show it.
    lb_ErrMsg->setToolTip(line);
    if (DebugSinkEnabled()) DebugOutput(std::string("SYS Status line: ") + (error ? "error" : "status") + " \"" + line.toStdString() + "\"");
}

void TStatusLine::ClearStatusText()
{
    // Clears the label directly, because ShowStatusText ignores a blank text.
    lb_ErrMsg->SetCaption({});
    lb_ErrMsg->setToolTip({});
}

void TStatusLine::ShowProgress(intptr_t maximum, intptr_t position)
{
    // Visibility follows the position alone: position 5 with maximum 0 shows an empty gauge, and
    // position 0 hides it whatever the maximum.
    pnlBar->setVisible(position > 0);
    // A range of 0..0 would make the gauge a busy bar: an empty range shows an empty gauge instead.
    const int top = int(std::clamp<intptr_t>(maximum, 0, INT_MAX));
    if (top == 0) {
        pb_Progress->setRange(0, 1);
        pb_Progress->setValue(0);
        return;
    }
    pb_Progress->setRange(0, top);
    // Clamped before narrowing to int, and because QProgressBar ignores a value outside its range:
    // position 12 of 10 shows a full gauge instead of leaving the old value.
    pb_Progress->setValue(int(std::clamp<intptr_t>(position, 0, top)));
}

} // namespace tradeshell
