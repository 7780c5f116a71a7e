// The framework's start: the service objects of the shell, created, wired and started in their
// fixed order, and what the entry point hands in. Every object lives until the process ends; none
// is torn down in order, since every way out of the process ends it at once (startup/WayOut.h).
#pragma once

#include <tradeshell/services.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QApplication;
class QWidget;

namespace tradeshell {

class TActionReLogin;
class TDM;
class IMainPages;
class IMainStatusBar;
class IMainHost;
class TMainWindowService;
class TModuleLockScreen;
class TMessageService;
class TModuleService;
class TNetworkService;
class TPacketPool;
class TQtMessageBoxes;
class TSkinService;
class TSysLog;

// The data store keys of the start.
inline constexpr char kParentHandleKey[] = "ParentHandle";
inline constexpr char kFirstParentHandleKey[] = "FirstParentHandle";
inline constexpr char kSetInPluginFlagKey[] = "SetInPluginFlag";

struct TFramework {
    // Defined where the services are complete. The entry point's framework is never destroyed: the
    // process leaves through LeaveProcess.
    TFramework();
    ~TFramework();
    TFramework(const TFramework&) = delete;
    TFramework& operator=(const TFramework&) = delete;

    // Handed in by the entry point: the program folder (with a trailing "/"), the command-line
    // parameters without the program name, and the GUI pieces installed before the start.
    std::string programDir;
    std::vector<std::string> parameters;
    QApplication* application = nullptr;
    // The trader's password that the copy before this one handed over when it restarted (the
    // order-mode switch); it becomes "Trade.PWD" once the data store exists.
    std::optional<std::string> handedOffPassword;
    TDM* dataModule = nullptr;
    TQtMessageBoxes* messageBoxes = nullptr;
    // Why the host window the program was started with is not taken (HostWindow.h); the start
    // logs it once the log exists.
    std::string hostWindowProblem;

    // Made by StartFramework, in this order.
    std::unique_ptr<TSysLog> log;
    std::unique_ptr<TPacketPool> pool;
    std::unique_ptr<TSkinService> skins;
    std::unique_ptr<TMessageService> messages;
    std::unique_ptr<TMainWindowService> mainWindowService;
    std::unique_ptr<TModuleService> modules;
    std::unique_ptr<TNetworkService> network;
    std::unique_ptr<TModuleLockScreen> lockScreen;
    std::unique_ptr<TActionReLogin> reLogin;

    // Made by the entry point once the start succeeded: the window's parts, then the window.
    std::unique_ptr<IMainPages> pages;
    std::unique_ptr<IMainStatusBar> statusBar;
    std::unique_ptr<IMainHost> host;
    QWidget* mainWindow = nullptr;

    // The clean-up step that flushes the log when the process leaves; removed with the framework.
    int flushStep = 0;
};

// Creates and wires the services, loads the system module, the listed modules and the plug-ins and
// runs the system module's start check, with the wait cursor up until it returns. Returns true when
// the main window may be made. A failed start does not return: the user sees the error box with
// S_System_Init_Error around the reason (or the system module's own message when its check says
// no) and the process leaves with exit code 0. GUI thread, once the mailbox, the message boxes and
// the data module are installed.
bool StartFramework(TFramework& framework, intptr_t parentWindow, ISetInModuleService* hostService);

// "FirstParentHandle": the top-most ancestor of the parent window below the X server's root, found
// through the window tree (the host program's top-level window, not a window manager's frame);
// 0 for none.
intptr_t TopMostAncestor(intptr_t parentWindow);

} // namespace tradeshell
