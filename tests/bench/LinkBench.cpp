// The server links against the limit of the machine. tradeshell-sim streams packets with 64-byte
// bodies on 127.0.0.1 to (a) a plain loop that reads with large buffered reads, cuts the frames and
// hands everything queued so far to the GUI thread in one blocking hand-over, (b) a trade link and
// (c) a market link delivering to a normal module on the GUI thread of a QCoreApplication through
// the Qt mailbox. Printed: the unpaced rate, the latency from the simulator's send stamp to the
// callback at a steady rate, and the CPU that two connected idle links cost.
#include "Bench.h"

#include "messages/Mailbox.h"
#include "messages/qt/QtMailbox.h"
#include "net/NetworkService.h"
#include "net/PacketPool.h"
#include "net/SocketPacket.h"
#include "net/TCPService.h"
#include "sim/SimHarness.h"
#include "startup/DataProvider.h"
#include "startup/SysLog.h"
#include "startup/SystemConfig.h"
#include "support/TempDir.h"

#include <tradeshell/helpers.h>
#include <tradeshell/tcp.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tradeshell::bench {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr uint16_t kStreamId = 0x2001;
constexpr int kBodySize = 64;
constexpr uint64_t kRateCount = 2'000'000;
// Other programs on the machine disturb single runs; the best of a few shows what the code can do.
constexpr int kRateRuns = 3;
// The first packets of an unpaced stream fill the socket buffers while the link is still
// connecting; the clock starts once they are through, so that only the steady state is timed.
constexpr uint64_t kRateWarmUp = 200'000;
constexpr int kLatencyRate = 20'000;
constexpr auto kLatencyTime = 5s;
// A little more than the timed seconds: packets stamped before the receiver was ready are not counted.
constexpr uint64_t kLatencyCount = uint64_t(kLatencyRate) * 11 / 2;
constexpr auto kSettleTime = 200ms;
constexpr auto kIdleTime = 10s;
constexpr size_t kTradeHeader = 32;

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

uint64_t LittleEndian64(const uint8_t* at)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int AvailableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return int(std::thread::hardware_concurrency());
    return CPU_COUNT(&set);
}

void PrintLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Watches one stream on the GUI thread, whoever delivers it: the sequence numbers (gaps mean lost
// or reordered packets), the rate once the warm-up is through, or the latency of every packet sent
// after SetReady.
class TStreamProbe {
public:
    enum class TMode { Rate, Latency };

    TStreamProbe(TMode mode, uint64_t count) : m_mode(mode), m_count(count)
    {
        if (mode == TMode::Latency) m_latencies.reserve(size_t(count));
    }

    void SetReady() { m_readyNs = NowNs(); }
    void SetOnDone(std::function<void()> onDone) { m_onDone = std::move(onDone); }

    void OnPacket(const uint8_t* body, size_t size)
    {
        if (m_done) return;
        if (size < 16) {
            ++m_malformed;
            return;
        }
        const uint64_t sequence = LittleEndian64(body + 8);
        ++m_received;
        if (sequence != m_expected) ++m_gaps;
        m_expected = sequence + 1;
        if (m_mode == TMode::Rate) {
            if (sequence == kRateWarmUp) m_start = Clock::now();
        } else {
            const int64_t stamp = int64_t(LittleEndian64(body));
            if (stamp >= m_readyNs) m_latencies.push_back(NowNs() - stamp);
        }
        if (sequence >= m_count) {
            m_end = Clock::now();
            m_done = true;
            if (m_onDone) m_onDone();
        }
    }

    bool Done() const { return m_done; }
    uint64_t Received() const { return m_received; }
    uint64_t Gaps() const { return m_gaps + m_malformed; }
    // Packets per second from the end of the warm-up to the last packet; 0 without both.
    double Rate() const
    {
        if (!m_done || !m_start) return 0;
        const double seconds = std::chrono::duration<double>(m_end - *m_start).count();
        return seconds > 0 ? double(m_count - kRateWarmUp) / seconds : 0;
    }
    std::vector<int64_t>& Latencies() { return m_latencies; }

private:
    const TMode m_mode;
    const uint64_t m_count;
    int64_t m_readyNs = INT64_MAX; // nothing counts before SetReady
    uint64_t m_expected = 1;
    uint64_t m_received = 0, m_gaps = 0, m_malformed = 0;
    std::optional<Clock::time_point> m_start;
    Clock::time_point m_end;
    bool m_done = false;
    std::vector<int64_t> m_latencies;
    std::function<void()> m_onDone;
};

// Runs the GUI thread's event loop until the probe has seen its stream or the time is up.
bool RunUntilDone(TStreamProbe& probe, std::chrono::milliseconds budget)
{
    QEventLoop loop;
    probe.SetOnDone([&loop] { loop.quit(); });
    QTimer::singleShot(budget, &loop, &QEventLoop::quit);
    if (!probe.Done()) loop.exec();
    probe.SetOnDone({});
    return probe.Done();
}

void RunEventLoopFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// ---------------------------------------------------------------------------------------------
// (a) The limit: one thread reads and cuts trade frames, another hands what is queued to the GUI
// thread in one blocking call. Both buffers keep their capacity, so the steady state allocates
// nothing.

class TPlainLoop {
public:
    TPlainLoop(uint16_t port, TStreamProbe& probe) : m_probe(probe)
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd < 0 || connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (m_fd >= 0) close(m_fd);
            m_fd = -1;
            return;
        }
        const int on = 1;
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        m_reader = std::thread([this] { Read(); });
        m_handOver = std::thread([this] { HandOver(); });
    }

    ~TPlainLoop()
    {
        if (m_fd < 0) return;
        {
            std::lock_guard guard(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        shutdown(m_fd, SHUT_RDWR);
        // A hand-over in progress waits for this, the GUI thread.
        while (!m_handOverDone.load()) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(1ms);
        }
        m_reader.join();
        m_handOver.join();
        close(m_fd);
    }

    TPlainLoop(const TPlainLoop&) = delete;
    TPlainLoop& operator=(const TPlainLoop&) = delete;

    bool Connected() const { return m_fd >= 0; }

private:
    struct TFrames {
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> starts; // where each frame begins in bytes
    };
    // The reader waits while this much is queued, as the link holds back above its high-water mark.
    static constexpr size_t kMaxQueued = size_t(16) << 20;
    static constexpr size_t kReadSize = size_t(1) << 20;

    void Read()
    {
        std::vector<uint8_t> buffer(kReadSize);
        std::vector<uint32_t> starts;
        size_t filled = 0;
        for (;;) {
            const ssize_t n = recv(m_fd, buffer.data() + filled, buffer.size() - filled, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            filled += size_t(n);
            starts.clear();
            size_t at = 0;
            while (filled - at >= kTradeHeader) {
                const size_t body = size_t(buffer[at]) << 8 | buffer[at + 1];
                if (filled - at < kTradeHeader + body) break;
                starts.push_back(uint32_t(at));
                at += kTradeHeader + body;
            }
            if (at > 0) {
                std::unique_lock guard(m_mutex);
                m_changed.wait(guard, [&] { return m_stop || m_queued.bytes.size() < kMaxQueued; });
                if (m_stop) break;
                const bool wasEmpty = m_queued.starts.empty();
                const uint32_t base = uint32_t(m_queued.bytes.size());
                m_queued.bytes.insert(m_queued.bytes.end(), buffer.data(), buffer.data() + at);
                for (uint32_t start : starts) m_queued.starts.push_back(base + start);
                guard.unlock();
                if (wasEmpty) m_changed.notify_all();
            }
            std::memmove(buffer.data(), buffer.data() + at, filled - at);
            filled -= at;
        }
        {
            std::lock_guard guard(m_mutex);
            m_readerDone = true;
        }
        m_changed.notify_all();
    }

    void HandOver()
    {
        TFrames batch;
        for (;;) {
            {
                std::unique_lock guard(m_mutex);
                m_changed.wait(guard, [&] { return m_stop || m_readerDone || !m_queued.starts.empty(); });
                if (m_stop || m_queued.starts.empty()) break;
                std::swap(batch, m_queued);
            }
            m_changed.notify_all(); // room for the reader
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [this, &batch] {
                    for (uint32_t start : batch.starts) {
                        const uint8_t* frame = batch.bytes.data() + start;
                        const size_t body = size_t(frame[0]) << 8 | frame[1];
                        m_probe.OnPacket(frame + kTradeHeader, body);
                    }
                },
                Qt::BlockingQueuedConnection);
            batch.bytes.clear();
            batch.starts.clear();
        }
        m_handOverDone.store(true);
    }

    TStreamProbe& m_probe;
    int m_fd = -1;
    std::mutex m_mutex; // guards the four below
    std::condition_variable m_changed;
    TFrames m_queued;
    bool m_stop = false;
    bool m_readerDone = false;
    std::atomic<bool> m_handOverDone{false};
    std::thread m_reader, m_handOver;
};

