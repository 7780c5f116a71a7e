#include "ModuleListReport.h"

#include "startup/SystemConfig.h"
#include "text/Encoding.h"
#include "text/IniFile.h"

#include <pugixml.hpp>

#include <filesystem>

namespace tradeshell {

namespace {

constexpr const char* kListFailure = "加载模块列表失败,系统无法正常启动,请重新安装客户端!";

// An attribute's value; an empty one counts as absent.
std::string Attribute(const pugi::xml_node& node, const char* name, const char* defaultValue)
{
    for (pugi::xml_attribute a : node.attributes())
        if (SameText(a.name(), name) && a.value()[0] != '\0') return a.value();
    return defaultValue;
}

// The platform's file name for a library kind: the "DLL" kind is a shared library here.
std::string LibraryExtension(const std::string& kind)
{
    return SameText(kind, "DLL") ? "so" : kind;
}

} // namespace

TModuleListReport ReadModuleList(const std::string& modulesDir, TSystemConfigHolder& config)
{
    TModuleListReport report;
    std::string path = modulesDir + "Modules.xml";
    std::string bytes;
    if (!std::filesystem::is_regular_file(path) || !ReadFileBytes(path, bytes)) {
        report.failure = kListFailure;
        return report;
    }
    pugi::xml_document doc;
    std::string text;
    try {
        text = DecodeXmlText(bytes);
    } catch (const std::exception&) {
        report.failure = kListFailure;
        return report;
    }
    pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default,
                                                    pugi::encoding_utf8);
    pugi::xml_node root = doc.document_element();
    if (!parsed || !root || !SameText(root.name(), "Modules")) {
        report.failure = kListFailure;
        return report;
    }
    report.listRead = true;

    const TSystemConfig& flags = config.Record();
    for (pugi::xml_node node : root.children()) {
        if (node.type() != pugi::node_element || !SameText(node.name(), "Module")) continue;
        TModuleEntryReport entry;
        entry.name = Attribute(node, "Name", "");
        std::string singleRole = Attribute(node, "SingleRole", "0");
        std::string marketRole = Attribute(node, "MarketRole", "1");
        entry.kind = Attribute(node, "Kind", "Dll");
        entry.shortName = Attribute(node, "ShortName", "");
        std::string moduleDir = modulesDir + entry.name + "/";
        if (!entry.name.empty()) entry.library = moduleDir + entry.name + "." + LibraryExtension(entry.kind);

        if (entry.name.empty())
            entry.skip = "no name";
        else if (flags.SingleModeFlag && SameText(singleRole, "0"))
            entry.skip = "single mode";
        else if (flags.SingleMarketFlag && SameText(marketRole, "0"))
            entry.skip = "single-market mode";
        else if (!std::filesystem::is_directory(moduleDir))
            entry.skip = "missing folder";
        else if (!std::filesystem::exists(entry.library))
            entry.skip = "missing file";
        else {
            // The short name counts as an enabled trading mode before the load is tried.
            if (!TrimBlanks(entry.shortName).empty())
                config.ModuleDirs().Add(entry.shortName + "=" + moduleDir);
            if (!SameText(entry.kind, "DLL")) entry.skip = "wrong kind";
        }
        report.entries.push_back(std::move(entry));
    }
    return report;
}

} // namespace tradeshell
