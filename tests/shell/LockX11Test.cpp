// The lock screen under a real X server: Xvfb with openbox as the window manager, the lock in a
// child process on the xcb platform, and real key events sent with xdotool (XTest). Shows that the
// lock window grabs the keyboard, so that the window manager's Alt+Tab, Alt+F4 and friends never
// act, that the lock's filter swallows them, that the right Windows key and the password get
// through, and that the grab moves to the error box and comes back.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <filesystem>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using tradeshell::test::TTempDir;
using namespace std::chrono_literals;

std::string FindProgram(const std::string& name)
{
    for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
        if (access((folder + name).c_str(), X_OK) == 0) return folder + name;
    return {};
}

// A program started with extra environment variables, its output in a file; stopped by its pid.
class TProcess {
public:
    TProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, const std::string& output)
    {
        std::vector<std::string> env = extraEnv;
        auto overridden = [&extraEnv](std::string_view entry) {
            for (const std::string& extra : extraEnv)
                if (entry.substr(0, extra.find('=') + 1) == extra.substr(0, extra.find('=') + 1)) return true;
            return false;
        };
        for (char** e = environ; *e; ++e)
            if (!overridden(*e)) env.emplace_back(*e);
        std::vector<char*> args, envp;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string errors = output + ".err"; // Qt's warnings stay out of the report lines
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&m_pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~TProcess() { Stop(); }
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // The exit status once it ended within the time, or -1.
    int Wait(std::chrono::milliseconds patience)
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (m_pid > 0) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) return -1;
            std::this_thread::sleep_for(10ms);
        }
        return m_status;
    }
    void Stop()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        if (Wait(5s) < 0) {
            kill(m_pid, SIGKILL);
            Wait(5s);
        }
    }

private:
    pid_t m_pid = -1;
    int m_status = -1;
};

int RunProgram(const std::vector<std::string>& argv, const std::string& display, const std::string& output)
{
    TProcess process(argv, {"DISPLAY=" + display}, output);
    return process.Started() ? process.Wait(30s) : -1;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds patience = 30s)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::vector<std::string> Lines(const TTempDir& dir, const std::string& file)
{
    std::vector<std::string> lines;
    if (!dir.Exists(file)) return lines;
    std::istringstream in(dir.ReadBytes(file));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string LastHolder(const std::vector<std::string>& lines)
{
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (line->starts_with("holder ")) return *line;
    return {};
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Lines of the child starting with word and the keysym (hexadecimal, as the child writes it).
bool HasKey(const std::vector<std::string>& lines, const std::string& word, uint32_t keysym)
{
    std::ostringstream prefix;
    prefix << word << ' ' << std::hex << keysym;
    for (const std::string& line : lines)
        if (line == prefix.str() || line.starts_with(prefix.str() + ' ')) return true;
    return false;
}

class LockX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_xvfb = FindProgram("Xvfb");
        if (m_xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): no X server to grab on";
        m_openbox = FindProgram("openbox");
        m_xdotool = FindProgram("xdotool");
        m_xprop = FindProgram("xprop");
        ASSERT_FALSE(m_openbox.empty() || m_xdotool.empty() || m_xprop.empty())
            << "openbox, xdotool and xprop (x11-utils) come with tools/setup.sh";
        for (int n = 90; n < 200 && m_display.empty(); ++n)
            if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
                !std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                m_display = ":" + std::to_string(n);
        ASSERT_FALSE(m_display.empty()) << "no free display number";
        m_server = std::make_unique<TProcess>(
            std::vector<std::string>{m_xvfb, m_display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
            std::vector<std::string>{}, m_dir.PathOf("xvfb.txt"));
        ASSERT_TRUE(m_server->Started());
        const std::string socket = "/tmp/.X11-unix/X" + m_display.substr(1);
        ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(socket); })) << m_dir.ReadBytes("xvfb.txt");
        m_wm = std::make_unique<TProcess>(std::vector<std::string>{m_openbox},
                                          std::vector<std::string>{"DISPLAY=" + m_display, "HOME=" + m_dir.Dir()},
                                          m_dir.PathOf("openbox.txt"));
        // openbox announces itself early in its start; it manages new windows once it has also
        // published the work area and its (empty) client list. A window mapped before that may never
        // be exposed, and then never takes the grab.
        ASSERT_TRUE(WaitFor([&] {
            RunProgram({m_xprop, "-root", "_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA", "_NET_CLIENT_LIST"}, m_display,
                       m_dir.PathOf("xprop.txt"));
            const std::string props = m_dir.ReadBytes("xprop.txt");
            return props.find("_NET_SUPPORTING_WM_CHECK(WINDOW)") != std::string::npos &&
                   props.find("_NET_WORKAREA(CARDINAL)") != std::string::npos &&
                   props.find("_NET_CLIENT_LIST(WINDOW)") != std::string::npos;
        })) << "openbox never came up: " << m_dir.ReadBytes("openbox.txt");
    }
    void TearDown() override
    {
        m_child.reset();
        m_wm.reset();
        m_server.reset();
    }

    void StartLock()
    {
        m_child = std::make_unique<TProcess>(
            std::vector<std::string>{SHELL_LOCK_CHILD, m_dir.Dir()},
            std::vector<std::string>{"DISPLAY=" + m_display, "QT_QPA_PLATFORM=xcb", "HOME=" + m_dir.Dir()},
            m_dir.PathOf("child.txt"));
        ASSERT_TRUE(m_child->Started());
    }
    std::vector<std::string> Child() const { return Lines(m_dir, "child.txt"); }
    bool ChildSaid(const std::string& line) const { return HasLine(Child(), line); }
    void Keys(const std::vector<std::string>& keys)
    {
        std::vector<std::string> argv{m_xdotool, "key", "--delay", "40"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        ASSERT_EQ(RunProgram(argv, m_display, m_dir.PathOf("xdotool.txt")), 0) << m_dir.ReadBytes("xdotool.txt");
    }

    TTempDir m_dir;
    std::string m_xvfb, m_openbox, m_xdotool, m_xprop, m_display;
    std::unique_ptr<TProcess> m_server, m_wm, m_child;
};

} // namespace