// ---------------------------------------------------------------------------------------------
// (b) and (c): the links of an installation in a temporary folder, as a module sees them.

class TFramerModule final : public TModuleObject<ITCP_PacketSize> {
public:
    int32_t HeaderSize() override { return 32; }
    int32_t RecordSize(uint16_t) override { return -1; }
};

class TReceiverModule final : public TModuleObject<ITCP_RecvNotify> {
public:
    void Receive(ISocketPacket* packet) override
    {
        if (probe) probe->OnPacket(packet->BodyPtr(), size_t(std::max(packet->BodySize(), 0)));
    }
    TStreamProbe* probe = nullptr;
};

class TLinkRig {
public:
    TLinkRig(uint16_t tradePort, uint16_t marketPort)
    {
        auto entry = [](const char* kind, const char* name, uint16_t port) {
            return std::string("<Server Kind=\"") + kind + "\" Name=\"" + name + "\"><Host IP=\"127.0.0.1\" Port=\"" +
                   std::to_string(port) + "\"/></Server>";
        };
        m_dir.WriteGbk("Network.xml",
                       "<Network>" + entry("Trade", "交易", tradePort) + entry("Market", "行情", marketPort) + "</Network>");
        m_network.SetConfig(&m_config);
        m_network.SetLog(&m_log);
        m_network.Load(m_dir.PathOf("Network.xml"), m_config, m_store);
    }

    // The link of the kind with the receiver registered for the stream, connected; nullptr when it
    // did not connect. GUI thread.
    TTCPService* Open(const char* kind, TStreamProbe* probe)
    {
        m_receiver.probe = probe;
        TTCPService* link = m_network.GetLink(kind);
        if (!link) return nullptr;
        link->AddModule(m_framer.AsInterface());
        link->RegisterProtocol(m_receiver.AsInterface(), kStreamId);
        if (!link->Connect(true)) {
            PrintLine("  %s link did not connect: %s", kind, link->LastErrorText().c_str());
            return nullptr;
        }
        return link;
    }

    void SetProbe(TStreamProbe* probe) { m_receiver.probe = probe; }

private:
    test::TTempDir m_dir;
    TSystemConfigHolder m_config{m_dir.Dir()};
    TDataProvider m_store;
    TSysLog m_log{TSysLog::PrefixForProgramDir(m_dir.Dir())};
    TPacketPool m_pool;
    TFramerModule m_framer;
    TReceiverModule m_receiver;
    TNetworkService m_network{&m_pool}; // last: its links stop before the modules they call go
};

// ---------------------------------------------------------------------------------------------

struct TRateResult {
    double rate = 0;        // packets per second; 0 when the run failed
    double cpuCores = 0;    // the process's CPU time over the wall time of the run
    uint64_t gaps = 0;
};

struct TLatencyResult {
    double p50 = 0, p99 = 0, max = 0; // microseconds
    size_t samples = 0;
    uint64_t gaps = 0;
    bool ok = false;
};

enum class TCase { Plain, Trade, Market };

const char* CaseName(TCase c)
{
    switch (c) {
    case TCase::Plain: return "(a) plain loop";
    case TCase::Trade: return "(b) trade link";
    case TCase::Market: return "(c) market link";
    }
    return "";
}

