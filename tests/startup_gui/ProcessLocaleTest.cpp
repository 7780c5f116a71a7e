// The process's locale: Chinese texts, yyyy-MM-dd dates, and C number rules even when the user's
// settings write numbers with a decimal comma.
#include "startup/gui/ProcessLocale.h"

#include "support/TempDir.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace tradeshell::test {
namespace {

TEST(ProcessLocale, DatesReadYearMonthDayWithDashesInAChineseLocale)
{
    SetProcessLocale();
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    EXPECT_EQ(QLocale().territory(), QLocale::China);
    EXPECT_EQ(ShortDateText(QDate(2024, 3, 5)).toStdString(), "2024-03-05");
}

TEST(ProcessLocale, NumbersFollowTheCRulesWhenTheUsersLocaleWritesADecimalComma)
{
    // The user's locale, compiled into a folder of the test's own (LOCPATH), as the application
    // takes it from the environment.
    TTempDir dir;
    const std::string command = "localedef -i de_DE -f UTF-8 '" + dir.PathOf("de_DE.UTF-8") + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 && !dir.Exists("de_DE.UTF-8/LC_NUMERIC"))
        GTEST_SKIP() << "localedef cannot build de_DE here";
    setenv("LOCPATH", dir.Dir().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    ASSERT_EQ(std::strtod("1,5", nullptr), 1.5); // the comma locale is in force

    SetProcessLocale();
    EXPECT_EQ(std::strtod("1.5", nullptr), 1.5);
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", 2.25);
    EXPECT_STREQ(text, "2.25");

    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
}

} // namespace
} // namespace tradeshell::test
