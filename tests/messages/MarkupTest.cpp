/*
 * Checks how message text with tags in angle brackets is split, cleaned for display and
 * interpreted. A recording visitor turns the scanner's callbacks into labelled strings, so that
 * order and kind can be compared in one go. The two cleaning functions and the tag classifier are
 * checked from tables of input and expected result.
 */
#include "messages/Markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tradeshell {
namespace {

class TRecorder final : public TMarkupVisitor {
public:
    // The callbacks receive views, so each piece is copied into a string that can outlive the
    // scan.
    void OnText(std::string_view run) override { events.push_back("text:" + std::string(run)); }
    void OnTag(std::string_view tag) override { events.push_back("tag:" + std::string(tag)); }
    void OnOpenTag(std::string_view partialTag) override { events.push_back("open:" + std::string(partialTag)); }
    std::vector<std::string> events;
};

std::vector<std::string> Scan(std::string_view text)
{
    TRecorder recorder;
    ScanMarkup(text, recorder);
    return recorder.events;
}

TEST(ScanMarkup, SplitsRunsAndTagsInOrder)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(Scan(""), V{});
    EXPECT_EQ(Scan("a>b<RED>c</C>"), (V{"text:a>b", "tag:<RED>", "text:c", "tag:</C>"}));
    // A "<" inside a tag throws the partial tag away; nothing of it is reported.
    EXPECT_EQ(Scan("x<RE<B>y"), (V{"text:x", "tag:<B>", "text:y"}));
    EXPECT_EQ(Scan("x<a<open"), (V{"text:x", "open:<open"}));
    // The second "<" discards the first and starts anew, the first ">" closes "<>", and the last
    // ">" has no tag to close and so is plain text.
    EXPECT_EQ(Scan("<<>>"), (V{"tag:<>", "text:>"}));
    EXPECT_EQ(Scan("<BR><BR>"), (V{"tag:<BR>", "tag:<BR>"}));
}

struct TTextCase {
    const char* text;
    const char* expected;
};

TEST(StripMarkup, Cases)
{
    // Break tags become CR LF and all other complete tags vanish, known or not. A ">" outside a
    // tag is ordinary text.
    const TTextCase cases[] = {
        {"A<BR>B<RED>C</C>", "A\r\nBC"},
        {"a<br>b<Red>c</c>", "a\r\nbc"},
        {"确认<RED>退出系统</C>吗?", "确认退出系统吗?"},
        {"1 > 0<B>!", "1 > 0!"},
        {"abc<RED", "abc<RED"},          // open tag at the end is kept
        {"ab<x<RED", "ab<RED"},          // only the last open tag survives
        {"<FOO>x< BR><BR >y", "xy"},     // unknown tags and tags with blanks are dropped
        {"<$FF0000>x<$zz>", "x"},
        {"<", "<"},
        {"", ""},
    };
    for (const TTextCase& c : cases) EXPECT_EQ(StripMarkup(c.text), c.expected) << c.text;
}

TEST(PrepareStandardBoxText, Cases)
{
    // The text loses its own blanks and control characters, while each break tag puts in two
    // blanks that stay. The removal therefore has to act on the text runs and not on the finished
    // result. 0x7F is not among the characters removed.
    const TTextCase cases[] = {
        {"Hello<BR>World", "Hello  World"},
        {"Hello<br>World", "Hello  World"},
        {"two words", "twowords"},
        {" \t\r\n a\x01\x1F b \x7F", "ab\x7F"},
        {"A<BR>B<RED>C</C>", "A  BC"},
        {"确认 <RED>退出 系统</C>吗?", "确认退出系统吗?"},
        {"x > y", "x>y"},
        {"a b<RED x", "ab<RED x"},       // the open tag is appended as it stands, blanks and all
        {"<B> </F>", ""},
    };
    for (const TTextCase& c : cases) EXPECT_EQ(PrepareStandardBoxText(c.text), c.expected) << c.text;
}

TEST(ClassifyTag, NamedTagsInAnyCase)
{
    // The tag is passed with its brackets and must match as a whole: a blank, an extra letter or a
    // missing ">" makes it Unknown.
    const struct {
        const char* tag;
        TMarkupTag expected;
    } cases[] = {
        {"<B>", TMarkupTag::Bold},           {"<i>", TMarkupTag::Italic},
        {"<U>", TMarkupTag::Underline},      {"</f>", TMarkupTag::Plain},
        {"<RED>", TMarkupTag::Red},          {"<green>", TMarkupTag::Green},
        {"<Blue>", TMarkupTag::Blue},        {"<BLACK>", TMarkupTag::Black},
        {"<yellow>", TMarkupTag::Yellow},    {"<PURPLE>", TMarkupTag::Purple},
        {"</C>", TMarkupTag::CloseColor},    {"<bR>", TMarkupTag::Break},
        {"<BR >", TMarkupTag::Unknown},      {"<BRR>", TMarkupTag::Unknown},
        {"<RED", TMarkupTag::Unknown},       {"<>", TMarkupTag::Unknown},
        {"<FONT color=red>", TMarkupTag::Unknown}, {"", TMarkupTag::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(ClassifyTag(c.tag), c.expected) << c.tag;
}

TEST(ClassifyTag, NumericColours)
{
    // Digits are hexadecimal in either case, and it is the value that must fit 32 bits, not the
    // number of digits.
    const struct {
        const char* tag;
        uint32_t colour;
    } readable[] = {
        {"<$FF0000>", 0xFF0000},   // blue: the lowest byte is red
        {"<$0000ff>", 0x0000FF},
        {"<$0>", 0},
        {"<$FFFFFFFF>", 0xFFFFFFFF},
        {"<$0000000A0>", 0xA0},    // leading zeros do not count against the 32 bits
    };
    for (const auto& c : readable) {
        // A start value that no case expects shows whether the colour was written.
        uint32_t colour = 12345;
        EXPECT_EQ(ClassifyTag(c.tag, &colour), TMarkupTag::NumericColor) << c.tag;
        EXPECT_EQ(colour, c.colour) << c.tag;
    }

    // Only bare hexadecimal digits count: no digits at all, blanks, signs and a "0x" prefix are
    // turned down, and "100000000" needs 33 bits. The tag is still recognised as a colour, but the
    // caller's variable must stay untouched.
    for (const char* tag : {"<$>", "<$GG>", "<$12 >", "<$ 12>", "<$-1>", "<$+1>", "<$0x10>", "<$100000000>"}) {
        uint32_t colour = 12345;
        EXPECT_EQ(ClassifyTag(tag, &colour), TMarkupTag::UnreadableColor) << tag;
        EXPECT_EQ(colour, 12345u) << tag;
    }
    EXPECT_EQ(ClassifyTag("<$FF>"), TMarkupTag::NumericColor); // the colour pointer is optional
}

} // namespace
} // namespace tradeshell
