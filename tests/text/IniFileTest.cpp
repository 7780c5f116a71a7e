/*
 * Writes small INI files into a temporary folder, works on them through TIniFile and compares the
 * values read or the exact bytes on disk. Changes go through the Write methods and then
 * UpdateFile(), whose result tells whether saving worked; several tests open a second TIniFile on
 * the same path to see what a later reader gets. Texts are UTF-8 in memory and GB18030 on disk,
 * unless the file starts with a UTF-8 byte order mark. The byte comparisons pin down that saving
 * touches the written lines and leaves the rest as it was.
 */
#include "text/IniFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace tradeshell {
namespace {

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and no
// Config.ini.
class IniFileTest : public ::testing::Test {
protected:
    std::string Path() const { return m_dir.PathOf("Config.ini"); }
    std::string Bytes() const { return m_dir.ReadBytes("Config.ini"); }

    test::TTempDir m_dir;
};

TEST_F(IniFileTest, ReadsGbkFileWithoutRegardToCase)
{
    m_dir.WriteGbk("Config.ini",
                   "; 系统设置\r\n"
                   "[System]\r\n"
                   "AppTitle = 交易客户端 \r\n"
                   "MarketName=\"  交易中心 \"\r\n"
                   "[交易]\r\n"
                   "名称=交易商\r\n");
    TIniFile ini(Path());
    EXPECT_TRUE(ini.Loaded());
    EXPECT_EQ(ini.ReadString("SYSTEM", "apptitle", "-"), "交易客户端");
    // Section and key arguments are trimmed as well as compared without case.
    EXPECT_EQ(ini.ReadString(" system ", " AppTitle ", "-"), "交易客户端");
    EXPECT_EQ(ini.ReadString("System", "MarketName", "-"), "  交易中心 ") << "quotes keep the blanks";
    EXPECT_EQ(ini.ReadString("交易", "名称", "-"), "交易商");
    EXPECT_EQ(ini.ReadString("System", "名称", "-"), "-") << "keys belong to their section";
    EXPECT_TRUE(ini.SectionExists("system"));
    EXPECT_FALSE(ini.SectionExists("; 系统设置"));
    EXPECT_TRUE(ini.ValueExists("System", "APPTITLE"));
    EXPECT_FALSE(ini.ValueExists("System", "Missing"));
}

TEST_F(IniFileTest, FirstOfRepeatedKeysWinsAndSectionsListEveryLine)
{
    m_dir.WriteGbk("Config.ini",
                   "[WordList]\n"
                   "交易商=会员\n"
                   ";交易商=注释\n"
                   "no equals sign\n"
                   "交易商=客户\n"
                   "Key=1\n"
                   "[Other]\n"
                   "Key=2\n");
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString("WordList", "交易商", "-"), "会员");
    using TEntries = std::vector<std::pair<std::string, std::string>>;
    // The list keeps file order and repeated keys, although ReadString gives the first one. The
    // commented line and the line without "=" are left out, and Key=2 belongs to the next section.
    EXPECT_EQ(ini.ReadSection("wordlist"), (TEntries{{"交易商", "会员"}, {"交易商", "客户"}, {"Key", "1"}}));
    EXPECT_TRUE(ini.ReadSection("Missing").empty());
}

