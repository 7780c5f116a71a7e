// The INI reader and writer on arbitrary bytes. The input is the file, then optionally the
// section, key and value to write, each after a separator line. After one key is written and the
// file updated, every line the writer did not touch must be back on the disk byte for byte, and
// a plain section and key must read back the value written.
#include "FuzzSupport.h"

#include "text/Encoding.h"
#include "text/IniFile.h"

#include <algorithm>

using namespace tradeshell;
using namespace tradeshell::fuzz;

namespace {

struct TRawLine {
    std::string_view bytes; // without the line end
    std::string_view end;   // "\r\n", "\n", "\r" or empty for a last line without one
};

// The file's lines as the bytes hold them: CR LF, LF and CR each end a line.
std::vector<TRawLine> SplitLines(std::string_view text)
{
    std::vector<TRawLine> lines;
    while (!text.empty()) {
        const size_t at = text.find_first_of("\r\n");
        if (at == std::string_view::npos) {
            lines.push_back({text, {}});
            break;
        }
        const size_t endLength = text.substr(at, 2) == "\r\n" ? 2 : 1;
        lines.push_back({text.substr(0, at), text.substr(at, endLength)});
        text.remove_prefix(at + endLength);
    }
    return lines;
}

// A line the writer left alone: the same bytes and the same end, except that the file's last line
// may gain an end when lines are added after it.
bool Untouched(const TRawLine& before, const TRawLine& after, bool lastBefore)
{
    return before.bytes == after.bytes && (before.end == after.end || (lastBefore && before.end.empty()));
}

// Names the writer keeps as they are and the reader finds again.
bool PlainName(std::string_view name)
{
    return IsValidUtf8(name) && name.find_first_of("[]=;\r\n") == std::string_view::npos;
}

std::string ExpectedValue(std::string value)
{
    std::replace(value.begin(), value.end(), '\r', ' ');
    std::replace(value.begin(), value.end(), '\n', ' ');
    value = TrimBlanks(value);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
}

void ReadEverything(const TIniFile& ini, const std::string& section, const std::string& key)
{
    (void)ini.SectionExists(section);
    (void)ini.ValueExists(section, key);
    (void)ini.ReadString(section, key, "");
    (void)ini.ReadInteger(section, key, -1);
    (void)ini.ReadBool(section, key, true);
    for (const auto& [name, value] : ini.ReadSection(section)) (void)ini.ReadString(section, name, value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string_view> parts = SplitInput(data, size, 4);
    const std::string_view before = parts[0];
    const std::string section = parts[1].empty() ? "System" : std::string(parts[1]);
    const std::string key = parts[2].empty() ? "Key" : std::string(parts[2]);
    const std::string value(parts[3]);

    const std::string path = TFuzzFolder::Get().Write("Test.ini", before);
    {
        TIniFile ini(path);
        FUZZ_CHECK(ini.Loaded());
        ReadEverything(ini, section, key);
        ini.WriteString(section, key, value);
        ReadEverything(ini, section, key);
        FUZZ_CHECK(ini.UpdateFile());
    }

    std::string written;
    FUZZ_CHECK(ReadFileBytes(path, written));
    std::string_view oldBody = before, newBody = written;
    const bool bom = oldBody.substr(0, kUtf8Bom.size()) == kUtf8Bom;
    if (bom) {
        FUZZ_CHECK(newBody.substr(0, kUtf8Bom.size()) == kUtf8Bom);
        oldBody.remove_prefix(kUtf8Bom.size());
        newBody.remove_prefix(kUtf8Bom.size());
    }
    const std::vector<TRawLine> oldLines = SplitLines(oldBody), newLines = SplitLines(newBody);

    // What lies between the longest untouched start and the longest untouched end is the
    // writer's: at most one old line (the key's, rewritten in place) or up to three new lines (a
    // blank, a section header and the key).
    size_t head = 0;
    while (head < oldLines.size() && head < newLines.size() &&
           Untouched(oldLines[head], newLines[head], head + 1 == oldLines.size()))
        ++head;
    size_t tail = 0;
    while (tail < oldLines.size() - head && tail < newLines.size() - head &&
           Untouched(oldLines[oldLines.size() - 1 - tail], newLines[newLines.size() - 1 - tail], tail == 0))
        ++tail;
    const size_t oldChanged = oldLines.size() - head - tail, newChanged = newLines.size() - head - tail;
    FUZZ_CHECK(oldChanged <= 1);
    if (oldChanged == 1) {
        // A key rewritten in place keeps its bytes up to the value and its line end.
        const TRawLine& oldLine = oldLines[head];
        const TRawLine& newLine = newLines[head];
        FUZZ_CHECK(newChanged == 1);
        FUZZ_CHECK(oldLine.end == newLine.end);
        const size_t eq = oldLine.bytes.find('=');
        FUZZ_CHECK(eq != std::string_view::npos);
        FUZZ_CHECK(newLine.bytes.substr(0, eq + 1) == oldLine.bytes.substr(0, eq + 1));
    } else {
        // Nothing differs when the key's line was written with the bytes it had.
        FUZZ_CHECK(newChanged <= 3);
    }

    if (PlainName(section) && PlainName(key) && IsValidUtf8(value)) {
        TIniFile reread(path);
        FUZZ_CHECK(reread.ReadString(section, key, "\x01missing") == ExpectedValue(value));
    }
    return 0;
}
