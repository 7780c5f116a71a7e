/*
 * Checks the conversions between GB18030 and UTF-8, the validation and repair of UTF-8, and the
 * decoding of whole files and XML texts built on them. Valid text has to survive a round trip,
 * while broken bytes turn into replacement characters instead of stopping the conversion. For
 * files the byte order mark picks the encoding; for XML the declaration counts too, and an
 * encoding name that is not known raises an error. The last test reads raw bytes back from a
 * temporary folder.
 */
#include "text/Encoding.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tradeshell {
namespace {

// 交易商 in GBK.
constexpr std::string_view kTraderGbk = "\xBD\xBB\xD2\xD7\xC9\xCC";
// U+FFFD as its three UTF-8 bytes; the expected texts below are built from it.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

TEST(Encoding, GbkTextRoundTrips)
{
    EXPECT_EQ(Utf8ToGb18030("交易商"), kTraderGbk);
    EXPECT_EQ(Gb18030ToUtf8(kTraderGbk), "交易商");
    // Characters outside GBK still have a GB18030 form and come back unchanged.
    for (std::string text : {"€ 100", "😀 abc", "结算日:2024"})
        EXPECT_EQ(Gb18030ToUtf8(Utf8ToGb18030(text)), text) << text;
}

TEST(Encoding, InvalidBytesBecomeReplacementCharacters)
{
    struct TCase {
        std::string_view bytes;
        std::string expected;
    };
    // A bad byte must not swallow its neighbours: after 0x81 the space survives, and the lone 0x80
    // between two characters costs one replacement, with the second 中 still read in step. The
    // literals are split after \xFF because a hex escape would take the b as another digit.
    const TCase cases[] = {
        {"a\xFF" "b", "a" + std::string(kReplacement) + "b"},
        {"\x81 x", std::string(kReplacement) + " x"},      // a lead byte with a trail that is none
        {"ok\xD6", "ok" + std::string(kReplacement)},       // cut off after the lead byte
        {"\xD6\xD0\x80\xD6\xD0", "中" + std::string(kReplacement) + "中"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Gb18030ToUtf8(c.bytes), c.expected) << c.expected;
    EXPECT_EQ(Utf8ToGb18030("a\xFF" "b"), "a?b");
}

TEST(Encoding, Utf8Validation)
{
    EXPECT_TRUE(IsValidUtf8("plain"));
    EXPECT_TRUE(IsValidUtf8("交易 😀"));
    // In order: an overlong zero, a surrogate, a sequence cut short, a value beyond U+10FFFF and a
    // continuation byte alone.
    for (std::string_view bad : {"\xC0\x80", "\xED\xA0\x80", "\xE4\xB8", "\xF4\x90\x80\x80", "\x80"})
        EXPECT_FALSE(IsValidUtf8(bad));
    // Its first byte, 0xBD, is a continuation byte and cannot start a character.
    EXPECT_FALSE(IsValidUtf8(kTraderGbk));
}

// One U+FFFD for each ill-formed part: a byte that starts nothing, or a lead with the continuation
// bytes that fitted it before the sequence broke off.
TEST(Encoding, IllFormedUtf8BecomesReplacementCharacters)
{
    const std::string r(kReplacement);
    struct TCase {
        std::string_view bytes;
        std::string expected;
    };
    // The count of replacements matters as much as their place. E6 98 is a lead with one fitting
    // continuation byte, so both give one; after E0 the byte 80 does not fit, so E0 80 80 gives
    // three.
    const TCase cases[] = {
        {"交易 😀 plain", "交易 😀 plain"},
        {"a\xFF" "b", "a" + r + "b"},
        {"\xFF\xBF\xBF\xBF", r + r + r + r},             // what "&#xFFFFFFFF;" would leave
        {"\xC0\x80", r + r},                               // overlong
        {"\xE0\x80\x80", r + r + r},                      // overlong
        {"\xED\xA0\x80x", r + r + r + "x"},               // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},             // beyond U+10FFFF
        {"\xE4\xBA\xA4\xE6\x98", "交" + r},             // cut off at the end
        {"\xE6\x98 x", r + " x"},                          // cut off inside
        {"\x80\x80", r + r},                               // continuation bytes alone
        {kTraderGbk, r + r + r + r + r + r},                 // GBK: no pair of its bytes is UTF-8
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        std::string repaired = ReplaceInvalidUtf8(c.bytes);
        EXPECT_EQ(repaired, c.expected);
        // Whatever came in, the repaired text has to pass the validation itself.
        EXPECT_TRUE(IsValidUtf8(repaired));
    }
}

TEST(Encoding, TextsThatClaimUtf8AreAlwaysUtf8)
{
    const std::string gbk(kTraderGbk);
    const std::string r(kReplacement);
    // One replacement for each of the six GBK bytes: the mark or the declaration decides, and the
    // tail is not converted as GBK even though it would be valid there.
    const std::string repaired = r + r + r + r + r + r;
    bool bom = false;
    EXPECT_EQ(DecodeFileText(std::string(kUtf8Bom) + "交易商" + gbk, &bom), "交易商" + repaired);
    EXPECT_TRUE(bom);
    EXPECT_EQ(DecodeXmlText(std::string(kUtf8Bom) + "<a>" + gbk + "</a>"), "<a>" + repaired + "</a>");
    // US-ASCII is held to the same rule as UTF-8, and the declaration itself comes back unchanged.
    for (std::string declared : {"UTF-8", "utf8", "US-ASCII"}) {
        std::string declaration = "<?xml version=\"1.0\" encoding=\"" + declared + "\"?>";
        EXPECT_EQ(DecodeXmlText(declaration + "<a>" + gbk + "</a>"), declaration + "<a>" + repaired + "</a>")
            << declared;
    }
}

TEST(Encoding, FileTextFollowsTheByteOrderMark)
{
    // Starts as true, so the check for false below shows that the call sets it when there is no
    // mark.
    bool bom = true;
    EXPECT_EQ(DecodeFileText(kTraderGbk, &bom), "交易商");
    EXPECT_FALSE(bom);
    EXPECT_EQ(DecodeFileText(std::string(kUtf8Bom) + "交易商", &bom), "交易商");
    EXPECT_TRUE(bom);
    // The flag picks the encoding as well as the mark: false writes GBK bytes, true writes the
    // mark and UTF-8.
    EXPECT_EQ(EncodeFileText("交易商", false), kTraderGbk);
    EXPECT_EQ(EncodeFileText("交易商", true), std::string(kUtf8Bom) + "交易商");
}

TEST(Encoding, XmlTextByDeclaration)
{
    // Only the bytes are converted; the declaration still says GBK in the UTF-8 result.
    EXPECT_EQ(DecodeXmlText("<?xml version=\"1.0\" encoding=\"GBK\"?><a>" + std::string(kTraderGbk) + "</a>"),
              "<?xml version=\"1.0\" encoding=\"GBK\"?><a>交易商</a>");
    EXPECT_EQ(DecodeXmlText("<a>" + std::string(kTraderGbk) + "</a>"), "<a>交易商</a>");
    // Single quotes and spaces around the equals sign must not hide the declared encoding.
    EXPECT_EQ(DecodeXmlText("<?xml version='1.0' encoding = 'utf-8'?><a>交易商</a>"),
              "<?xml version='1.0' encoding = 'utf-8'?><a>交易商</a>");
    EXPECT_EQ(DecodeXmlText("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>"),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>é</a>");
    EXPECT_EQ(DecodeXmlText(std::string(kUtf8Bom) + "<a>交易商</a>"), "<a>交易商</a>");
    // "Unicode" as Windows tools save it.
    EXPECT_EQ(DecodeXmlText(std::string("\xFF\xFE<\0a\0/\0>\0", 10)), "<a/>");
    // The same text in big-endian order. The length of 10, two bytes of mark and four characters
    // of two bytes, is given because the zero bytes would otherwise end the string.
    EXPECT_EQ(DecodeXmlText(std::string("\xFE\xFF\0<\0a\0/\0>", 10)), "<a/>");
}

TEST(Encoding, UnknownXmlEncodingIsNamedInTheError)
{
    // The second name starts with a known encoding but must be refused as a whole.
    for (std::string name : {"no-such-code", "UTF-8//IGNORE", "../x"}) {
        try {
            DecodeXmlText("<?xml version=\"1.0\" encoding=\"" + name + "\"?><a/>");
            ADD_FAILURE() << name << " was accepted";
        } catch (const std::runtime_error& e) {
            // The message has to quote the name, so that the reader of the error can find it in
            // the file.
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}

TEST(Encoding, ReadFileBytes)
{
    test::TTempDir dir;
    // Both failed reads below must leave this text in place; the good read at the end must replace
    // it, not append to it.
    std::string bytes = "kept";
    EXPECT_FALSE(ReadFileBytes(dir.PathOf("missing.ini"), bytes));
    EXPECT_FALSE(ReadFileBytes(dir.Dir(), bytes)) << "a folder is no file";
    EXPECT_EQ(bytes, "kept");

    // A zero byte first and 0xFF last show that the read neither stops at a zero nor loses the end
    // of a large file.
    std::string content(200000, 'x');
    content[0] = '\0';
    content[199999] = '\xFF';
    dir.WriteBytes("big.bin", content);
    ASSERT_TRUE(ReadFileBytes(dir.PathOf("big.bin"), bytes));
    EXPECT_EQ(bytes, content);
}

} // namespace
} // namespace tradeshell
