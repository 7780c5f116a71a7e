// The updater "Update" of the program folder, started by the real program: four separate arguments,
// and a start that does not wait for it.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace tradeshell::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(UpdaterLaunch, GetsPidE0000TheMailboxHandleAndThePathWithBlanksAsFourArgumentsAndIsNotWaitedFor)
{
    TTempDir dir;
    const std::string program = dir.PathOf("trading client/");
    CopySampleInstallation(program);
    // It writes its arguments, one per line, and its own pid, then stays: the program must not wait.
    WriteText(program + "Update", "#!/bin/sh\n"
                                  "dir=$(dirname \"$0\")\n"
                                  "echo $$ > \"$dir/update.pid\"\n"
                                  "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$dir/update.tmp\"\n"
                                  "mv \"$dir/update.tmp\" \"$dir/update-args.txt\"\n"
                                  "exec sleep 60\n");
    fs::permissions(program + "Update", fs::perms::owner_all);

    fs::create_directories(dir.PathOf("runtime"));
    fs::permissions(dir.PathOf("runtime"), fs::perms::owner_all, fs::perm_options::replace);
    TProgramRun run(program, {{"XDG_RUNTIME_DIR", dir.PathOf("runtime")}});
    ASSERT_TRUE(run.WaitForText("main window shown")) << run.Stderr();
    std::string arguments;
    for (int i = 0; i < 1500 && !ReadFileBytes(program + "update-args.txt", arguments); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string updaterPid;
    ReadFileBytes(program + "update.pid", updaterPid);
    if (!updaterPid.empty()) kill(std::stoi(updaterPid), SIGKILL);

    const std::vector<std::string> lines = Lines(arguments);
    ASSERT_EQ(lines.size(), 4u) << arguments;
    EXPECT_EQ(lines[0], std::to_string(run.Pid()));
    EXPECT_EQ(lines[1], "E0000");
    EXPECT_GT(std::stoll(lines[2]), 0) << lines[2];
    EXPECT_EQ(lines[3], program + "tradeshell");
    EXPECT_EQ(run.Stop(), 0);
}

} // namespace
} // namespace tradeshell::test