TEST_F(LockX11Test, GrabsTheKeyboardSwallowsTheSwitchKeysAndLetsThePasswordThrough)
{
    StartLock();
    ASSERT_TRUE(WaitFor([&] { return ChildSaid("grabbed"); }))
        << m_dir.ReadBytes("child.txt") << m_dir.ReadBytes("child.txt.err");

    Keys({"alt+Tab", "alt+F4", "ctrl+Escape", "alt+Escape", "ctrl+space", "Super_L", "Print", "Super_R", "alt+space"});
    // A wrong password: the error box takes the grab; Enter there closes it and the grab comes back.
    Keys({"w", "Return"});
    ASSERT_TRUE(WaitFor([&] { return ChildSaid("holder tradeshell::Tfrm_Dialog"); })) << m_dir.ReadBytes("child.txt");
    Keys({"Return"});
    ASSERT_TRUE(WaitFor([&] { return LastHolder(Child()) == "holder tradeshell::TfrmLockScreen"; }))
        << m_dir.ReadBytes("child.txt");
    Keys({"p", "a", "s", "s", "1", "Return"});
    EXPECT_EQ(m_child->Wait(30s), 3) << m_dir.ReadBytes("child.txt") << m_dir.ReadBytes("child.txt.err");

    const auto lines = Child();
    EXPECT_TRUE(HasLine(lines, "unlocked")) << m_dir.ReadBytes("child.txt");
    // Every key came to the process: the window manager got none of them.
    for (uint32_t keysym : {0xFF09u, 0xFFC1u, 0xFF1Bu, 0x20u, 0xFFEBu, 0xFF61u, 0xFFECu}) {
        SCOPED_TRACE(keysym);
        EXPECT_TRUE(HasKey(lines, "seen", keysym));
    }
    // The filter let none of the switch keys through; the right Windows key and Alt+Space did.
    for (uint32_t keysym : {0xFF09u, 0xFFC1u, 0xFF1Bu, 0xFFEBu, 0xFF61u, 0xFFE9u}) {
        SCOPED_TRACE(keysym);
        EXPECT_FALSE(HasKey(lines, "passed", keysym));
    }
    EXPECT_TRUE(HasKey(lines, "passed", 0xFFECu));
    EXPECT_TRUE(HasKey(lines, "passed", 0x70u)) << "p of the password";
}
