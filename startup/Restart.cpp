/*
 * Starts a fresh copy of the program and then ends this process. The path is settled early, from
 * argv[0] or the link read at load time, and kept behind a lock. A restart builds the arguments
 * and environment, spawns the copy with a prepared set of attributes, flushes the log and leaves
 * through the installed exit function or LeaveProcess. A secret travels through a pipe made before
 * the spawn, whose descriptor is closed here afterwards.
 */
#include "Restart.h"

#include "SecretHandOff.h"
#include "SysLog.h"
#include "WayOut.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace tradeshell {

namespace {

std::string ReadSelfExe()
{
    std::string buffer(256, '\0');
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        // readlink adds no terminator and cuts silently, so a completely filled buffer may hold a
        // shortened path. A result of 256 bytes is therefore read again with room for 512.
        if (size_t(n) < buffer.size()) {
            buffer.resize(size_t(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Read once, before an update can replace the file.
const std::string& StartExecutable()
{
    static const std::string path = ReadSelfExe();
    return path;
}
// Forces the read while statics are initialised; otherwise it would wait for the first call that
// needs the fallback.
[[maybe_unused]] const bool g_executableReadAtStart = !StartExecutable().empty();

std::mutex& StateLock()
{
    static std::mutex lock;
    return lock;
}

std::string& ProgramFileSetting()
{
    static std::string path;
    return path;
}

TProcessExit& ProcessExit()
{
    static TProcessExit exitFunction;
    return exitFunction;
}

// Owns the two spawn objects and remembers which were initialised, so that the destructor destroys
// just those. It must outlive the posix_spawn call that uses its pointers.
class TSpawnSetup {
public:
    TSpawnSetup()
    {
        m_attrOk = posix_spawnattr_init(&m_attr) == 0;
        m_actionsOk = posix_spawn_file_actions_init(&m_actions) == 0;
    }
    ~TSpawnSetup()
    {
        if (m_actionsOk) posix_spawn_file_actions_destroy(&m_actions);
        if (m_attrOk) posix_spawnattr_destroy(&m_attr);
    }
    TSpawnSetup(const TSpawnSetup&) = delete;
    TSpawnSetup& operator=(const TSpawnSetup&) = delete;

    // A session of its own, so that the new copy outlives this one's terminal and process group;
    // signals as a freshly started program has them; only descriptors 0-2 inherited (a link's
    // socket or the instance lock must not live on in the new copy), and the hand-off pipe as 3.
    int Prepare(int handOff)
    {
        // The constructor keeps no error code, so either failed initialisation is reported as
        // ENOMEM.
        if (!m_attrOk || !m_actionsOk) return ENOMEM;
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        int rc = posix_spawnattr_setsigmask(&m_attr, &none);
        if (rc == 0) rc = posix_spawnattr_setsigdefault(&m_attr, &all);
        // The mask and default set stored above take effect only with their flags.
        if (rc == 0)
            rc = posix_spawnattr_setflags(&m_attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                       POSIX_SPAWN_SETSIGDEF);
        // Also when it already is 3: glibc then clears its close-on-exec.
        if (rc == 0 && handOff >= 0) rc = posix_spawn_file_actions_adddup2(&m_actions, handOff, kHandOffDescriptor);
        // File actions run in the order they were added, so the pipe is already at its target when
        // the rest is closed. Closing starts at 4 with a hand-off and at 3 without.
        if (rc == 0)
            rc = posix_spawn_file_actions_addclosefrom_np(&m_actions, handOff >= 0 ? kHandOffDescriptor + 1 : 3);
        return rc;
    }

    posix_spawnattr_t* Attr() { return &m_attr; }
    posix_spawn_file_actions_t* Actions() { return &m_actions; }

private:
    posix_spawnattr_t m_attr{};
    posix_spawn_file_actions_t m_actions{};
    bool m_attrOk = false;
    bool m_actionsOk = false;
};

} // namespace

namespace {

std::string Absolute(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? std::string() : absolute.string();
}

// The file a shell would have started for a bare name: the first executable file of that name in a
// folder of PATH (an empty entry is the current folder), as execvp looks. Links are not followed.
std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (!path || name.empty()) return {};
    const std::string folders = path;
    // For PATH "/usr/bin::/opt" the passes try "/usr/bin", then "." for the empty entry, then
    // "/opt", where no further colon ends the search.
    for (size_t start = 0;;) {
        const size_t end = folders.find(':', start);
        std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + name;
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0)
            return Absolute(candidate);
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

} // namespace

void SetProgramFile(const std::string& argv0)
{
    // "bin/app" is resolved against the current folder, while "app" is searched for. Failure in
    // either gives an empty string, which ProgramFile treats as not set.
    const std::string resolved = argv0.find('/') != std::string::npos ? Absolute(argv0) : FindOnPath(argv0);
    std::lock_guard<std::mutex> guard(StateLock());
    ProgramFileSetting() = resolved;
}

std::string ProgramFile()
{
    {
        std::lock_guard<std::mutex> guard(StateLock());
        if (!ProgramFileSetting().empty()) return ProgramFileSetting();
    }
    return StartExecutable();
}

bool SpawnDetached(const std::string& programFile, const std::vector<std::string>& parameters,
                   std::string* error, int handOff)
{
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return false;
    };
    if (programFile.empty()) return fail("the program file is unknown");

    // The array borrows the text of programFile and parameters, which must stay unchanged until
    // the spawn returns. The reserve covers the program name and the closing null.
    std::vector<char*> argv;
    argv.reserve(parameters.size() + 2);
    argv.push_back(const_cast<char*>(programFile.c_str()));
    for (const std::string& p : parameters) argv.push_back(const_cast<char*>(p.c_str()));
    argv.push_back(nullptr);

    // The environment as it is, with the hand-off's variable only when a hand-off goes along.
    const std::string handOffPrefix = std::string(kHandOffVariable) + "=";
    const std::string handOffEntry = handOffPrefix + std::to_string(kHandOffDescriptor);
    std::vector<char*> envp;
    // Dropping an inherited entry matters when this process was itself started with a hand-off:
    // its copy would otherwise be told of a pipe it does not have. The prefix includes "=", so
    // longer variable names are kept.
    for (char** entry = environ; entry && *entry; ++entry)
        if (std::strncmp(*entry, handOffPrefix.c_str(), handOffPrefix.size()) != 0) envp.push_back(*entry);
    if (handOff >= 0) envp.push_back(const_cast<char*>(handOffEntry.c_str()));
    envp.push_back(nullptr);

    TSpawnSetup setup;
    int rc = setup.Prepare(handOff);
    if (rc != 0) return fail(std::string("cannot prepare the start: ") + std::strerror(rc));
    pid_t pid = 0;
    rc = posix_spawn(&pid, programFile.c_str(), setup.Actions(), setup.Attr(), argv.data(), envp.data());
    // posix_spawn returns its error code instead of setting errno. Success means only that the
    // copy was started, not that it keeps running.
    if (rc != 0) return fail("cannot start " + programFile + ": " + std::strerror(rc));
    if (error) error->clear();
    return true;
}

namespace {

void SpawnAndLeave(const std::vector<std::string>& parameters, int handOff, TSysLog* log)
{
    std::string programFile = ProgramFile();
    std::string error;
    if (!SpawnDetached(programFile, parameters, &error, handOff) && log) log->Error(error);
    // Closed only after the spawn, which duplicates it for the new process, and also when the
    // spawn failed.
    if (handOff >= 0) close(handOff);
    // Must come before the exit, which runs no destructors that could still write pending entries,
    // including the error just logged.
    if (log) log->Flush();

    TProcessExit exitFunction;
    {
        std::lock_guard<std::mutex> guard(StateLock());
        // Copied under the lock but called outside it, so an exit function may itself call
        // SetProcessExit without deadlocking.
        exitFunction = ProcessExit();
    }
    if (exitFunction) {
        exitFunction(0);
        return;
    }
    LeaveProcess("restart", 0);
}

} // namespace

void RestartProgram(const std::vector<std::string>& parameters, TSysLog* log)
{
    SpawnAndLeave(parameters, -1, log);
}

void RestartProgramHandingOff(const std::vector<std::string>& parameters, std::string_view secret, TSysLog* log)
{
    std::string error;
    const int handOff = MakeHandOffPipe(secret, &error);
    // The negative descriptor is passed on as it is, which makes the spawn leave out both the pipe
    // and its variable.
    if (handOff < 0 && log) log->Error(error);
    SpawnAndLeave(parameters, handOff, log);
}

TProcessExit SetProcessExit(TProcessExit exitFunction)
{
    std::lock_guard<std::mutex> guard(StateLock());
    TProcessExit previous = std::move(ProcessExit());
    ProcessExit() = std::move(exitFunction);
    return previous;
}

} // namespace tradeshell
