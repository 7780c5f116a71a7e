#include "startup/Restart.h"
#include "startup/SysLog.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tradeshell;
using tradeshell::test::TTempDir;

namespace {

// A descriptor the shell opened without close-on-exec; the new copy must not get it.
constexpr int kLeakedFd = 200;

// A stand-in for the program: it writes its parameters, its session and whether it inherited
// kLeakedFd to ran.txt (through a rename, so that the file appears complete).
std::string WriteProgram(const TTempDir& dir)
{
    dir.WriteBytes("bin/program",
                   "#!/bin/sh\n"
                   "out=\"$(dirname \"$0\")/../ran.txt\"\n"
                   "{\n"
                   "  printf '%s\\n' \"$#\"\n"
                   "  for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
                   "  sid=$(cut -d' ' -f6 /proc/$$/stat)\n"
                   "  if [ \"$sid\" = \"$$\" ]; then echo own-session; else echo same-session; fi\n"
                   "  if [ -e /proc/$$/fd/200 ]; then echo inherited; else echo clean; fi\n"
                   "} > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n");
    std::string path = dir.PathOf("bin/program");
    chmod(path.c_str(), 0755);
    return path;
}

// The stand-in runs detached, so its file appears some time after the call.
std::string WaitForRun(const TTempDir& dir)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!dir.Exists("ran.txt") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return dir.ReadBytes("ran.txt");
}

std::string LogText(const TTempDir& dir)
{
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(dir.PathOf("Logs")))
        all += Gb18030ToUtf8(dir.ReadBytes("Logs/" + entry.path().filename().string()));
    return all;
}

class RestartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousExit = SetProcessExit([this](int code) { m_exitCodes.push_back(code); });
    }
    void TearDown() override
    {
        SetProcessExit(m_previousExit);
        SetProgramFile("");
    }

    TTempDir m_dir;
    std::vector<int> m_exitCodes;
    TProcessExit m_previousExit;
};

} // namespace

TEST_F(RestartTest, StartsTheProgramDetachedWithItsParametersAndEnds)
{
    SetProgramFile(WriteProgram(m_dir));
    int leaked = open("/dev/null", O_RDONLY); // no O_CLOEXEC on purpose
    ASSERT_GE(leaked, 0);
    ASSERT_EQ(dup2(leaked, kLeakedFd), kLeakedFd);
    close(leaked);

    RestartProgram({"1", "trader 01", ""}, nullptr);
    close(kLeakedFd);

    EXPECT_EQ(m_exitCodes, std::vector<int>{0});
    EXPECT_EQ(WaitForRun(m_dir), "3\n[1]\n[trader 01]\n[]\nown-session\nclean\n");
}

TEST_F(RestartTest, AFailedStartIsLoggedAndTheProcessStillEnds)
{
    SetProgramFile(m_dir.PathOf("bin/missing"));
    {
        TSysLog log(m_dir.PathOf("Logs/"));
        RestartProgram({}, &log);
        EXPECT_EQ(m_exitCodes, std::vector<int>{0});
        EXPECT_NE(LogText(m_dir).find("bin/missing"), std::string::npos) << "flushed before the end";
    }
}

// The real end: a child process restarts and must leave with code 0, its log on disk.
TEST(RestartProcessTest, TheChildEndsAtOnceWithItsLogOnDisk)
{
    TTempDir dir;
    std::string program = WriteProgram(dir);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetProgramFile(program);
        auto* log = new TSysLog(dir.PathOf("Logs/")); // never destroyed: _exit skips destructors
        log->Info("before the restart");
        RestartProgram({}, log);
        _exit(3); // RestartProgram returned
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(LogText(dir).find("before the restart"), std::string::npos);
    EXPECT_EQ(WaitForRun(dir), "0\nown-session\nclean\n");
}

// PATH is changed for one case and put back.
class TPathSetting {
public:
    explicit TPathSetting(const std::string& path)
    {
        if (const char* old = std::getenv("PATH")) m_old = old;
        setenv("PATH", path.c_str(), 1);
    }
    ~TPathSetting() { setenv("PATH", m_old.c_str(), 1); }
    TPathSetting(const TPathSetting&) = delete;
    TPathSetting& operator=(const TPathSetting&) = delete;

private:
    std::string m_old;
};

TEST(ProgramFileTest, ArgvZeroIsMadeAbsoluteAndABareNameFallsBackToTheRunningFile)
{
    namespace fs = std::filesystem;
    const fs::path running = fs::canonical("/proc/self/exe");

    SetProgramFile("/opt/trade/tradeshell");
    EXPECT_EQ(ProgramFile(), "/opt/trade/tradeshell");

    SetProgramFile("./bin/tradeshell");
    EXPECT_TRUE(fs::path(ProgramFile()).is_absolute());
    EXPECT_EQ(fs::path(ProgramFile()).lexically_normal(), (fs::current_path() / "bin/tradeshell").lexically_normal());

    TPathSetting path("/nonexistent-folder");
    for (const char* bare : {"tradeshell", ""}) {
        SetProgramFile(bare);
        EXPECT_EQ(fs::canonical(ProgramFile()), running) << "argv[0] = \"" << bare << "\"";
    }
    SetProgramFile("");
}

// A user's program folder holds a link to the installed program: the folder of the link is the
// program folder, whether the link was started by its path or found through PATH.
TEST(ProgramFileTest, ALinkToTheProgramIsNotFollowed)
{
    namespace fs = std::filesystem;
    TTempDir dir;
    const std::string installed = WriteProgram(dir);
    fs::create_directories(dir.PathOf("user"));
    fs::create_directories(dir.PathOf("empty"));
    const std::string link = dir.PathOf("user/tradeshell");
    fs::create_symlink(installed, link);
    dir.WriteBytes("empty/tradeshell", "not executable");

    SetProgramFile(link);
    EXPECT_EQ(ProgramFile(), link);
    {
        // The first folder's file is not executable: a shell would skip it too.
        TPathSetting path(dir.PathOf("empty") + ":" + dir.PathOf("user") + ":" + dir.PathOf("bin"));
        SetProgramFile("tradeshell");
        EXPECT_EQ(ProgramFile(), link);
    }
    SetProgramFile("");
}
