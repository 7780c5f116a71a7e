// Users/User.ini: the window records when each user opened it, under a key the INI format can hold
// whatever the user id contains.
#include "MainWindowTestSupport.h"

#include "shell/UserRecord.h"
#include "text/IniFile.h"

using namespace tradeshell;
using namespace tradeshell::test;

namespace {

// 2026-03-04 05:06:07 as days since 1899-12-30.
constexpr double kTradeTime = 46085.0 + (5 * 3600 + 6 * 60 + 7) / 86400.0;

struct THostileId {
    const char* name;
    std::string userId;
    std::string key;
};

// GoogleTest calls this to print a parameter; without it a failure would show the raw bytes of the
// struct.
void PrintTo(const THostileId& c, std::ostream* out) { *out << c.name; }

class UserRecordTest : public MainWindowTest, public ::testing::WithParamInterface<THostileId> {};

TEST_P(UserRecordTest, TheUserIdBecomesOneKeyOfTheUserSection)
{
    // The file already holds another user, so the test also shows that recording adds a key and
    // keeps what was there.
    m_dir.WriteBytes("Users/User.ini", "[User]\r\nold=2020-01-01 00:00:00\r\n");
    Services().DataStore().SetString("Trade.UserID", GetParam().userId);
    m_modules->TradeClock().Set(kTradeTime);
    // Creating the window is what writes the record, so the user id and the clock have to be set
    // before this line.
    Window();
    TIniFile file(m_dir.PathOf("Users/User.ini"));
    auto lines = file.ReadSection("User");
    ASSERT_EQ(lines.size(), 2u) << m_dir.ReadBytes("Users/User.ini");
    EXPECT_EQ(lines[0], (std::pair<std::string, std::string>{"old", "2020-01-01 00:00:00"}));
    EXPECT_EQ(lines[1].first, GetParam().key);
    // Sixteen characters end at the minutes. The time starts at 7 seconds past, so a clock that
    // has moved on by less than 53 seconds still passes.
    EXPECT_EQ(lines[1].second.substr(0, 16), "2026-03-04 05:06");
    // No other line came in: the header, the old key and the new one.
    const std::string bytes = m_dir.ReadBytes("Users/User.ini");
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 3) << bytes;
    EXPECT_EQ(file.SectionExists("Evil"), false);
}

// Outer blanks are trimmed, and each "=" becomes "_". Each CR or LF becomes one space, so
// "x\r\n[Evil]\nk=v" turns into "x", two spaces, "[Evil]", one space and "k_v". A "[" or ";" is
// replaced only where it would begin the line, which is why the later brackets stay.
INSTANTIATE_TEST_SUITE_P(Ids, UserRecordTest,
                         ::testing::Values(THostileId{"Plain", "  trader01 ", "trader01"},
                                           THostileId{"Chinese", "张三", "张三"},
                                           THostileId{"EqualsSign", "a=b=c", "a_b_c"},
                                           THostileId{"LineBreaks", "x\r\n[Evil]\nk=v", "x  [Evil] k_v"},
                                           THostileId{"SectionHeader", "[System]", "_System]"},
                                           THostileId{"Comment", ";note", "_note"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST_F(MainWindowTest, TheTimeIsTheTradeClocksAndAnEmptyUserIdWritesNothing)
{
    EXPECT_EQ(FormatDateTimeText(kTradeTime), "2026-03-04 05:06:07");
    // The time is 0.4 ms before midnight. Rounding gives a full 86400 seconds, which must carry
    // into the next date instead of showing 23:59:59 or 24:00:00.
    EXPECT_EQ(FormatDateTimeText(46085.0 + 86399.9996 / 86400.0), "2026-03-05 00:00:00"); // rounded to the millisecond
    // An id of blanks is empty once trimmed. The folder is still created, but no file is written.
    Services().DataStore().SetString("Trade.UserID", " \t ");
    Window();
    EXPECT_TRUE(m_dir.Exists("Users"));
    EXPECT_FALSE(m_dir.Exists("Users/User.ini"));
}

TEST_F(MainWindowTest, TheSameUserIsRecordedOnce)
{
    EXPECT_TRUE(RecordUserOpened(m_dir.PathOf("deep/Users/"), "u1", kTradeTime));
    // The unit is days, so this is the same time one day later. "U1" matches the existing key "u1"
    // regardless of case, so the value is replaced and the section keeps one entry. The folders of
    // the path do not exist beforehand and are created.
    EXPECT_TRUE(RecordUserOpened(m_dir.PathOf("deep/Users/"), "U1", kTradeTime + 1));
    TIniFile file(m_dir.PathOf("deep/Users/User.ini"));
    ASSERT_EQ(file.ReadSection("User").size(), 1u);
    EXPECT_EQ(file.ReadString("User", "u1", ""), "2026-03-05 05:06:07");
}
