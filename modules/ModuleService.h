// TModuleService: loads the module libraries, keeps the module objects they register, answers the
// modules through IModuleService, and runs the system module's start check. It owns the
// configuration, the certificate settings, the shared data store, the trade clock and the command
// line. One object per process, created and wired by start-up on the GUI thread.
//
// Threads. Calls that show or change a window (slots 15-25, 29 and 56-59: boxes, status text,
// progress, wait window, pop-ups, actions, full screen, main-window messages) run at once on the
// mailbox's GUI thread. From any other thread they are queued to the GUI thread with
// Mailbox()->PostTask, their texts copied, and return at once with 0 or false; only Confirm waits:
// it hands the question to the GUI thread with a mailbox Send and returns the answer. Without an
// installed mailbox every thread counts as the GUI thread. Module registration, the form-class
// registry and loading are GUI-thread calls; the data store, the log, the folders, the trade clock
// and the user text may be used from any thread.
//
// Messages to the main window (the mailbox handle given with SetMainWindow; nothing is sent while
// it is 0): 0x600 status text (sent: wParam the address of a const char* that points at the text,
// lParam 1 for an error), 0x700 progress (sent: maximum, position), 0x800 new message (posted),
// 0x900 run an action (posted: wParam the address of the service's own const char* field that
// points at the kept action name; a later request replaces the name), 0xA00 full screen (sent:
// 0 and 1 to enter, 0 and 0 to leave), 0xB00 frame requests (sent).
//
// Every call into a module is guarded (calls/ModuleCall.h): an exception a module lets out, or a failure
// it reports through IModuleFailure, is handled as the call's own failure and never passes on.
#pragma once

#include "InterfaceModule.h"
#include "modules/calls/ModuleCall.h"
#include "ModuleLoader.h"

#include "messages/Mailbox.h"
#include "startup/DataProvider.h"
#include "startup/Lock.h"
#include "startup/ModuleList.h"
#include "startup/StartSettings.h"
#include "startup/TradeDateTime.h"

#include <tradeshell/module.h>
#include <tradeshell/services.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tradeshell {

class TNetworkService;
class TSysLog;

// Messages to the main window.
inline constexpr uint32_t kMainStatusText = 0x600;
inline constexpr uint32_t kMainProgress = 0x700;
inline constexpr uint32_t kMainNewMessage = 0x800;
inline constexpr uint32_t kMainExecuteAction = 0x900;
inline constexpr uint32_t kMainFullScreen = 0xA00;
inline constexpr uint32_t kMainFrame = 0xB00;

inline constexpr const char* kNoSystemModule = "系统模块未找到,请重新安装客户端!";

class TModuleService final : public TInterfaceModule<IModuleService, IMailboxService, IModuleFailure> {
public:
    using TProcessEnd = TModuleLoader::TProcessEnd;

    // Create, in this order: the locks, lists, data store and trade clock; the configuration from
    // programDir + "Config.ini" (programDir ends with "/") with the Custom.ini overrides; the
    // certificate settings; the command line from parameters 1-6 (missing ones are empty), whose
    // mode 1 or 2 then sets single or single-market mode.
    TModuleService(std::string programDir, const std::vector<std::string>& parameters,
                   intptr_t parentWindow = 0, ISetInModuleService* hostService = nullptr);
    // Unloading: the module list and the form classes are cleared (nothing is destroyed), the data
    // store is emptied while the libraries that made its values are still loaded, then every
    // library is unloaded in load order. Runs only when the service is destroyed explicitly.
    ~TModuleService() override;

    TModuleService(const TModuleService&) = delete;
    TModuleService& operator=(const TModuleService&) = delete;

    // ---- Wiring by start-up (GUI thread, before the modules load). None of these is owned.
    void SetNetworkService(TNetworkService* network) { m_network = network; }
    void SetLog(TSysLog* log);
    void SetSkinService(ISkinService* skin) { m_skin = skin; }
    void SetMessageService(IMessageService* messages) { m_messages = messages; }
    void SetMainWindowService(IMainWindowService* mainWindowService) { m_mainWindowService = mainWindowService; }
    // The main window's mailbox handle, the receiver of 0x600-0xB00.
    void SetMainWindow(TMailHandle mainWindow) { m_mainWindow = mainWindow; }
    // The GUI's application and screen objects for slots 38 and 39.
    void SetApplication(QApplication* application) { m_application = application; }
    void SetScreen(QScreen* screen) { m_screen = screen; }
    // How LoadModuleList ends the process when no trading mode is enabled; empty (the default):
    // hand the log's pending lines to disk and _exit(0). Tests install a function that returns.
    void SetProcessEnd(TProcessEnd end) { m_loader.SetProcessEnd(std::move(end)); }

