/*
 * Puts an IM entry in the main window's action list and puts off loading the plug-in library until
 * that entry is triggered. The factory decides from the library file and its configuration whether
 * the entry exists at all. On a trigger, Execute runs Open while no interface is held, then
 * ShowIM. Calls into the plug-in go through ModuleCall, and failures travel as exceptions up to
 * Execute, which turns them into a message box.
 */
#include "IMAction.h"

#include "messages/MessageBoxes.h"
#include "modules/calls/ModuleCall.h"
#include "startup/DataProvider.h"
#include "startup/SysLog.h"
#include "text/IniFile.h"

#include <tradeshell/exports.h>
#include <tradeshell/services.h>

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

namespace tradeshell {

namespace {

// A call into the plug-in: whatever it lets out becomes an error with its message.
template <class Call>
void CallPlugin(Call&& call)
{
    TModuleFailure failure;
    if (!ModuleCall(std::forward<Call>(call), failure)) throw std::runtime_error(failure.message);
}

TSystemActionParams IMParams(std::function<void()> handler)
{
    TSystemActionParams params;
    params.caption = "IM";
    params.name = "Custom_IM";
    params.handler = std::move(handler);
    return params;
}

} // namespace

// m_action is declared last in the class and so destroyed first: the handler, which captures this,
// goes before the members it uses.
TIMAction::TIMAction(IMainWindowService& mainWindow, std::string programDir, const TDataProvider& data,
                     TSysLog* log)
    : m_programDir(std::move(programDir)),
      m_data(data),
      m_log(log),
      m_action(CreateSystemAction(*mainWindow.GetActionList(), IMParams([this] { Execute(); })))
{
}

void TIMAction::Execute()
{
    try {
        if (!m_im) Open();
        CallPlugin([&] { m_im->ShowIM(); });
    } catch (const std::exception& e) {
        ShowError(std::string(kIMOpenFailedPrefix) + e.what());
    }
}

void TIMAction::Open()
{
    const std::string path = m_programDir + kIMLibraryFile;
    // The plug-in's own dependencies are found through its RUNPATH ($ORIGIN).
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror hands out its text once and a later dl call can replace it, so it is read
        // immediately.
        const char* reason = dlerror();
        if (m_log && reason) m_log->Error(reason);
        throw std::runtime_error(kIMLoadFailedText);
    }
    m_library = library;

    auto getInterface = reinterpret_cast<TGetIMPubInterFunction>(dlsym(library, "GetIMPubInter"));
    if (!getInterface) throw std::runtime_error(kIMNoEntryText);
    // Starts as null so that an entry function returning without a result is caught below.
    IIMPubInter* im = nullptr;
    CallPlugin([&] { getInterface(&im); });
    if (!im) throw std::runtime_error(kIMNoInterfaceText);
    m_im = im;

    m_tradeModule = std::make_unique<TIMTradeModule>();
    // The plug-in gets a bare pointer, and AddRef on this object counts nothing, so m_tradeModule
    // has to keep it alive.
    CallPlugin([&] { m_im->SetTradeModule(m_tradeModule.get()); });

    TIniFile config(m_programDir + kIMConfigFile);
    const std::string loginServer = config.ReadString("system", "loginserver", "");
    CallPlugin([&] { m_im->SetLoginServer(loginServer.c_str()); });

    const std::string credential = m_data.GetString("Trade.PWD");
    const std::string firmId = m_data.GetString("Trade.FirmId");
    CallPlugin([&] { m_im->Login(firmId.c_str(), credential.c_str()); });
}

std::unique_ptr<TIMAction> CreateIMAction(IMainWindowService& mainWindow, const std::string& programDir,
                                          const TDataProvider& data, TSysLog* log)
{
    std::error_code ec;
    // With ec, a path that cannot be examined yields false instead of an exception.
    if (!std::filesystem::is_regular_file(programDir + kIMLibraryFile, ec)) return nullptr;
    TIniFile config(programDir + kIMConfigFile);
    if (!config.ReadBool("System", "Visible", true)) return nullptr;
    return std::make_unique<TIMAction>(mainWindow, programDir, data, log);
}

} // namespace tradeshell
