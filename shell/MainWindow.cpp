/*
 * Takes the main window from construction to its close. The constructor builds the controls and
 * runs FormCreate, which reads skin, data store and Config.ini, settles the frame mode, registers
 * the window's message handle, sets the bounds and calls InitialiseLayout to dress and fill the
 * window. The mode flags set early on decide the visible buttons, the bounds and later what is
 * saved. A pages, status bar or host part that wasn't given is replaced by a shared default
 * object. An accepted close goes through FormClose, which saves the settings before the parts are
 * released; the destructor withdraws the handle.
 */
#include "shell/MainWindow.h"

#include "kit/Fonts.h"
#include "kit/Panels.h"
#include "kit/PictureButton.h"
#include "kit/Theme.h"
#include "messages/MessageBoxes.h"
#include "messages/Utilities.h"
#include "modules/ModuleService.h"
#include "net/NetworkService.h"
#include "shell/ApplicationActivation.h"
#include "shell/FrameResizer.h"
#include "shell/MainMessages.h"
#include "shell/MainTitleBar.h"
#include "shell/UserRecord.h"
#include "skins/SkinService.h"
#include "startup/DebugSink.h"
#include "startup/Restart.h"
#include "text/Ascii.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMetaEnum>
#include <QScreen>

#include <unistd.h>

#include <charconv>
#include <filesystem>

namespace tradeshell {

namespace {

// Swallows every tool tip of the application: the shell switches hints off globally.
class THintSwitch final : public QObject {
public:
    // The filter works for as long as the object lives, and both ends use qApp, so it must be gone
    // before the application object is.
    THintSwitch() { qApp->installEventFilter(this); }
    ~THintSwitch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ToolTip; }
};

// Takes a decimal number and needs the whole text used up: "1234" gives 1234, while "", "12x",
// "0x1F" and a number too large for long long give 0.
intptr_t ParseHandle(std::string_view text)
{
    text = TrimBlanks(text);
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return static_cast<intptr_t>(value);
}

// The program file's path with its extension replaced by ".ico"; empty without a program file.
QString IconFile()
{
    const std::string program = ProgramFile();
    if (program.empty()) return {};
    return QString::fromStdString(std::filesystem::path(program).replace_extension(".ico").string());
}

// Pending UpdateEx.ini replaces Update.ini when both are there.
void TakePendingUpdateFile(const std::string& programDir)
{
    const std::filesystem::path update = programDir + "Update.ini", pending = programDir + "UpdateEx.ini";
    std::error_code ignored;
    // With just one of the two files nothing is copied. Errors land in ignored, so a failed copy
    // doesn't throw and the start goes on; UpdateEx.ini stays where it is in each case.
    if (std::filesystem::is_regular_file(update, ignored) && std::filesystem::is_regular_file(pending, ignored))
        std::filesystem::copy_file(pending, update, std::filesystem::copy_options::overwrite_existing, ignored);
}

// The default part: a window without pages or status bar still runs.
IMainPages g_noPages;
IMainStatusBar g_noStatusBar;
IMainHost g_noHost;

} // namespace

Tfrm_Main::Tfrm_Main(TMainWindowParams params) : QWidget(nullptr, Qt::FramelessWindowHint), m_params(std::move(params))
{
    setObjectName("frm_Main");
    BuildComponents();
    FormCreate();
    new TApplicationActivation(*this);
}

Tfrm_Main::~Tfrm_Main()
{
    // Zero means that no mailbox handed out a handle, so nothing has to be withdrawn. Otherwise
    // modules and network forget the handle before the mailbox drops it; m_messages, the
    // registered receiver, is destroyed after this body and is still valid at that point.
    if (m_handle == 0) return;
    // Nobody may address a window that is gone.
    m_params.modules.SetMainWindow(0);
    if (m_params.network) m_params.network->SetMainWindow(0);
    if (TMailbox* mailbox = Mailbox()) mailbox->Unregister(m_handle);
}

IMainPages& Tfrm_Main::PagesPart() const { return m_params.pages ? *m_params.pages : g_noPages; }
IMainStatusBar& Tfrm_Main::StatusBarPart() const { return m_params.statusBar ? *m_params.statusBar : g_noStatusBar; }
kit::TGxPanel* Tfrm_Main::TitlePanel() const { return m_title->pl_Title; }
kit::TGxPictureButton* Tfrm_Main::SysMenuButton() const { return m_title->bt_SysMenu; }
kit::TGxPictureButton* Tfrm_Main::SkinButton() const { return m_title->bt_Skin; }

bool Tfrm_Main::IsRestricted() const
{
    const TSystemConfig* config = m_params.modules.Config();
    return config && config->LoginState == 2;
}

