/*
 * Loads one scheme of the skin file into two tables of "id=value" lines and answers look-ups from
 * them, with the caller's default where an entry is absent or unusable. Loading happens in the
 * constructor: the scheme's id is read from an ini file, LoadTables lists the schemes and adds the
 * entries of the chosen one, and Seal then sorts and indexes each table, on which Find relies.
 * Colours stay text in the table and become numbers at each request, when a system colour is also
 * resolved.
 */
#include "SkinService.h"

#include "messages/MessageBoxes.h"
#include "text/StyleValues.h"
#include "startup/Errors.h"
#include "text/Ascii.h"
#include "text/ColorNames.h"
#include "text/Encoding.h"
#include "text/TextPosition.h"
#include "text/IniFile.h"
#include "text/XmlText.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unordered_set>

namespace tradeshell {

namespace {

constexpr const char* kSchemeSection = "system";
constexpr const char* kSchemeKey = "SkinStyle";
constexpr const char* kDefaultScheme = "default";

bool IsNamed(const pugi::xml_node& node, std::string_view name)
{
    return SameText(node.name(), std::string(name));
}

// One field of an "rgb" attribute: a decimal number, of which only the low 8 bits count; a missing
// or non-numeric field is 0.
uint32_t RgbComponent(std::string_view field)
{
    if (field.empty() || field.find('$') != std::string_view::npos) return 0;
    std::optional<int32_t> value = StyleInteger(field);
    // A number past the range wraps instead of being limited: 300 gives 44.
    return value ? uint32_t(*value) & 0xFF : 0;
}

// Fields are taken from left to right, missing ones stay 0 and whatever follows the third is
// ignored. "255,128" gives 0x000080FF, red being the lowest byte.
uint32_t ColorOfRgb(std::string_view rgb)
{
    uint32_t components[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        size_t comma = rgb.find(',');
        components[i] = RgbComponent(rgb.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rgb.remove_prefix(comma + 1);
    }
    return components[0] | (components[1] << 8) | (components[2] << 16);
}

// The colours that have a name of their own among those an "rgb" can build.
constexpr const char* kNamedColors[] = {
    "clBlack", "clMaroon", "clGreen",  "clOlive",   "clNavy",       "clPurple",   "clTeal",
    "clGray",  "clSilver", "clRed",    "clLime",    "clYellow",     "clBlue",     "clFuchsia",
    "clAqua",  "clWhite",  "clMoneyGreen", "clSkyBlue", "clCream", "clMedGray",
};

// A colour name where one exists, otherwise "$" and eight hexadecimal digits.
std::string ColorText(uint32_t color)
{
    // The text goes into the colour table and is read back by ColorFromText in GetColor, so both
    // forms must be ones it understands. "255,0,0" becomes clRed, "1,2,3" becomes $00030201.
    for (const char* name : kNamedColors) {
        uint32_t named;
        if (ColorFromText(name, named) && named == color) return name;
    }
    char text[16];
    std::snprintf(text, sizeof text, "$%08X", unsigned(color));
    return text;
}

std::string FormatError(const std::string& path, const std::string& text, ptrdiff_t offset, const char* description)
{
    return "皮肤文件[" + path + "]格式错误:" + LineAndColumnText(text, offset) + description;
}

// The document of Skin.xml; false when there is no such file. Throws EShellError in the system's
// words when the file cannot be read or parsed.
bool ParseSkinFile(const std::string& path, pugi::xml_document& doc)
{
    // With an error code the check does not throw; a path that cannot be examined counts as a
    // missing file.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return false;
    std::string bytes;
    // Something that exists but is no regular file, such as a directory, is an error rather than a
    // missing skin.
    if (!std::filesystem::is_regular_file(path, ec) || !ReadFileBytes(path, bytes))
        throw EShellError("皮肤文件[" + path + "]无法读取!");
    std::string text;
    try {
        text = DecodeXmlText(bytes);
    } catch (const std::runtime_error& e) {
        throw EShellError("皮肤文件[" + path + "]无法读取:" + e.what());
    }
    pugi::xml_parse_result parsed = ParseXmlText(doc, text);
    if (!parsed) throw EShellError(FormatError(path, text, parsed.offset, parsed.description()));
    if (!doc.document_element()) throw EShellError(FormatError(path, text, ptrdiff_t(text.size()), "没有根元素"));
    return true;
}

} // namespace

// Drops exact duplicates, sorts the lines without regard to ASCII case and indexes them by
// lower-case id. It must run after the last Add, because the index holds positions in the sorted
// lines.
void TSkinService::TTable::Seal()
{
    std::unordered_set<std::string> seen;
    std::vector<std::string> unique;
    unique.reserve(m_lines.size());
    // The set keeps a copy of its own, so the line can be moved away after the insertion.
    for (std::string& line : m_lines)
        if (seen.insert(line).second) unique.push_back(std::move(line));
    // Lines equal but for letter case keep the order they were read in.
    std::stable_sort(unique.begin(), unique.end(),
                     [](const std::string& a, const std::string& b) { return LowerAscii(a) < LowerAscii(b); });
    m_lines = std::move(unique);
    m_first.clear();
    // The first line of an id wins, and that is by sort order, not file order: from "bg=2"
    // followed by "bg=1", Find returns "1".
    for (size_t i = 0; i < m_lines.size(); ++i)
        m_first.emplace(LowerAscii(std::string_view(m_lines[i]).substr(0, m_lines[i].find('='))), i);
}

std::optional<std::string> TSkinService::TTable::Find(std::string_view id) const
{
    auto found = m_first.find(LowerAscii(id));
    if (found == m_first.end()) return std::nullopt;
    const std::string& line = m_lines[found->second];
    // Cut at the first "=", so a value may contain further ones.
    return line.substr(line.find('=') + 1);
}

TSkinService::TSkinService(std::string skinsDir, std::string usersDir)
    : m_skinsDir(std::move(skinsDir)), m_usersDir(std::move(usersDir))
{
    // Needs both directories set. A missing skin file leaves the tables empty, so look-ups give
    // defaults; one that cannot be read or parsed makes the constructor throw.
    LoadTables();
}

void TSkinService::LoadTables()
{
    const std::string& scheme = CurrentScheme();
    pugi::xml_document doc;
    if (!ParseSkinFile(SkinFilePath(), doc)) return;
    for (pugi::xml_node child : doc.document_element().children()) {
        if (child.type() != pugi::node_element || std::string_view(child.name()) != "scheme") continue;
        std::string id = child.attribute("id").value();
        // Each scheme is listed, chosen or not; only those whose id equals the current one, letter
        // case included, go on to add entries.
        m_schemes.push_back({id, child.attribute("desc").value()});
        if (id != scheme) continue;
        for (pugi::xml_node entry : child.children()) {
            if (entry.type() != pugi::node_element) continue;
            // Caught for each entry, so that a failing one is reported and the rest still load.
            try {
                std::string entryId = entry.attribute("id").value();
                if (IsNamed(entry, "color")) {
                    // An "rgb" attribute takes precedence over "value". The text of "value" is
                    // stored unchecked; GetColor gives the default if it turns out not to be a
                    // colour.
                    pugi::xml_attribute rgb = entry.attribute("rgb");
                    m_colors.Add(entryId + "=" +
                                 (rgb ? ColorText(ColorOfRgb(rgb.value())) : std::string(entry.attribute("value").value())));
                } else if (IsNamed(entry, "style")) {
                    m_styles.Add(entryId + "=" + entry.attribute("value").value());
                }
            } catch (const std::exception& e) {
                ShowInfo(e.what());
            }
        }
    }
    m_colors.Seal();
    m_styles.Seal();
}

void TSkinService::ApplySkin(QWidget*) {}

uint32_t TSkinService::GetColor(const char* id, uint32_t defaultColor)
{
    std::optional<std::string> text = FindColorText(id ? id : "");
    uint32_t color;
    if (!text || !ColorFromText(*text, color)) return defaultColor;
    if (!IsSystemColor(color)) return color;
    int32_t index = SystemColorIndex(color);
    // Resolved at each call, so a resolver set later also applies to colours loaded before it.
    return m_resolver ? m_resolver(index) : ClassicSystemColor(index);
}

int32_t TSkinService::GetStyleInt(const char* id, int32_t defaultValue)
{
    std::optional<std::string> text = FindStyle(id ? id : "");
    if (!text) return defaultValue;
    return StyleInteger(*text).value_or(defaultValue);
}

void TSkinService::GetStyleText(const char* id, const char* defaultText, IStringSink* out)
{
    if (!out) return;
    std::optional<std::string> text = FindStyle(id ? id : "");
    // The view points into text or the caller's default, so text has to live until SetText
    // returns.
    std::string_view value = text ? std::string_view(*text) : std::string_view(defaultText ? defaultText : "");
    out->SetText(value.data(), int32_t(value.size()));
}

std::optional<std::string> TSkinService::FindColorText(std::string_view id) const { return m_colors.Find(id); }

std::optional<std::string> TSkinService::FindStyle(std::string_view id) const { return m_styles.Find(id); }

const std::string& TSkinService::CurrentScheme()
{
    // Read once and then kept: later changes to the ini file by others go unnoticed.
    if (!m_currentScheme) m_currentScheme = TIniFile(SchemeFilePath()).ReadString(kSchemeSection, kSchemeKey, kDefaultScheme);
    return *m_currentScheme;
}

bool TSkinService::SetCurrentScheme(const std::string& id)
{
    // Set before the file is written, so CurrentScheme gives the new id even when saving fails.
    // The tables are not reloaded here and still answer with the entries of the scheme they were
    // loaded from.
    m_currentScheme = id;
    std::error_code ec;
    std::filesystem::create_directories(m_usersDir, ec);
    TIniFile ini(SchemeFilePath());
    ini.WriteString(kSchemeSection, kSchemeKey, id);
    return ini.UpdateFile();
}

void TSkinService::SetSystemColorResolver(TSystemColorResolver resolver) { m_resolver = std::move(resolver); }

} // namespace tradeshell
