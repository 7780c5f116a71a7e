// The real program's window against a bare frameless Qt window: the time from exec to the first paint
// and the peak resident memory, each program started several times on the offscreen platform on a
// copy of the sample installation; then the program's CPU while it sits idle with the news ticker
// scrolling and the two link lamps, and with the ticker hidden.
#include "Bench.h"
#include "GuiBench.h"

#include "support/TempDir.h"

#include <QApplication>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace tradeshell::bench {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The bare window is waited for by the same phrase as the real program, so both must write these
// exact bytes to standard error, or WaitShown gives up and the run counts as failed.
constexpr char kShown[] = "main window shown";
constexpr char kNewsAsked[] = "bench news: caption asked";
// An odd number, so the median that SpreadOf picks is the true middle: index 3 of 7 sorted values,
// with three on each side.
constexpr int kStartRuns = 7;
constexpr auto kStartWait = 30s;
// The ticker's first item comes a second after the window; the lamps' first connect attempts too.
constexpr auto kIdleSettle = 3s;
constexpr int kDefaultIdleSeconds = 30;

// Reads up to end of file instead of asking for the size first, because files under /proc report a
// size of 0. A file that cannot be opened gives an empty string, which the /proc readers below
// take to mean that the process or thread is gone.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is closed at the end of the statement, so the text is on its way to the
// file before a child that reads it is started.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A child with its standard error on a pipe that a thread drains, noting when kShown came.
class TChild {
public:
    // Starts the program at once and leaves m_pid at -1 when that fails. The inherited environment
    // is passed on except for the two variables set here; leaving the old entries in would give
    // the child two values for one name.
    explicit TChild(const std::string& program, std::string argument = {})
    {
        std::vector<std::string> entries;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            if (name != "QT_QPA_PLATFORM" && name != "TRADESHELL_DEBUG") entries.push_back(text);
        }
        entries.push_back("QT_QPA_PLATFORM=offscreen");
        entries.push_back("TRADESHELL_DEBUG=1");
        std::vector<char*> envp;
        // The pointers lead into the strings of entries, so nothing may be added to that vector
        // from here until the spawn: growing it could move the strings and leave envp dangling.
        for (std::string& entry : entries) envp.push_back(entry.data());
        envp.push_back(nullptr);

        int pipeFds[2];
        // O_CLOEXEC keeps both original pipe ends out of the child. The copy that adddup2 makes as
        // descriptor 2 does not carry the flag, so standard error is what stays open there.
        if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // An empty argument puts the terminating null in its place, so the child sees no argument
        // at all instead of an empty one.
        char* argv[] = {const_cast<char*>(program.c_str()), argument.empty() ? nullptr : argument.data(), nullptr};
        // Taken before the spawn, so creating the process and loading its libraries count towards
        // the start time.
        m_start = Clock::now();
        // A failed spawn leaves the pid unspecified, and the destructor must not send a signal to
        // whatever number is there.
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to give up its write end, or the reader would never see end of file and
        // the join in the destructor would hang. After a failed spawn this also ends the reader at
        // once, so WaitShown returns without waiting 30 s.
        close(pipeFds[1]);
        m_reader = std::thread([this, fd = pipeFds[0]] { Drain(fd); });
    }
    ~TChild()
    {
        // The process is killed and reaped before the join, because the reader finishes only when
        // the write end of the pipe is closed.
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_reader.joinable()) m_reader.join();
    }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    pid_t Pid() const { return m_pid; }
    // Seconds from the spawn to the line, or a negative value when it did not come in time.
    double WaitShown()
    {
        // Polls every millisecond, which does not blur the result: the time returned is the one
        // the reader thread noted when the phrase arrived. End of file stops the wait early when
        // the child dies first.
        const auto end = Clock::now() + kStartWait;
        while (!m_shown && Clock::now() < end && !m_eof) std::this_thread::sleep_for(1ms);
        return m_shown ? std::chrono::duration<double>(m_shownAt.load() - m_start).count() : -1;
    }
    size_t StderrBytes() const { return m_bytes; }
    // The benchmark's news module was asked for a caption: the ticker runs.
    bool NewsAsked() const { return m_newsAsked; }
    // Returns what follows the key on the first line that starts with it, or an empty string. For
    // "VmHWM:   51200 kB" that is "   51200 kB", from which atol reads 51200; an empty string
    // becomes 0.
    std::string Field(const char* file, const char* key) const
    {
        std::istringstream lines(ReadText("/proc/" + std::to_string(m_pid) + "/" + file));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(key, 0) == 0) return line.substr(std::strlen(key));
        return {};
    }
    // VmHWM in KiB.
    long PeakKiB() const { return std::atol(Field("status", "VmHWM:").c_str()); }
    // Nanoseconds on a CPU so far of one thread, from the scheduler's own account: utime and stime
    // count in clock ticks of 10 ms, too coarse for a goal of 0.1 % of a core.
    long long CpuNanoseconds(const std::string& task) const
    {
        // The first number in schedstat is the time spent running. When the thread has ended the
        // file reads as empty, the extraction fails and -1 remains.
        std::istringstream fields(ReadText("/proc/" + std::to_string(m_pid) + "/task/" + task + "/schedstat"));
        long long onCpu = -1;
        fields >> onCpu;
        return onCpu;
    }
    // Nanoseconds on a CPU of every live thread.
    long long CpuNanoseconds() const
    {
        long long total = 0;
        // A thread that ends between the listing and the reading reports -1, which is counted as 0
        // here.
        for (const auto& [tid, thread] : ThreadTicks()) total += std::max(0LL, thread.second);
        return total;
    }
    // Each thread's name and CPU nanoseconds so far, by thread id.
    std::map<std::string, std::pair<std::string, long long>> ThreadTicks() const
    {
        std::map<std::string, std::pair<std::string, long long>> threads;
        std::error_code ec;
        // With the error code, a process that is already gone gives an empty map instead of an
        // exception.
        for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(m_pid) + "/task", ec)) {
            const std::string tid = entry.path().filename().string();
            std::string name = ReadText(entry.path().string() + "/comm");
            while (!name.empty() && name.back() == '\n') name.pop_back();
            threads[tid] = {name, CpuNanoseconds(tid)};
        }
        return threads;
    }
    // Asks the program to end with SIGTERM and returns its exit code, or -1 when it was not
    // running, was ended by a signal or did not finish in time. After a time-out m_pid is kept, so
    // the destructor still kills and reaps the process.
    int Stop()
    {
        if (m_pid <= 0) return -1;
        kill(m_pid, SIGTERM);
        int status = 0;
        const auto end = Clock::now() + kStartWait;
        while (Clock::now() < end) {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                // The pid is free for reuse once reaped; clearing it keeps the destructor from
                // killing a stranger.
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(5ms);
        }
        return -1;
    }

