// The log against spdlog's default asynchronous logger: the cost of one call from one and from four
// threads, the rate at which entries reach the file, and the memory the log holds.
#include "Bench.h"

#include "../support/TempDir.h"
#include "startup/DebugSink.h"
#include "startup/SysLog.h"

#include <spdlog/async.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace tradeshell::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLatencyCalls = 100'000; // per thread, each call timed
constexpr int kRateCalls = 400'000;    // per thread, for the sustained rate
constexpr int kProducers = 4;
// printf syntax, for InfoFmt. The spdlog calls repeat the same text in fmt syntax with the same
// arguments, i then t, so both loggers format equal work; a change here has to be made there too.
constexpr const char* kFormat = "[TradeLink].Execute: packet 0x%04x of %d bytes sent to host 192.168.10.21:7001";

struct TLatency {
    double mean = 0, p50 = 0, p99 = 0; // microseconds
};

// Sorts the caller's vector in place, then reads the percentiles by position. The vector must not
// be empty, because its size is a divisor and element 0 would be read. With 400 000 samples p50 is
// element 200 000 and p99 element 396 000; dividing by 1000 turns nanoseconds into microseconds.
TLatency Summarise(std::vector<int64_t>& ns)
{
    std::sort(ns.begin(), ns.end());
    TLatency l;
    double sum = 0;
    for (int64_t v : ns) sum += double(v);
    l.mean = sum / double(ns.size()) / 1000.0;
    l.p50 = double(ns[ns.size() / 2]) / 1000.0;
    l.p99 = double(ns[ns.size() * 99 / 100]) / 1000.0;
    return l;
}

// Runs call(thread, i) count times on each of threads threads at once; returns every call's cost.
std::vector<int64_t> TimeCalls(int threads, int count, const std::function<void(int, int)>& call)
{
    // One vector per thread, at full size before any thread starts, so the timed loop neither
    // allocates nor shares a container that could move.
    std::vector<std::vector<int64_t>> costs(size_t(threads), std::vector<int64_t>(size_t(count), 0));
    std::atomic<int> ready{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            ready.fetch_add(1);
            // A spinning start gate: no thread makes its first call until the last one has checked
            // in, so the calls really compete. A single thread passes at once.
            while (ready.load() < threads) {
            }
            std::vector<int64_t>& mine = costs[size_t(t)];
            for (int i = 0; i < count; ++i) {
                const auto start = Clock::now();
                call(t, i);
                // Each sample also holds the cost of reading the clock and of the std::function
                // call. Both loggers go through this same path, so the overhead is equal for them.
                mine[size_t(i)] = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
            }
        });
    }
    // The join must come before the merge: only then are all the samples written and visible to
    // this thread.
    for (std::thread& w : workers) w.join();
    std::vector<int64_t> all;
    for (const auto& c : costs) all.insert(all.end(), c.begin(), c.end());
    return all;
}

// Runs call(thread, i) count times on each of threads threads, then finish(); returns the seconds.
double TimeWorkload(int threads, int count, const std::function<void(int, int)>& call,
                    const std::function<void()>& finish)
{
    std::atomic<int> ready{0};
    std::vector<std::thread> workers;
    // The clock starts before the threads exist, so starting them is part of the result, and so is
    // finish() at the end.
    const auto start = Clock::now();
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < threads) {
            }
            for (int i = 0; i < count; ++i) call(t, i);
        });
    }
    for (std::thread& w : workers) w.join();
    // Called only after all producers have ended, so whatever finish() waits for covers every
    // entry they made.
    finish();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Lines in every file of the folder.
uint64_t CountLines(const std::string& folder)
{
    uint64_t lines = 0;
    std::error_code ec;
    // The error_code form does not throw on a folder that cannot be opened: the loop has no
    // entries and the count is 0.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::ifstream in(entry.path(), std::ios::binary);
        char buffer[1 << 16];
        // The last read of a file is usually short and sets the fail state although it delivered
        // bytes, hence the test of gcount(). A file of 100 000 bytes gives 65 536, then 34 464
        // with the stream failed; that tail is counted before the loop is left.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
            lines += uint64_t(std::count(buffer, buffer + in.gcount(), '\n'));
            if (!in) break;
        }
    }
    return lines;
}

// On Linux ru_maxrss is in KiB, so dividing by 1024 gives MiB. It is the highest value the process
// ever reached and never falls, so the order of the runs affects what it shows.
double PeakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Takes the samples by value because Summarise reorders them.
void PrintLatency(const char* what, int threads, std::vector<int64_t> costs)
{
    const TLatency l = Summarise(costs);
    std::printf("  %-34s %d thread%s: mean %6.3f us  p50 %6.3f us  p99 %6.3f us\n", what, threads,
                threads == 1 ? " " : "s", l.mean, l.p50, l.p99);
}

