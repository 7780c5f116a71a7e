// The debug sink: where diagnostic traces go (the log's echo of every accepted entry, DebugTrace,
// packet dumps). Off by default at the cost of one relaxed load per call; on, to standard error,
// when the environment variable TRADESHELL_DEBUG is set; tests install a capturing sink.
#pragma once

#include <atomic>
#include <functional>
#include <string_view>

namespace tradeshell {

using TDebugSinkFunction = std::function<void(std::string_view line)>;

namespace detail {
// Read inline, since hot paths ask per packet.
constexpr int kSinkUnknown = 0, kSinkOff = 1, kSinkOn = 2; // unknown: the environment not read yet
extern constinit std::atomic<int> g_debugSinkState;
bool ReadDebugSinkState() noexcept;
} // namespace detail

// True when a sink is installed; callers check it before they build a trace text.
inline bool DebugSinkEnabled() noexcept
{
    const int state = detail::g_debugSinkState.load(std::memory_order_relaxed);
    return state == detail::kSinkUnknown ? detail::ReadDebugSinkState() : state == detail::kSinkOn;
}

// Hands one line to the sink (no line end needed). Any thread.
void DebugOutput(std::string_view line);

// Installs a sink (empty: off). Returns the previous one. Not for use while other threads trace.
TDebugSinkFunction SetDebugSink(TDebugSinkFunction sink);

} // namespace tradeshell