// Feeds the probe from the simulator's listener for the case until it has seen the stream. With
// settle, the probe is made ready only once the packets that queued during the connect are through.
bool RunCase(TCase c, const test::TSimProcess& sim, TStreamProbe& probe, std::chrono::milliseconds budget,
             bool settle = false)
{
    auto start = [&] {
        if (settle) RunEventLoopFor(kSettleTime);
        probe.SetReady();
        return RunUntilDone(probe, budget);
    };
    if (c == TCase::Plain) {
        TPlainLoop loop(sim.Port(0), probe);
        if (!loop.Connected()) {
            PrintLine("  %s could not connect", CaseName(c));
            return false;
        }
        return start();
    }
    TLinkRig rig(sim.Port(0), sim.Port(1));
    TTCPService* link = rig.Open(c == TCase::Trade ? "Trade" : "Market", &probe);
    if (!link) return false;
    const bool done = start();
    rig.SetProbe(nullptr);
    return done;
}

// The floor of one pooled packet per message, without a socket, filters or modules: one thread
// takes packets from a pool, copies a frame into each and queues them (waiting while 20 000 are
// queued, like a link above its high-water mark); another reads each and gives them back in
// batches, as the GUI thread gives back what it dispatched. Packets per second, best of the runs.
double MeasurePooledPacketFloor()
{
    constexpr uint64_t kCount = 4'000'000;
    constexpr size_t kRun = 1024, kMaxQueued = 20'000;
    double best = 0;
    for (int run = 0; run < kRateRuns; ++run) {
        TPacketPool pool;
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<TSocketPacket*> queued;
        bool done = false;
        uint64_t checksum = 0;
        std::thread consumer([&] {
            std::vector<TSocketPacket*> mine;
            for (;;) {
                {
                    std::unique_lock guard(mutex);
                    changed.wait(guard, [&] { return done || !queued.empty(); });
                    if (queued.empty()) break;
                    mine.swap(queued);
                }
                changed.notify_all();
                for (TSocketPacket* packet : mine) checksum += packet->BodyData()[kBodySize - 1];
                TSocketPacket::ReleaseAll(mine.data(), mine.size());
                mine.clear();
            }
        });
        uint8_t frame[kTradeHeader + kBodySize];
        std::memset(frame, 0x5A, sizeof frame);
        std::vector<TSocketPacket*> local;
        local.reserve(kRun);
        const auto start = Clock::now();
        for (uint64_t i = 0; i < kCount; ++i) {
            TSocketPacket* packet = pool.GetPacketToFill(kBodySize, 0);
            std::memcpy(packet->HeaderData(), frame, kTradeHeader);
            std::memcpy(packet->BodyData(), frame + kTradeHeader, kBodySize);
            local.push_back(packet);
            if (local.size() < kRun && i + 1 < kCount) continue;
            {
                std::unique_lock guard(mutex);
                changed.wait(guard, [&] { return queued.size() < kMaxQueued; });
                queued.insert(queued.end(), local.begin(), local.end());
                if (i + 1 == kCount) done = true;
            }
            changed.notify_all();
            local.clear();
        }
        consumer.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (checksum == kCount * 0x5A && seconds > 0) best = std::max(best, double(kCount) / seconds);
    }
    return best;
}

TRateResult MeasureRate(TCase c, const test::TSimProcess& sim)
{
    TRateResult best;
    for (int run = 0; run < kRateRuns; ++run) {
        TStreamProbe probe(TStreamProbe::TMode::Rate, kRateCount);
        const double cpuBefore = ProcessCpuSeconds();
        const auto start = Clock::now();
        if (!RunCase(c, sim, probe, 120s)) {
            PrintLine("  %s: the stream did not arrive in time (%llu of %llu packets)", CaseName(c),
                      static_cast<unsigned long long>(probe.Received()), static_cast<unsigned long long>(kRateCount));
            return {};
        }
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        best.gaps += probe.Gaps();
        if (std::getenv("TRADESHELL_BENCH_RUNS"))
            PrintLine("  %s run %d: %.2f M/s", CaseName(c), run + 1, probe.Rate() / 1e6);
        if (probe.Rate() > best.rate) {
            best.rate = probe.Rate();
            best.cpuCores = wall > 0 ? (ProcessCpuSeconds() - cpuBefore) / wall : 0;
        }
    }
    return best;
}

