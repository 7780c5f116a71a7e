#include "Inspection.h"

#include "messages/MessageTexts.h"
#include "modules/ModuleLoader.h"
#include "startup/Errors.h"
#include "text/Encoding.h"

#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>

namespace tradeshell {

namespace {

// Line and column (from 1) of a byte offset.
void LineAndColumn(const std::string& text, ptrdiff_t offset, int& line, int& column)
{
    line = 1;
    column = 1;
    for (ptrdiff_t i = 0; i < offset && i < ptrdiff_t(text.size()); ++i) {
        if (text[size_t(i)] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[size_t(i)]) & 0xC0) != 0x80) {
            ++column;
        }
    }
}

} // namespace

TInstallation::TInstallation(std::string programDir, const std::vector<std::string>& parameters)
    : m_programDir(std::move(programDir))
{
    // The shell's own order: message texts before anything else, then the skin service, the module
    // service (configuration, Custom.ini, command line), the network service, the system module and
    // the module list.
    LoadMessageTexts(m_programDir);
    CheckSkinFile();
    m_config = std::make_unique<TSystemConfigHolder>(m_programDir);
    m_config->ApplyCustomOverrides();
    m_runParams = std::make_unique<TRunParamsHolder>(parameters);
    m_config->ApplyRunMode(m_runParams->Mode());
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
    std::string path = m_programDir + "Skins/Skin.xml";
    std::string bytes;
    if (!std::filesystem::is_regular_file(path) || !ReadFileBytes(path, bytes)) return; // defaults apply
    std::string text;
    try {
        text = DecodeXmlText(bytes);
    } catch (const std::exception& e) {
        AddStartProblem("皮肤文件[" + path + "]无法读取:" + e.what());
        return;
    }
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default,
                                                    pugi::encoding_utf8);
    if (parsed && doc.document_element()) return;
    int line, column;
    LineAndColumn(text, parsed ? ptrdiff_t(text.size()) : parsed.offset, line, column);
    char where[64];
    std::snprintf(where, sizeof where, "第%d行第%d列,", line, column);
    AddStartProblem("皮肤文件[" + path + "]格式错误:" + where +
                    (parsed ? std::string("没有根元素") : std::string(parsed.description())));
}

void TInstallation::LoadNetwork()
{
    m_network = std::make_unique<TNetworkService>(nullptr);
    try {
        m_network->Load(m_programDir + "Network.xml", *m_config, m_store);
        m_networkLoaded = true;
    } catch (const std::exception& e) {
        AddStartProblem(e.what());
    }
}

void TInstallation::CheckSystemModule()
{
    if (!std::filesystem::is_regular_file(m_programDir + "SysModule.so")) AddStartProblem(kMissingSystemModule);
}

void TInstallation::ReadModules()
{
    m_modules = ReadModuleList(m_programDir + "Modules/", *m_config);
    if (!m_modules.listRead) {
        AddStartProblem(m_modules.failure);
        return;
    }
    if (m_config->ModuleDirs().Count() == 0)
        m_problems.push_back({kNoTradingMode, std::string("加载模块失败!原因:<BR><RED>") + kNoTradingMode});
}

} // namespace tradeshell