void RunCallCost(const test::TTempDir& tmp)
{
    std::printf("cost of one call (%d calls per thread):\n", kLatencyCalls);
    for (int threads : {1, kProducers}) {
        // A folder of its own for each thread count, so the two runs do not write into the same
        // files.
        const std::string prefix = tmp.PathOf("calls" + std::to_string(threads) + "/");
        TSysLog log(prefix);
        PrintLatency("TSysLog::InfoFmt", threads,
                     TimeCalls(threads, kLatencyCalls, [&](int t, int i) { log.InfoFmt(kFormat, i, t); }));
        // The figures are already taken and printed here, so the flush does not count towards the
        // cost of a call.
        log.Flush();
    }
    for (int threads : {1, kProducers}) {
        const std::string file = tmp.PathOf("spdcalls" + std::to_string(threads) + "/bench.log");
        auto logger = spdlog::create_async<spdlog::sinks::basic_file_sink_mt>("calls", file);
        PrintLatency("spdlog async logger->info", threads, TimeCalls(threads, kLatencyCalls, [&](int t, int i) {
                         logger->info("[TradeLink].Execute: packet 0x{:04x} of {} bytes sent to host 192.168.10.21:7001", i, t);
                     }));
        // create_async registers the logger by name and throws if the name is taken. The second
        // pass uses "calls" again, so the name has to be freed.
        spdlog::drop("calls");
    }
    // Ends spdlog's shared worker and queue; the next create_async, in RunRate, starts with new
    // ones.
    spdlog::shutdown();
}

void RunRate(const test::TTempDir& tmp)
{
    const uint64_t total = uint64_t(kProducers) * kRateCalls;
    std::printf("sustained rate, %d producers x %d entries, until the last entry is in the file:\n", kProducers,
                kRateCalls);

    const std::string prefix = tmp.PathOf("rate/");
    double ours = 0;
    uint64_t dropped = 0;
    {
        TSysLog log(prefix);
        // Flush is the finish step, so the time runs on after the last InfoFmt call until the
        // flush returns.
        const double seconds = TimeWorkload(
            kProducers, kRateCalls, [&](int t, int i) { log.InfoFmt(kFormat, i, t); }, [&] { log.Flush(); });
        dropped = log.DroppedCount();
        ours = double(total) / seconds;
    }
    // Counted after the block has destroyed the log, so nothing is still writing to the file.
    const uint64_t ourLines = CountLines(prefix);
    std::printf("  TSysLog                 %8.3f M entries/s   (%llu lines in the file, %llu dropped%s)\n",
                ours / 1e6, static_cast<unsigned long long>(ourLines), static_cast<unsigned long long>(dropped),
                ourLines == total && dropped == 0 ? "" : "  ** ENTRIES MISSING **");

    const std::string folder = tmp.PathOf("spdrate/");
    double theirs = 0;
    {
        // Default queue (8192 slots, one worker thread) and default overflow policy (block).
        auto logger = spdlog::create_async<spdlog::sinks::basic_file_sink_mt>("rate", folder + "bench.log");
        const double seconds = TimeWorkload(
            kProducers, kRateCalls,
            [&](int t, int i) {
                logger->info("[TradeLink].Execute: packet 0x{:04x} of {} bytes sent to host 192.168.10.21:7001", i, t);
            },
            [&] {
                // Gives up the local reference, so that shutdown, which drops the registry's, can
                // let the logger and its file sink go. The file is then closed before its lines
                // are counted.
                logger.reset();
                spdlog::shutdown(); // joins the worker once the queue is drained
            });
        theirs = double(total) / seconds;
    }
    const uint64_t theirLines = CountLines(folder);
    std::printf("  spdlog async logger     %8.3f M entries/s   (%llu lines in the file)\n", theirs / 1e6,
                static_cast<unsigned long long>(theirLines));
    // Above 1 the TSysLog run was the faster one.
    std::printf("  ratio TSysLog / spdlog  %8.2f\n", ours / theirs);
}

// A folder below a regular file cannot be created: the writer cannot write, and the queue must stop
// at its bound while producers go on.
void RunBound(const test::TTempDir& tmp)
{
    tmp.WriteBytes("blocker", "not a folder");
    // Each producer alone makes as many entries as the limit, so the four together offer four
    // times what the queue may hold.
    const uint64_t perThread = TSysLog::kDefaultPendingLimit;
    // Since the peak never falls, the difference taken below is the growth beyond the highest
    // point of all earlier runs.
    const double before = PeakResidentMb();
    uint64_t dropped = 0;
    {
        TSysLog log(tmp.PathOf("blocker/Logs/"));
        TimeWorkload(
            kProducers, int(perThread), [&](int t, int i) { log.InfoFmt(kFormat, i, t); }, [] {});
        dropped = log.DroppedCount();
    }
    std::printf("bound, the file cannot be written, %d producers x %llu entries (limit %zu):\n", kProducers,
                static_cast<unsigned long long>(perThread), TSysLog::kDefaultPendingLimit);
    const double after = PeakResidentMb();
    std::printf("  %llu dropped; peak resident memory %.1f MB before, %.1f MB after (%.0f bytes per entry of the limit)\n",
                static_cast<unsigned long long>(dropped), before, after,
                (after - before) * 1024.0 * 1024.0 / double(TSysLog::kDefaultPendingLimit));
}

} // namespace

void RunLogBenchmarks()
{
    SetDebugSink({}); // the sink costs nothing when off, as in production
    test::TTempDir tmp;
    std::printf("== log ==\n");
    RunCallCost(tmp);
    RunRate(tmp);
    // Printed before RunBound, which fills the queue on purpose, so this figure covers only the
    // normal runs.
    std::printf("peak resident memory so far: %.1f MB\n", PeakResidentMb());
    RunBound(tmp);
}

} // namespace tradeshell::bench
