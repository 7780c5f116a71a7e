/*
 * Checks that printf-style formatting gives the whole text at any tested length, as a new string
 * or appended.
 */
#include "text/Format.h"

#include <gtest/gtest.h>

namespace tradeshell {
namespace {

TEST(FormatTest, FormatsShortAndLongTextsWhole)
{
    EXPECT_EQ(Format("正在尝试第%d次登录%s", 3, "交易"), "正在尝试第3次登录交易");
    const std::string longWord(5000, 'x');
    EXPECT_EQ(Format("<%s>", longWord.c_str()), "<" + longWord + ">");
    EXPECT_EQ(Format("%s", ""), "");
}

// AppendFormatV takes a va_list, so a variadic wrapper has to build one.
void AppendTo(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendFormatV(out, format, args);
    va_end(args);
}

TEST(FormatTest, AppendKeepsWhatWasThere)
{
    std::string out = "head:";
    // The temporary string lives until the call ends.
    AppendTo(out, "%d-%s", 7, std::string(600, 'y').c_str());
    EXPECT_EQ(out, "head:7-" + std::string(600, 'y'));
}

} // namespace
} // namespace tradeshell
