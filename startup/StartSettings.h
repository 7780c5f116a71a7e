// The settings the shell starts with, read in the order of its start: Config.ini [System], the
// Custom.ini overrides, the certificate settings of CFCA.ini, the six command-line parameters and
// the mode they set. The module service keeps what it reads; the doctor reads an installation the
// same way without loading a module; tests start from it.
#pragma once

#include "RunParams.h"
#include "SystemConfig.h"

#include <memory>
#include <string>
#include <vector>

namespace tradeshell {

// The folders of an installation, each ending with "/": the program folder and the ones below it
// that the start reads or hands to modules.
struct TProgramFolders {
    // A trailing "/" is added to programDir when it has none; an empty one stays the current folder.
    explicit TProgramFolders(std::string programDir);

    std::string program;
    std::string modules, plugins, resource, news, data, skins, users;
};

struct TStartSettings {
    TProgramFolders folders;
    std::unique_ptr<TSystemConfigHolder> config;
    std::unique_ptr<TCFCAAgentHolder> certificates;
    std::unique_ptr<TRunParamsHolder> runParams;
};

// parameters are the program's command-line parameters without the program name; parameters
// after the sixth are not the shell's and are ignored.
TStartSettings ReadStartSettings(std::string programDir, const std::vector<std::string>& parameters);

} // namespace tradeshell
