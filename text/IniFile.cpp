#include "IniFile.h"

#include "Ascii.h"
#include "Encoding.h"
#include "Integers.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tradeshell {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string OneLine(std::string s)
{
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

// A key as one line holds it: see WriteString.
std::string OneKey(const std::string& key)
{
    std::string k(TrimBlanks(OneLine(key)));
    for (char& c : k)
        if (c == '=') c = '_';
    if (!k.empty() && (k[0] == '[' || k[0] == ';')) k[0] = '_';
    return k;
}

// Writes bytes to path through a temporary file in the same folder and a rename.
bool WriteAtomically(const std::string& path, const std::string& bytes)
{
    std::string temp = path + ".tmp-XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    bool ok = ::fchmod(fd, ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644) == 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        done += size_t(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

} // namespace

bool SameText(const std::string& a, const std::string& b) { return EqualsNoCaseAscii(a, b); }

std::string TrimBlanks(const std::string& s) { return std::string(TrimBlanks(std::string_view(s))); }

TIniFile::TIniFile(std::string path) : m_path(std::move(path))
{
    std::string bytes;
    if (!ReadFileBytes(m_path, bytes)) return;
    m_loaded = true;
    std::string_view body = bytes;
    m_bom = body.substr(0, kUtf8Bom.size()) == kUtf8Bom;
    if (m_bom) body.remove_prefix(kUtf8Bom.size());
    Parse(body);
}

// The raw bytes stay as they are, so that a line nobody writes goes back to the disk unchanged,
// even where it is not valid in the file's encoding. Line ends are ASCII and never occur inside a
// GB18030 or UTF-8 character, so splitting the bytes is safe.
TIniFile::TLine TIniFile::MakeLine(std::string raw) const
{
    TLine line;
    line.raw = std::move(raw);
    std::string t = TrimBlanks(m_bom ? ReplaceInvalidUtf8(line.raw) : Gb18030ToUtf8(line.raw));
    if (t.empty() || t[0] == ';') return line;
    if (t[0] == '[') {
        size_t close = t.find(']');
        if (close != std::string::npos) {
            line.isSection = true;
            line.section = TrimBlanks(t.substr(1, close - 1));
        }
        return line;
    }
    size_t eq = t.find('=');
    if (eq == std::string::npos) return line;
    line.isKey = true;
    line.key = TrimBlanks(t.substr(0, eq));
    std::string v = TrimBlanks(t.substr(eq + 1));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    line.value = v;
    // "=" is not a byte of any multi-byte GB18030 character, so the first one in the raw bytes is
    // the one that ends the key.
    size_t at = line.raw.find('=') + 1;
    while (at < line.raw.size() && IsBlank(line.raw[at])) ++at;
    line.valueAt = at;
    return line;
}

TIniFile::TLine TIniFile::MakeTextLine(const std::string& utf8) const
{
    return MakeLine(m_bom ? utf8 : Utf8ToGb18030(utf8));
}

void TIniFile::Parse(std::string_view bytes)
{
    m_lines.clear();
    bool firstEnd = true;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            m_lines.push_back(MakeLine(std::string(bytes.substr(start))));
            return;
        }
        TLine line = MakeLine(std::string(bytes.substr(start, end - start)));
        if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') {
            line.end = TLineEnd::CrLf;
            start = end + 2;
        } else {
            line.end = bytes[end] == '\n' ? TLineEnd::Lf : TLineEnd::Cr;
            start = end + 1;
        }
        if (firstEnd) m_lineEnd = line.end;
        firstEnd = false;
        m_lines.push_back(std::move(line));
    }
}

bool TIniFile::FindSection(const std::string& section, size_t& begin, size_t& end) const
{
    std::string wanted = TrimBlanks(section);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (!m_lines[i].isSection || !SameText(m_lines[i].section, wanted)) continue;
        begin = i + 1;
        end = begin;
        while (end < m_lines.size() && !m_lines[end].isSection) ++end;
        return true;
    }
    return false;
}

