/*
 * Looks up message texts by key in Lang/Error.dat below the given folder. A key without an entry
 * comes back as it was passed, so a caller can show the result either way.
 */
#include "text/LastError.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace tradeshell {
namespace {

TEST(LastError, TextsFromErrorDat)
{
    test::TTempDir dir;
    dir.WriteGbk("Lang/Error.dat",
                 "E1001=用户不存在\r\n"
                 "e1002 = 密码错误\n"   // LF only, blanks around the name
                 "not an entry\r\n"
                 "E1001=重复\r\n"
                 "=无名\r\n"
                 "E2000=a=b\r\n"
                 "LAST=最后");          // no line end at all
    TLastErrorClass errors(dir.Dir());
    EXPECT_TRUE(errors.HasList());
    EXPECT_EQ(errors.ErrorText("E1001"), "用户不存在") << "the first line wins";
    EXPECT_EQ(errors.ErrorText("E1002"), "密码错误") << "any letter case";
    EXPECT_EQ(errors.ErrorText("  e1001 "), "用户不存在") << "the key is trimmed";
    // The line is split at its first "=", so the text may hold more of them.
    EXPECT_EQ(errors.ErrorText("E2000"), "a=b");
    EXPECT_EQ(errors.ErrorText("last"), "最后");
    EXPECT_EQ(errors.ErrorText("E9999"), "E9999");
    EXPECT_EQ(errors.ErrorText("not an entry"), "not an entry");
    // The fallback returns the argument itself, not its trimmed form.
    EXPECT_EQ(errors.ErrorText(" "), " ");
    EXPECT_EQ(errors.ErrorText(""), "");
}

TEST(LastError, NoFileNoList)
{
    test::TTempDir dir;
    // The file lies beside Lang instead of in it, so it must not be found.
    dir.WriteGbk("Error.dat", "E1=wrong folder\r\n");
    TLastErrorClass errors(dir.Dir());
    EXPECT_FALSE(errors.HasList());
    EXPECT_EQ(errors.ErrorText("E1"), "E1");
    EXPECT_EQ(errors.ErrorText("连接失败"), "连接失败");
}

} // namespace
} // namespace tradeshell
