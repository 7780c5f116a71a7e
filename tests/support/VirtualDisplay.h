// A virtual X server for the tests that need a real display: Xvfb on a free display number with
// openbox as the window manager, started and stopped by pid, and the small process helpers those
// tests share. Skips when Xvfb is not installed.
#pragma once

#include "support/FindProgram.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tradeshell::test {

using namespace std::chrono_literals;

// A program started with extra environment variables, its output in a file; stopped by its pid.
// descriptor3, when given, becomes the program's descriptor 3.
class TProcess {
public:
    TProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, const std::string& output,
             int descriptor3 = -1)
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
        if (descriptor3 >= 0) posix_spawn_file_actions_adddup2(&actions, descriptor3, 3);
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

inline int RunProgram(const std::vector<std::string>& argv, const std::string& display, const std::string& output)
{
    TProcess process(argv, {"DISPLAY=" + display}, output);
    return process.Started() ? process.Wait(30s) : -1;
}

// Xvfb and openbox on a free display; Start skips the test without Xvfb and fails without openbox.
class TVirtualDisplay {
public:
    // Call from SetUp (it asserts); dir keeps the servers' output and openbox's home.
    void Start(const TTempDir& dir)
    {
        const std::string xvfb = FindProgram("Xvfb");
        if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): no X server";
        const std::string openbox = FindProgram("openbox");
        xprop = FindProgram("xprop");
        xdotool = FindProgram("xdotool");
        ASSERT_FALSE(openbox.empty() || xdotool.empty() || xprop.empty())
            << "openbox, xdotool and xprop (x11-utils) come with tools/setup.sh";
        // Xvfb takes a free display itself and names it on descriptor 3: tests running at once, each
        // with its own server, cannot pick the same number.
        int pipe[2];
        ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        m_server = std::make_unique<TProcess>(
            std::vector<std::string>{xvfb, "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
            std::vector<std::string>{}, dir.PathOf("xvfb.txt"), pipe[1]);
        ::close(pipe[1]);
        std::string number;
        pollfd ready{pipe[0], POLLIN, 0};
        for (char c = 0; m_server->Started() && ::poll(&ready, 1, 20000) == 1 && ::read(pipe[0], &c, 1) == 1 && c != '\n';)
            number += c;
        ::close(pipe[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb named no display: " << dir.ReadBytes("xvfb.txt.err");
        display = ":" + number;
        const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
        ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(socket); })) << dir.ReadBytes("xvfb.txt");
        m_wm = std::make_unique<TProcess>(std::vector<std::string>{openbox},
                                          std::vector<std::string>{"DISPLAY=" + display, "HOME=" + dir.Dir()},
                                          dir.PathOf("openbox.txt"));
        // openbox announces itself early in its start; it manages new windows once it has also
        // published the work area and its (empty) client list. A window mapped before that may never
        // be exposed, and then never takes the grab.
        ASSERT_TRUE(WaitFor([&] {
            RunProgram({xprop, "-root", "_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA", "_NET_CLIENT_LIST"}, display,
                       dir.PathOf("xprop.txt"));
            const std::string props = dir.ReadBytes("xprop.txt");
            return props.find("_NET_SUPPORTING_WM_CHECK(WINDOW)") != std::string::npos &&
                   props.find("_NET_WORKAREA(CARDINAL)") != std::string::npos &&
                   props.find("_NET_CLIENT_LIST(WINDOW)") != std::string::npos;
        })) << "openbox never came up: " << dir.ReadBytes("openbox.txt");
    }
    // The window manager first, then the server.
    void Stop()
    {
        m_wm.reset();
        m_server.reset();
    }

    std::string display, xprop, xdotool;

private:
    std::unique_ptr<TProcess> m_server, m_wm;
};

} // namespace tradeshell::test
