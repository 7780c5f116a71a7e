// TWordReplaceClass: the installation's words for the shell's built-in terms, from WordList.ini
// and CustomWord.ini in the program folder ([WordList] whole words, [VagueList] substrings).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tradeshell {

class TWordReplaceClass {
public:
    // Loads at once; programDir ends with "/".
    explicit TWordReplaceClass(std::string programDir);

    // Clears both lists and reads the four sections again.
    void Load();

    // The term in the installation's words.
    std::string Translate(const std::string& term) const;

    using TEntries = std::vector<std::pair<std::string, std::string>>;
    const TEntries& WholeWords() const { return m_whole; }
    const TEntries& Substrings() const { return m_vague; }

private:
    std::string m_programDir;
    TEntries m_whole;
    TEntries m_vague;
};

} // namespace tradeshell
