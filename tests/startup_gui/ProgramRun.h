// The real tradeshell, started as a child process on a copy of the sample installation, on the
// offscreen platform with the debug sink on and its standard error in a file. Waits are bounded and
// poll what the program wrote; none of them judges speed.
#pragma once

#include "support/TempDir.h"
#include "text/Encoding.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tradeshell::test {

inline constexpr auto kProgramWait = std::chrono::seconds(30);

// A copy of the demo installation as it was built (program file, modules, settings) in folder,
// without the logs of earlier runs.
inline void CopyDemoFolder(const std::string& folder)
{
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    fs::copy(TRADESHELL_DEMO_DIR, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::error_code ec;
    fs::remove_all(fs::path(folder) / "Logs", ec);
    fs::remove_all(fs::path(folder) / "CMakeFiles", ec);
}

// A copy of the sample installation (program file, listed modules, settings) in folder, without
// the logs of earlier runs. Its system module logs in on the demo server; these runs have none, so
// the copy gets a system module whose check passes at once.
inline void CopySampleInstallation(const std::string& folder)
{
    namespace fs = std::filesystem;
    CopyDemoFolder(folder);
    fs::remove(fs::path(folder) / "SysModule.so"); // a new file: the old one may be mapped
    fs::copy_file(FIXTURE_SYS_PASS, fs::path(folder) / "SysModule.so");
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class TProgramRun {
public:
    // programDir ends with "/" and holds the program file "tradeshell". environment is added to
    // the test's own, with QT_QPA_PLATFORM=offscreen and TRADESHELL_DEBUG=1.
    TProgramRun(std::string programDir, std::map<std::string, std::string> environment = {})
        : m_programDir(std::move(programDir)), m_stderr(m_programDir + "stderr-" + std::to_string(++Counter()) + ".txt")
    {
        environment.emplace("QT_QPA_PLATFORM", "offscreen");
        environment.emplace("TRADESHELL_DEBUG", "1");
        std::vector<std::string> entries;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            if (!environment.count(text.substr(0, text.find('=')))) entries.push_back(text);
        }
        for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& entry : entries) envp.push_back(entry.data());
        envp.push_back(nullptr);

        const std::string program = m_programDir + "tradeshell";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, m_stderr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~TProgramRun()
    {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    TProgramRun(const TProgramRun&) = delete;
    TProgramRun& operator=(const TProgramRun&) = delete;

    pid_t Pid() const { return m_pid; }

    // What the program wrote to standard error so far (UTF-8: the debug sink's lines).
    std::string Stderr() const
    {
        std::string bytes;
        ReadFileBytes(m_stderr, bytes);
        return bytes;
    }
    // Waits until standard error holds text; false when the program ended, when it wrote orElse
    // instead (when given), or when the wait ran out.
    bool WaitForText(const std::string& text, const std::string& orElse = {})
    {
        const auto end = std::chrono::steady_clock::now() + kProgramWait;
        while (std::chrono::steady_clock::now() < end) {
            const std::string output = Stderr();
            if (output.find(text) != std::string::npos) return true;
            if (!orElse.empty() && output.find(orElse) != std::string::npos) return false;
            if (Ended()) return Stderr().find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Sends the signal and waits for the end: the exit code, or -1 when it did not exit normally.
    int Stop(int signalNumber = SIGTERM)
    {
        if (m_pid > 0 && !m_exited) kill(m_pid, signalNumber);
        return WaitExit();
    }
    int WaitExit()
    {
        const auto end = std::chrono::steady_clock::now() + kProgramWait;
        while (!Ended() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return m_exited && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }

    // Every log file of the run, as UTF-8.
    std::string LogText() const
    {
        std::string text;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_programDir + "Logs", ec)) {
            std::string bytes;
            ReadFileBytes(entry.path().string(), bytes);
            text += Gb18030ToUtf8(bytes);
        }
        return text;
    }

private:
    static int& Counter()
    {
        static int counter = 0;
        return counter;
    }
    bool Ended()
    {
        if (m_exited || m_pid <= 0) return true;
        if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) m_exited = true;
        return m_exited;
    }

    std::string m_programDir;
    std::string m_stderr;
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_exited = false;
};

} // namespace tradeshell::test
