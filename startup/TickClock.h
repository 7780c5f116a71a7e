// The 32-bit millisecond tick of the platform, from the steady clock. Intervals are unsigned
// differences of two ticks, so they stay right across the 2^32 wrap. Tests move the tick with an
// offset to cross the wrap.
#pragma once

#include <cstdint>

namespace tradeshell {

uint32_t GetTickCount() noexcept;

// The same tick read from the coarse clock (a few milliseconds of resolution, a fraction of the
// cost), for statistics such as a packet's last access.
uint32_t GetCoarseTickCount() noexcept;

// Milliseconds from `since` to `now` in unsigned 32-bit arithmetic.
inline uint32_t TicksBetween(uint32_t since, uint32_t now) noexcept { return now - since; }

// Adds a fixed offset to every later tick (tests only).
void SetTickOffsetForTesting(uint32_t offset) noexcept;

} // namespace tradeshell