TLatencyResult MeasureLatency(TCase c, const test::TSimProcess& sim)
{
    TStreamProbe probe(TStreamProbe::TMode::Latency, kLatencyCount);
    TLatencyResult result;
    const auto budget = std::chrono::duration_cast<std::chrono::milliseconds>(kLatencyTime) + 30s;
    if (!RunCase(c, sim, probe, budget, true)) {
        PrintLine("  %s: the stream did not arrive in time (%llu of %llu packets)", CaseName(c),
                  static_cast<unsigned long long>(probe.Received()), static_cast<unsigned long long>(kLatencyCount));
        return result;
    }
    std::vector<int64_t>& ns = probe.Latencies();
    if (ns.empty()) return result;
    std::sort(ns.begin(), ns.end());
    result.p50 = double(ns[ns.size() / 2]) / 1000.0;
    result.p99 = double(ns[ns.size() * 99 / 100]) / 1000.0;
    result.max = double(ns.back()) / 1000.0;
    result.samples = ns.size();
    result.gaps = probe.Gaps();
    result.ok = true;
    return result;
}

// The process's CPU while a trade link and a market link sit connected with nothing to do, as a
// percentage of one core; nullopt when they did not connect.
std::optional<double> MeasureIdle(const test::TSimProcess& sim)
{
    TLinkRig rig(sim.Port(0), sim.Port(1));
    if (!rig.Open("Trade", nullptr) || !rig.Open("Market", nullptr)) return std::nullopt;
    RunEventLoopFor(1s); // the connect attempts' threads finish
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = Clock::now();
    RunEventLoopFor(std::chrono::duration_cast<std::chrono::milliseconds>(kIdleTime));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return (ProcessCpuSeconds() - cpuBefore) / wall * 100.0;
}

std::string StreamScenario(int rate, uint64_t count)
{
    char line[128];
    std::snprintf(line, sizeof line, "stream 0x%04x rate %d body-size %d count %llu\n", unsigned(kStreamId), rate,
                  kBodySize, static_cast<unsigned long long>(count));
    return line;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

} // namespace

