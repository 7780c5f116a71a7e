#include "IniFile.h"

#include "Encoding.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tradeshell {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool ParseInt32(const std::string& text, int32_t& out)
{
    std::string s = TrimBlanks(text);
    if (s.empty()) return false;
    size_t i = 0;
    if (s[0] == '+' || s[0] == '-') i = 1;
    if (i >= s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    errno = 0;
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    out = int32_t(v);
    return true;
}

// Writes bytes to path through a temporary file in the same folder and a rename.
bool WriteAtomically(const std::string& path, const std::string& bytes)
{
    std::string temp = path + ".tmp-XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    fchmod(fd, ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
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

bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

std::string TrimBlanks(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

TIniFile::TIniFile(std::string path) : m_path(std::move(path))
{
    std::string bytes;
    if (ReadFileBytes(m_path, bytes)) {
        m_loaded = true;
        Parse(DecodeFileText(bytes, &m_bom));
    }
}

TIniFile::TLine TIniFile::MakeLine(const std::string& text)
{
    TLine line;
    line.text = text;
    std::string t = TrimBlanks(text);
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
    return line;
}

void TIniFile::Parse(const std::string& text)
{
    m_lines.clear();
    bool sawCrLf = false, sawLf = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            m_lines.push_back(MakeLine(text.substr(start)));
            m_endsWithLineEnd = false;
            return;
        }
        m_lines.push_back(MakeLine(text.substr(start, end - start)));
        if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
            sawCrLf = true;
            start = end + 2;
        } else {
            if (text[end] == '\n') sawLf = true;
            start = end + 1;
        }
    }
    if (sawLf && !sawCrLf) m_lineEnd = "\n";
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
    int32_t v;
    return line && ParseInt32(line->value, v) ? v : defaultValue;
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

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    std::string k = TrimBlanks(key);
    std::string s = TrimBlanks(section);
    TLine line = MakeLine(k + "=" + value);
    m_dirty = true;
    size_t b, e;
    if (!FindSection(s, b, e)) {
        if (!m_lines.empty() && !TrimBlanks(m_lines.back().text).empty()) m_lines.push_back(MakeLine(""));
        m_lines.push_back(MakeLine("[" + s + "]"));
        m_lines.push_back(line);
        return;
    }
    for (size_t i = b; i < e; ++i) {
        if (m_lines[i].isKey && SameText(m_lines[i].key, k)) {
            line.text = m_lines[i].key + "=" + value; // keep the key as the file spells it
            line.key = m_lines[i].key;
            m_lines[i] = line;
            return;
        }
    }
    // After the last non-blank line of the section, so that a blank line before the next
    // section stays where it is.
    size_t at = e;
    while (at > b && TrimBlanks(m_lines[at - 1].text).empty()) --at;
    m_lines.insert(m_lines.begin() + long(at), line);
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
    std::string text;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        text += m_lines[i].text;
        if (i + 1 < m_lines.size() || m_endsWithLineEnd) text += m_lineEnd;
    }
    if (!WriteAtomically(m_path, EncodeFileText(text, m_bom))) return false;
    m_dirty = false;
    m_loaded = true;
    return true;
}

} // namespace tradeshell
