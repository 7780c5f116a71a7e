#include "text/Integers.h"

#include <gtest/gtest.h>

#include <optional>

namespace tradeshell {
namespace {

// What each reader of the shell's files makes of one text: INI values trim spaces and tabs, the
// fields of a font text come trimmed by their splitter and take the number alone, Network.xml
// attributes and URL ports also trim line breaks and other control bytes. Nothing means the
// caller's default.
TEST(ParseInt32, EachReadersForm)
{
    constexpr std::optional<int32_t> none;
    struct TCase {
        const char* text;
        std::optional<int32_t> ini, font, network;
    };
    const TCase cases[] = {
        {"12", 12, 12, 12},
        {"+7", 7, 7, 7},
        {"-5", -5, -5, -5},
        {"-0", 0, 0, 0},
        {"0042", 42, 42, 42},
        {"00000000000042", 42, 42, 42},
        {"2147483647", INT32_MAX, INT32_MAX, INT32_MAX},
        {"-2147483648", INT32_MIN, INT32_MIN, INT32_MIN},
        {"2147483648", none, none, none},
        {"-2147483649", none, none, none},
        {"99999999999999999999", none, none, none},
        {" 12\t", 12, none, 12},
        {"\r\n12\n", none, none, 12},
        {"\x01" "12", none, none, 12},
        {"", none, none, none},
        {" ", none, none, none},
        {"+", none, none, none},
        {"-", none, none, none},
        {"+-5", none, none, none},
        {"-+5", none, none, none},
        {"++5", none, none, none},
        {"--5", none, none, none},
        {"+ 5", none, none, none},
        {"0x10", none, none, none},
        {"$10", none, none, none},
        {"1.5", none, none, none},
        {"1e3", none, none, none},
        {"12abc", none, none, none},
        {"1 2", none, none, none},
        {"１２", none, none, none},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(ParseInt32(c.text, TIntegerTrim::Blanks), c.ini) << "INI value";
        EXPECT_EQ(ParseInt32(c.text, TIntegerTrim::None), c.font) << "font specification field";
        EXPECT_EQ(ParseInt32(c.text, TIntegerTrim::Controls), c.network) << "Network.xml attribute";
    }
}

} // namespace
} // namespace tradeshell
