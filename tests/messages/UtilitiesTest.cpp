/*
 * Tests small helpers for tracing, hex dumps, fixed-width fields, bits and the version text. The
 * trace tests swap the process-wide debug sink for one that collects lines, and DebugDump is
 * checked through the same sink. The field and bit functions run through tables of cases and
 * depend on their arguments alone. The version test takes its expected value from the project's
 * CMakeLists.txt.
 */
#include "messages/Utilities.h"

#include "startup/DebugSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tradeshell {
namespace {

class DebugTraces : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = SetDebugSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    // The collecting sink points into this fixture, so the previous one must return before the
    // fixture is destroyed.
    void TearDown() override { SetDebugSink(std::move(m_previous)); }

    std::vector<std::string> lines;

private:
    TDebugSinkFunction m_previous;
};

TEST_F(DebugTraces, TraceMarksTheNumber)
{
    DebugTrace("连接成功");
    DebugTrace("sent", 7);
    DebugTrace("", -3);
    // Number 0 gives the same mark as a trace without a number, while 7, -3 and 12 give the other
    // mark and are printed.
    DebugTraceFmt(0, "%s=%d", "count", 3);
    // A text this long must arrive uncut, so the formatting can't depend on a small fixed buffer.
    DebugTraceFmt(12, "%s", std::string(5000, 'x').c_str());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "☆ 连接成功");
    EXPECT_EQ(lines[1], "★ 7:sent");
    EXPECT_EQ(lines[2], "★ -3:");
    EXPECT_EQ(lines[3], "☆ count=3");
    EXPECT_EQ(lines[4], "★ 12:" + std::string(5000, 'x'));
}

TEST_F(DebugTraces, DumpOfTwentyBytes)
{
    // Sixteen bytes fill one line and four are left for a second. The z is no hex digit, so the
    // escape before it ends at 80.
    const std::string bytes = std::string("0123456789ABCDEF") + "\x1F\x20\x80z";
    DebugDump("Packet", bytes.data(), bytes.size());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "☆ Packet");
    EXPECT_EQ(lines[1], "☆ ■ 30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46 0123456789ABCDEF");
    // Three blanks for each of the 12 missing bytes keep the text column in line.
    EXPECT_EQ(lines[2], "☆ Packet\r\n■ 1F 20 80 7A " + std::string(36, ' ') + ". .z");
}

TEST_F(DebugTraces, DumpLineBreaksAtSixteenBytes)
{
    // The byte isn't printable, so the text column shows a dot for each one.
    const std::string bytes(33, '\x05');
    const struct {
        size_t length;
        // One line for the title and one for each started block of 16: 17 bytes give 1 + 2 = 3
        // lines, and no bytes give the title alone.
        size_t lineCount;
    } cases[] = {{0, 1}, {1, 2}, {16, 2}, {17, 3}, {32, 3}, {33, 4}};
    for (const auto& c : cases) {
        lines.clear();
        DebugDump("T", bytes.data(), c.length);
        ASSERT_EQ(lines.size(), c.lineCount) << c.length;
        if (c.length == 0) continue;
        const std::string& last = lines.back();
        // The last line repeats the title even when it is full, as with 16 or 32 bytes.
        ASSERT_EQ(last.rfind("☆ T\r\n■ ", 0), 0u) << c.length;
        // Every line, full or not, has 16 hex slots and then its text column.
        const size_t inLast = (c.length - 1) % 16 + 1;
        // 48 is 16 slots of three characters. For 17 bytes inLast is 16 % 16 + 1 = 1; for 16 it is
        // 15 % 16 + 1 = 16, where a plain remainder would give 0.
        EXPECT_EQ(last.size(), std::strlen("☆ T\r\n■ ") + 48 + inLast) << c.length;
        EXPECT_EQ(last.substr(last.size() - inLast), std::string(inLast, '.')) << c.length;
    }
}

