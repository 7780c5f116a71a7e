#include "DebugSink.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace tradeshell {

namespace {

struct TSinkState {
    std::mutex mutex;
    TDebugSinkFunction sink;
    std::atomic<bool> enabled{false};

    TSinkState()
    {
        if (std::getenv("TRADESHELL_DEBUG")) {
            sink = [](std::string_view line) {
                std::string text(line);
                text += '\n';
                std::fwrite(text.data(), 1, text.size(), stderr);
            };
            enabled = true;
        }
    }
};

TSinkState& State()
{
    static TSinkState state;
    return state;
}

} // namespace

bool DebugSinkEnabled() noexcept { return State().enabled.load(std::memory_order_relaxed); }

void DebugOutput(std::string_view line)
{
    TSinkState& s = State();
    if (!s.enabled.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(s.mutex);
    if (s.sink) s.sink(line);
}

TDebugSinkFunction SetDebugSink(TDebugSinkFunction sink)
{
    TSinkState& s = State();
    std::lock_guard lock(s.mutex);
    TDebugSinkFunction previous = std::move(s.sink);
    s.sink = std::move(sink);
    s.enabled = static_cast<bool>(s.sink);
    return previous;
}

} // namespace tradeshell
