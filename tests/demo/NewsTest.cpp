// The demo news module fed by the demo trade server's pushed news items.
#include "DemoTestSupport.h"

#include "startup/StringList.h"

#include <regex>

namespace tradeshell::test {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> Filled(IModuleNews* news)
{
    TStringListObject list;
    list.Add("left over"); // the ticker's list of the previous round
    news->FillNews(&list);
    std::vector<std::string> items;
    for (int32_t i = 0; i < list.Count(); ++i) items.emplace_back(list.Item(i));
    return items;
}

TEST_F(DemoModulesTest, PushedNewsFillTheTickerNewestFirstWithTimeAndCaption)
{
    StartDemo({"--news-ms", "100"});
    InstallNews();
    WriteAutoLogin("T002", "888888");
    ASSERT_TRUE(service->RunStartCheck());
    IModuleNews* news = Find<IModuleNews>("News");
    ASSERT_NE(news, nullptr);

    // The server cycles through six items, counting ids from 1; the sixth is long and so arrives
    // compressed. Wait for one whole round.
    const char* const captions[] = {"交易所通知", "铜价走势", "螺纹钢", "黄金", "农产品", "风险提示"};
    std::vector<std::string> items;
    ASSERT_TRUE(PumpUntil([&] { return (items = Filled(news)).size() >= 6; }, 10s));
    for (size_t i = 1; i < items.size(); ++i) EXPECT_GT(std::stoul(items[i - 1]), std::stoul(items[i]));
    for (const std::string& item : items) {
        const std::string caption = Read([&](IStringSink* s) { news->GetNewsCaption(item.c_str(), s); });
        const std::string expected = captions[(std::stoul(item) - 1) % 6];
        EXPECT_TRUE(std::regex_match(caption, std::regex("[0-2][0-9]:[0-5][0-9] " + expected))) << caption;
    }
    EXPECT_EQ(Read([&](IStringSink* s) { news->GetNewsCaption("left over", s); }), "");
    news->NewsClicked("left over"); // no window for an item it does not hold, and no failure
    news->NewsClicked(items[0].c_str()); // no QApplication here: nothing to show it in
}

TEST_F(DemoModulesTest, TheTickerKeepsOnlyTheLatestNews)
{
    StartDemo({"--news-ms", "20"});
    InstallNews();
    WriteAutoLogin("T002", "888888");
    ASSERT_TRUE(service->RunStartCheck());
    IModuleNews* news = Find<IModuleNews>("News");
    std::vector<std::string> items;
    ASSERT_TRUE(PumpUntil([&] { return (items = Filled(news)).size() >= 1 && std::stoul(items[0]) > 30; }, 10s));
    EXPECT_EQ(items.size(), 20u);
}

} // namespace
} // namespace tradeshell::test
