/*
 * Starts one child process and tracks it by its pid. A positive m_pid means started and not yet
 * reaped; Start sets it, Reap clears it, and Signal does nothing without it.
 */
#include "ChildProgram.h"

#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace tradeshell {

bool TChildProgram::Start(const std::vector<std::string>& argv, const std::string& variable,
                          const std::string& value, std::string& error)
{
    const std::string prefix = variable + "=";
    std::vector<std::string> environment{prefix + value};
    // An inherited value of the same variable is left out. The "=" in the prefix keeps longer
    // names: "AB=" does not match "ABC=1".
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) environment.emplace_back(*entry);
    // These arrays point into the strings of argv and environment, which must stay unchanged until
    // the spawn returns.
    std::vector<char*> args, envp;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Ignored signals would otherwise stay ignored in the new program.
    for (int signal : {SIGINT, SIGTERM, SIGCHLD, SIGPIPE}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int result = posix_spawnp(&m_pid, args[0], nullptr, &attributes, args.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    // posix_spawnp returns the error number itself.
    if (result != 0) {
        m_pid = -1;
        error = "cannot start " + argv[0] + ": " + std::strerror(result);
        return false;
    }
    return true;
}

void TChildProgram::Signal(int signal) const
{
    // The check matters: kill with pid -1 would signal every process it may reach.
    if (m_pid > 0) ::kill(m_pid, signal);
}

std::optional<int> TChildProgram::Reap()
{
    if (m_pid <= 0) return std::nullopt;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) != m_pid) return std::nullopt;
    // Once reaped, the pid can be reused, so Signal must not use it again.
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace tradeshell
