/*
 * Turns Modules.xml into entries and decides, entry by entry, what happens to each.
 * ReadModuleListFile goes from bytes through decoded text to a parsed tree, and a failure on that
 * path ends in the same EShellError. PlanModuleEntry looks at the entry, the mode flags and the
 * disk but changes nothing, so a plan can be made without loading anything.
 */
#include "ModuleListFile.h"

#include "startup/Errors.h"
#include "text/Encoding.h"
#include "text/IniFile.h"
#include "text/XmlText.h"

#include <pugixml.hpp>

#include <filesystem>

namespace tradeshell {

namespace {

// The attribute's value, or the default when it is absent or empty.
std::string Attribute(const pugi::xml_node& node, const char* name, const std::string& defaultValue)
{
    // An empty attribute is passed over rather than ending the search, so a later one of the same
    // name that has text still counts.
    for (pugi::xml_attribute a : node.attributes())
        if (SameText(a.name(), name) && a.value()[0] != '\0') return a.value();
    return defaultValue;
}

} // namespace

bool IsLibraryKind(const std::string& kind) { return SameText(kind, "DLL"); }

std::vector<TModuleListEntry> ReadModuleListFile(const std::string& modulesDir)
{
    const std::string path = modulesDir + "Modules.xml";
    std::string bytes;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || !ReadFileBytes(path, bytes))
        throw EShellError(kModuleListFailure);
    std::string text;
    try {
        text = DecodeXmlText(bytes);
    } catch (const std::exception&) {
        throw EShellError(kModuleListFailure);
    }
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = ParseXmlText(doc, text);
    pugi::xml_node root = doc.document_element();
    // A "Modules" root without children passes and gives an empty list, which is no failure here.
    if (!parsed || !root || !SameText(root.name(), "Modules")) throw EShellError(kModuleListFailure);

    std::vector<TModuleListEntry> entries;
    const TModuleListEntry defaults;
    for (pugi::xml_node node : root.children()) {
        if (node.type() != pugi::node_element || !SameText(node.name(), "Module")) continue;
        TModuleListEntry entry;
        entry.name = Attribute(node, "Name", defaults.name);
        entry.singleRole = Attribute(node, "SingleRole", defaults.singleRole);
        entry.marketRole = Attribute(node, "MarketRole", defaults.marketRole);
        entry.kind = Attribute(node, "Kind", defaults.kind);
        entry.shortName = Attribute(node, "ShortName", defaults.shortName);
        entries.push_back(std::move(entry));
    }
    return entries;
}

TModuleEntryPlan PlanModuleEntry(const TModuleListEntry& entry, const std::string& modulesDir,
                                 bool singleModeFlag, bool singleMarketFlag)
{
    TModuleEntryPlan plan;
    if (entry.name.empty()) {
        plan.decision = TModuleEntryDecision::NoName;
        return plan;
    }
    plan.moduleDir = modulesDir + entry.name + "/";
    // With modulesDir "m/" and name "Quote", kind "Dll" gives "m/Quote/Quote.so" and kind "abc"
    // gives "m/Quote/Quote.abc". The second can still be planned as Load; LoadModule then refuses
    // the kind.
    plan.library = plan.moduleDir + entry.name + "." + (IsLibraryKind(entry.kind) ? std::string("so") : entry.kind);

    std::error_code ec;
    // The first rule that fits decides, so an entry its role shuts out is not reported as missing,
    // whatever the disk holds.
    if (singleModeFlag && SameText(entry.singleRole, "0"))
        plan.decision = TModuleEntryDecision::SingleMode;
    else if (singleMarketFlag && SameText(entry.marketRole, "0"))
        plan.decision = TModuleEntryDecision::SingleMarketMode;
    else if (!std::filesystem::is_directory(plan.moduleDir, ec))
        plan.decision = TModuleEntryDecision::MissingFolder;
    else if (!std::filesystem::exists(plan.library, ec))
        plan.decision = TModuleEntryDecision::MissingFile;
    else {
        plan.decision = TModuleEntryDecision::Load;
        // Blanks are trimmed for the test only; the line keeps the name as written. Short name
        // "QT" gives "QT=m/Quote/".
        if (!TrimBlanks(entry.shortName).empty()) plan.moduleDirsLine = entry.shortName + "=" + plan.moduleDir;
    }
    return plan;
}

} // namespace tradeshell
