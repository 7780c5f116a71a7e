#include "text/Ascii.h"

#include <gtest/gtest.h>

namespace tradeshell {
namespace {

TEST(Ascii, LowerCaseTouchesOnlyAsciiLetters)
{
    EXPECT_EQ(LowerAscii(std::string_view("Main.TITLE.Menu_Button-09@[Z]")), "main.title.menu_button-09@[z]");
    // GBK and UTF-8 bytes stay as they are, even where a byte could pass for a letter after a shift.
    EXPECT_EQ(LowerAscii(std::string_view("\xBD\xBB\xD2\xD7 交易 ÄÖ")), "\xBD\xBB\xD2\xD7 交易 ÄÖ");
    EXPECT_EQ(LowerAscii(std::string_view("")), "");
    static_assert(LowerAscii('Q') == 'q' && LowerAscii('@') == '@' && LowerAscii('[') == '[');
}

} // namespace
} // namespace tradeshell
