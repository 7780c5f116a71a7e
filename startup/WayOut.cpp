/*
 * Keeps a process-wide list of named clean-up steps under a mutex and, on leaving, runs a copy of
 * it backwards before _exit.
 */
#include "WayOut.h"

#include "DebugSink.h"

#include <atomic>
#include <mutex>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tradeshell {

namespace {

struct TRegisteredStep {
    int id;
    std::string name;
    TCleanUpStep step;
};

struct TSteps {
    std::mutex lock;
    std::vector<TRegisteredStep> steps;
    int nextId = 1;
};

TSteps& Steps()
{
    // Built on first use, so a step can be registered even while other static objects are still
    // being constructed.
    static TSteps steps;
    return steps;
}

std::atomic<bool> g_leaving{false};

} // namespace

int AddCleanUpStep(std::string name, TCleanUpStep step)
{
    TSteps& steps = Steps();
    std::lock_guard<std::mutex> guard(steps.lock);
    const int id = steps.nextId++;
    steps.steps.push_back({id, std::move(name), std::move(step)});
    return id;
}

void RemoveCleanUpStep(int id)
{
    TSteps& steps = Steps();
    std::lock_guard<std::mutex> guard(steps.lock);
    std::erase_if(steps.steps, [id](const TRegisteredStep& step) { return step.id == id; });
}

void LeaveProcess(std::string_view path, int exitCode)
{
    // Only the first call gets past the exchange; a call made from inside a step goes straight to
    // _exit instead of starting the list again.
    if (!g_leaving.exchange(true)) {
        std::vector<TRegisteredStep> steps;
        {
            TSteps& all = Steps();
            std::lock_guard<std::mutex> guard(all.lock);
            // Copied so that the steps run without the lock. A step that adds or removes a step
            // would otherwise block on the mutex its own thread holds.
            steps = all.steps;
        }
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
            try {
                if (step->step) step->step();
            } catch (...) {
                if (DebugSinkEnabled()) DebugOutput("clean-up step failed: " + step->name);
            }
        }
    }
    if (DebugSinkEnabled())
        DebugOutput("leaving the process: " + std::string(path) + ", exit code " + std::to_string(exitCode));
    _exit(exitCode);
}

} // namespace tradeshell
