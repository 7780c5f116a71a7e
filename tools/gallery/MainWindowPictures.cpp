#include "MainWindowPictures.h"

#include "kit/LinkState.h"
#include "kit/Panels.h"
#include "messages/MessageService.h"
#include "messages/qt/QtMailbox.h"
#include "modules/ModuleService.h"
#include "modules/gui/MainWindowService.h"
#include "net/NetworkService.h"
#include "net/PacketPool.h"
#include "net/SocketPacket.h"
#include "shell/MainPages.h"
#include "shell/MainStatusBar.h"
#include "shell/MainWindow.h"
#include "skins/SkinService.h"
#include "text/Encoding.h"

#include <QAbstractButton>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <array>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>

namespace tradeshell::gallery {

namespace {

using kit::TLsLight;

// Two links with a lamp each: as many as the work-area status bar has room for.
constexpr char kNetworkXml[] =
    "<Network>"
    "<S Kind=\"Trade\" Name=\"交易服务器\" ShortName=\"交易\" ShowTray=\"True\"><Host IP=\"127.0.0.1\" Port=\"7001\"/></S>"
    "<S Kind=\"Market\" Name=\"行情服务器\" ShortName=\"行情\" ShowTray=\"True\"><Host IP=\"127.0.0.1\" Port=\"7101\"/></S>"
    "</Network>";

struct TFrameModeCase {
    const char* name;
    const char* config; // [System] lines of Config.ini
    const char* custom; // [System] lines of Custom.ini
    bool restricted;
};

const std::array<TFrameModeCase, 5> kFrameModes = {{
    {"main-work-area", "", "", false},
    {"main-single-mode", "DefaultWidth=640\r\nDefaultHeight=420\r\nDefaultTop=40\r\nDefaultLeft=40\r\n", "SingleModeFlag=1\r\n",
     false},
    {"main-min-window", "MinWindow=1\r\nDefaultWidth=640\r\nDefaultHeight=0\r\n", "", false},
    {"main-max-screen", "", "SingleMarketFlag=1\r\n", false},
    {"main-restricted", "DefaultWidth=640\r\nDefaultHeight=420\r\n", "SingleModeFlag=1\r\n", true},
}};

void WriteFile(const QString& path, const std::string& utf8)
{
    QFile file(path);
    const std::string bytes = Utf8ToGb18030(utf8);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        throw std::runtime_error("cannot write " + path.toStdString());
}

// The main window as the start-up makes it (the real pages and status bar parts over the real
// services) in a temporary program folder without modules. Mailbox first, window last, so that the
// window goes before what it uses.
class TMainWindowScene {
public:
    explicit TMainWindowScene(const TFrameModeCase& mode)
    {
        if (!m_dir.isValid()) throw std::runtime_error("cannot make a temporary folder");
        const std::string dir = m_dir.path().toStdString() + "/";
        WriteFile(m_dir.filePath("Config.ini"), std::string("[System]\r\n") + mode.config);
        if (*mode.custom) WriteFile(m_dir.filePath("Custom.ini"), std::string("[System]\r\n") + mode.custom);
        WriteFile(m_dir.filePath("Network.xml"), kNetworkXml);
        m_previousMailbox = Mailbox();
        SetMailbox(&m_mailbox);

        m_modules = std::make_unique<TModuleService>(dir, std::vector<std::string>{});
        m_skins = std::make_unique<TSkinService>(dir + "Skins/", dir + "Users/");
        m_mainWindowService = std::make_unique<TMainWindowService>(m_messageService);
        m_modules->SetSkinService(m_skins.get());
        m_modules->SetMessageService(&m_messageService);
        m_modules->SetMainWindowService(m_mainWindowService.get());
        m_modules->DataStore().SetString("Trade.TraderID", "T0001688");
        m_network = std::make_unique<TNetworkService>(&m_pool);
        m_network->Load(dir + "Network.xml", m_modules->ConfigHolder(), m_modules->DataStore());
        m_modules->SetNetworkService(m_network.get());
        if (mode.restricted) m_modules->Config()->LoginState = 2;
        const bool withPage = LoadSampleModules(*m_modules);

        TMainWindowParams params{*m_modules, *m_skins, m_network.get()};
        params.pages = &m_pages;
        params.statusBar = &m_statusBar;
        params.wayOut = [](std::string_view) {}; // the gallery never closes the window
        m_window = std::make_unique<Tfrm_Main>(std::move(params));
        m_window->show();
        if (withPage) OpenFirstPage();
        Settle(50);
    }
    ~TMainWindowScene()
    {
        m_window.reset();
        m_modules->SetNetworkService(nullptr);
        m_network.reset();
        m_mainWindowService.reset();
        m_modules.reset();
        SetMailbox(m_previousMailbox);
    }

