// Reads an installation folder the way the shell does at start, without loading a module or opening
// a window, and keeps what it found for the doctor's reports.
#pragma once

#include "ModuleListReport.h"

#include "net/NetworkService.h"
#include "startup/DataProvider.h"
#include "startup/StartSettings.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tradeshell {

struct TProblem {
    std::string reason;  // the failure's own text
    std::string message; // the whole text the shell shows for it (markup)
};

class TInstallation {
public:
    // programDir ends with "/"; parameters are the shell's six command-line parameters.
    TInstallation(std::string programDir, const std::vector<std::string>& parameters);

    const std::string& ProgramDir() const { return m_folders.program; }
    TSystemConfigHolder& Config() { return *m_settings->config; }
    const TRunParamsHolder& RunParams() const { return *m_settings->runParams; }
    TNetworkService& Network() { return *m_network; }
    bool NetworkLoaded() const { return m_networkLoaded; }
    const TModuleListReport& Modules() const { return m_modules; }
    // In the order the shell meets them; the first is the one it shows.
    const std::vector<TProblem>& Problems() const { return m_problems; }

private:
    void CheckSkinFile();
    void LoadNetwork();
    void CheckSystemModule();
    void ReadModules();
    void AddStartProblem(const std::string& reason);

    TProgramFolders m_folders;
    std::optional<TStartSettings> m_settings; // read where the shell reads them
    TDataProvider m_store;
    std::unique_ptr<TNetworkService> m_network;
    bool m_networkLoaded = false;
    TModuleListReport m_modules;
    std::vector<TProblem> m_problems;
};

} // namespace tradeshell
