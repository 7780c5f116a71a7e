// The lock file of the running copies, seen from outside the real program: its name, that it is
// held while the program runs and let go when it ends, and that copies from one path share it.
#include "ProgramRun.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sys/file.h>

namespace tradeshell::test {
namespace {

namespace fs = std::filesystem;

constexpr char kShown[] = "main window shown";

std::string Md5Upper(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    char hex[2 * EVP_MAX_MD_SIZE + 1] = {};
    for (unsigned int i = 0; i < length; ++i) std::snprintf(hex + 2 * i, 3, "%02X", digest[i]);
    return hex;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
    return names;
}

// The files of the folder but the main windows' command endpoints ("cmd-..."), which live there too.
std::vector<std::string> LockFilesIn(const std::string& folder)
{
    std::vector<std::string> names = FilesIn(folder);
    std::erase_if(names, [](const std::string& name) { return name.starts_with("cmd-"); });
    return names;
}

// True when someone holds a lock on the file (an exclusive lock cannot be had).
bool Locked(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return locked;
}

// The open flags of the descriptor through which the process holds path; -1 when it holds none.
long OpenFlags(pid_t pid, const std::string& path)
{
    const std::string folder = "/proc/" + std::to_string(pid) + "/";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder + "fd", ec)) {
        if (fs::read_symlink(entry.path(), ec) != path) continue;
        std::ifstream info(folder + "fdinfo/" + entry.path().filename().string());
        for (std::string line; std::getline(info, line);)
            if (line.rfind("flags:", 0) == 0) return std::stol(line.substr(6), nullptr, 8);
    }
    return -1;
}

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = dir.PathOf("client/");
        CopySampleInstallation(program);
        runtime = dir.PathOf("runtime/");
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    }
    std::map<std::string, std::string> Environment() const { return {{"XDG_RUNTIME_DIR", dir.PathOf("runtime")}}; }

    TTempDir dir;
    std::string program, runtime;
};

TEST_F(InstanceLockTest, IsNamedByTheProgramPathsDigestHeldWhileRunningAndTheSameOnEveryStart)
{
    const std::string lockFile = runtime + "tradeshell/" + Md5Upper(program + "tradeshell");
    for (int start = 0; start < 2; ++start) {
        TProgramRun run(program, Environment());
        ASSERT_TRUE(run.WaitForText(kShown)) << run.Stderr();
        const std::vector<std::string> files = LockFilesIn(runtime + "tradeshell");
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(std::regex_match(files[0], std::regex("[0-9A-F]{32}"))) << files[0];
        EXPECT_TRUE(Locked(lockFile));
        const long flags = OpenFlags(run.Pid(), lockFile);
        ASSERT_NE(flags, -1);
        EXPECT_NE(flags & O_CLOEXEC, 0); // a program the shell starts never inherits it
        EXPECT_EQ(fs::status(runtime + "tradeshell").permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_EQ(run.Stop(), 0);
        EXPECT_FALSE(Locked(lockFile));
    }
}

TEST_F(InstanceLockTest, TwoCopiesFromOnePathBothStartAndShareTheFile)
{
    TProgramRun first(program, Environment());
    TProgramRun second(program, Environment());
    ASSERT_TRUE(first.WaitForText(kShown)) << first.Stderr();
    ASSERT_TRUE(second.WaitForText(kShown)) << second.Stderr();
    EXPECT_EQ(LockFilesIn(runtime + "tradeshell").size(), 1u);
    const std::string lockFile = runtime + "tradeshell/" + Md5Upper(program + "tradeshell");
    EXPECT_EQ(first.Stop(), 0);
    EXPECT_TRUE(Locked(lockFile)); // the second copy still holds it
    EXPECT_EQ(second.Stop(), 0);
    EXPECT_FALSE(Locked(lockFile));
}

TEST_F(InstanceLockTest, AFolderThatOthersMayReadIsRefusedWithItsReasonAndTheStartGoesOn)
{
    fs::create_directories(runtime + "tradeshell");
    fs::permissions(runtime + "tradeshell", fs::perms(0755), fs::perm_options::replace);
    TProgramRun run(program, Environment());
    ASSERT_TRUE(run.WaitForText(kShown)) << run.Stderr();
    EXPECT_NE(run.Stderr().find("tradeshell: 运行目录[" + runtime + "tradeshell]的权限是0755而不是0700,不能使用"),
              std::string::npos)
        << run.Stderr();
    EXPECT_TRUE(FilesIn(runtime + "tradeshell").empty());
    EXPECT_EQ(run.Stop(), 0);
    // The main window's command endpoint is refused the same way, and the window ran without it.
    EXPECT_NE(run.LogText().find("命令通道未打开:运行目录[" + runtime + "tradeshell]的权限是0755"), std::string::npos)
        << run.LogText();
}

} // namespace
} // namespace tradeshell::test
