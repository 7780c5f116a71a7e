/*
 * Builds the program's services into TFramework, connects them and loads the modules.
 * StartFramework runs the stages in a fixed order: create, wire, store the start keys, load the
 * modules, run the start check, then add the lock screen and re-login. Later stages use what
 * earlier ones put into the struct, mostly through plain pointers, so it must stay in place while
 * they run. An exception in any stage is reported and ends the process.
 */
#include "Framework.h"

#include "DataModule.h"
#include "HostWindow.h"
#include "LockScreenWiring.h"
#include "SystemColors.h"

#include "messages/MessageBoxes.h"
#include "messages/MessageService.h"
#include "messages/MessageTexts.h"
#include "messages/gui/QtMessageBoxes.h"
#include "modules/ModuleService.h"
#include "modules/gui/ActionReLogin.h"
#include "modules/gui/MainWindowService.h"
#include "net/NetworkService.h"
#include "net/PacketPool.h"
#include "net/SocketPacket.h"
#include "shell/LockScreen.h"
#include "shell/MainWindowParts.h"
#include "skins/SkinService.h"
#include "startup/SecretHandOff.h"
#include "startup/SysLog.h"
#include "startup/WayOut.h"

#include <tradeshell/remote/BusinessServices.h>

#include <QApplication>
#include <QGuiApplication>

#include <utility>

namespace tradeshell {

namespace {

// The wait cursor for the whole start; every way out takes it down, also the ones that end the
// process.
class TWaitCursor {
public:
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { Restore(); }
    void Restore()
    {
        // Qt keeps override cursors on a stack. Without this test, an explicit Restore followed by
        // the destructor would pop twice and could take down a cursor set by someone else.
        if (!m_up) return;
        m_up = false;
        QGuiApplication::restoreOverrideCursor();
    }

private:
    bool m_up = true;
};

void CreateServices(TFramework& fw, intptr_t parentWindow, ISetInModuleService* hostService)
{
    // The log is made first, so that the steps after it can report to it. The rest follows its
    // dependencies: the pool and the module service come before the network service, which takes
    // its configuration from the latter.
    fw.log = std::make_unique<TSysLog>(TSysLog::PrefixForProgramDir(fw.programDir));
    TSysLog* log = fw.log.get();
    // The step holds a plain pointer, so the log must live until the process leaves. LeaveProcess
    // ends with _exit, which does not destroy fw before the step has run.
    AddCleanUpStep("flush the log", [log] { log->Flush(); });
    // The problem was noted before there was a log, so it waited in fw as text.
    if (!fw.hostWindowProblem.empty()) log->Error(fw.hostWindowProblem);
    if (fw.dataModule) fw.dataModule->SetLog(log);
    if (fw.messageBoxes) fw.messageBoxes->SetLog(log);

    fw.pool = std::make_unique<TPacketPool>();
    fw.skins = std::make_unique<TSkinService>(fw.programDir + "Skins/", fw.programDir + "Users/");
    if (fw.application) InstallSystemColors(*fw.skins, fw.application->palette());
    fw.messages = std::make_unique<TMessageService>();
    fw.mainWindowService = std::make_unique<TMainWindowService>(*fw.messages);
    fw.modules = std::make_unique<TModuleService>(fw.programDir, fw.parameters, parentWindow, hostService);
    fw.network = std::make_unique<TNetworkService>(fw.pool.get());
    fw.network->SetConfig(&fw.modules->ConfigHolder());
    fw.network->Load(fw.programDir + "Network.xml", fw.modules->ConfigHolder(), fw.modules->DataStore());
}

void WireServices(TFramework& fw)
{
    TSysLog* log = fw.log.get();
    fw.network->SetLog(log);

    TModuleService& modules = *fw.modules;
    modules.SetNetworkService(fw.network.get());
    modules.SetLog(log);
    modules.SetSkinService(fw.skins.get());
    modules.SetMessageService(fw.messages.get());
    // Before the system module loads: modules ask for it inside InitModule.
    modules.SetMainWindowService(fw.mainWindowService.get());
    if (fw.application) {
        modules.SetApplication(fw.application);
        modules.SetScreen(QGuiApplication::primaryScreen());
    }
    modules.SetProcessEnd([](int exitCode) { LeaveProcess("no trading mode", exitCode); });
    if (fw.messageBoxes) fw.messageBoxes->SetDataProvider(&modules.DataStore());

    TNetworkService* network = fw.network.get();
    fw.mainWindowService->SetCloseAllLinks([network] { network->CloseAll(); });
    // Captures fw by reference: the struct must neither move nor go away while the main window
    // service can still ask.
    fw.mainWindowService->SetLockScreenShowing([&fw] { return LockScreenShowing(fw); });
    fw.mainWindowService->SetLog(log);

    // The business-service proxies, for the modules; the shell itself makes none.
    remote::RegisterBusinessServices();
}

// Runs before any module is loaded, so that modules can find these keys from the start. Window
// handles are stored as decimal text, with "0" for no parent.
void StoreStartKeys(TFramework& fw, intptr_t parentWindow, ISetInModuleService* hostService)
{
    TModuleService& modules = *fw.modules;
    modules.SetString(kParentHandleKey, std::to_string(parentWindow).c_str());
    modules.SetString(kFirstParentHandleKey, std::to_string(TopMostAncestor(parentWindow)).c_str());
    modules.SetString(kSetInPluginFlagKey, hostService ? "-1" : "0");
    // The exchange takes the password out of fw and leaves the field empty, so fw keeps no copy
    // and a second call would hand over nothing.
    RestoreTraderPassword(modules.DataStore(), std::exchange(fw.handedOffPassword, std::nullopt));
}

std::string ReasonOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // The return type copies the text, so it outlives the exception object that what() points
        // into.
        return e.what();
    } catch (...) {
        return "未知错误";
    }
}

} // namespace

TFramework::TFramework() = default;
TFramework::~TFramework() = default;

intptr_t TopMostAncestor(intptr_t parentWindow)
{
    // Zero means there is no parent window, and the search is skipped.
    return parentWindow == 0 ? 0 : FindHostWindow(std::to_string(parentWindow).c_str()).topMost;
}

bool StartFramework(TFramework& fw, intptr_t parentWindow, ISetInModuleService* hostService)
{
    TWaitCursor cursor;
    try {
        CreateServices(fw, parentWindow, hostService);
        WireServices(fw);
        StoreStartKeys(fw, parentWindow, hostService);
        fw.modules->LoadSystemModule(fw.programDir + "SysModule.so", "Dll");
        fw.modules->LoadModuleList(fw.programDir + "Modules/");
        if (!fw.modules->RunStartCheck()) {
            // The system module has shown its own message.
            cursor.Restore();
            LeaveProcess("start check failed", 0);
        }
        CreateLockScreenService(fw);
        fw.reLogin = std::make_unique<TActionReLogin>(*fw.mainWindowService, fw.log.get());
    } catch (...) {
        const std::string text =
            FormatMessageText(MessageText(TMessageTextKey::S_System_Init_Error), ReasonOf(std::current_exception()));
        // The log is still null when its own creation was what failed.
        if (fw.log) fw.log->Error(text);
        // Before the box opens, so that the user does not answer it under a wait cursor.
        cursor.Restore();
        ShowError(text);
        // Also runs the flush step from CreateServices; without it the error line just queued
        // could be lost at _exit.
        LeaveProcess("failed start", 0);
    }
    // The only value ever returned, since the failing paths above end the process.
    return true;
}

} // namespace tradeshell
