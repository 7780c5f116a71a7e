// Modules.xml through the module list's reader and the load rules: a file it refuses gives the
// one failure text; an entry it reads is planned in every mode, and what it would load lies in
// its own folder of the modules folder.
#include "FuzzSupport.h"

#include "modules/ModuleListFile.h"
#include "startup/Errors.h"

#include <string_view>

using namespace tradeshell;
using namespace tradeshell::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TFuzzFolder& folder = TFuzzFolder::Get();
    folder.Write("Modules/Modules.xml", std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string modulesDir = folder.Dir() + "Modules/";
    std::vector<TModuleListEntry> entries;
    try {
        entries = ReadModuleListFile(modulesDir);
    } catch (const EShellError& e) {
        FUZZ_CHECK(std::string_view(e.what()) == kModuleListFailure);
        return 0;
    }
    for (const TModuleListEntry& entry : entries) {
        for (int mode = 0; mode < 4; ++mode) {
            const TModuleEntryPlan plan = PlanModuleEntry(entry, modulesDir, mode & 1, mode & 2);
            if (entry.name.empty()) {
                FUZZ_CHECK(plan.decision == TModuleEntryDecision::NoName);
                continue;
            }
            FUZZ_CHECK(plan.moduleDir == modulesDir + entry.name + "/");
            FUZZ_CHECK(std::string_view(plan.library).substr(0, plan.moduleDir.size()) == plan.moduleDir);
            FUZZ_CHECK(plan.moduleDirsLine.empty() || plan.decision == TModuleEntryDecision::Load);
        }
    }
    return 0;
}
