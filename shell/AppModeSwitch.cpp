/*
 * Turns a panel in the status bar into a switch between the two order modes. SetUp finds or
 * creates the panel and installs this object as its event filter; a left-button release then leads
 * to Click, which asks for confirmation, writes the flipped flag to two ini files and restarts the
 * program. SetUp has to run first, because Click returns at once without a window and a panel.
 */
#include "shell/AppModeSwitch.h"

#include "kit/Panels.h"
#include "messages/MessageBoxes.h"
#include "modules/ModuleService.h"
#include "shell/MainWindow.h"
#include "startup/Restart.h"
#include "startup/SysLog.h"
#include "text/IniFile.h"

#include <QEvent>
#include <QMouseEvent>

namespace tradeshell {

namespace {

constexpr int kPanelWidth = 80;

} // namespace

void TAppModeSwitch::SetUp(Tfrm_Main& window)
{
    m_window = &window;
    kit::TGxPanel& statusBar = *window.StatusBarPanel();
    m_panel = statusBar.findChild<kit::TGxPanel*>("pl_AppMode");
    if (!m_panel) {
        // Made here, it keeps to the status bar's right end.
        m_panel = new kit::TGxPanel(&statusBar);
        m_panel->setObjectName("pl_AppMode");
        m_panel->setGeometry(statusBar.width() - kPanelWidth, 0, kPanelWidth, statusBar.height());
        // Set only for a panel made here: for a panel that was found it stays null, and the resize
        // branch of eventFilter leaves that panel's geometry alone.
        m_statusBar = &statusBar;
        statusBar.installEventFilter(this);
    }
    const TSystemConfig& config = *window.Modules().Config();
    const std::string caption = window.Modules().ConfigHolder().WordReplace().Translate(
        config.SingleModeFlag ? kNormalOrderCaption : kSingleOrderCaption);
    m_panel->SetCaption(QString::fromStdString(caption));
    m_panel->setToolTip(QString::fromStdString("切换至【" + caption + "】模式"));
    m_panel->setCursor(Qt::PointingHandCursor);
    m_panel->installEventFilter(this);
    m_panel->show();
}

void TAppModeSwitch::Hide()
{
    if (m_panel) m_panel->hide();
}

bool TAppModeSwitch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_statusBar && event->type() == QEvent::Resize && m_panel)
        m_panel->setGeometry(m_statusBar->width() - kPanelWidth, 0, kPanelWidth, m_statusBar->height());
    if (watched == m_panel && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Click();
        // The release ends here and does not reach the panel's own handler; the press and the
        // other buttons pass on as usual.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TAppModeSwitch::Click()
{
    if (!m_window || !m_panel) return;
    const std::string caption = m_panel->Caption().toStdString();
    if (Confirm("确认切换至<RED>" + caption + "</C>模式吗?", 0) != 1) return;

    TModuleService& modules = m_window->Modules();
    // The flag in memory is only read here, so the new mode travels through the two files and the
    // restart argument.
    const bool single = !modules.Config()->SingleModeFlag;
    // Custom.ini's flag replaces Config.ini's at every start, so the next start reads it there.
    TIniFile& config = modules.ConfigHolder().ConfigFile();
    config.WriteBool("System", "SingleModeFlag", single);
    TIniFile custom(modules.ProgramDir() + "Custom.ini");
    custom.WriteBool("System", "SingleModeFlag", single);
    // A failed write is logged and does not stop the restart, since the first argument, "1" for
    // single and "0" for normal, carries the mode as well.
    if ((!config.UpdateFile() || !custom.UpdateFile()) && modules.Log())
        modules.Log()->Error("the order mode could not be kept for the next start");

    TDataProvider& store = modules.DataStore();
    RestartProgramHandingOff({single ? "1" : "0", store.GetString("Trade.TraderID")}, store.GetString("Trade.PWD"),
                             modules.Log());
}

} // namespace tradeshell
