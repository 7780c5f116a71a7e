/*
 * Checks the replacement of terms by the lists in WordList.ini and CustomWord.ini. An entry of
 * [WordList] must equal the whole text, while entries of [VagueList] replace parts of it, one
 * after another. Each test writes its files first, because the constructor already reads them;
 * later changes need Load().
 */
#include "text/WordReplace.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace tradeshell {
namespace {

class WordReplaceTest : public ::testing::Test {
protected:
    test::TTempDir m_dir;
};

TEST_F(WordReplaceTest, WholeWordsMatchOnlyTheWholeTerm)
{
    m_dir.WriteGbk("WordList.ini", "[WordList]\r\n交易商=会员\r\nTrader=Member\r\n");
    TWordReplaceClass words(m_dir.Dir());
    EXPECT_EQ(words.Translate("交易商"), "会员");
    EXPECT_EQ(words.Translate("TRADER"), "Member") << "names compare without letter case";
    EXPECT_EQ(words.Translate("交易商:"), "交易商:") << "no substring entry matches";
    EXPECT_EQ(words.Translate("结算日:"), "结算日:");
}

TEST_F(WordReplaceTest, SubstringsApplyInOrderOnTheRunningResult)
{
    m_dir.WriteGbk("WordList.ini",
                   "[WordList]\r\n"
                   "正常下单=\r\n"   // empty: the substring list decides
                   "[VagueList]\r\n"
                   "交易商=会员\r\n"
                   "会员=客户\r\n"   // also replaces what the first entry put in
                   "abc=x\r\n"
                   "下单=  委托  \r\n");
    TWordReplaceClass words(m_dir.Dir());
    // 交易商代码 becomes 会员代码 by the first entry and 客户代码 by the second, so the order of the lines
    // matters.
    EXPECT_EQ(words.Translate("交易商代码"), "客户代码");
    // The blanks around 委托 in the file are not part of the replacement.
    EXPECT_EQ(words.Translate("正常下单"), "正常委托");
    EXPECT_EQ(words.Translate("ABC-aBc-ab"), "x-x-ab") << "every occurrence, without letter case";
    EXPECT_EQ(words.Translate(""), "");
}

TEST_F(WordReplaceTest, ReplacementIsNotSearchedAgainByTheSameEntry)
{
    m_dir.WriteGbk("WordList.ini", "[VagueList]\r\na=aa\r\n");
    // The search goes on behind the inserted text; starting again at its front would find "a"
    // forever.
    EXPECT_EQ(TWordReplaceClass(m_dir.Dir()).Translate("a-a"), "aa-aa");
}

TEST_F(WordReplaceTest, EntriesWithoutNameAreSkipped)
{
    // An empty name would equal the empty text and would be found at every position of any other.
    // A name of blanks is trimmed to empty and skipped as well.
    m_dir.WriteGbk("WordList.ini", "[WordList]\r\n=全部\r\n[VagueList]\r\n=x\r\n  =y\r\n");
    TWordReplaceClass words(m_dir.Dir());
    EXPECT_EQ(words.Translate("交易商"), "交易商");
    EXPECT_EQ(words.Translate(""), "");
}

TEST_F(WordReplaceTest, CustomWordsFollowTheWordList)
{
    m_dir.WriteGbk("WordList.ini", "[WordList]\r\n交易商=会员\r\n[VagueList]\r\n银行=券商\r\n");
    m_dir.WriteGbk("CustomWord.ini",
                   "[WordList]\r\n交易商=经纪人\r\n单独下单=独立下单\r\n[VagueList]\r\n券商=机构\r\n");
    // The same name in Lang belongs to the message texts and is not read here.
    m_dir.WriteGbk("Lang/WordList.ini", "[WordList]\r\n结算日:=交收日:\r\n");
    TWordReplaceClass words(m_dir.Dir());
    EXPECT_EQ(words.Translate("交易商"), "会员") << "the first line of a name wins";
    EXPECT_EQ(words.Translate("单独下单"), "独立下单");
    // 银行 becomes 券商 by WordList.ini, then 机构 by CustomWord.ini: the second file's entries run
    // after the first's, on the same text.
    EXPECT_EQ(words.Translate("银行通道"), "机构通道");
    EXPECT_EQ(words.Translate("结算日:"), "结算日:");
    // The repeated 交易商 stays in the list, which makes one entry plus two; look-up stops at the
    // first.
    EXPECT_EQ(words.WholeWords().size(), 3u);
    EXPECT_EQ(words.Substrings().size(), 2u);
}

TEST_F(WordReplaceTest, MissingFilesChangeNothingAndLoadStartsAfresh)
{
    TWordReplaceClass words(m_dir.Dir());
    EXPECT_EQ(words.Translate("交易商"), "交易商");

    m_dir.WriteGbk("WordList.ini", "[WordList]\r\n交易商=会员\r\n");
    words.Load();
    EXPECT_EQ(words.Translate("交易商"), "会员");
    m_dir.WriteGbk("WordList.ini", "[VagueList]\r\n交易=买卖\r\n");
    // Load must drop the old entries, or 交易商 would still match as a whole term and give 会员.
    words.Load();
    EXPECT_EQ(words.WholeWords().size(), 0u);
    EXPECT_EQ(words.Translate("交易商"), "买卖商");
}

} // namespace
} // namespace tradeshell
