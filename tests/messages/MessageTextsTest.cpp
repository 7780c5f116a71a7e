/*
 * Tests the table of message texts and the filling of their placeholder. LoadMessageTexts takes a
 * folder, starts from the built-in texts and replaces those it finds in Lang/WordList.ini there;
 * MessageText then reads the table by key. The table is shared by the whole process, so the
 * fixture loads from an empty folder around each test. FormatMessageText depends only on its
 * arguments and is tested without the fixture.
 */
#include "messages/MessageTexts.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace tradeshell {
namespace {

using test::TTempDir;

// A new key has to be added here as well, or the test with unreadable files would pass over it.
constexpr TMessageTextKey kAllKeys[] = {TMessageTextKey::S_System_Init_Error, TMessageTextKey::S_LoadData_Error,
                                        TMessageTextKey::S_Disconnect, TMessageTextKey::S_RecvData_TimeOut,
                                        TMessageTextKey::S_Close_Connect};

class MessageTexts : public ::testing::Test {
protected:
    // Every test starts and ends with the built-in table.
    void SetUp() override { LoadMessageTexts(m_empty.Dir()); }
    void TearDown() override { LoadMessageTexts(m_empty.Dir()); }

    TTempDir m_dir;

private:
    TTempDir m_empty;
};

TEST_F(MessageTexts, WithoutLangFolderAllDefaultsInTableOrder)
{
    LoadMessageTexts(m_dir.Dir());
    // The comparison covers the order too, and index 2 is used below for S_Disconnect.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"S_System_Init_Error", "初始化系统失败!原因:<BR><RED> %s </C>"},
        {"S_LoadData_Error", "<BR><RED>加载数据失败:%s</C>"},
        {"S_Disconnect", "[<GREEN>%s</C>]连接已被断开!!"},
        {"S_RecvData_TimeOut", "接收[<GREEN>%s</C>]数据<RED>超时</C>!"},
        {"S_Close_Connect", "主动断开与[<RED>%s</C>]的连接!"},
    };
    EXPECT_EQ(AllMessageTexts(), expected);
    EXPECT_EQ(MessageText(TMessageTextKey::S_Disconnect), expected[2].second);
    EXPECT_EQ(MessageTextKeyName(TMessageTextKey::S_Close_Connect), "S_Close_Connect");
    EXPECT_EQ(FormatMessageText(MessageText(TMessageTextKey::S_Disconnect), "行情服务器"),
              "[<GREEN>行情服务器</C>]连接已被断开!!");
}

TEST_F(MessageTexts, GbkLanguageFileReplacesPresentKeysOnly)
{
    // S_Close_Connect stands in another section and must not be picked up. S_RecvData_TimeOut is
    // present without a value, which replaces the default with an empty text, while a missing key
    // keeps its default.
    m_dir.WriteGbk("Lang/WordList.ini", "; 语言文件\r\n"
                                        "[Other]\r\n"
                                        "S_Close_Connect=不是这一节\r\n"
                                        "[WordList]\r\n"
                                        "S_Disconnect=<RED>连接断开</C>\r\n"
                                        "S_RecvData_TimeOut=\r\n");
    LoadMessageTexts(m_dir.Dir());

    EXPECT_EQ(MessageText(TMessageTextKey::S_Disconnect), "<RED>连接断开</C>");
    // The replaced text has no %s, so the argument is dropped and not appended.
    EXPECT_EQ(FormatMessageText(MessageText(TMessageTextKey::S_Disconnect), "交易服务器"), "<RED>连接断开</C>");
    EXPECT_EQ(MessageText(TMessageTextKey::S_RecvData_TimeOut), "");
    EXPECT_EQ(FormatMessageText(MessageText(TMessageTextKey::S_RecvData_TimeOut), "交易服务器"), "");
    for (TMessageTextKey key : {TMessageTextKey::S_System_Init_Error, TMessageTextKey::S_LoadData_Error,
                                TMessageTextKey::S_Close_Connect})
        EXPECT_EQ(MessageText(key), DefaultMessageText(key)) << MessageTextKeyName(key);
}

TEST_F(MessageTexts, SectionAndKeysMatchWithoutCaseAndBlanks)
{
    // The file begins with a UTF-8 byte order mark and uses bare line feeds, unlike the GBK file
    // above. Blanks go from around the section name, the key and the value.
    m_dir.WriteBytes("Lang/WordList.ini", "\xEF\xBB\xBF[ wordlist ]\n  s_close_connect =  主动断开[%s]  \n");
    LoadMessageTexts(m_dir.Dir());
    EXPECT_EQ(MessageText(TMessageTextKey::S_Close_Connect), "主动断开[%s]");
}

TEST_F(MessageTexts, ALaterLoadStartsFromTheDefaults)
{
    m_dir.WriteGbk("Lang/WordList.ini", "[WordList]\r\nS_LoadData_Error=坏\r\n");
    LoadMessageTexts(m_dir.Dir());
    // Without this check the test would also pass if the first load had done nothing.
    ASSERT_EQ(MessageText(TMessageTextKey::S_LoadData_Error), "坏");

    // This folder has no language file. If loads were merged into the current table, the text from
    // the first folder would survive.
    TTempDir other;
    LoadMessageTexts(other.Dir());
    EXPECT_EQ(MessageText(TMessageTextKey::S_LoadData_Error), DefaultMessageText(TMessageTextKey::S_LoadData_Error));
}

TEST_F(MessageTexts, UnreadableLanguageFileKeepsDefaults)
{
    // A folder where the file should be, and a file of binary garbage.
    m_dir.WriteBytes("Lang/WordList.ini/x", "");
    LoadMessageTexts(m_dir.Dir());
    for (TMessageTextKey key : kAllKeys) EXPECT_EQ(MessageText(key), DefaultMessageText(key));

    TTempDir garbage;
    // The length is given because the data contains zero bytes, the first one right at the start;
    // without it the string would be empty.
    garbage.WriteBytes("Lang/WordList.ini", std::string("\x00\xFF\xFE[\x81\x00=\n\x80\x80", 10));
    LoadMessageTexts(garbage.Dir());
    for (TMessageTextKey key : kAllKeys) EXPECT_EQ(MessageText(key), DefaultMessageText(key));
}

TEST(FormatMessageText, OnlyTheFirstPercentSIsReplaced)
{
    // Only %s has a meaning here; other percent signs stay as text, so this is no printf. With
    // "%s%s" and "a", the first mark is filled and the second stays, giving "a%s".
    const struct {
        const char* text;
        const char* argument;
        const char* expected;
    } cases[] = {
        {"[%s]断开", "交易", "[交易]断开"},
        {"%n%s", "x", "%nx"},
        {"%s%s", "a", "a%s"},
        {"%d %x %n", "a", "%d %x %n"},
        {"<%s>", "%s%n", "<%s%n>"}, // the argument is inserted, never scanned
        {"%s", "", ""},
        {"", "x", ""},
        {"100%", "x", "100%"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatMessageText(c.text, c.argument), c.expected) << c.text;
}

} // namespace
} // namespace tradeshell
