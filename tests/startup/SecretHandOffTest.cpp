#include "startup/DataProvider.h"
#include "startup/Restart.h"
#include "startup/SecretHandOff.h"
#include "support/ChildRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace tradeshell;
using tradeshell::test::TTempDir;

namespace {

class SecretHandOffTest : public ::testing::Test {
protected:
    SecretHandOffTest() { test::DirectChildOutput(m_dir); }
    ~SecretHandOffTest() override
    {
        unsetenv("HANDOFF_CHILD_OUT");
        unsetenv(kHandOffVariable);
    }
    TTempDir m_dir;
};

// The sending side and the reading side over a real child: the password arrives, the variable is
// taken away and the pipe is the only descriptor above 2 the child got (and it closed it).
TEST_F(SecretHandOffTest, TheNewCopyTakesThePasswordFromItsOnePipe)
{
    const struct {
        std::string secret;
        int handOffNumber; // where the pipe sits in the parent: anywhere, or already at 3
    } cases[] = {{"s3cret;密码", -1}, {"", -1}, {std::string(kMaxHandOffSize, 'x'), -1}, {"at three", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secret.substr(0, 20));
        int handOff = MakeHandOffPipe(c.secret);
        ASSERT_GE(handOff, 0);
        if (c.handOffNumber >= 0 && handOff != c.handOffNumber) {
            if (fcntl(c.handOffNumber, F_GETFD) != -1) continue; // taken in this test process
            ASSERT_EQ(dup2(handOff, c.handOffNumber), c.handOffNumber);
            close(handOff);
            handOff = c.handOffNumber;
        }
        // A descriptor without close-on-exec that must not follow.
        const int leaked = fcntl(STDERR_FILENO, F_DUPFD, 40);
        std::string error;
        ASSERT_TRUE(SpawnDetached(HANDOFF_CHILD, {"1", "T01"}, &error, handOff)) << error;
        close(handOff);
        close(leaked);
        EXPECT_EQ(test::WaitForChild(m_dir),
                  "args [1] [T01]\npassword [" + c.secret + "]\nvariable gone\nopen \n");
    }
}

TEST_F(SecretHandOffTest, WithoutAHandOffTheNewCopyFindsNoPassword)
{
    // Not even a variable inherited from this process's own start passes on.
    setenv(kHandOffVariable, "3", 1);
    ASSERT_TRUE(SpawnDetached(HANDOFF_CHILD, {}, nullptr));
    EXPECT_EQ(test::WaitForChild(m_dir), "args\npassword none\nvariable gone\nopen \n");
}

TEST_F(SecretHandOffTest, ASecretLongerThanTheBoundIsNotHandedOver)
{
    std::string error;
    EXPECT_EQ(MakeHandOffPipe(std::string(kMaxHandOffSize + 1, 'x'), &error), -1);
    EXPECT_FALSE(error.empty());
}

// The reading side alone, in this process: what it refuses.
TEST_F(SecretHandOffTest, TheReadingSideTakesOnlyABoundedPipeOnce)
{
    TDataProvider store;
    store.SetString("Trade.PWD", "before");
    EXPECT_FALSE(RestoreTraderPassword(store)) << "no variable";

    // A variable naming no pipe (standard input, a file, a number that is none) leaves it alone.
    const int file = open(m_dir.PathOf("plain").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    for (const std::string& number :
         {std::string("0"), std::to_string(file), std::string("x3"), std::string("99999")}) {
        setenv(kHandOffVariable, number.c_str(), 1);
        EXPECT_FALSE(RestoreTraderPassword(store)) << number;
        EXPECT_EQ(getenv(kHandOffVariable), nullptr) << number;
    }
    EXPECT_NE(fcntl(file, F_GETFD), -1) << "a descriptor that is no pipe stays open";
    close(file);

    // Too much in the pipe: nothing taken, the pipe closed.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string tooLong(kMaxHandOffSize + 1, 'y');
    ASSERT_EQ(write(ends[1], tooLong.data(), tooLong.size()), ssize_t(tooLong.size()));
    close(ends[1]);
    setenv(kHandOffVariable, std::to_string(ends[0]).c_str(), 1);
    EXPECT_FALSE(RestoreTraderPassword(store));
    EXPECT_EQ(fcntl(ends[0], F_GETFD), -1);
    EXPECT_EQ(store.GetString("Trade.PWD"), "before");

    // A good one, once.
    const int handOff = MakeHandOffPipe("pw");
    setenv(kHandOffVariable, std::to_string(handOff).c_str(), 1);
    EXPECT_TRUE(RestoreTraderPassword(store));
    EXPECT_EQ(store.GetString("Trade.PWD"), "pw");
    EXPECT_EQ(fcntl(handOff, F_GETFD), -1);
    EXPECT_FALSE(RestoreTraderPassword(store));
}

} // namespace
