// A classic INI file: [sections] and key=value lines, sections and keys compared without regard to
// ASCII letter case, blanks around keys and values ignored, the first of two equal keys wins.
// The file is read once at construction (GB18030, or UTF-8 behind a byte-order mark) and kept in
// memory line by line; writing a key changes that one line, and UpdateFile writes the whole file
// back in its own encoding through a temporary file and a rename, so that a crash never leaves
// half a file and every other line, comment and blank stays as it was, byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tradeshell {

class TIniFile {
public:
    // A missing or unreadable file is an empty one; it is created by the first UpdateFile.
    explicit TIniFile(std::string path);

    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& Path() const { return m_path; }
    bool Loaded() const { return m_loaded; } // the file existed and was read

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;

    // The value trimmed of blanks, with one pair of enclosing double quotes removed.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // Decimal with an optional sign; anything else, or a value outside 32 bits, gives the default.
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue) const;
    // "0" is false, any other integer true; an unreadable value gives the default.
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
    // Every key=value line of a section in file order (also repeated keys), values as ReadString.
    std::vector<std::pair<std::string, std::string>> ReadSection(const std::string& section) const;

    // Change the first line of the key, or add it at the end of its section (the section is added
    // at the end of the file when missing). A line break in any of the three becomes a blank, so
    // that a value can never add lines of its own; in the key a "=" (which would end it early) and a
    // leading "[" or ";" (which would make the line a section header or a comment) become "_", so
    // that a key from outside stays one key. Nothing reaches the disk before UpdateFile.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int32_t value);
    void WriteBool(const std::string& section, const std::string& key, bool value); // "1" / "0"

    // Writes the file when something changed; false when it could not be written.
    bool UpdateFile();

private:
    enum class TLineEnd : uint8_t { None, CrLf, Lf, Cr };

    struct TLine {
        std::string raw;      // the line's bytes as the file holds them, without the line end
        TLineEnd end = TLineEnd::None;
        std::string section;  // for a section header: its name
        std::string key;      // for a key line: its key, trimmed
        std::string value;    // for a key line: its value, trimmed and unquoted
        size_t valueAt = 0;   // for a key line: where the value starts in raw
        bool isSection = false;
        bool isKey = false;
    };

    void Parse(std::string_view bytes);
    // Index range [begin, end) of the body lines of the first section with that name, or false.
    bool FindSection(const std::string& section, size_t& begin, size_t& end) const;
    const TLine* FindKey(const std::string& section, const std::string& key) const;
    TLine MakeLine(std::string raw) const;        // raw bytes in the file's encoding
    TLine MakeTextLine(const std::string& utf8) const;
    void InsertLine(size_t at, TLine line);

    std::string m_path;
    std::vector<TLine> m_lines;
    TLineEnd m_lineEnd = TLineEnd::CrLf; // for new lines: the file's first line end
    bool m_bom = false;
    bool m_loaded = false;
    bool m_dirty = false;
};

// Case-insensitive comparison of ASCII letters; other bytes compare as they are.
bool SameText(const std::string& a, const std::string& b);
std::string TrimBlanks(const std::string& s);

} // namespace tradeshell
