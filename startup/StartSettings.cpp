/*
 * Builds the installation's folder paths and loads the start settings in one fixed sequence. The
 * run mode is applied last, because it comes from the parsed parameters and acts on a
 * configuration that already has its custom overrides. The caller owns the returned holders.
 */
#include "StartSettings.h"

#include <algorithm>

namespace tradeshell {

namespace {

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

} // namespace

// program is declared first and so is initialized before the folders built from it: "/opt/app"
// gives "/opt/app/Modules/", an empty text gives "Modules/".
TProgramFolders::TProgramFolders(std::string programDir)
    : program(WithSlash(std::move(programDir))),
      modules(program + "Modules/"),
      plugins(program + "Plugins/"),
      resource(program + "Resource/"),
      news(program + "News/"),
      data(program + "Data/"),
      skins(program + "Skins/"),
      users(program + "Users/")
{
}

TStartSettings ReadStartSettings(std::string programDir, const std::vector<std::string>& parameters)
{
    TStartSettings settings{TProgramFolders(std::move(programDir)), nullptr, nullptr, nullptr};
    const std::string& dir = settings.folders.program;
    settings.config = std::make_unique<TSystemConfigHolder>(dir);
    settings.config->ApplyCustomOverrides();
    settings.certificates = std::make_unique<TCFCAAgentHolder>(dir);
    std::vector<std::string> six(parameters.begin(), parameters.begin() + std::min<size_t>(parameters.size(), 6));
    settings.runParams = std::make_unique<TRunParamsHolder>(six);
    settings.config->ApplyRunMode(settings.runParams->Mode());
    return settings;
}

} // namespace tradeshell