    // ---- Loading and the start check (GUI thread).
    bool LoadModule(const std::string& file, const std::string& kind, bool isSystem);
    // LastError "缺少系统模块,系统无法正常启动!"; throws EShellError when the file is missing or
    // "加载系统模块<RED>失败</C>!原因:<BR><RED>" + LastError when it does not load.
    bool LoadSystemModule(const std::string& file, const std::string& kind);
    // Modules.xml in modulesDir (ending with "/"), then LoadPlugins, then the trading-mode check
    // (error box and the end of the process). Throws EShellError when the list cannot be read.
    bool LoadModuleList(const std::string& modulesDir);
    // Every library under ProgramDir() + "Plugins/". Always true.
    bool LoadPlugins();
    // Check of every object with ISysModule in registration order until one answers false, whose
    // message then shows in the error box. Returns the last answer (a failed Check counts as
    // false). Throws EShellError(kNoSystemModule) when no object has ISysModule.
    bool RunStartCheck();

    // ---- The main window walks the module list between these two calls.
    TModuleList& LockModules();
    void UnlockModules();

    // ---- Custom.ini [System], written when the main window closes.
    bool SaveWindowSettings();
    bool SaveCustomSettings();

    // ---- For the rest of the shell.
    const std::string& ProgramDir() const { return m_settings.folders.program; }
    TSystemConfigHolder& ConfigHolder() { return *m_settings.config; }
    TCFCAAgentHolder& CertAgentHolder() { return *m_settings.certificates; }
    TDataProvider& DataStore() { return *m_store; }
    const TRunParamsHolder& RunParams() const { return *m_settings.runParams; }
    TTradeDateTime& TradeClock() { return *m_tradeClock; }
    TSysLog* Log() const { return m_log; }
    TNetworkService* NetworkService() const { return m_network; }
    intptr_t ParentWindow() const { return m_parentWindow; }
    const std::string& LastError() const { return m_loader.LastError(); }
    const std::string& CurrentFile() const { return m_loader.CurrentFile(); }
    size_t LibraryCount() const { return m_loader.LibraryCount(); }
    // The configuration record slot 53 hands out (the own one until SetConfig replaced it).
    TSystemConfig* Config() const { return m_config; }

    // ---- IModuleService (slot numbers as in the SDK).
    bool RegisterModule(IInterface* object) override;
    bool DeregisterModule(IInterface* object) override;
    bool RegisterFormClass(const char* name, IFormClass* formClass) override;
    IFormClass* FindFormClass(const char* name) override;
    ITCP_Service* GetLink(const char* kind) override;
    THostItem* GetServerHost(const char* kind, bool race) override;
    IInterface* FindModule(const char* name) override;
    bool ExecuteModuleCommand(const char* moduleName, const char* command, int32_t parameter) override;
    bool GetData(const char* key, TDataInfo* out) override;
    void GetString(const char* key, IStringSink* out) override;
    void SetData(const char* key, const TDataInfo* value) override;
    void SetString(const char* key, const char* value) override;
    void ShowInfo(const char* text) override;
    void ShowSuccess(const char* text) override;
    void ShowWarning(const char* text) override;
    void ShowError(const char* text) override;
    int32_t Confirm(const char* text, int32_t buttonSet, const char* caption, int32_t reserved) override;
    void ShowStatusText(const char* text, int32_t error) override;
    void ShowWait(const char* text, int32_t timeoutMs) override;
    void HideWait(bool all) override;
    void ShowPopup(const char* text, const char* title, IPopupDetail* detail, bool stay) override;
    void ShowPopup2(const char* text, bool stay) override;
    void ShowPopup3(const char* text) override;
    void LogInfo(const char* text) override;
    void LogError(const char* text) override;
    void LogDebug(const char* text) override;
    int32_t SetProgress(int32_t maximum, int32_t position) override;
    void GetProgramDir(IStringSink* out) override;
    void GetModulesDir(IStringSink* out) override;
    void GetPluginsDir(IStringSink* out) override;
    void GetUserDir(IStringSink* out) override;
    void GetResourceDir(IStringSink* out) override;
    void GetNewsDir(IStringSink* out) override;
    void GetDataDir(IStringSink* out) override;
    IInterface* Reserved37() override { return nullptr; }
    QApplication* GetApplication() override { return m_application; }
    QScreen* GetScreen() override { return m_screen; }
    void GetVersionText(IStringSink* out) override;
    IInterface* Reserved41() override { return nullptr; }
    ISkinService* GetSkinService() override { return m_skin; }
    IMessageService* GetMessageService() override { return m_messages; }
    IMainWindowService* GetMainWindowService() override { return m_mainWindowService; }
    ISetInModuleService* GetHostService() override { return nullptr; }
    TCFCAAgent* GetCertAgent() override;
    bool ReCheck() override;
    double GetTradeTime() override;
    void SetTradeTime(double value) override;
    void GetUserText(IStringSink* out) override;
    void SetUserText(const char* text) override;
    void SetConfig(TSystemConfig* config) override;
    TSystemConfig* GetConfig() override { return m_config; }
    void GetRunParams(TRunParams* out) override;
    void SetRunParams(const TRunParams* params) override;
    void ExecuteAction(const char* actionName) override;
    intptr_t EnterFullScreen() override;
    intptr_t LeaveFullScreen() override;
    intptr_t SendMainMessage(intptr_t wParam, intptr_t lParam, uint32_t message) override;

