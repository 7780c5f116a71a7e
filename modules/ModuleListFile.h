// Modules/Modules.xml, the list of the shell's functional modules, and the rules that decide for
// each entry whether it is loaded, which library that is and which ModuleDirs line it records. The
// module service and tradeshell-doctor both decide through PlanModuleEntry, so they cannot drift.
#pragma once

#include <string>
#include <vector>

namespace tradeshell {

inline constexpr const char* kModuleListFailure = "加载模块列表失败,系统无法正常启动,请重新安装客户端!";

// One "Module" element; an empty attribute counts as absent and takes its default.
struct TModuleListEntry {
    std::string name;              // "Name": module folder and library base name; none by default
    std::string singleRole = "0";  // "SingleRole": "0" is not loaded in single mode
    std::string marketRole = "1";  // "MarketRole": "0" is not loaded in single-market mode
    std::string kind = "Dll";      // "Kind": only "DLL" (any case) can be loaded
    std::string shortName;         // "ShortName": recorded in ModuleDirs when not blank
};

enum class TModuleEntryDecision {
    Load,             // try to load it (the kind may still be wrong)
    NoName,
    SingleMode,       // SingleRole "0" in single mode
    SingleMarketMode, // MarketRole "0" in single-market mode
    MissingFolder,    // skipped silently
    MissingFile,      // skipped silently
};

struct TModuleEntryPlan {
    TModuleEntryDecision decision = TModuleEntryDecision::NoName;
    std::string moduleDir;      // modules folder + name + "/" (empty without a name)
    std::string library;        // moduleDir + name + "." + the kind's file extension
    std::string moduleDirsLine; // "ShortName=moduleDir" to record before the load is tried; empty for none
};

// The entries of modulesDir + "Modules.xml" (modulesDir ends with "/") in document order: the root
// element "Modules" and its "Module" children, names in any letter case. Throws EShellError with
// kModuleListFailure when the file is missing, unreadable or malformed or its root is another one.
std::vector<TModuleListEntry> ReadModuleListFile(const std::string& modulesDir);

// What the shell does with one entry in the given modes, looking at the disk as it is now.
TModuleEntryPlan PlanModuleEntry(const TModuleListEntry& entry, const std::string& modulesDir,
                                 bool singleModeFlag, bool singleMarketFlag);

// Kind "DLL" in any letter case: a shared library.
bool IsLibraryKind(const std::string& kind);

} // namespace tradeshell
