// TIMAction: the system action "IM", which opens the instant-messaging plug-in
// Plugins/IM/IMDll.so. The plug-in is loaded on first use, handed a TIMTradeModule, told its login
// server and logged in with the trader's firm id and credential from the data store; every use
// then shows it. The library, once loaded, stays loaded. GUI thread.
#pragma once

#include "IMTradeModule.h"
#include "SystemAction.h"

#include <memory>
#include <string>

namespace tradeshell {

class IIMPubInter;
class IMainWindowService;
class TDataProvider;
class TSysLog;

// Under the program folder.
inline constexpr const char* kIMLibraryFile = "Plugins/IM/IMDll.so";
inline constexpr const char* kIMConfigFile = "Plugins/IM/Config.ini";

inline constexpr const char* kIMOpenFailedPrefix = "打开失败:";
inline constexpr const char* kIMLoadFailedText = "加载IMDll.dll失败!";
inline constexpr const char* kIMNoEntryText = "IM插件缺少导出函数GetIMPubInter!";
inline constexpr const char* kIMNoInterfaceText = "IM插件未提供接口!";

class TIMAction {
public:
    // Use CreateIMAction.
    TIMAction(IMainWindowService& mainWindow, std::string programDir, const TDataProvider& data, TSysLog* log);
    TIMAction(const TIMAction&) = delete;
    TIMAction& operator=(const TIMAction&) = delete;

    QAction* Action() const { return m_action.Get(); }
    // The plug-in's interface; nullptr until a first use got that far.
    IIMPubInter* IM() const { return m_im; }

    // The action's handler. Every failure shows the error box "打开失败:" + the reason; the action
    // stays usable and the next use starts again where the plug-in is still missing.
    void Execute();

private:
    void Open();

    std::string m_programDir;
    const TDataProvider& m_data;
    TSysLog* m_log;
    void* m_library = nullptr; // never closed
    IIMPubInter* m_im = nullptr;
    std::unique_ptr<TIMTradeModule> m_tradeModule;
    TOwnedAction m_action;
};

// The IM action when programDir (with a trailing "/") holds the plug-in and its Config.ini does not
// hide it ([System] Visible, default true); nullptr otherwise. The main window calls it once while
// it builds its menu.
std::unique_ptr<TIMAction> CreateIMAction(IMainWindowService& mainWindow, const std::string& programDir,
                                          const TDataProvider& data, TSysLog* log);

} // namespace tradeshell