bool Tfrm_Main::StatusBarAllowed() const
{
    const TSystemConfig* config = m_params.modules.Config();
    return !(config && config->SingleMarketFlag) && !IsRestricted();
}

bool Tfrm_Main::ResizeArmed() const { return m_resizer->ResizeArmed(); }

QRect Tfrm_Main::WorkArea() const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

// Unlike IsRestricted, this needs the configuration to be there, as do InitialiseLayout and
// FormClose.
void Tfrm_Main::FormCreate()
{
    TModuleService& modules = m_params.modules;
    TSystemConfig& config = *modules.Config();
    TDataProvider& store = modules.DataStore();

    // 1. The kit's colours and font name before anything is drawn.
    m_firstActivation = true;
    kit::TKitTheme::Instance().Load(m_params.skins);

    // 2. Fonts.
    StatusBarPart().ApplyFonts(*this);
    kit::TGxPictureButton& sysMenu = *m_title->bt_SysMenu;
    QFont menuFont = sysMenu.font();
    menuFont.setFamily(QString::fromStdString(kit::TKitTheme::Instance().Text("UI_FONT_DEFAULT_NAME")));
    menuFont.setPixelSize(kit::PointsToPixels(9));
    sysMenu.setFont(menuFont);
    sysMenu.SetTextColor(m_params.skins.GetColor("main.title.menu.button", 0));
    sysMenu.SetHotTextColor(m_params.skins.GetColor("main.title.menu.button.hot", 0xFFFFFF));
    sysMenu.SetHotBold(m_params.skins.GetStyleInt("main.title.menu.button.hot.bold", 1) == 1);

    // 3. A pending update file.
    TakePendingUpdateFile(modules.ProgramDir());

    // 4.
    m_activated = false;
    DebugOutput("SYS MainThread ThreadID" + std::to_string(gettid()));

    // 5.
    m_hostWindow = ParseHandle(store.GetString("ParentHandle"));

    // 6. Config.ini [System].
    const TIniFile& ini = modules.ConfigHolder().ConfigFile();
    m_analyseMarketPos = ini.ReadInteger("System", "AnalyseMarketPos", 2);
    m_defaultHint = QString::fromStdString(ini.ReadString("System", "DefaultHint", ""));
    m_defModule = QString::fromStdString(ini.ReadString("System", "DefModule", ""));
    m_minWindowMode = ini.ReadBool("System", "MinWindow", false) && !IsRestricted();
    // The store gets the value in force, not the one in the file: under a restricted login it is
    // "N" even with MinWindow set.
    store.SetString("MinWindow", m_minWindowMode ? "Y" : "N");
    m_title->SetMinWindowMode(m_minWindowMode);
    // The first match wins: an embedded window with m_minWindowMode set is fmEmbedded, though the
    // flag stays true. If none fits, m_frameMode keeps the value it had.
    if (IsEmbedded())
        m_frameMode = TFrameMode::fmEmbedded;
    else if (m_minWindowMode)
        m_frameMode = TFrameMode::fmMinWindow;
    else if (config.SingleModeFlag)
        m_frameMode = TFrameMode::fmSingleMode;
    else if (config.SingleMarketFlag)
        m_frameMode = TFrameMode::fmMaxScreen;

    // 7. When each user last opened the window.
    RecordUserOpened(modules.ProgramDir() + "Users/", store.GetString("Trade.UserID"), modules.TradeClock().Get());

    // 8. The channel is open before the host hears of the window.
    IMainHost& host = m_params.host ? *m_params.host : g_noHost;
    host.Open(*this);
    if (IsEmbedded()) {
        host.Announce(*this);
        // Embedded, the title text is the panel's own caption, set in InitialiseLayout.
        m_title->img_Caption->hide();
    }

    // 9. The window's mailbox handle is the framework's address of the main window.
    m_messages = std::make_unique<TMainMessages>(*this);
    if (TMailbox* mailbox = Mailbox()) m_handle = mailbox->Register(m_messages.get());
    modules.SetMainWindow(m_handle);
    if (m_params.network) m_params.network->SetMainWindow(m_handle);

    // 10.
    setWindowTitle(QString::fromUtf8(config.AppTitle ? config.AppTitle : ""));
    m_hintFilter = std::make_unique<THintSwitch>();

    // 11.
    PagesPart().SetUpAppMode(*this);
    StatusBarPart().ShowTraderId(*this);
    m_title->img_AppIcon->setVisible(config.VisibleIcon);

    // 12.
    m_maximised = !config.SingleModeFlag && !m_minWindowMode;
    // At most one of the two is shown: a normal start is maximised and shows bt_Max, the restore
    // button; a single-mode start shows bt_Max2. Embedded or in min-window mode both stay hidden.
    m_title->bt_Max2->setVisible(!m_maximised && !IsEmbedded() && !m_minWindowMode);
    m_title->bt_Max->setVisible(m_maximised && !IsEmbedded() && !m_minWindowMode);
    m_title->bt_Min->setVisible(!IsEmbedded());
    // Offered when there is a choice of skins.
    m_title->bt_Skin->setVisible(m_params.skins.Schemes().size() >= 2);

    // 13.
    const QRect area = WorkArea();
    m_restoreBounds = QRect((area.width() - 1000) / 2, (area.height() - 600) / 2, 1000, 600);

    // 14.
    if (config.SingleModeFlag || m_minWindowMode) {
        // A zero setting means "not chosen": an area of 1920 by 1040 from the screen's corner
        // gives a window of full width and 520 high at top 520, the lower half. DefaultLeft is
        // taken as it is, 0 being the left edge. FormClose writes back the same four fields.
        const int width = config.DefaultWidth != 0 ? config.DefaultWidth : area.width();
        const int height = config.DefaultHeight != 0 ? config.DefaultHeight : area.height() / 2;
        const int top = config.DefaultTop != 0 ? config.DefaultTop : area.top() + area.height() - height;
        setGeometry(config.DefaultLeft, top, width, height);
    } else {
        setGeometry(area);
    }
    if (IsEmbedded()) host.Embed(*this);

    // 15-19.
    LoadWindowButtons();
    // What was posted to the handle since it was registered is handled here, before the pages are
    // built.
    if (TMailbox* mailbox = Mailbox()) mailbox->ProcessPending();
    InitialiseLayout();
    DrawCaption();
    StatusBarPart().RunTradeDateTimer(*this);
}

