/*
 * Holds the current message texts in one array that starts as a copy of the built-in table and is
 * overwritten by the language file. Keys index both arrays directly, so the table, the enum and
 * the count must stay in step. Callers fetch a text by key and put their argument in with
 * FormatMessageText.
 */
#include "MessageTexts.h"

#include "text/IniFile.h"

#include <array>

namespace tradeshell {

namespace {

struct TMessageTextEntry {
    std::string_view name;
    std::string_view defaultText;
};

// The order must match TMessageTextKey, because IndexOf merely casts the key to an index.
constexpr std::array<TMessageTextEntry, kMessageTextCount> kEntries = {{
    {"S_System_Init_Error", "初始化系统失败!原因:<BR><RED> %s </C>"},
    {"S_LoadData_Error", "<BR><RED>加载数据失败:%s</C>"},
    {"S_Disconnect", "[<GREEN>%s</C>]连接已被断开!!"},
    {"S_RecvData_TimeOut", "接收[<GREEN>%s</C>]数据<RED>超时</C>!"},
    {"S_Close_Connect", "主动断开与[<RED>%s</C>]的连接!"},
}};

std::array<std::string, kMessageTextCount> MakeDefaults()
{
    std::array<std::string, kMessageTextCount> texts;
    for (size_t i = 0; i < kMessageTextCount; ++i) texts[i] = std::string(kEntries[i].defaultText);
    return texts;
}

// Filled with the defaults on first use, so texts can be read even before LoadMessageTexts has
// run.
std::array<std::string, kMessageTextCount>& Texts()
{
    static std::array<std::string, kMessageTextCount> texts = MakeDefaults();
    return texts;
}

size_t IndexOf(TMessageTextKey key) { return static_cast<size_t>(key); }

} // namespace

// The reference points into the shared table, so a later load changes the string behind it. A key
// outside the enum makes at() throw std::out_of_range.
const std::string& MessageText(TMessageTextKey key) { return Texts().at(IndexOf(key)); }

std::string_view MessageTextKeyName(TMessageTextKey key) { return kEntries.at(IndexOf(key)).name; }

std::string_view DefaultMessageText(TMessageTextKey key) { return kEntries.at(IndexOf(key)).defaultText; }

void LoadMessageTexts(const std::string& programDir)
{
    std::array<std::string, kMessageTextCount>& texts = Texts();
    // Reset first, so that a repeated load keeps nothing from the previous file.
    texts = MakeDefaults();
    const TIniFile ini(programDir + "Lang/WordList.ini");
    if (!ini.Loaded()) return;
    for (size_t i = 0; i < kMessageTextCount; ++i)
        texts[i] = ini.ReadString("WordList", std::string(kEntries[i].name), texts[i]);
}

std::vector<std::pair<std::string, std::string>> AllMessageTexts()
{
    std::vector<std::pair<std::string, std::string>> all;
    all.reserve(kMessageTextCount);
    for (size_t i = 0; i < kMessageTextCount; ++i) all.emplace_back(std::string(kEntries[i].name), Texts()[i]);
    return all;
}

std::string FormatMessageText(const std::string& text, std::string_view argument)
{
    const size_t at = text.find("%s");
    if (at == std::string::npos) return text;
    std::string result;
    result.reserve(text.size() + argument.size());
    // Continues two characters on, behind the "%s": "a%sb%s" with "X" gives "aXb%s". The argument
    // itself is not searched, so a "%s" inside it stays.
    result.append(text, 0, at).append(argument).append(text, at + 2);
    return result;
}

} // namespace tradeshell