    Tfrm_Main& Window() { return *m_window; }
    TMainStatusBar& StatusBar() { return m_statusBar; }

private:
    // The sample installation's system module (which allows every page) and trade module, when
    // they are built; false without them.
    static bool LoadSampleModules(TModuleService& modules)
    {
#if defined(TRADESHELL_DEMO_SYSMODULE) && defined(TRADESHELL_DEMO_TRADE)
        if (!QFile::exists(QStringLiteral(TRADESHELL_DEMO_SYSMODULE)) || !QFile::exists(QStringLiteral(TRADESHELL_DEMO_TRADE)))
            return false;
        return modules.LoadModule(TRADESHELL_DEMO_SYSMODULE, "Dll", true) && modules.LoadModule(TRADESHELL_DEMO_TRADE, "Dll", false);
#else
        (void)modules;
        return false;
#endif
    }
    // As a click on the first module button, without the loading notice of a first activation.
    void OpenFirstPage()
    {
        auto* button = m_window->findChild<QAbstractButton*>(QStringLiteral("Btn0"));
        if (!button) return;
        m_window->SetFirstActivation(false);
        button->click();
    }

    QTemporaryDir m_dir;
    TQtMailbox m_mailbox;
    TMailbox* m_previousMailbox = nullptr;
    TMessageService m_messageService{&m_mailbox};
    TPacketPool m_pool;
    std::unique_ptr<TModuleService> m_modules;
    std::unique_ptr<TSkinService> m_skins;
    std::unique_ptr<TMainWindowService> m_mainWindowService;
    std::unique_ptr<TNetworkService> m_network;
    TMainPages m_pages;
    TMainStatusBar m_statusBar;
    std::unique_ptr<Tfrm_Main> m_window;
};

// The work-area window (its status bar has the room for two lamps, a single-mode one for one),
// made wider than the offscreen screen's 800 pixels: the status bar's panels need about 1150.
const TFrameModeCase& kStatusBarWindow = kFrameModes[0];
constexpr int kStatusBarWindowWidth = 1280;

void SaveStatusBar(TSnapshot& snapshot, TMainWindowScene& scene, const QString& name)
{
    Settle(50);
    kit::TGxPanel* bar = scene.Window().StatusBarPanel();
    if (!bar || !bar->isVisible()) throw std::runtime_error("the main window shows no status bar");
    snapshot.Save(*bar, name);
}

void RenderStatusBars(TSnapshot& snapshot)
{
    TMainWindowScene scene(kStatusBarWindow);
    Tfrm_Main& window = scene.Window();
    TMainStatusBar& statusBar = scene.StatusBar();
    window.resize(kStatusBarWindowWidth, 300);
    SaveStatusBar(snapshot, scene, QStringLiteral("status-bar"));

    statusBar.ShowStatusText(window, "连接交易服务器失败,正在重新连接...", true);
    SaveStatusBar(snapshot, scene, QStringLiteral("status-bar-error"));
    statusBar.ClearStatusText(window);

    statusBar.ShowProgress(window, 100, 40);
    SaveStatusBar(snapshot, scene, QStringLiteral("status-bar-progress"));
    statusBar.ShowProgress(window, 100, 100);

    // The four lights on two pictures of the two lamps, the market link down in the first.
    const QList<kit::TRbLinkState*> lamps = window.findChildren<kit::TRbLinkState*>(QRegularExpression("^ls_Server"));
    if (lamps.size() != 2) throw std::runtime_error("the status bar shows no lamp for each link");
    struct TLampPicture {
        const char* name;
        TLsLight trade, market;
        bool marketLinked;
    };
    for (const TLampPicture& picture : {TLampPicture{"status-bar-lamps-local-none", TLsLight::llLocal, TLsLight::llNone, false},
                                        TLampPicture{"status-bar-lamps-remote-both", TLsLight::llRemote, TLsLight::llLocalRemote, true}}) {
        lamps[0]->SetLinked(true);
        lamps[0]->SetLsLight(picture.trade);
        lamps[1]->SetLinked(picture.marketLinked);
        lamps[1]->SetLsLight(picture.market);
        SaveStatusBar(snapshot, scene, QString::fromLatin1(picture.name));
    }

    statusBar.StartNewMessage(window);
    Settle(300); // a few frames into the indicator's animation
    SaveStatusBar(snapshot, scene, QStringLiteral("status-bar-message"));
}

} // namespace

void RenderMainWindows(TSnapshot& snapshot)
{
    for (const TFrameModeCase& mode : kFrameModes) {
        TMainWindowScene scene(mode);
        snapshot.Save(scene.Window(), QString::fromLatin1(mode.name));
    }
    RenderStatusBars(snapshot);
}

} // namespace tradeshell::gallery
