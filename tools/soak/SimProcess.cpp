/*
 * Runs the simulator as a child whose standard output is a pipe. Start repeats StartOnce until
 * both listener ports have been read; the rest of the pipe then goes to a thread that counts
 * events until the stream ends. Kill ends the child first and joins that thread second. Call Kill
 * before a new Start, since a running reader thread must not be assigned over.
 */
#include "SimProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tradeshell::soak {
namespace {

// How long a start may take; a restart may wait for the old ports to be free again.
constexpr auto kStartBudget = std::chrono::seconds(10);

// The port of a listener line {"kind":"trade","port":40321}; 0 when the line is not one.
uint16_t ListenerPort(const std::string& line, const char* kind)
{
    if (line.find(std::string("\"kind\":\"") + kind + "\"") == std::string::npos) return 0;
    // The 7 added below is the length of "port": with its quotes and colon; strtoul stops at the
    // closing brace.
    const size_t at = line.find("\"port\":");
    return at == std::string::npos ? 0 : uint16_t(std::strtoul(line.c_str() + at + 7, nullptr, 10));
}

// One line from fd within the deadline; false at the end of the stream or the deadline.
bool ReadLine(int fd, std::string& pending, std::string& line, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        // pending carries what was read past the last line, so several lines from one read are
        // handed out one by one before poll is called again.
        if (const size_t end = pending.find('\n'); end != std::string::npos) {
            line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd wait{fd, POLLIN, 0};
        // The cap of one second also keeps the wait within an int when the deadline is a year
        // away. A timeout or an interrupted poll just goes round to the deadline test.
        if (poll(&wait, 1, int(std::min<int64_t>(left.count(), 1000))) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        pending.append(buffer, size_t(n));
    }
}

} // namespace

// The counters are atomic because the reading thread raises them while others may read them.
// Listener lines match none of the events.
void CountSimEvent(const std::string& line, TSimCounts& counts)
{
    if (line.find("\"event\":\"reset\"") != std::string::npos) ++counts.Resets;
    else if (line.find("\"event\":\"stall\"") != std::string::npos) ++counts.Stalls;
    else if (line.find("\"event\":\"burst\"") != std::string::npos) ++counts.Bursts;
}

TSimProcess::TSimProcess(std::string program, std::vector<std::string> options, TSimCounts& counts)
    : m_program(std::move(program)), m_options(std::move(options)), m_counts(counts)
{
}

TSimProcess::~TSimProcess() { Kill(); }

bool TSimProcess::Start(uint64_t seed, std::string& error)
{
    const auto deadline = std::chrono::steady_clock::now() + kStartBudget;
    // Tries at least once. The budget is tested between attempts, so one begun just before the end
    // may still run its own 5 seconds; error keeps the reason of the last attempt.
    while (!StartOnce(seed, error)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
}

bool TSimProcess::StartOnce(uint64_t seed, std::string& error)
{
    std::vector<std::string> args = {m_program, "--soak", "--seed", std::to_string(seed),
                                     "--trade", std::to_string(m_tradePort), "--market", std::to_string(m_marketPort)};
    args.insert(args.end(), m_options.begin(), m_options.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy made on descriptor 1 stays
    // open there.
    if (pipe2(out, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const int spawned = posix_spawn(&m_pid, m_program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's writing end must go, or the reader would never see the end of the stream after
    // the child dies.
    close(out[1]);
    // posix_spawn returns the error number itself, so errno is not used.
    if (spawned != 0) {
        close(out[0]);
        m_pid = -1;
        error = "cannot start " + m_program + ": " + std::strerror(spawned);
        return false;
    }

    std::string pending, line;
    uint16_t trade = 0, market = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((!trade || !market) && ReadLine(out[0], pending, line, deadline)) {
        if (!trade) trade = ListenerPort(line, "trade");
        if (!market) market = ListenerPort(line, "market");
    }
    if (!trade || !market) {
        close(out[0]);
        Kill();
        error = m_program + " did not report its ports (a port of before may still be taken)";
        return false;
    }
    // Kept only after success, and passed as --trade and --market at the next start, so clients
    // find the same ports.
    m_tradePort = trade;
    m_marketPort = market;
    // Events that came with the listener lines are read on by the thread.
    m_reader = std::thread([this, fd = out[0], pending]() mutable { ReadEvents(fd, std::move(pending)); });
    return true;
}

void TSimProcess::ReadEvents(int fd, std::string pending)
{
    std::string line;
    // A year stands for no deadline; the loop ends when the pipe does.
    const auto never = std::chrono::steady_clock::now() + std::chrono::hours(24 * 365);
    while (ReadLine(fd, pending, line, never)) CountSimEvent(line, m_counts);
    close(fd);
}

void TSimProcess::Kill()
{
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        int status = 0;
        // Reaps the child, repeating when a signal interrupts the wait.
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
    // The pipe ends with the child, and so does the reader.
    if (m_reader.joinable()) m_reader.join();
}

} // namespace tradeshell::soak
