/*
 * Parses XML through ParseXmlText and checks that the values in the document are valid UTF-8, even
 * where character references name something UTF-8 cannot hold. Parse errors must reach the caller
 * unchanged.
 */
#include "text/XmlText.h"

#include "text/Encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace tradeshell {
namespace {

// U+FFFD in UTF-8.
const std::string kReplacement = "\xEF\xBF\xBD";

// Character references that UTF-8 cannot carry, in attribute values and in element text, at every
// depth; the well-formed ones stay.
TEST(XmlText, ReferencesBeyondUtf8BecomeReplacementCharacters)
{
    pugi::xml_document doc;
    // D800 is a surrogate and 110000 is one past the last code point, 10FFFF.
    ASSERT_TRUE(ParseXmlText(doc, "<Root Name=\"a&#xFFFFFFFF;b\" Ok=\"&#x4EA4;&#x1F600;\">"
                                  "<Deep><Deeper Code=\"&#xD800;\">x&#x110000;y</Deeper></Deep>"
                                  "<![CDATA[plain]]></Root>"));
    pugi::xml_node root = doc.document_element();
    std::string name = root.attribute("Name").value();
    EXPECT_TRUE(IsValidUtf8(name)) << testing::PrintToString(name);
    // The neighbours must survive; how many replacement characters stand between them is left
    // open.
    EXPECT_EQ(name.substr(0, 1), "a");
    EXPECT_NE(name.find(kReplacement), std::string::npos);
    EXPECT_EQ(name.back(), 'b');
    EXPECT_STREQ(root.attribute("Ok").value(), "交😀");
    pugi::xml_node deeper = root.child("Deep").child("Deeper");
    std::string code = deeper.attribute("Code").value();
    std::string text = deeper.text().get();
    EXPECT_TRUE(IsValidUtf8(code)) << testing::PrintToString(code);
    EXPECT_TRUE(IsValidUtf8(text)) << testing::PrintToString(text);
    EXPECT_EQ(text.front(), 'x');
    EXPECT_EQ(text.back(), 'y');
    // The CDATA section is a node of its own beside the elements.
    EXPECT_STREQ(root.last_child().value(), "plain");
}

TEST(XmlText, ParseErrorsComeBackAsTheyAre)
{
    pugi::xml_document doc;
    // </a> closes while b is still open.
    pugi::xml_parse_result parsed = ParseXmlText(doc, "<a><b></a>");
    EXPECT_FALSE(parsed);
    EXPECT_EQ(parsed.status, pugi::status_end_element_mismatch);
}

} // namespace
} // namespace tradeshell