TEST_F(IniFileTest, IntegersAndBooleans)
{
    struct TCase {
        const char* value;
        int32_t integer; // with default 77
        bool boolean;    // with default true
    };
    // In rows with 77 the value is unreadable, so the true beside it is the default too.
    // 2147483648 is one above INT32_MAX and falls back instead of wrapping. In the last row the
    // quotes are taken off first and the blanks inside them are then trimmed by the number reader.
    const TCase cases[] = {
        {"12", 12, true},          {" -5 ", -5, true},     {"+7", 7, true},
        {"0", 0, false},           {"00", 0, false},       {"2147483647", INT32_MAX, true},
        {"-2147483648", INT32_MIN, true},
        {"2147483648", 77, true},  {"12abc", 77, true},    {"", 77, true},
        {"0x10", 77, true},        {"1.5", 77, true},      {"-", 77, true},
        {"yes", 77, true},         {"\t+0012\t", 12, true}, {"+-5", 77, true},
        {"00000000000042", 42, true}, {"\" 12 \"", 12, true},
    };
    std::string text = "[S]\r\n";
    // The row's index names its key, so row 0 is k0.
    for (size_t i = 0; i < std::size(cases); ++i)
        text += "k" + std::to_string(i) + "=" + cases[i].value + "\r\n";
    m_dir.WriteGbk("Config.ini", text);
    TIniFile ini(Path());
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string key = "k" + std::to_string(i);
        EXPECT_EQ(ini.ReadInteger("S", key, 77), cases[i].integer) << cases[i].value;
        EXPECT_EQ(ini.ReadBool("S", key, true), cases[i].boolean) << cases[i].value;
    }
    // k13 is the "yes" row. The loop's default of true cannot tell a default from a value read as
    // true, so this row is read again with false. A row inserted before it shifts the key.
    EXPECT_FALSE(ini.ReadBool("S", "k13", false)) << "an unreadable Boolean gives the default";
    EXPECT_EQ(ini.ReadInteger("S", "missing", -3), -3);
}

TEST_F(IniFileTest, WritingOneKeyKeepsEveryOtherByte)
{
    // Comments, blanks, odd spacing, a line without "=" and a byte that is not GBK at all.
    const std::string before = Utf8ToGb18030("; 配置 comment\r\n"
                                              "\r\n"
                                              "[System]\r\n"
                                              "  AppTitle =  交易客户端\r\n"
                                              "DefaultLeft = 100\r\n"
                                              "stray line\r\n") +
                               "Bad=\x80\xFF\r\n" +
                               Utf8ToGb18030("\r\n"
                                             "[Other]\r\n"
                                             "DefaultLeft=5\r\n");
    // The text is encoded already and holds two bytes that no conversion would produce, so it is
    // written raw.
    m_dir.WriteBytes("Config.ini", before);
    TIniFile ini(Path());
    // The line is found without regard to case, and the file's own spelling of the key stays.
    ini.WriteInteger("system", "defaultleft", 250);
    ini.WriteString("System", "AppTitle", "结算");
    ASSERT_TRUE(ini.UpdateFile());

    std::string expected = before;
    // Makes the same edits on a copy of the original bytes. The first match is replaced, so the
    // search text must be exact: "DefaultLeft = 100" with its blanks cannot hit the line in
    // [Other]. A failed ASSERT_NE leaves the lambda, not the test.
    auto replace = [&](std::string_view from, std::string_view to) {
        size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos);
        expected.replace(at, from.size(), to);
    };
    replace("DefaultLeft = 100", "DefaultLeft = 250");
    // Just the value changes; the indent and both blanks after "=" remain.
    replace(Utf8ToGb18030("  AppTitle =  交易客户端"), Utf8ToGb18030("  AppTitle =  结算"));
    EXPECT_EQ(Bytes(), expected);
    EXPECT_EQ(TIniFile(Path()).ReadInteger("Other", "DefaultLeft", 0), 5);
}

TEST_F(IniFileTest, NewKeysGoToTheEndOfTheirSectionAndNewSectionsToTheEndOfTheFile)
{
    m_dir.WriteGbk("Config.ini",
                   "[System]\n"
                   "A=1\n"
                   "\n"
                   "[Other]\n"
                   "B=2");
    TIniFile ini(Path());
    // The new line goes after A=1 and before the blank line, which goes on separating the
    // sections.
    ini.WriteBool("System", "Flag", true);
    // B=2 has no line end, so one must be added first or the new key would be glued to the value.
    ini.WriteString("Other", "名称", "值");
    // A new section gets a blank line in front, and false is stored as 0.
    ini.WriteBool("新节", "Flag", false);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Bytes(), Utf8ToGb18030("[System]\n"
                                     "A=1\n"
                                     "Flag=1\n"
                                     "\n"
                                     "[Other]\n"
                                     "B=2\n"
                                     "名称=值\n"
                                     "\n"
                                     "[新节]\n"
                                     "Flag=0\n"));
    TIniFile again(Path());
    EXPECT_TRUE(again.ReadBool("system", "flag", false));
    EXPECT_FALSE(again.ReadBool("新节", "Flag", true));
}

