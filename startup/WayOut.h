// The one way out of the process. Whatever ends the run at once (the lock screen's exit, a restart)
// leaves through LeaveProcess, so that the clean-up steps that parts of the shell registered (flush
// the log, remove the endpoints and files the process published) run every time, in one order.
// Any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tradeshell {

using TCleanUpStep = std::function<void()>;

// Registers a step that runs when the process leaves; steps run in reverse order of registration
// (what was published last goes first). Returns an id for RemoveCleanUpStep.
int AddCleanUpStep(std::string name, TCleanUpStep step);
// Removes a step that is no longer needed; an unknown id is ignored.
void RemoveCleanUpStep(int id);

// Runs every registered step (a step that throws is skipped, the others still run), writes
// "leaving the process: <path>, exit code <exitCode>" to the debug sink and ends the process with
// _exit: no destructors, no atexit handlers. path names the way out ("lock screen: exit").
// A step that itself calls LeaveProcess ends the process at once, without the remaining steps.
[[noreturn]] void LeaveProcess(std::string_view path, int exitCode);

} // namespace tradeshell
