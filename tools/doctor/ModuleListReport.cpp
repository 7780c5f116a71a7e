/*
 * Runs the entries of the module list through PlanModuleEntry and turns each plan into a report
 * entry, in the order they were read. Besides returning the report it changes config, whose
 * ModuleDirs list is given the line of an entry that is planned to load.
 */
#include "ModuleListReport.h"

#include "modules/ModuleListFile.h"
#include "startup/Errors.h"
#include "startup/SystemConfig.h"

namespace tradeshell {

namespace {

// The report's word for a decision of the shell's own rules.
std::string SkipWord(TModuleEntryDecision decision)
{
    switch (decision) {
    case TModuleEntryDecision::Load: return "";
    case TModuleEntryDecision::NoName: return "no name";
    case TModuleEntryDecision::SingleMode: return "single mode";
    case TModuleEntryDecision::SingleMarketMode: return "single-market mode";
    case TModuleEntryDecision::MissingFolder: return "missing folder";
    case TModuleEntryDecision::MissingFile: return "missing file";
    }
    // Reached by a value with no case above, which then reads as not skipped.
    return "";
}

} // namespace

TModuleListReport ReadModuleList(const std::string& modulesDir, TSystemConfigHolder& config)
{
    TModuleListReport report;
    std::vector<TModuleListEntry> entries;
    try {
        entries = ReadModuleListFile(modulesDir);
    } catch (const EShellError& e) {
        // Only a shell error ends up in the report; another type of exception goes on to the
        // caller. listRead is still false here, which tells an unreadable list from one without
        // entries.
        report.failure = e.what();
        return report;
    }
    report.listRead = true;

    const TSystemConfig& flags = config.Record();
    for (const TModuleListEntry& listed : entries) {
        TModuleEntryPlan plan = PlanModuleEntry(listed, modulesDir, flags.SingleModeFlag, flags.SingleMarketFlag);
        TModuleEntryReport entry;
        entry.name = listed.name;
        entry.shortName = listed.shortName;
        entry.kind = listed.kind;
        entry.library = plan.library;
        entry.skip = SkipWord(plan.decision);
        if (plan.decision == TModuleEntryDecision::Load) {
            // Recorded before the load is tried, so a library of the wrong kind still counts.
            if (!plan.moduleDirsLine.empty()) config.ModuleDirs().Add(plan.moduleDirsLine);
            // Replaces the empty word of a Load decision, so the entry shows as skipped although
            // its line is recorded.
            if (!IsLibraryKind(listed.kind)) entry.skip = "wrong kind";
        }
        report.entries.push_back(std::move(entry));
    }
    return report;
}

} // namespace tradeshell
