/*
 * Keeps one process-wide sink behind a mutex and mirrors whether it is set in an atomic, so that
 * callers can skip tracing without locking. The first query or installation builds the state from
 * the environment.
 */
#include "DebugSink.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace tradeshell {

namespace detail {
// Constant-initialised, so a trace from another static constructor already finds kSinkUnknown here
// and takes the slow path.
constinit std::atomic<int> g_debugSinkState{kSinkUnknown};
} // namespace detail

namespace {

struct TSinkState {
    std::mutex mutex;
    TDebugSinkFunction sink;

    TSinkState()
    {
        if (std::getenv("TRADESHELL_DEBUG")) {
            sink = [](std::string_view line) {
                std::string text(line);
                text += '\n';
                std::fwrite(text.data(), 1, text.size(), stderr);
            };
        }
        detail::g_debugSinkState.store(sink ? detail::kSinkOn : detail::kSinkOff, std::memory_order_relaxed);
    }
};

TSinkState& State()
{
    static TSinkState state;
    return state;
}

} // namespace

bool detail::ReadDebugSinkState() noexcept
{
    // Called for its side effect: the first call runs the constructor, which replaces
    // kSinkUnknown.
    State();
    return g_debugSinkState.load(std::memory_order_relaxed) == detail::kSinkOn;
}

void DebugOutput(std::string_view line)
{
    if (!DebugSinkEnabled()) return;
    TSinkState& s = State();
    std::lock_guard lock(s.mutex);
    // Tested again under the mutex, as the sink may have been removed since the unlocked check.
    if (s.sink) s.sink(line);
}

TDebugSinkFunction SetDebugSink(TDebugSinkFunction sink)
{
    TSinkState& s = State();
    std::lock_guard lock(s.mutex);
    TDebugSinkFunction previous = std::move(s.sink);
    s.sink = std::move(sink);
    detail::g_debugSinkState.store(s.sink ? detail::kSinkOn : detail::kSinkOff, std::memory_order_relaxed);
    return previous;
}

} // namespace tradeshell