void Tfrm_Main::InitialiseLayout()
{
    TSystemConfig& config = *m_params.modules.Config();
    ISkinService& skins = m_params.skins;

    // 1.
    m_pl_StatusBar->setVisible(StatusBarAllowed());
    m_title->bt_SysMenu->setVisible(!IsRestricted() && !config.SingleMarketFlag);

    // 2. An icon next to the program file.
    const QString iconFile = IconFile();
    QIcon icon;
    if (!iconFile.isEmpty() && QFileInfo(iconFile).isFile()) icon = QIcon(iconFile);
    // With no icon file the icon stays null and the application keeps the one it has; windowIcon()
    // further down then returns that.
    if (!icon.isNull()) {
        QApplication::setWindowIcon(icon);
        setWindowIcon(icon);
    }

    // 4.
    kit::TGxPanel& title = *m_title->pl_Title;
    if (IsEmbedded()) {
        m_pnlLeftSide->setFixedWidth(1);
        m_pnlLeftSide->show();
        title.setFixedHeight(23);
        title.SetBorderSides(kit::TSides(kit::TSide::sdLeft) | kit::TSide::sdBottom);
        title.SetAlignment(Qt::AlignLeft);
        // The two-argument arg() fills both places in one pass, so a "%2" inside the window title
        // stays as it is.
        title.SetCaption(QString("     【%1】  Ver:%2").arg(windowTitle(), QString::fromStdString(GetVersionText())));
        if (DebugSinkEnabled()) DebugOutput("SYS Main window embedded title \"" + title.Caption().toStdString() + "\"");
        if (!icon.isNull()) m_title->img_AppIcon->setPixmap(icon.pixmap(24, 24));
    } else {
        m_title->img_AppIcon->setPixmap(windowIcon().pixmap(24, 24));
        m_title->img_AppIcon->move(m_title->img_AppIcon->x(), (title.height() - 24) / 2);
        ApplyTitleSkin();
    }
    // The skin colours the status bar outside embedded mode; the host's keeps its design colours.
    uint32_t background = kStatusBarDesignBackground, frame = kStatusBarDesignFrame, text = kStatusBarDesignText;
    if (!IsEmbedded()) {
        // Each design colour goes in as the default and so survives when the skin has no entry for
        // it.
        background = skins.GetColor("main.status.panel", background);
        frame = skins.GetColor("main.status.frame", frame);
        text = skins.GetColor("main.status.text", text);
    }
    m_pl_StatusBar->SetColor(background);
    m_pl_StatusBar->SetBorderColor(frame);
    kit::SetFontColor(*m_pl_StatusBar, kit::ResolveColor(text));
    StatusBarPart().ApplyColors(*this, background, frame, text);

    // 5.
    m_cn_Main->SetColor(config.SingleMarketFlag ? 0 : skins.GetColor("form.window.frame", kFrameDesignColor));

    // 6-9.
    PagesPart().BuildPages(*this);
    if (!config.SingleModeFlag) StatusBarPart().SetUpNews(*this);
    StatusBarPart().BuildServerStates(*this);
    PagesPart().BuildSystemMenu(*this);
}

