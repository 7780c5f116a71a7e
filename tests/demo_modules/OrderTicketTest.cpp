// The order ticket's checks, the price texts and the current-security notice.
#include "Trading/OrderTicket.h"
#include "common/Prices.h"

#include <gtest/gtest.h>

namespace tradeshell::demo {
namespace {

TEST(Prices, ParsesWhatATraderTypes)
{
    struct TCase {
        const char* text;
        // Empty where the text must be refused.
        std::optional<int32_t> hundredths;
    };
    // A single decimal counts as tenths, so "72450.5" gives 7245050. The upper limit is exact:
    // "21474836.47" is 2147483647 hundredths, the largest int32_t, and one hundredth more is
    // refused. Blanks are dropped at the ends but not inside, and "1." passes while ".5" does not.
    for (const TCase& c : {TCase{"72450", 7245000}, {"72450.5", 7245050}, {"72450.50", 7245050}, {" 3.05 ", 305},
                           {"0.01", 1}, {"21474836.47", INT32_MAX}, {"21474836.48", std::nullopt},
                           {"999999999", std::nullopt}, {"0", std::nullopt}, {"0.00", std::nullopt},
                           {"", std::nullopt}, {".5", std::nullopt}, {"1.", 100}, {"1.234", std::nullopt},
                           {"1.2.3", std::nullopt}, {"-5", std::nullopt}, {"1e3", std::nullopt}, {"7 245", std::nullopt}}) {
        EXPECT_EQ(ParsePrice(c.text), c.hundredths) << '"' << c.text << '"';
    }
}

TEST(Prices, FormatsHundredths)
{
    EXPECT_EQ(FormatPrice(7245000), "72450.00");
    EXPECT_EQ(FormatPrice(305), "3.05");
    // The whole part is 0 here, so the minus sign cannot come from it.
    EXPECT_EQ(FormatPrice(-5), "-0.05");
    // The second argument asks for a plus sign, which a positive value gets and zero does not.
    EXPECT_EQ(FormatPrice(12000, true), "+120.00");
    EXPECT_EQ(FormatPrice(0, true), "0.00");
    // INT64_MIN has no positive counterpart in int64_t, so a formatter that simply negated the
    // value first would overflow.
    EXPECT_EQ(FormatPrice(INT64_MIN), "-92233720368547758.08");
}

TEST(OrderTicket, AValidTicketBecomesAnOrderEntry)
{
    // The blanks around contract and quantity must be gone from the entry, and the 7 comes back as
    // its first field.
    const TTicketCheck check = CheckTicket({" cu2603 ", kSell, "72450.5", " 12 "}, 7);
    ASSERT_TRUE(check.Entry) << check.Error;
    // The extra parentheses keep the preprocessor from taking the commas in the braces as
    // separators of macro arguments.
    EXPECT_EQ(*check.Entry, (TOrderEntry{7, "cu2603", kSell, 7245050, 12}));
    EXPECT_EQ(Pack(*check.Entry).size(), 25u);
}

TEST(OrderTicket, RefusesWhatTheServerWouldRefuseOrCouldNotRead)
{
    struct TCase {
        TTicketInput input;
        const char* error;
    };
    // Each row spoils a single field and keeps the others valid, so the message can come from that
    // field only.
    for (const TCase& c : {
             TCase{{"", kBuy, "1", "1"}, "请输入合约代码"},
             {{"cu-2603", kBuy, "1", "1"}, "合约代码无效"},
             {{"abcdefghijklm", kBuy, "1", "1"}, "合约代码无效"}, // longer than the protocol's field
             {{"cu2603", 0, "1", "1"}, "请选择买卖方向"},
             {{"cu2603", 'X', "1", "1"}, "请选择买卖方向"},
             {{"cu2603", kBuy, "", "1"}, "委托价格无效"},
             {{"cu2603", kBuy, "abc", "1"}, "委托价格无效"},
             {{"cu2603", kBuy, "1", "0"}, "委托数量无效(1 至 1000 手)"},
             {{"cu2603", kBuy, "1", "1001"}, "委托数量无效(1 至 1000 手)"},
             {{"cu2603", kBuy, "1", "1.5"}, "委托数量无效(1 至 1000 手)"},
             {{"cu2603", kBuy, "1", "99999999999"}, "委托数量无效(1 至 1000 手)"},
         }) {
        const TTicketCheck check = CheckTicket(c.input, 1);
        EXPECT_FALSE(check.Entry) << c.input.Contract << " " << c.input.Price << " " << c.input.Quantity;
        EXPECT_EQ(check.Error, c.error);
    }
    // The accepted side of both limits: with the 13-letter contract and the 1001 lots refused
    // above, it fixes them at exactly 12 and 1000.
    EXPECT_TRUE(CheckTicket({"abcdefghijkl", kBuy, "1", "1000"}, 1).Entry) << "twelve characters and 1000 lots fit";
}

TEST(OrderTicket, ReadsTheCurrentSecurityNotice)
{
    std::optional<TWareChange> plain = ParseWareChange("WareID=cu2603");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->Contract, "cu2603");
    EXPECT_EQ(plain->BuyPrice, "");

    // The literals are split after \x01 because a hex escape takes in every hex digit that
    // follows: the B of BuyPrice would become part of the character.
    std::optional<TWareChange> priced = ParseWareChange("WareID=rb2605\x01" "BuyPrice=3200.00\x01" "SalePrice=3201.00");
    ASSERT_TRUE(priced);
    EXPECT_EQ(priced->Contract, "rb2605");
    EXPECT_EQ(priced->BuyPrice, "3200.00");
    EXPECT_EQ(priced->SalePrice, "3201.00");

    // The shell's own price notice may end without the ask.
    std::optional<TWareChange> noAsk = ParseWareChange("WareID=rb2605\x01" "BuyPrice=3200\x01" "SalePrice=");
    ASSERT_TRUE(noAsk);
    EXPECT_EQ(noAsk->SalePrice, "");

    // Without a WareID there is no notice at all, whereas missing prices only leave their fields
    // empty.
    EXPECT_EQ(ParseWareChange("Price=1"), std::nullopt);
    EXPECT_EQ(ParseWareChange(""), std::nullopt);
}

} // namespace
} // namespace tradeshell::demo