void RunLinkBenchmarks(const char* only)
{
    int argc = 1;
    char name[] = "tradeshell-bench";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    TQtMailbox mailbox;
    SetMailbox(&mailbox);

    std::printf("\n");
    double load[1] = {0};
    getloadavg(load, 1);
    PrintLine("Links: tradeshell-sim on 127.0.0.1, packet id 0x%04x with %d-byte bodies; %d cores available, load "
              "average %.1f",
              unsigned(kStreamId), kBodySize, AvailableCores(), load[0]);

    const std::vector<std::string> listeners = {"--trade", "0", "--market", "0"};
    const TCase cases[] = {TCase::Plain, TCase::Trade, TCase::Market};

    TRateResult rates[3];
    {
        test::TSimProcess sim(listeners, StreamScenario(0, kRateCount));
        if (!sim.Started() || sim.Listeners().size() != 2) {
            PrintLine("  tradeshell-sim did not start (%s)", TRADESHELL_SIM);
            SetMailbox(nullptr);
            return;
        }
        for (TCase c : cases) {
            if (only && std::strstr(CaseName(c), only) == nullptr) continue;
            rates[int(c)] = MeasureRate(c, sim);
        }
    }
    if (only) {
        for (TCase c : cases)
            if (rates[int(c)].rate > 0)
                PrintLine("%s: %.2f M/s, %.2f cores", CaseName(c), rates[int(c)].rate / 1e6, rates[int(c)].cpuCores);
        if (std::strcmp(only, "floor") == 0) PrintLine("pooled packets alone: %.2f M/s", MeasurePooledPacketFloor() / 1e6);
        SetMailbox(nullptr);
        return;
    }
    TLatencyResult latencies[3];
    {
        test::TSimProcess sim(listeners, StreamScenario(kLatencyRate, kLatencyCount));
        for (TCase c : cases) latencies[int(c)] = MeasureLatency(c, sim);
    }
    std::optional<double> idle;
    {
        test::TSimProcess sim(listeners);
        idle = MeasureIdle(sim);
    }

    PrintLine("| figure | %s | %s | %s |", CaseName(TCase::Plain), CaseName(TCase::Trade), CaseName(TCase::Market));
    PrintLine("|---|---|---|---|");
    auto rateText = [](const TRateResult& r) {
        char text[64];
        if (r.rate <= 0) return std::string("failed");
        std::snprintf(text, sizeof text, "%.2f M/s", r.rate / 1e6);
        return std::string(text);
    };
    PrintLine("| packets per second, unpaced, best of %d runs of %llu packets | %s | %s | %s |", kRateRuns,
              static_cast<unsigned long long>(kRateCount), rateText(rates[0]).c_str(), rateText(rates[1]).c_str(),
              rateText(rates[2]).c_str());
    auto ratioText = [&](const TRateResult& r) {
        char text[32];
        if (r.rate <= 0 || rates[0].rate <= 0) return std::string("-");
        std::snprintf(text, sizeof text, "%.2f", r.rate / rates[0].rate);
        return std::string(text);
    };
    PrintLine("| ratio to (a) | 1 | %s | %s |", ratioText(rates[1]).c_str(), ratioText(rates[2]).c_str());
    const double floorRate = MeasurePooledPacketFloor();
    PrintLine("| pooled packets alone, no socket (filled by one thread, released by another) | | %.2f M/s (%.2f of (a)) | |",
              floorRate / 1e6, rates[0].rate > 0 ? floorRate / rates[0].rate : 0.0);
    PrintLine("| process CPU during the best run | %.2f cores | %.2f cores | %.2f cores |", rates[0].cpuCores,
              rates[1].cpuCores, rates[2].cpuCores);
    auto latencyText = [](const TLatencyResult& l) {
        char text[64];
        if (!l.ok) return std::string("failed");
        std::snprintf(text, sizeof text, "%.1f / %.1f / %.0f µs", l.p50, l.p99, l.max);
        return std::string(text);
    };
    PrintLine("| latency p50 / p99 / max at %d pps | %s | %s | %s |", kLatencyRate, latencyText(latencies[0]).c_str(),
              latencyText(latencies[1]).c_str(), latencyText(latencies[2]).c_str());
    if (idle)
        PrintLine("| two connected idle links, %lld s | | %.4f %% of one core (both links) | |",
                  static_cast<long long>(kIdleTime.count()), *idle);
    else
        PrintLine("| two connected idle links | | did not connect | |");

    for (TCase c : cases) {
        const uint64_t gaps = rates[int(c)].gaps + latencies[int(c)].gaps;
        if (gaps) PrintLine("  %s: %llu gaps in the sequence numbers", CaseName(c), static_cast<unsigned long long>(gaps));
    }
    PrintLine("Latency samples: %zu / %zu / %zu (packets stamped after the receiver was ready); (a) passes the "
              "same three threads as a link, so its latency is what the machine allows",
              latencies[0].samples, latencies[1].samples, latencies[2].samples);

    for (TCase c : {TCase::Trade, TCase::Market}) {
        const TRateResult& r = rates[int(c)];
        const bool rateMet = r.rate >= 1e6 && rates[0].rate > 0 && r.rate >= rates[0].rate / 2;
        const TLatencyResult& l = latencies[int(c)];
        const bool latencyMet = l.ok && l.p50 < 100 && l.p99 < 1000;
        PrintLine("Goals %s: rate >= 1 M/s and >= half of (a): %s; p50 < 100 µs and p99 < 1 ms: %s", CaseName(c),
                  Verdict(rateMet), Verdict(latencyMet));
    }
    PrintLine("Goal two idle links < 0.1 %% of one core: %s", Verdict(idle && *idle < 0.1));

    SetMailbox(nullptr);
}

} // namespace tradeshell::bench