void Tfrm_Main::ApplyTitleSkin()
{
    kit::TGxPanel& title = *m_title->pl_Title;
    if (title.Tag() == 99) return;
    // A number that stands for no direction leaves the present one in place.
    if (auto direction = kit::GradientDirectionFromNumber(m_params.skins.GetStyleInt("form.title.gradientdirection", 0)))
        title.SetGradientDirection(*direction);
    // The present colours are the defaults: a skin without these keys leaves the title as it is,
    // at first the white and button-face colours of TMainTitleBar, after another skin that skin's
    // colours.
    title.SetGradientColorStart(m_params.skins.GetColor("form.title.panel.start", title.GradientColorStart()));
    title.SetGradientColorStop(m_params.skins.GetColor("form.title.panel.stop", title.GradientColorStop()));
}

// Looks the name up among the object names of the service's action list. True means that a match
// was found and triggered; Qt ignores the trigger of an explicitly disabled action, and the answer
// is still true. The window asks for the focus before the search, whatever the outcome.
bool Tfrm_Main::ExecuteActionByName(std::string_view name)
{
    setFocus();
    IMainWindowService* service = m_params.modules.GetMainWindowService();
    QActionGroup* list = service ? service->GetActionList() : nullptr;
    if (!list) return false;
    for (QAction* action : list->actions()) {
        // Case is ignored, and with duplicate names the first action in the list is taken.
        if (!EqualsNoCaseAscii(action->objectName().toStdString(), name)) continue;
        if (DebugSinkEnabled()) DebugOutput("SYS Main window executes the action \"" + std::string(name) + "\"");
        action->trigger();
        return true;
    }
    return false;
}

void Tfrm_Main::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    TDataProvider& store = m_params.modules.DataStore();
    // The flag lives in the data store, not in the window, so hiding and showing again doesn't lay
    // the window out a second time, nor does a further window on the same store.
    if (store.GetString("Main.Show") != "1") {
        ApplyMaxScreenLayout();
        store.SetString("Main.Show", "1");
    }
    if (DebugSinkEnabled()) {
        const QRect bounds = geometry();
        DebugOutput("SYS Main window shown: " + std::string(QMetaEnum::fromType<TFrameMode>().valueToKey(int(m_frameMode))) +
                    (IsRestricted() ? ", restricted" : "") + ", " + std::to_string(bounds.x()) + "," +
                    std::to_string(bounds.y()) + " " + std::to_string(bounds.width()) + "x" +
                    std::to_string(bounds.height()));
    }
}

bool Tfrm_Main::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) m_activated = true;
    return QWidget::event(event);
}

void Tfrm_Main::closeEvent(QCloseEvent* event)
{
    if (Confirm(kExitQuestion, 0) != 1) {
        event->ignore();
        return;
    }
    event->accept();
    FormClose();
}

// The order counts: pending messages are handled before the parts are released, the settings are
// saved while the window and its pages are still there, and wayOut comes last, as the process may
// end there.
void Tfrm_Main::FormClose()
{
    TModuleService& modules = m_params.modules;
    TSystemConfig& config = *modules.Config();

    // 1.
    StatusBarPart().DetachMessageHook(*this);
    if (TMailbox* mailbox = Mailbox()) mailbox->ProcessPending();

    // 2-4. The window settings.
    if (!m_maximised || m_minWindowMode) {
        // A maximised window would store the work area as its size, so it leaves the settings
        // alone; min-window mode saves, whatever m_maximised says.
        const QRect bounds = geometry();
        config.DefaultWidth = bounds.width();
        config.DefaultHeight = bounds.height();
        config.DefaultTop = bounds.top();
        config.DefaultLeft = bounds.left();
        modules.SaveWindowSettings();
    }
    modules.SaveCustomSettings();
    SaveMaxScreenLayout();

    // 5.
    StatusBarPart().Release(*this);
    PagesPart().Release(*this);

    // 6.
    // A process of its own, the shell ends with its window in embedded mode too.
    if (IsEmbedded()) {
        (m_params.host ? *m_params.host : g_noHost).Closed(*this);
        // closeEvent is still running on this object, so deletion waits for the event loop.
        deleteLater();
    }
    if (m_params.wayOut) m_params.wayOut("Tfrm_Main.FormClose");
}

} // namespace tradeshell
