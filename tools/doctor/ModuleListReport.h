// How the shell reads Modules/Modules.xml: which entries it would load, which it skips and why,
// and the ModuleDirs lines it records on the way.
#pragma once

#include <string>
#include <vector>

namespace tradeshell {

class TSystemConfigHolder;

struct TModuleEntryReport {
    std::string name, shortName, kind;
    std::string library; // the path the shell would load
    std::string skip;    // empty when the shell would try to load it, otherwise why not
};

struct TModuleListReport {
    bool listRead = false;   // Modules.xml exists and its root is "Modules"
    std::string failure;     // why the list could not be read (the system's own text)
    std::vector<TModuleEntryReport> entries;
};

// Reads the list in modulesDir (ending with "/") with the mode flags of config, and appends the
// ModuleDirs lines to config as the shell does, without loading any library.
TModuleListReport ReadModuleList(const std::string& modulesDir, TSystemConfigHolder& config);

} // namespace tradeshell
