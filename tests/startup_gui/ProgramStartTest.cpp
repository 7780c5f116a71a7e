// The real program on copies of the sample installation: a start that reaches the main window, the
// failed starts with the exact box the user sees, and the signals that end it.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tradeshell::test {
namespace {

namespace fs = std::filesystem;

constexpr char kShown[] = "main window shown";
constexpr char kBox[] = "message box shown: error: ";

class ProgramStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = dir.PathOf("client/");
        CopySampleInstallation(program);
        fs::create_directories(dir.PathOf("runtime"));
        fs::permissions(dir.PathOf("runtime"), fs::perms::owner_all, fs::perm_options::replace);
    }
    std::map<std::string, std::string> Environment() const { return {{"XDG_RUNTIME_DIR", dir.PathOf("runtime")}}; }
    void InstallSystemModule(const char* library) const
    {
        fs::copy_file(library, program + "SysModule.so", fs::copy_options::overwrite_existing);
    }

    TTempDir dir;
    std::string program;
};

TEST_F(ProgramStartTest, TheSampleInstallationStartsWithEveryServiceWiredBeforeTheSystemModuleLoads)
{
    // The probe's check fails and names whatever it could not see from inside InitSysModule.
    InstallSystemModule(START_PROBE);
    TProgramRun run(program, Environment());
    ASSERT_TRUE(run.WaitForText(kShown, kBox)) << run.Stderr();
    EXPECT_EQ(run.Stop(), 0);
}

// libcurl (with its thirty libraries) and libcrypto are loaded only by what calls a remote service:
// the shell's start is paid by every trader at every log-in.
TEST_F(ProgramStartTest, TheStartLoadsNeitherTheHttpNorTheCryptoLibrary)
{
    TProgramRun run(program, Environment());
    ASSERT_TRUE(run.WaitForText(kShown, kBox)) << run.Stderr();
    std::ifstream mapsFile("/proc/" + std::to_string(run.Pid()) + "/maps");
    const std::string maps((std::istreambuf_iterator<char>(mapsFile)), std::istreambuf_iterator<char>());
    ASSERT_NE(maps.find("libQt6Widgets"), std::string::npos) << "the process map was not read";
    EXPECT_EQ(maps.find("libcurl"), std::string::npos);
    EXPECT_EQ(maps.find("libcrypto"), std::string::npos);
    EXPECT_EQ(run.Stop(), 0);
}

struct TFailedStart {
    const char* name;
    void (*prepare)(const std::string& program);
    const char* box;
};

void PrintTo(const TFailedStart& start, std::ostream* out)
{
    *out << start.name;
}

void InstallLibrary(const std::string& program, const char* library)
{
    fs::copy_file(library, program + "SysModule.so", fs::copy_options::overwrite_existing);
}

const TFailedStart kFailedStarts[] = {
    {"SystemModuleMissing", [](const std::string& program) { fs::remove(program + "SysModule.so"); },
     "初始化系统失败!原因:<BR><RED> 缺少系统模块,系统无法正常启动! </C>"},
    {"SystemModuleWithoutInitSysModule", [](const std::string& program) { InstallLibrary(program, FIXTURE_LISTED); },
     "初始化系统失败!原因:<BR><RED> 加载系统模块<RED>失败</C>!原因:<BR><RED><RED>SysModule.so</C>不是有效的模块! </C>"},
    {"ModuleListWithAnotherRoot",
     [](const std::string& program) {
         WriteText(program + "Modules/Modules.xml", "<?xml version=\"1.0\"?><ModuleList/>");
     },
     "初始化系统失败!原因:<BR><RED> 加载模块列表失败,系统无法正常启动,请重新安装客户端! </C>"},
    {"ModuleListMissing", [](const std::string& program) { fs::remove(program + "Modules/Modules.xml"); },
     "初始化系统失败!原因:<BR><RED> 加载模块列表失败,系统无法正常启动,请重新安装客户端! </C>"},
    {"NoObjectWithISysModule",
     [](const std::string& program) { InstallLibrary(program, START_PROBE_NO_SYS_OBJECT); },
     "初始化系统失败!原因:<BR><RED> 系统模块未找到,请重新安装客户端! </C>"},
    {"StartCheckSaysNo", [](const std::string& program) { InstallLibrary(program, FIXTURE_SYS_FAIL); },
     "请先<RED>登录</C>!"},
};

class FailedStartTest : public ProgramStartTest, public ::testing::WithParamInterface<TFailedStart> {};

TEST_P(FailedStartTest, ShowsOneErrorBoxWithTheExactTextAndNeverTheMainWindow)
{
    GetParam().prepare(program);
    TProgramRun run(program, Environment());
    const std::string line = kBox + std::string(GetParam().box) + "\n";
    ASSERT_TRUE(run.WaitForText(line)) << run.Stderr();
    // The box waits for the user; the program ends as it would after it: at once, with 0.
    EXPECT_EQ(run.Stop(), 0);
    const std::string output = run.Stderr();
    EXPECT_EQ(output.find(kShown), std::string::npos) << output;
    EXPECT_EQ(output.find(kBox), output.rfind(kBox)) << "more than one box:\n" << output;
}

INSTANTIATE_TEST_SUITE_P(Program, FailedStartTest, ::testing::ValuesIn(kFailedStarts),
                         [](const auto& info) { return std::string(info.param.name); });

class SignalTest : public ProgramStartTest, public ::testing::WithParamInterface<std::pair<int, const char*>> {};

TEST_P(SignalTest, EndsTheProcessWithZeroAndTheLogOnDisk)
{
    TProgramRun run(program, Environment());
    ASSERT_TRUE(run.WaitForText(kShown)) << run.Stderr();
    EXPECT_EQ(run.Stop(GetParam().first), 0);
    // Written right before the end: it is in the file only because the log was flushed.
    EXPECT_NE(run.LogText().find(std::string("收到信号") + GetParam().second + ",程序退出"), std::string::npos)
        << run.LogText();
    EXPECT_NE(run.Stderr().find(std::string("leaving the process: signal: ") + GetParam().second + ", exit code 0"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Program, SignalTest,
                         ::testing::Values(std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"},
                                           std::pair{SIGHUP, "SIGHUP"}),
                         [](const auto& info) { return std::string(info.param.second); });

TEST_F(ProgramStartTest, AFailedStartsBoxAlsoEndsOnASignal)
{
    fs::remove(program + "SysModule.so");
    TProgramRun run(program, Environment());
    ASSERT_TRUE(run.WaitForText(kBox)) << run.Stderr();
    EXPECT_EQ(run.Stop(SIGINT), 0);
    EXPECT_NE(run.LogText().find("缺少系统模块"), std::string::npos) << run.LogText();
}

} // namespace
} // namespace tradeshell::test
