// The packet pool: one GetPacket and one Release per cycle while a number of packets stay handed
// out. The cost of a cycle must not grow with the packets outstanding. Then what the pool holds
// after a burst of large joined answers went back to it.
#include "Bench.h"

#include "net/PacketPool.h"
#include "net/SocketPacket.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace tradeshell::bench {

namespace {

constexpr int32_t kBodySize = 256;
constexpr int kCycles = 1'000'000;
constexpr int kRuns = 5; // the best run counts: the others met interruptions

void PrintHeld(const char* when, const TPacketPool::TStatistics& figures)
{
    std::printf("  %-28s %7d packets (%7d free), %9.2f MiB of storage\n", when, figures.packets,
                figures.freePackets, double(figures.storageBytes) / (1024.0 * 1024.0));
}

double NanosecondsPerCycle(int outstanding, TPacketPool::TStatistics& figures)
{
    TPacketPool pool;
    std::vector<TSocketPacket*> held;
    held.reserve(size_t(outstanding));
    for (int i = 0; i < outstanding; ++i) held.push_back(pool.GetPacket(kBodySize));

    for (int i = 0; i < kCycles / 10; ++i) pool.GetPacket(kBodySize)->Release(); // warm up
    double best = 0;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCycles; ++i) pool.GetPacket(kBodySize)->Release();
        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        if (run == 0 || elapsed.count() < best) best = elapsed.count();
    }

    for (TSocketPacket* p : held) p->Release();
    figures = pool.Statistics();
    return best / kCycles;
}

// Answers joined from split packets grow one pooled packet each, up to 16 MiB.
void MeasureBurstOfLargePackets()
{
    constexpr int kPackets = 256;
    constexpr int32_t kJoinedBody = 1 << 20;
    std::printf("\npacket pool: a burst of %d answers of %d KiB, each joined from packets of %d bytes\n",
                kPackets, kJoinedBody / 1024, kPacketMaxBody);
    TPacketPool pool;
    std::vector<TSocketPacket*> held;
    for (int i = 0; i < kPackets; ++i) {
        TSocketPacket* joined = pool.GetPacket(0);
        while (joined->BodySize() < kJoinedBody)
            joined->SetSize(std::min(kJoinedBody, joined->BodySize() + kPacketMaxBody));
        held.push_back(joined);
    }
    PrintHeld("while they are held:", pool.Statistics());
    TSocketPacket::ReleaseAll(held.data(), held.size());
    PrintHeld("after they went back:", pool.Statistics());
    std::printf("  kept per packet: at most %lld bytes\n", static_cast<long long>(TPacketPool::kMaxKeptStorage));
}

} // namespace

void RunPoolBenchmarks()
{
    std::printf("\npacket pool: GetPacket(%d) + Release, best of %d runs of %d cycles\n", kBodySize, kRuns, kCycles);
    const int counts[] = {10, 10'000, 100'000};
    double figures[3];
    TPacketPool::TStatistics held[3];
    for (int i = 0; i < 3; ++i) {
        figures[i] = NanosecondsPerCycle(counts[i], held[i]);
        std::printf("  %7d outstanding: %8.1f ns per cycle\n", counts[i], figures[i]);
    }
    std::printf("  ratio 100000 / 10: %.2f (goal: at most 2)\n", figures[2] / figures[0]);
    std::printf("  what each pool held at the end:\n");
    for (int i = 0; i < 3; ++i) {
        char when[32];
        std::snprintf(when, sizeof when, "%d outstanding:", counts[i]);
        PrintHeld(when, held[i]);
    }
    MeasureBurstOfLargePackets();
}

} // namespace tradeshell::bench
