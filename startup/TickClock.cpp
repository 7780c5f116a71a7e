/*
 * Reads the monotonic clock, precisely or coarsely, as 32-bit milliseconds and adds one shared
 * offset to both readings.
 */
#include "TickClock.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace tradeshell {

namespace {
std::atomic<uint32_t> g_offset{0};
}

uint32_t GetTickCount() noexcept
{
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    // The cast keeps the low 32 bits, so 4294967301 ms becomes 5; adding the offset wraps in the
    // same way.
    return uint32_t(uint64_t(ms)) + g_offset.load(std::memory_order_relaxed);
}

uint32_t GetCoarseTickCount() noexcept
{
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) return GetTickCount();
    const uint64_t ms = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
    return uint32_t(ms) + g_offset.load(std::memory_order_relaxed);
}

void SetTickOffsetForTesting(uint32_t offset) noexcept { g_offset.store(offset); }

} // namespace tradeshell
