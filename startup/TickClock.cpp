#include "TickClock.h"

#include <atomic>
#include <chrono>

namespace tradeshell {

namespace {
std::atomic<uint32_t> g_offset{0};
}

uint32_t GetTickCount() noexcept
{
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    return uint32_t(uint64_t(ms)) + g_offset.load(std::memory_order_relaxed);
}

void SetTickOffsetForTesting(uint32_t offset) noexcept { g_offset.store(offset); }

} // namespace tradeshell
