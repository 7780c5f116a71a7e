// Runs the real tradeshell-send program in a runtime folder of the test's own (XDG_RUNTIME_DIR in
// a temporary folder) and without an X display unless a test gives one. Its output goes to files
// that the test reads line by line as they are written, waiting with a bound.
#pragma once

#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tradeshell::test {

using namespace std::chrono_literals;

inline constexpr auto kPatience = 10s;

inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience = kPatience)
{
    return WaitFor(done, patience);
}

// A temporary folder that is the runtime folder's parent: the program's endpoints live in Folder().
class TSendFolder {
public:
    TSendFolder()
    {
        std::filesystem::create_directory(m_dir.PathOf("tradeshell"));
        std::filesystem::permissions(m_dir.PathOf("tradeshell"), std::filesystem::perms::owner_all);
    }
    const TTempDir& Dir() const { return m_dir; }
    std::string Folder() const { return m_dir.PathOf("tradeshell/"); }
    // The environment the program runs in: this folder, no display unless one is given.
    std::vector<std::string> Environment(const std::string& display = {}) const
    {
        std::vector<std::string> env{"XDG_RUNTIME_DIR=" + m_dir.Dir()};
        if (!display.empty()) env.push_back("DISPLAY=" + display);
        for (char** entry = environ; *entry; ++entry) {
            const std::string_view e(*entry);
            if (!e.starts_with("XDG_RUNTIME_DIR=") && !e.starts_with("DISPLAY=")) env.emplace_back(e);
        }
        return env;
    }

private:
    TTempDir m_dir;
};

// One run of a program, its standard output and error in files of the folder; ended by its pid.
class TProgramRun {
public:
    TProgramRun(const TSendFolder& folder, const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const std::string& name)
        : m_dir(folder.Dir()), m_out(name + ".out"), m_err(name + ".err")
    {
        std::vector<char*> args, envp;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_dir.PathOf(m_out).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, m_dir.PathOf(m_err).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&m_pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~TProgramRun()
    {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        Wait();
    }
    TProgramRun(const TProgramRun&) = delete;
    TProgramRun& operator=(const TProgramRun&) = delete;

    pid_t Pid() const { return m_pid; }
    void Signal(int signal) const { ::kill(m_pid, signal); }
    // The exit status (128 + signal when a signal ended it), or -1 when it did not end in time.
    int Wait(std::chrono::milliseconds patience = kPatience)
    {
        WaitUntil([&] {
            int status = 0;
            if (m_pid <= 0 || ::waitpid(m_pid, &status, WNOHANG) != m_pid) return m_pid <= 0;
            m_pid = -1;
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }, patience);
        return m_pid > 0 ? -1 : m_status;
    }

    std::string Out() const { return m_dir.ReadBytes(m_out); }
    std::string Err() const { return m_dir.ReadBytes(m_err); }
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(Out());
        for (std::string line; std::getline(in, line);)
            if (!in.eof()) lines.push_back(line); // a line not yet ended is not there yet
        return lines;
    }
    // The groups of the first whole line matching pattern (0: the line), waited for; empty when no
    // such line came.
    std::vector<std::string> WaitForLine(const std::string& pattern) const
    {
        const std::regex expression(pattern);
        std::vector<std::string> groups;
        WaitUntil([&] {
            for (const std::string& line : Lines()) {
                std::smatch match;
                if (!std::regex_match(line, match, expression)) continue;
                for (const auto& group : match) groups.push_back(group.str());
                return true;
            }
            return false;
        });
        return groups;
    }
    // The handle the program prints first.
    std::string WaitForHandle() const
    {
        const auto groups = WaitForLine("handle ([0-9]+)");
        return groups.empty() ? std::string() : groups[1];
    }

private:
    const TTempDir& m_dir;
    std::string m_out, m_err;
    pid_t m_pid = -1;
    int m_status = -1;
};

// tradeshell-send with these arguments in the folder, without a display.
inline std::unique_ptr<TProgramRun> StartSend(const TSendFolder& folder, std::vector<std::string> args,
                                              const std::string& name, const std::string& display = {})
{
    args.insert(args.begin(), TRADESHELL_SEND);
    return std::make_unique<TProgramRun>(folder, args, folder.Environment(display), name);
}

} // namespace tradeshell::test