const TIniFile::TLine* TIniFile::FindKey(const std::string& section, const std::string& key) const
{
    size_t b, e;
    if (!FindSection(section, b, e)) return nullptr;
    std::string wanted = TrimBlanks(key);
    for (size_t i = b; i < e; ++i)
        if (m_lines[i].isKey && SameText(m_lines[i].key, wanted)) return &m_lines[i];
    return nullptr;
}

bool TIniFile::SectionExists(const std::string& section) const
{
    size_t b, e;
    return FindSection(section, b, e);
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const
{
    return FindKey(section, key) != nullptr;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const
{
    const TLine* line = FindKey(section, key);
    return line ? line->value : defaultValue;
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                              int32_t defaultValue) const
{
    const TLine* line = FindKey(section, key);
    if (!line) return defaultValue;
    return ParseInt32(line->value, TIntegerTrim::Blanks).value_or(defaultValue);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSection(const std::string& section) const
{
    std::vector<std::pair<std::string, std::string>> result;
    size_t b, e;
    if (!FindSection(section, b, e)) return result;
    for (size_t i = b; i < e; ++i)
        if (m_lines[i].isKey) result.emplace_back(m_lines[i].key, m_lines[i].value);
    return result;
}

void TIniFile::InsertLine(size_t at, TLine line)
{
    if (at > 0 && m_lines[at - 1].end == TLineEnd::None) m_lines[at - 1].end = m_lineEnd;
    line.end = m_lineEnd;
    // A CR followed by an empty line's LF reads back as one CR LF, which loses a line. In a file
    // that mixes line ends, the new line takes the end that keeps itself and its neighbours apart.
    if (at > 0 && m_lines[at - 1].end == TLineEnd::Cr && line.raw.empty() && line.end == TLineEnd::Lf)
        line.end = TLineEnd::Cr;
    if (at < m_lines.size() && m_lines[at].raw.empty() && m_lines[at].end == TLineEnd::Lf && line.end == TLineEnd::Cr)
        line.end = TLineEnd::CrLf;
    m_lines.insert(m_lines.begin() + std::ptrdiff_t(at), std::move(line));
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    std::string s = OneLine(TrimBlanks(section));
    std::string k = OneKey(key);
    std::string v = OneLine(value);
    m_dirty = true;
    size_t b, e;
    if (!FindSection(s, b, e)) {
        if (!m_lines.empty() && !TrimBlanks(m_lines.back().raw).empty())
            InsertLine(m_lines.size(), MakeTextLine(""));
        InsertLine(m_lines.size(), MakeTextLine("[" + s + "]"));
        InsertLine(m_lines.size(), MakeTextLine(k + "=" + v));
        return;
    }
    for (size_t i = b; i < e; ++i) {
        TLine& old = m_lines[i];
        if (!old.isKey || !SameText(old.key, k)) continue;
        // Keep the key and the layout before the value as the file has them.
        TLine line = MakeLine(old.raw.substr(0, old.valueAt) + (m_bom ? v : Utf8ToGb18030(v)));
        line.end = old.end;
        old = std::move(line);
        return;
    }
    // After the last non-blank line of the section, so that a blank line before the next
    // section stays where it is.
    size_t at = e;
    while (at > b && TrimBlanks(m_lines[at - 1].raw).empty()) --at;
    InsertLine(at, MakeTextLine(k + "=" + v));
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::UpdateFile()
{
    if (!m_dirty) return true;
    std::string bytes = m_bom ? std::string(kUtf8Bom) : std::string();
    for (const TLine& line : m_lines) {
        bytes += line.raw;
        switch (line.end) {
        case TLineEnd::CrLf: bytes += "\r\n"; break;
        case TLineEnd::Lf: bytes += '\n'; break;
        case TLineEnd::Cr: bytes += '\r'; break;
        case TLineEnd::None: break;
        }
    }
    if (!WriteAtomically(m_path, bytes)) return false;
    m_dirty = false;
    m_loaded = true;
    return true;
}

} // namespace tradeshell