TEST(FillFixed, Cases)
{
    const struct {
        const char* text;
        size_t size;
        const char* expected;
    } cases[] = {
        {"ab", 5, "ab   "},
        {"abcde", 5, "abcde"},
        {"abcdefg", 5, "abcde"},
        {"", 3, "   "},
        {"交易", 4, "\xE4\xBA\xA4\xE6"}, // a byte field: cut where the size says
    };
    for (const auto& c : cases) {
        // The two extra characters stand guard behind the field.
        std::string buffer(c.size + 2, '#');
        FillFixed(c.text, buffer.data(), c.size);
        EXPECT_EQ(buffer, std::string(c.expected) + "##") << c.text; // no terminator, nothing beyond
    }

    char untouched = '#';
    FillFixed("abc", &untouched, 0);
    EXPECT_EQ(untouched, '#');
}

TEST(FillFixed, OverlappingTextAndField)
{
    char buffer[] = "abcdefgh##";
    // The field covers the text itself, so padding with blanks must wait until the text has been
    // moved.
    FillFixed(std::string_view(buffer + 2, 4), buffer, 8); // text behind the field's start
    EXPECT_EQ(std::string(buffer), "cdef    ##");

    char forward[] = "abcdefgh##";
    // Copying byte by byte from the front would read bytes already overwritten and give "ababab"
    // instead of "ababcd".
    FillFixed(std::string_view(forward, 4), forward + 2, 6); // text before it
    EXPECT_EQ(std::string(forward), "ababcd  ##");
}

TEST(BitFunctions, Table)
{
    EXPECT_EQ(HighByte(0xABCD), 0xAB);
    EXPECT_EQ(HighByte(0x00FF), 0x00);

    // Bit 0 is the lowest: clearing bit 16 takes 0x00010000 away and leaves 0xFFFEFFFF. Numbers
    // outside 0 to 31 need a check of their own, since C++ doesn't define such shifts of a 32-bit
    // value.
    const struct {
        uint32_t value;
        int bit;
        bool isSet;
        uint32_t setOn;
        uint32_t setOff;
    } cases[] = {
        {0x00000001, 0, true, 0x00000001, 0x00000000},
        {0x00000002, 0, false, 0x00000003, 0x00000002},
        {0x80000000, 31, true, 0x80000000, 0x00000000},
        {0x7FFFFFFF, 31, false, 0xFFFFFFFF, 0x7FFFFFFF},
        {0xFFFFFFFF, 16, true, 0xFFFFFFFF, 0xFFFEFFFF},
        {0xFFFFFFFF, 32, false, 0xFFFFFFFF, 0xFFFFFFFF}, // out of range: unchanged
        {0xFFFFFFFF, -1, false, 0xFFFFFFFF, 0xFFFFFFFF},
        {0x00000000, 64, false, 0x00000000, 0x00000000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BitIsSet(c.value, c.bit), c.isSet) << c.value << " bit " << c.bit;
        EXPECT_EQ(ChangeBit(c.value, c.bit, true), c.setOn) << c.value << " bit " << c.bit;
        EXPECT_EQ(ChangeBit(c.value, c.bit, false), c.setOff) << c.value << " bit " << c.bit;
    }
}

// The version the top-level CMakeLists.txt gives the project, with missing parts as 0.
std::string ProjectVersionFromSource()
{
    // The variable takes precedence over the path compiled into this test. Without it, three steps
    // up from the file lead through tests/messages and tests to the project's root.
    const char* env = std::getenv("TRADESHELL_SOURCE_DIR");
    const std::filesystem::path source =
        env ? std::filesystem::path(env) : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
    std::ifstream in(source / "CMakeLists.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string content = text.str();
    std::smatch m;
    const std::regex pattern(R"(project\s*\(\s*tradeshell\s+VERSION\s+([0-9]+(\.[0-9]+){0,3}))");
    // A file that can't be opened leaves the content empty and ends here too, so the caller has
    // one failure to check.
    if (!std::regex_search(content, m, pattern)) return {};
    std::string version = m[1];
    for (auto dots = std::count(version.begin(), version.end(), '.'); dots < 3; ++dots) version += ".0";
    return version;
}

TEST(GetVersionText, IsTheProjectVersion)
{
    const std::string expected = ProjectVersionFromSource();
    ASSERT_FALSE(expected.empty()) << "no project version found in the source tree";
    EXPECT_EQ(GetVersionText(), expected);
}

} // namespace
} // namespace tradeshell