// In a file that mixes line ends, a CR and an empty line's LF must not meet, or they read back as
// one CR LF and a line is gone: neither the blank line before a new section after a last line
// ending in CR, nor a blank line of the file after a new key whose lines end in CR.
TEST_F(IniFileTest, NewLinesNeverJoinACarriageReturnToALineFeed)
{
    // In the first case the blank line before [b] ends in CR: with LF, the bytes after k=1 would
    // be CR LF, a single line end. In the second the new key stands before a line that is a bare
    // LF, so it ends in CR LF; a CR alone would swallow that LF.
    struct TCase {
        std::string before, section, expected;
    } cases[] = {
        {"[a]\nk=1\r", "b", "[a]\nk=1\r\r[b]\nx=2\n"},
        {"[b]\rk=1\n\n[c]\r", "b", "[b]\rk=1\nx=2\r\n\n[c]\r"},
    };
    for (const TCase& c : cases) {
        m_dir.WriteBytes("Config.ini", c.before);
        TIniFile ini(Path());
        ini.WriteString(c.section, "x", "2");
        ASSERT_TRUE(ini.UpdateFile());
        EXPECT_EQ(Bytes(), c.expected) << c.before;
    }
}

TEST_F(IniFileTest, MissingFileIsCreatedOnWrite)
{
    TIniFile ini(Path());
    EXPECT_FALSE(ini.Loaded());
    EXPECT_EQ(ini.ReadString("System", "AppTitle", "默认"), "默认");
    // Saving without changes succeeds and must not create an empty file.
    EXPECT_TRUE(ini.UpdateFile()) << "nothing to write";
    EXPECT_FALSE(m_dir.Exists("Config.ini"));
    ini.WriteString("System", "AppTitle", "交易");
    ASSERT_TRUE(ini.UpdateFile());
    // A successful save makes the object count as loaded, though no file was there when it was
    // built.
    EXPECT_TRUE(ini.Loaded());
    // A file made from nothing uses CR LF, and its first section has no blank line in front.
    EXPECT_EQ(Bytes(), Utf8ToGb18030("[System]\r\nAppTitle=交易\r\n"));
}

TEST_F(IniFileTest, FileWithByteOrderMarkStaysUtf8)
{
    m_dir.WriteBytes("Config.ini", std::string(kUtf8Bom) + "[System]\r\nAppTitle=交易\r\n");
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString("System", "AppTitle", ""), "交易");
    // The new line has to follow the file's encoding; GB18030 bytes behind the mark would make a
    // file of two encodings.
    ini.WriteString("System", "MarketName", "中心");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Bytes(), std::string(kUtf8Bom) + "[System]\r\nAppTitle=交易\r\nMarketName=中心\r\n");
}

TEST_F(IniFileTest, FileWithByteOrderMarkKeepsItsBadBytesOnDiskOnly)
{
    const std::string bytes = std::string(kUtf8Bom) + "[System]\r\nAppTitle=\xBD\xBB\xD2\xD7\r\n";
    m_dir.WriteBytes("Config.ini", bytes);
    TIniFile ini(Path());
    std::string title = ini.ReadString("System", "AppTitle", "");
    EXPECT_TRUE(IsValidUtf8(title));
    // Each of the four bad bytes reads as one U+FFFD, which takes three bytes in UTF-8.
    EXPECT_EQ(title, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    ini.WriteString("System", "MarketName", "中心");
    // Saving must write the untouched line from its original bytes. Writing the decoded text back
    // would turn its four bad bytes into twelve others for good.
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Bytes(), bytes + "MarketName=中心\r\n") << "the line nobody wrote is left as it was";
}

