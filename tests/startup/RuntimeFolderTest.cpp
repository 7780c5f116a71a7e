// The per-user runtime folder: where it lies, that it is made private, and each reason to refuse it.
#include "startup/RuntimeFolder.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tradeshell::test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own empty XDG_RUNTIME_DIR, and the two variables return to their former state
// afterwards.
class RuntimeFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both values must be saved before setenv below replaces one of them.
        Keep("XDG_RUNTIME_DIR", m_runtime);
        Keep("TMPDIR", m_temp);
        setenv("XDG_RUNTIME_DIR", dir.PathOf("run").c_str(), 1);
        fs::create_directories(dir.PathOf("run"));
    }
    void TearDown() override
    {
        Restore("XDG_RUNTIME_DIR", m_runtime);
        Restore("TMPDIR", m_temp);
    }
    // No trailing slash here, because lstat on a path with one would follow a link; the path that
    // FindRuntimeFolder returns does end with a slash.
    std::string Folder() const { return dir.PathOf("run/tradeshell"); }

    TTempDir dir;

private:
    static void Keep(const char* name, std::optional<std::string>& value)
    {
        // An unset variable leaves the optional empty, which Restore tells apart from a variable
        // set to an empty text.
        if (const char* text = std::getenv(name)) value = text;
    }
    static void Restore(const char* name, const std::optional<std::string>& value)
    {
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    std::optional<std::string> m_runtime, m_temp;
};

TEST_F(RuntimeFolderTest, IsMadeUnderXdgRuntimeDirWithMode0700)
{
    ::umask(0);
    // With a umask of 0 nothing is masked out of the mode, so 0700 has to come from the code under
    // test.
    const TRuntimeFolder folder = FindRuntimeFolder();
    ::umask(022);
    EXPECT_EQ(folder.path, Folder() + "/");
    EXPECT_EQ(folder.error, "");
    struct stat info {};
    ASSERT_EQ(lstat(Folder().c_str(), &info), 0);
    // The mask removes the file type bits but keeps the set-id and sticky bits in the comparison.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(RuntimeFolderTest, WithoutXdgRuntimeDirIsAFolderNamedAfterTheUserInTheTemporaryFolder)
{
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", dir.Dir().c_str(), 1);
    // The name carries the effective user id, so user 1000 gets "tradeshell-1000/".
    EXPECT_EQ(FindRuntimeFolder().path, dir.PathOf("tradeshell-" + std::to_string(geteuid()) + "/"));
    // A relative XDG_RUNTIME_DIR counts as none.
    setenv("XDG_RUNTIME_DIR", "run", 1);
    EXPECT_EQ(FindRuntimeFolder().path, dir.PathOf("tradeshell-" + std::to_string(geteuid()) + "/"));
}

TEST_F(RuntimeFolderTest, IsRefusedWithItsReasonWhenOthersMayUseItOrItIsALinkOrAFile)
{
    fs::create_directories(Folder());
    // Group access alone is enough for a refusal, and the message quotes the mode found.
    chmod(Folder().c_str(), 0770);
    TRuntimeFolder folder = FindRuntimeFolder();
    EXPECT_EQ(folder.path, "");
    EXPECT_EQ(folder.error, "运行目录[" + Folder() + "]的权限是0770而不是0700,不能使用");

    fs::remove(Folder());
    fs::create_directories(dir.PathOf("elsewhere"));
    // The target is private, so the link itself is the only reason left to refuse.
    chmod(dir.PathOf("elsewhere").c_str(), 0700);
    fs::create_directory_symlink(dir.PathOf("elsewhere"), Folder());
    folder = FindRuntimeFolder();
    EXPECT_EQ(folder.path, "");
    EXPECT_EQ(folder.error, "运行目录[" + Folder() + "]是符号链接,不能使用");

    // This removes the link and not the folder it points to, making room for a plain file of the
    // same name.
    fs::remove(Folder());
    dir.WriteBytes("run/tradeshell", "");
    EXPECT_EQ(FindRuntimeFolder().error, "运行目录[" + Folder() + "]不是目录,不能使用");
}

TEST_F(RuntimeFolderTest, IsRefusedWhenItBelongsToAnotherUser)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root can hand a folder to another user";
    fs::create_directories(Folder());
    // The mode is correct, so only the owner can cause the refusal.
    chmod(Folder().c_str(), 0700);
    ASSERT_EQ(chown(Folder().c_str(), 65534, 65534), 0);
    const TRuntimeFolder folder = FindRuntimeFolder();
    EXPECT_EQ(folder.path, "");
    EXPECT_EQ(folder.error, "运行目录[" + Folder() + "]不属于当前用户,不能使用");
}

} // namespace
} // namespace tradeshell::test
