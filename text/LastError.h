// TLastErrorClass: readable texts for error keys, from Lang/Error.dat (key=text lines).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tradeshell {

class TLastErrorClass {
public:
    // Loads at once; programDir ends with "/". No file: no list.
    explicit TLastErrorClass(std::string programDir);

    // The text for the key, or the key itself.
    std::string ErrorText(const std::string& key) const;

    bool HasList() const { return m_entries.has_value(); }

private:
    std::optional<std::vector<std::pair<std::string, std::string>>> m_entries;
};

} // namespace tradeshell
