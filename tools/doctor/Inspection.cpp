#include "Inspection.h"

#include "messages/MessageTexts.h"
#include "modules/ModuleLoader.h"
#include "skins/SkinService.h"
#include "startup/Errors.h"

#include <filesystem>

namespace tradeshell {

TInstallation::TInstallation(std::string programDir, const std::vector<std::string>& parameters)
    : m_folders(std::move(programDir))
{
    // The shell's own order: message texts before anything else, then the skin service, the module
    // service's start settings, the network service, the system module and the module list.
    LoadMessageTexts(m_folders.program);
    CheckSkinFile();
    m_settings.emplace(ReadStartSettings(m_folders.program, parameters));
    LoadNetwork();
    CheckSystemModule();
    ReadModules();
}

void TInstallation::AddStartProblem(const std::string& reason)
{
    m_problems.push_back({reason, FormatMessageText(MessageText(TMessageTextKey::S_System_Init_Error), reason)});
}

void TInstallation::CheckSkinFile()
{
    // The skin service's own loading, so that the doctor and the shell never disagree about a file.
    try {
        TSkinService skins(m_folders.skins, m_folders.users);
    } catch (const std::exception& e) {
        AddStartProblem(e.what());
    }
}

void TInstallation::LoadNetwork()
{
    m_network = std::make_unique<TNetworkService>(nullptr);
    try {
        m_network->Load(m_folders.program + "Network.xml", Config(), m_store);
        m_networkLoaded = true;
    } catch (const std::exception& e) {
        AddStartProblem(e.what());
    }
}

void TInstallation::CheckSystemModule()
{
    if (!std::filesystem::is_regular_file(m_folders.program + "SysModule.so")) AddStartProblem(kMissingSystemModule);
}

void TInstallation::ReadModules()
{
    m_modules = ReadModuleList(m_folders.modules, Config());
    if (!m_modules.listRead) {
        AddStartProblem(m_modules.failure);
        return;
    }
    if (Config().ModuleDirs().Count() == 0)
        m_problems.push_back({kNoTradingMode, std::string("加载模块失败!原因:<BR><RED>") + kNoTradingMode});
}

} // namespace tradeshell
