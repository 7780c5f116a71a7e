/*
 * Checks a formatter that splits eight characters into 4-2-2 and a reader that takes one attribute
 * from a small XML text. Each has a fallback: the text unchanged, or the caller's default.
 */
#include "text/TextUtils.h"

#include <gtest/gtest.h>

namespace tradeshell {
namespace {

TEST(FormatDate8, EightCharactersBecomeADate)
{
    EXPECT_EQ(FormatDate8("20240305"), "2024-03-05");
    EXPECT_EQ(FormatDate8("20240305", '/'), "2024/03/05");
    EXPECT_EQ(FormatDate8("abcdefgh"), "abcd-ef-gh") << "eight characters, digits or not";
    // Lengths count characters, not bytes: this is 21 bytes in UTF-8, and the next text is 24.
    EXPECT_EQ(FormatDate8("二零二四年三月"), "二零二四年三月") << "seven characters";
    EXPECT_EQ(FormatDate8("二零二四零三零五"), "二零二四-零三-零五") << "never cut inside a character";
    for (const char* unchanged : {"2024-03-05", "2024035", "202403051", ""})
        EXPECT_EQ(FormatDate8(unchanged), unchanged);
}

TEST(ReadOrderAttribute, LastOrderElementDecides)
{
    struct TCase {
        const char* xml;
        const char* expected; // attribute "Code", default "-"
    };
    // An Order counts as a direct child of the root, in any letter case, but the attribute name
    // must match exactly. The last Order decides even without the attribute, so the third row
    // gives "-" and not "1". An empty attribute is a value, not a missing one.
    const TCase cases[] = {
        {"<Cmd><Order Code=\"600000\"/></Cmd>", "600000"},
        {"<Cmd><ORDER Code=\"1\"/><order Code=\"2\"/></Cmd>", "2"},
        {"<Cmd><Order Code=\"1\"/><Order Price=\"9\"/></Cmd>", "-"},
        {"<Cmd><Order Code=\"1\"/><Other Code=\"2\"/></Cmd>", "1"},
        {"<Cmd><Order code=\"1\"/></Cmd>", "-"},
        {"<Cmd><Item><Order Code=\"1\"/></Item></Cmd>", "-"},
        {"<Order Code=\"1\"/>", "-"},
        {"<?xml version=\"1.0\" encoding=\"GBK\"?><Cmd><Order Code=\"交易\"/></Cmd>", "交易"},
        {"<Cmd><Order Code=\"\"/></Cmd>", ""},
        {"<Cmd><Order Code=\"&#xD800;\"/></Cmd>", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // no UTF-8
        {"<Cmd><Order Code=\"1\"></Cmd>", "-"},
        {"not xml at all", "-"},
        {"", "-"},
    };
    for (const TCase& c : cases) EXPECT_EQ(ReadOrderAttribute(c.xml, "Code", "-"), c.expected) << c.xml;
}

} // namespace
} // namespace tradeshell