private:
    // Runs on the reader thread until end of file and owns fd. It keeps reading after both phrases
    // were found, since a full pipe would block the child in its next write and distort the idle
    // figures.
    void Drain(int fd)
    {
        std::string text;
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            m_bytes += size_t(n);
            if (!m_shown) {
                // All output up to the phrase is kept, because a read can end in the middle of it.
                text.append(buffer, size_t(n));
                if (text.find(kShown) != std::string::npos) {
                    // The time is stored before the flag, so a thread that sees m_shown set also
                    // finds a valid m_shownAt.
                    m_shownAt = Clock::now();
                    m_shown = true;
                }
            }
            if (!m_newsAsked) {
                m_tail.append(buffer, size_t(n));
                if (m_tail.find(kNewsAsked) != std::string::npos) m_newsAsked = true;
                // Trimmed only after the search. The 64 bytes left are more than the 25 of
                // kNewsAsked, so a phrase split between two reads is still found while the buffer
                // stays small over a long run.
                if (m_tail.size() > 4096) m_tail.erase(0, m_tail.size() - 64);
            }
        }
        close(fd);
        m_eof = true;
    }

    pid_t m_pid = -1;
    Clock::time_point m_start;
    std::atomic<Clock::time_point> m_shownAt{};
    std::atomic<bool> m_shown{false};
    std::atomic<bool> m_eof{false};
    std::atomic<size_t> m_bytes{0};
    std::atomic<bool> m_newsAsked{false};
    // Touched by the reader thread alone, hence no lock.
    std::string m_tail;
    std::thread m_reader;
};

