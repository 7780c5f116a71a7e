// The packet pool: one GetPacket and one Release per cycle while a number of packets stay handed
// out. The cost of a cycle must not grow with the packets outstanding.
#include "Bench.h"

#include "net/PacketPool.h"
#include "net/SocketPacket.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace tradeshell::bench {

namespace {

constexpr int32_t kBodySize = 256;
constexpr int kCycles = 1'000'000;
constexpr int kRuns = 5; // the best run counts: the others met interruptions

double NanosecondsPerCycle(int outstanding)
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
    return best / kCycles;
}

} // namespace

void RunPoolBenchmarks()
{
    std::printf("\npacket pool: GetPacket(%d) + Release, best of %d runs of %d cycles\n", kBodySize, kRuns, kCycles);
    const int counts[] = {10, 10'000, 100'000};
    double figures[3];
    for (int i = 0; i < 3; ++i) {
        figures[i] = NanosecondsPerCycle(counts[i]);
        std::printf("  %7d outstanding: %8.1f ns per cycle\n", counts[i], figures[i]);
    }
    std::printf("  ratio 100000 / 10: %.2f (goal: at most 2)\n", figures[2] / figures[0]);
}

} // namespace tradeshell::bench