TEST_F(IniFileTest, LineBreaksInWrittenTextsCannotAddLines)
{
    TIniFile ini(Path());
    ini.WriteString("System", "AppTitle", "a\r\n[Injected]\nKey=1");
    ASSERT_TRUE(ini.UpdateFile());
    TIniFile again(Path());
    EXPECT_FALSE(again.SectionExists("Injected"));
    // CR and LF become one blank each: two after "a", one before "Key".
    EXPECT_EQ(again.ReadString("System", "AppTitle", ""), "a  [Injected] Key=1");
}

TEST_F(IniFileTest, AKeyFromOutsideStaysOneKey)
{
    // Every "=" in a key becomes "_", as does a "[" or ";" at its start; later brackets stay, as
    // in "_System]".
    const struct {
        std::string key, written;
    } cases[] = {
        {"a=b=c", "a_b_c"},                    // the first "=" would end the key
        {"x\r\n[Evil]\nk=v", "x  [Evil] k_v"}, // line breaks, and the "=" of the last line
        {"[System]", "_System]"},             // would be a section header
        {";note", "_note"},                   // would be a comment
    };
    TIniFile ini(Path());
    for (const auto& c : cases) ini.WriteString("User", c.key, "1");
    ASSERT_TRUE(ini.UpdateFile());
    TIniFile again(Path());
    std::vector<std::string> keys, written;
    for (const auto& line : again.ReadSection("User")) keys.push_back(line.first);
    for (const auto& c : cases) written.push_back(c.written);
    // The keys come back in the order written, each changed once and none split or merged.
    EXPECT_EQ(keys, written);
    EXPECT_FALSE(again.SectionExists("Evil"));
    EXPECT_FALSE(again.SectionExists("System"));
}

TEST_F(IniFileTest, FileIsReplacedThroughARename)
{
    m_dir.WriteGbk("Config.ini", "[System]\r\nA=1\r\n");
    // A mode unlike the usual defaults shows whether the new file takes over the old one's
    // permissions.
    ASSERT_EQ(::chmod(Path().c_str(), 0640), 0);
    struct stat before{}, after{};
    ASSERT_EQ(::stat(Path().c_str(), &before), 0);
    TIniFile ini(Path());
    ini.WriteInteger("System", "A", 2);
    ASSERT_TRUE(ini.UpdateFile());
    ASSERT_EQ(::stat(Path().c_str(), &after), 0);
    // A different inode means that another file took over the name, so a reader sees the old
    // content or the new, never half of it.
    EXPECT_NE(before.st_ino, after.st_ino) << "written in place";
    // The mask drops the file type bits of st_mode and keeps the permission bits.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Dir()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Config.ini"}) << "no temporary file left behind";
}

TEST_F(IniFileTest, UnwritableFolderReportsFailure)
{
    // Saving does not create the missing folder; the caller learns of the failure from the result
    // alone.
    TIniFile ini(m_dir.PathOf("NoSuchFolder/Config.ini"));
    ini.WriteInteger("System", "A", 1);
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_FALSE(m_dir.Exists("NoSuchFolder"));

    TIniFile folder(m_dir.Dir());
    EXPECT_FALSE(folder.Loaded()) << "a folder is no file";
}

TEST(SameText, ComparesAsciiLettersWithoutCase)
{
    EXPECT_TRUE(SameText("System", "SYSTEM"));
    EXPECT_TRUE(SameText("交易a", "交易A"));
    EXPECT_FALSE(SameText("System", "Systems"));
    // These two differ by 0x20, just like a letter's two cases, so folding by that bit without a
    // range check would make them equal.
    EXPECT_FALSE(SameText("[", "{")) << "only letters fold";
    EXPECT_EQ(TrimBlanks(" \t a b \t"), "a b");
}

} // namespace
} // namespace tradeshell