// A fresh copy of the sample installation, without its login (a system module whose check passes
// at once) and without its news module, which would need the demo server; news adds the
// benchmark's news module to Modules.xml.
std::string CopyInstallation(const test::TTempDir& dir, const std::string& name, bool news)
{
    // The slash belongs to the name because the paths below are made by plain concatenation.
    const std::string folder = dir.PathOf(name + "/");
    fs::create_directories(folder);
    fs::copy(TRADESHELL_DEMO_DIR, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::error_code ec;
    fs::remove_all(fs::path(folder) / "Logs", ec);
    fs::remove_all(fs::path(folder) / "CMakeFiles", ec);
    // Removed first, because copy_file without an overwrite option throws when the target exists.
    fs::remove(folder + "SysModule.so");
    fs::copy_file(TRADESHELL_SYS_PASS, folder + "SysModule.so");
    std::string list = ReadText(folder + "Modules/Modules.xml");
    // Cuts from the start of the element through the end of its line, so the entry has to stand on
    // a single line.
    if (const size_t entry = list.find("<Module Name=\"News\""); entry != std::string::npos)
        list.erase(entry, list.find('\n', entry) + 1 - entry);
    if (news) {
        fs::create_directories(folder + "Modules/BenchNews");
        fs::copy_file(TRADESHELL_BENCH_NEWS, folder + "Modules/BenchNews/BenchNews.so",
                      fs::copy_options::overwrite_existing);
        const size_t end = list.rfind("</Modules>");
        if (end != std::string::npos)
            list.insert(end, "  <Module Name=\"BenchNews\" ShortName=\"BenchNews\" Kind=\"Dll\"/>\n");
    }
    WriteText(folder + "Modules/Modules.xml", list);
    return folder;
}

// Sets key=value in [System] of Config.ini (the file is GBK; the keys and values here are ASCII).
void SetSystemKey(const std::string& folder, const std::string& key, const std::string& value)
{
    // Working on raw bytes leaves the GBK text as it was. The searched text begins with a newline,
    // a byte that no two-byte GBK character contains, and this also keeps a longer key with the
    // same ending from matching.
    std::string text = ReadText(folder + "Config.ini");
    const std::string line = key + "=" + value;
    const size_t at = text.find("\n" + key + "=");
    if (at != std::string::npos) {
        // The search starts one past at, which is itself a newline. In
        // "[System]\nNewsScrollFlag=0\nA=1" at is 8 and end is 25, so the 16 characters from 9 on
        // are replaced.
        const size_t end = text.find('\n', at + 1);
        text.replace(at + 1, (end == std::string::npos ? text.size() : end) - at - 1, line);
    } else {
        const size_t section = text.find("[System]");
        const size_t after = section == std::string::npos ? std::string::npos : text.find('\n', section);
        // A missing section, or a header without a line end, gets a new section at the end of the
        // text; otherwise the key becomes the first line under the header.
        if (after == std::string::npos) text += "\n[System]\n" + line + "\n";
        else text.insert(after + 1, line + "\n");
    }
    WriteText(folder + "Config.ini", text);
}

struct TSpread {
    double median = 0, min = 0, max = 0;
};

// Takes a copy because it sorts. An even count, left when runs failed, gives the upper of the two
// middle values: index 3 of 6. No values give three zeros.
TSpread SpreadOf(std::vector<double> values)
{
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

struct TStartFigures {
    TSpread startMs, peakMiB;
    int failed = 0;
};

TStartFigures MeasureStarts(const test::TTempDir& dir, const std::string& name, const std::string& programFile,
                            const std::string& argument = {})
{
    TStartFigures figures;
    std::vector<double> starts, peaks;
    for (int run = 0; run < kStartRuns; ++run) {
        // The copy is made before the child is started, so it is not part of the measured time,
        // and no run finds files that an earlier one wrote.
        const std::string folder = CopyInstallation(dir, name + std::to_string(run), false);
        TChild child(programFile.empty() ? folder + "tradeshell" : programFile, argument);
        const double seconds = child.WaitShown();
        if (seconds < 0) {
            ++figures.failed;
            // The destructor of child kills the process that never showed its window; failed runs
            // add nothing to the spreads.
            continue;
        }
        // The paint is done; let the event loop finish what the first paint queued before reading.
        std::this_thread::sleep_for(200ms);
        // Must come before Stop, since the /proc entry disappears with the process.
        const long peak = child.PeakKiB();
        child.Stop();
        starts.push_back(seconds * 1000);
        peaks.push_back(double(peak) / 1024);
    }
    figures.startMs = SpreadOf(starts);
    figures.peakMiB = SpreadOf(peaks);
    return figures;
}

void PrintStart(const char* what, const TStartFigures& f)
{
    std::printf("  %-26s start %7.1f ms (min %.1f, max %.1f)   peak RSS %6.1f MiB (min %.1f, max %.1f)%s\n", what,
                f.startMs.median, f.startMs.min, f.startMs.max, f.peakMiB.median, f.peakMiB.min, f.peakMiB.max,
                f.failed ? "   SOME RUNS DID NOT SHOW THE WINDOW" : "");
}

void RunStartBenchmark(const test::TTempDir& dir)
{
    std::printf("Start to first paint, %d runs each (offscreen, median and spread):\n", kStartRuns);
    const TStartFigures bare = MeasureStarts(dir, "bare", TRADESHELL_BARE_WINDOW);
    const TStartFigures text = MeasureStarts(dir, "text", TRADESHELL_BARE_WINDOW, "text");
    // The empty program name selects the tradeshell binary inside each run's own copy.
    const TStartFigures shell = MeasureStarts(dir, "shell", {});
    PrintStart("bare frameless window", bare);
    PrintStart("bare window + 1 text line", text);
    PrintStart("tradeshell", shell);
    const double startRatio = bare.startMs.median > 0 ? shell.startMs.median / bare.startMs.median : 0;
    const double memRatio = bare.peakMiB.median > 0 ? shell.peakMiB.median / bare.peakMiB.median : 0;
    std::printf("  ratio to the bare window: start %.2f, peak RSS %.2f   (goal: each at most 1.5) %s\n", startRatio,
                memRatio, startRatio <= 1.5 && memRatio <= 1.5 ? "met" : "NOT met");
    if (text.startMs.median > 0 && text.peakMiB.median > 0)
        std::printf("  ratio to the bare window with one line of text: start %.2f, peak RSS %.2f\n",
                    shell.startMs.median / text.startMs.median, shell.peakMiB.median / text.peakMiB.median);
}

// The CPU share of one core the program takes while idle for the given seconds.
void MeasureIdle(const test::TTempDir& dir, const char* what, bool ticker, int seconds, double goalPercent)
{
    const std::string folder = CopyInstallation(dir, ticker ? "idle-ticker" : "idle-plain", ticker);
    SetSystemKey(folder, "ScrollVisible", ticker ? "1" : "0");
    if (ticker) SetSystemKey(folder, "NewsScrollFlag", "1");
    TChild child(folder + "tradeshell");
    if (child.WaitShown() < 0) {
        std::printf("  %-34s the main window did not show\n", what);
        return;
    }
    std::this_thread::sleep_for(kIdleSettle);
    // The thread list is read outside the two totals, so the figures by thread cover a slightly
    // longer span than the total and need not add up to it exactly.
    const auto threadsBefore = child.ThreadTicks();
    const long long before = child.CpuNanoseconds();
    const size_t bytesBefore = child.StderrBytes();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long long after = child.CpuNanoseconds();
    const auto threadsAfter = child.ThreadTicks();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const size_t bytes = child.StderrBytes() - bytesBefore;
    const bool newsRan = child.NewsAsked();
    child.Stop();
    // For example 45,000,000 ns over 30 s are 0.045 s, or 0.15 % of one core: within a goal of 1
    // %, but not within 0.1 %.
    const double cpu = double(after - before) / 1e9;
    const double percent = 100 * cpu / wall;
    std::printf("  %-34s %.3f s CPU in %.1f s = %.3f %% of one core   (goal: under %g %%) %s   [%zu bytes of debug "
                "output]\n",
                what, cpu, wall, percent, goalPercent, percent < goalPercent ? "met" : "NOT met", bytes);
    std::string busy;
    for (const auto& [tid, thread] : threadsAfter) {
        const auto was = threadsBefore.find(tid);
        // A thread that started during the measurement has no earlier figure and counts from 0.
        const long long ns = thread.second - (was == threadsBefore.end() ? 0 : was->second.second);
        char ms[32];
        std::snprintf(ms, sizeof ms, " %.1f ms", double(ns) / 1e6);
        if (ns > 0) busy += " " + thread.first + ms;
    }
    if (!busy.empty()) std::printf("    CPU by thread:%s\n", busy.c_str());
    if (ticker && !newsRan) std::printf("  (the news module was never asked for a caption: the ticker did not run)\n");
}

void RunIdleBenchmark(const test::TTempDir& dir, int seconds)
{
    std::printf("Idle CPU over %d s after the window showed (time on a CPU of every thread, from schedstat):\n",
                seconds);
    MeasureIdle(dir, "news ticker scrolling, two lamps", true, seconds, 1.0);
    MeasureIdle(dir, "ticker hidden, two lamps", false, seconds, 0.1);
}

} // namespace

void RunWindowBenchmarks(const char* option)
{
    int idleSeconds = kDefaultIdleSeconds;
    // Text that is no number gives 0 from atoi, so it keeps the default, as a negative number
    // does.
    if (option && std::atoi(option) > 0) idleSeconds = std::atoi(option);
    {
        test::TTempDir dir;
        RunStartBenchmark(dir);
        RunIdleBenchmark(dir, idleSeconds);
    }
    // Created only after the child processes have been measured, so this process has no
    // application object of its own while they run.
    TBenchApplication application;
    RunTimerBenchmark();
}

} // namespace tradeshell::bench
