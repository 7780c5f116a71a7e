// The minimal example of docs/MODULES.md, configured, built and installed out of the tree against
// the SDK as `cmake --install --component sdk` puts it into a fresh prefix, with the same cmake,
// generator and compiler as this build. The libraries are then opened as the shell opens them.
#include "ModuleLibrary.h"
#include "RecordingModuleService.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace tradeshell::test {
namespace {

namespace fs = std::filesystem;

class TScratchDir {
public:
    TScratchDir()
    {
        std::string pattern = (fs::temp_directory_path() / "tradeshell-sdk-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TScratchDir()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    std::string Path(const std::string& relative) const { return (m_path / relative).string(); }

private:
    fs::path m_path;
};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a program without a shell, its output appended to log; true when it exits with 0.
bool RunProgram(const std::vector<std::string>& arguments, const std::string& log)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ModuleBuild, MinimalExampleBuildsOutOfTreeAgainstInstalledSdk)
{
    TScratchDir scratch;
    const std::string prefix = scratch.Path("sdk"), build = scratch.Path("build");
    const std::string program = scratch.Path("program"), log = scratch.Path("log.txt");
    const std::string cmake = TRADESHELL_CMAKE;

    ASSERT_TRUE(RunProgram({cmake, "--install", TRADESHELL_PROJECT_BINARY_DIR, "--component", "sdk", "--prefix", prefix}, log))
        << ReadText(log);
    EXPECT_TRUE(fs::is_regular_file(prefix + "/include/tradeshell/tradeshell.h"));

    ASSERT_TRUE(RunProgram({cmake, "-S", TRADESHELL_EXAMPLE_DIR, "-B", build, "-G", TRADESHELL_CMAKE_GENERATOR,
                     "-DCMAKE_MAKE_PROGRAM=" TRADESHELL_MAKE_PROGRAM, "-DCMAKE_CXX_COMPILER=" TRADESHELL_CXX_COMPILER,
                     "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_BUILD_TYPE=Release",
                     // The SDK must not add a warning to a module's build.
                     "-DCMAKE_CXX_FLAGS=-Werror", "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"},
                    log))
        << ReadText(log);
    ASSERT_TRUE(RunProgram({cmake, "--build", build}, log)) << ReadText(log);
    ASSERT_TRUE(RunProgram({cmake, "--install", build, "--prefix", program}, log)) << ReadText(log);

    // The headers came from the installed prefix, not from this source tree.
    std::string commands = ReadText(build + "/compile_commands.json");
    EXPECT_NE(commands.find(prefix + "/include"), std::string::npos) << commands;
    EXPECT_EQ(commands.find(TRADESHELL_SDK_SOURCE_DIR), std::string::npos) << commands;

    // Built in the build folder's program-folder layout and installed into the same layout.
    EXPECT_TRUE(fs::is_regular_file(build + "/SysModule.so"));
    EXPECT_TRUE(fs::is_regular_file(build + "/Modules/Hello/Hello.so"));

    TRecordingModuleService service;

    TModuleLibrary system(program + "/SysModule.so");
    ASSERT_TRUE(system.Loaded()) << system.Error();
    EXPECT_EQ(system.Version(), "3.0.1");
    ASSERT_TRUE(system.Init("InitSysModule", &service));

    TModuleLibrary hello(program + "/Modules/Hello/Hello.so");
    ASSERT_TRUE(hello.Loaded()) << hello.Error();
    EXPECT_EQ(hello.Version(), "3.0.1");
    ASSERT_TRUE(hello.Init("InitModule", &service));

    // The objects the document describes answer as it says.
    ASSERT_EQ(service.registered.size(), 2u);
    ISysModule* sys = QueryAs<ISysModule>(service.registered[0]);
    ASSERT_NE(sys, nullptr);
    EXPECT_TRUE(sys->Check());
    EXPECT_TRUE(sys->CanActivate("Hello"));

    IInterface* object = service.registered[1];
    ASSERT_NE(QueryAs<IModule>(object), nullptr);
    EXPECT_EQ(Read([&](IStringSink* s) { QueryAs<IModule>(object)->ModuleName(s); }), "Hello");
    IModuleCommand* command = QueryAs<IModuleCommand>(object);
    ASSERT_NE(command, nullptr);
    EXPECT_FALSE(command->Execute("Other", 0));
    EXPECT_FALSE(command->Execute(nullptr, 0));
    EXPECT_TRUE(command->Execute("Greet", 0));
    ASSERT_EQ(service.statusTexts.size(), 1u);
    EXPECT_EQ(service.statusTexts[0], "你好, <BLUE>guest</C>!"); // Check wrote the trader
    EXPECT_TRUE(service.failures.empty());
}

} // namespace
} // namespace tradeshell::test
