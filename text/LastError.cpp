/*
 * Splits Lang/Error.dat into key and text pairs once, at construction, and answers each lookup by
 * scanning them from the front, so the first of two equal keys wins.
 */
#include "LastError.h"

#include "Encoding.h"
#include "IniFile.h"

namespace tradeshell {

TLastErrorClass::TLastErrorClass(std::string programDir)
{
    std::string bytes;
    if (!ReadFileBytes(programDir + "Lang/Error.dat", bytes)) return;
    std::string text = DecodeFileText(bytes);
    // Set before any line is parsed, so a file that can be read but holds no usable line still
    // counts as a list.
    auto& entries = m_entries.emplace();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only the first "=" splits: "E1=a=b" gives key "E1" and text "a=b".
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = TrimBlanks(line.substr(0, eq));
        if (name.empty()) continue;
        entries.emplace_back(std::move(name), TrimBlanks(line.substr(eq + 1)));
    }
}

std::string TLastErrorClass::ErrorText(const std::string& key) const
{
    std::string wanted = TrimBlanks(key);
    if (!m_entries || wanted.empty()) return key;
    for (const auto& [name, text] : *m_entries)
        if (SameText(name, wanted)) return text;
    return key;
}

} // namespace tradeshell