    // ---- IMailboxService: handles for the modules' own receivers.
    intptr_t RegisterReceiver(IMessageReceiver* receiver) override;
    // Only handles this service gave out; any other is ignored.
    void UnregisterReceiver(intptr_t handle) override;
    bool PostMessage(intptr_t handle, uint32_t message, intptr_t wParam, intptr_t lParam) override;
    intptr_t SendMessage(intptr_t handle, uint32_t message, intptr_t wParam, intptr_t lParam) override;

    // ---- IModuleFailure: a module's report for the current guarded call on the calling thread. A
    // report outside any guarded call is logged at once.
    void ReportFailure(const char* className, const char* message) override;

    // Logs "<class>: <message>" at error level.
    void LogFailure(const TModuleFailure& failure);

protected:
    intptr_t HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override;

private:
    class TReceiverAdapter;
    struct TConfirmRequest;
    struct TFormClassItem {
        std::string name;
        IFormClass* formClass;
    };

    // The object's IModule name; false when it has none or the call failed (the failure is logged).
    bool ModuleNameOf(IInterface* object, std::string& name);
    template <class Interface>
    Interface* Query(IInterface* object);
    IInterface* FindModuleLocked(const std::string& name);
    bool RunStartCheckLocked();

    bool OnGuiThread() const;
    // Runs task on the GUI thread later (see Threads above).
    void Queue(std::function<void()> task);
    intptr_t SendToMainWindow(uint32_t message, intptr_t wParam, intptr_t lParam);
    void ShowErrorBox(const std::string& text);
    void Log(int level, const std::string& text) const;
    // The folder, created when missing.
    std::string Folder(const std::string& path) const;
    std::string UserFolder() const;
    // The record slot 53 hands out, or the own one while a module set none.
    TSystemConfig& CurrentConfig() const;

    const intptr_t m_parentWindow;
    ISetInModuleService* const m_hostService;

    TLock m_moduleLock;    // guards m_modules
    TLock m_formClassLock; // guards m_formClasses
    std::vector<TFormClassItem> m_formClasses;
    TModuleList m_modules;
    std::unique_ptr<TDataProvider> m_store;
    TModuleLoader m_loader;
    std::unique_ptr<TTradeDateTime> m_tradeClock;
    std::mutex m_clockMutex; // the trade clock and the user text: any thread
    TStartSettings m_settings;
    TSystemConfig* m_config = nullptr;
    std::string m_userText;

    TNetworkService* m_network = nullptr;
    TSysLog* m_log = nullptr;
    ISkinService* m_skin = nullptr;
    IMessageService* m_messages = nullptr;
    IMainWindowService* m_mainWindowService = nullptr;
    TMailHandle m_mainWindow = 0;
    QApplication* m_application = nullptr;
    QScreen* m_screen = nullptr;

    // The action name handed to the main window with 0x900 and the field wParam points at (GUI
    // thread only).
    std::string m_pendingAction;
    const char* m_pendingActionText = nullptr;

    std::mutex m_receiverMutex; // guards the two below
    std::map<intptr_t, std::unique_ptr<TReceiverAdapter>> m_receivers;
    std::vector<TConfirmRequest*> m_confirmRequests;
};

} // namespace tradeshell
