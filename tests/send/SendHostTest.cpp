// tradeshell-send on a real X server (Xvfb, which picks a free display itself): the host window and
// the program it starts with the window's id, the texts sent to the host, the program's exit status
// and the end on a signal; and the own handle as a real window id when a display answers.
#include "SendHarness.h"

#include <gtest/gtest.h>

#include <fcntl.h>

namespace {

using namespace tradeshell::test;

std::string FindProgram(const std::string& name)
{
    for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
        if (access((folder + name).c_str(), X_OK) == 0) return folder + name;
    return {};
}

class SendHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string xvfb = FindProgram("Xvfb");
        if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): no X server for --host";
        m_xwininfo = FindProgram("xwininfo");
        ASSERT_FALSE(m_xwininfo.empty()) << "xwininfo (x11-utils) comes with tools/setup.sh";
        int pipe[2];
        ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        // Xvfb writes the display it took to descriptor 3.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, m_folder.Dir().PathOf("xvfb.err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const char* argv[] = {xvfb.c_str(), "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                              nullptr};
        const int spawned = posix_spawn(&m_xvfb, xvfb.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        std::string number;
        char c;
        while (spawned == 0 && ::read(pipe[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(pipe[0]);
        ASSERT_FALSE(number.empty()) << m_folder.Dir().ReadBytes("xvfb.err");
        m_display = ":" + number;
    }
    void TearDown() override
    {
        if (m_xvfb <= 0) return;
        ::kill(m_xvfb, SIGTERM);
        ::waitpid(m_xvfb, nullptr, 0);
    }

    // xwininfo's report on a window, empty when there is no such window.
    std::string WindowInfo(const std::string& id)
    {
        TProgramRun info(m_folder, {m_xwininfo, "-id", id}, m_folder.Environment(m_display), "xwininfo");
        return info.Wait() == 0 ? info.Out() : std::string();
    }

    TSendFolder m_folder;
    std::string m_display, m_xwininfo;
    pid_t m_xvfb = -1;
};

} // namespace

TEST_F(SendHostTest, StartsTheProgramWithItsWindowPrintsWhatItIsSentAndEndsWithTheProgram)
{
    // The program: records the variable and the window as X sees it, sends the host a text as a
    // companion would, and ends with a status of its own.
    const std::string script = R"(printf '%s\n' "$TRADESHELL_HOST_WINDOW" > "$2.env"
xwininfo -id "$TRADESHELL_HOST_WINDOW" > "$2.info"
"$1" "$TRADESHELL_HOST_WINDOW" '<Trader><Order action="SpiritClosed"/></Trader>' > "$2" 2>&1
exit 7)";
    const std::string out = m_folder.Dir().PathOf("program.txt");
    auto host = StartSend(m_folder, {"--host", "--", "/bin/sh", "-c", script, "sh", TRADESHELL_SEND, out}, "host",
                          m_display);
    EXPECT_EQ(host->Wait(), 7) << host->Err();

    const auto window = host->WaitForLine("window ([0-9]+)");
    ASSERT_FALSE(window.empty()) << host->Out() << host->Err();
    EXPECT_EQ(host->Lines().front(), window[0]);
    EXPECT_EQ(m_folder.Dir().ReadBytes("program.txt.env"), window[1] + "\n");
    const std::string info = m_folder.Dir().ReadBytes("program.txt.info");
    EXPECT_NE(info.find("\"tradeshell-send --host\""), std::string::npos) << info;
    EXPECT_NE(info.find("Map State: IsViewable"), std::string::npos) << info;

    const std::string program = m_folder.Dir().ReadBytes("program.txt");
    const auto companion = program.substr(0, program.find('\n'));
    ASSERT_TRUE(companion.starts_with("handle ")) << program;
    EXPECT_FALSE(host->WaitForLine(R"(\S+ from )" + companion.substr(7) +
                                   R"(: <Trader><Order action="SpiritClosed"/></Trader>)")
                     .empty())
        << host->Out() << program;
}

TEST_F(SendHostTest, PassesASignalToTheProgramAndEndsWithItsStatus)
{
    auto host = StartSend(m_folder, {"--host", "--", "sleep", "60"}, "host", m_display);
    const auto window = host->WaitForLine("window ([0-9]+)");
    ASSERT_FALSE(window.empty()) << host->Err();
    const std::string endpoint = m_folder.Folder() + "cmd-_" + m_display.substr(1) + "-" + window[1];
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(endpoint); }));
    host->Signal(SIGTERM);
    EXPECT_EQ(host->Wait(), 128 + SIGTERM) << host->Err();
    EXPECT_TRUE(WindowInfo(window[1]).empty()) << "the window ends with the host";
}

TEST_F(SendHostTest, TheOwnHandleIsAWindowOfItsOwnWhenADisplayAnswers)
{
    auto stay = StartSend(m_folder, {"--stay"}, "stay", m_display);
    const std::string handle = stay->WaitForHandle();
    ASSERT_FALSE(handle.empty()) << stay->Err();
    const std::string info = WindowInfo(handle);
    EXPECT_NE(info.find("Class: InputOnly"), std::string::npos) << info;
    EXPECT_NE(info.find("Map State: IsUnMapped"), std::string::npos) << info;
}
