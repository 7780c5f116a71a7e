// The debug sink: where diagnostic traces go (the log's echo of every accepted entry, DebugTrace,
// packet dumps). Off by default at the cost of one relaxed load per call; on, to standard error,
// when the environment variable TRADESHELL_DEBUG is set; tests install a capturing sink.
#pragma once

#include <functional>
#include <string_view>

namespace tradeshell {

using TDebugSinkFunction = std::function<void(std::string_view line)>;

// True when a sink is installed; callers check it before they build a trace text.
bool DebugSinkEnabled() noexcept;

// Hands one line to the sink (no line end needed). Any thread.
void DebugOutput(std::string_view line);

// Installs a sink (empty: off). Returns the previous one. Not for use while other threads trace.
TDebugSinkFunction SetDebugSink(TDebugSinkFunction sink);

} // namespace tradeshell
