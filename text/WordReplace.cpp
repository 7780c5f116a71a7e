#include "WordReplace.h"

#include "Ascii.h"
#include "IniFile.h"

namespace tradeshell {

namespace {

// Where needle starts in text at or after from, ASCII letters compared without case. Byte-wise
// matching is safe in UTF-8: a whole character sequence only matches at character boundaries.
size_t FindNoCase(const std::string& text, const std::string& needle, size_t from)
{
    if (needle.size() > text.size()) return std::string::npos;
    for (size_t i = from; i + needle.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() && LowerAscii(text[i + k]) == LowerAscii(needle[k])) ++k;
        if (k == needle.size()) return i;
    }
    return std::string::npos;
}

// Every occurrence, left to right; the text put in is not searched again.
std::string ReplaceAllNoCase(const std::string& text, const std::string& name, const std::string& value)
{
    std::string result;
    size_t from = 0;
    for (size_t at; (at = FindNoCase(text, name, from)) != std::string::npos; from = at + name.size()) {
        result.append(text, from, at - from);
        result += value;
    }
    result.append(text, from, std::string::npos);
    return result;
}

void Append(TWordReplaceClass::TEntries& list, const TIniFile& file, const char* section)
{
    for (auto& entry : file.ReadSection(section)) list.push_back(std::move(entry));
}

} // namespace

TWordReplaceClass::TWordReplaceClass(std::string programDir) : m_programDir(std::move(programDir))
{
    Load();
}

void TWordReplaceClass::Load()
{
    m_whole.clear();
    m_vague.clear();
    TIniFile words(m_programDir + "WordList.ini");
    TIniFile custom(m_programDir + "CustomWord.ini");
    Append(m_whole, words, "WordList");
    Append(m_whole, custom, "WordList");
    Append(m_vague, words, "VagueList");
    Append(m_vague, custom, "VagueList");
}

std::string TWordReplaceClass::Translate(const std::string& term) const
{
    for (const auto& [name, value] : m_whole) {
        if (name.empty() || !SameText(name, term)) continue;
        if (!TrimBlanks(value).empty()) return value;
        break; // the first entry of that name decides, even when it is empty
    }
    std::string result = term;
    for (const auto& [name, value] : m_vague) {
        std::string from = TrimBlanks(name);
        if (from.empty()) continue; // would match everywhere and never move on
        result = ReplaceAllNoCase(result, from, TrimBlanks(value));
    }
    return result;
}

} // namespace tradeshell
