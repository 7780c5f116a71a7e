#include "startup/DebugSink.h"
#include "startup/WayOut.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

using namespace tradeshell;

namespace {

void SinkToStandardError()
{
    SetDebugSink([](std::string_view line) { std::fprintf(stderr, "%.*s\n", int(line.size()), line.data()); });
}

void Say(const char* text) { std::fprintf(stderr, "%s\n", text); }

} // namespace

// The steps run newest first; one that throws does not keep the others from running; a removed one
// never runs; the debug line names the way out; the exit code is the one asked for.
TEST(WayOutDeathTest, RunsTheStepsNewestFirstAndLeavesWithTheCode)
{
    EXPECT_EXIT(
        {
            SinkToStandardError();
            AddCleanUpStep("first", [] { Say("step first"); });
            const int removed = AddCleanUpStep("removed", [] { Say("step removed"); });
            AddCleanUpStep("throws", [] { throw std::runtime_error("disk gone"); });
            AddCleanUpStep("last", [] { Say("step last"); });
            RemoveCleanUpStep(removed);
            LeaveProcess("lock screen: exit", 3);
        },
        ::testing::ExitedWithCode(3),
        "step last\nclean-up step failed: throws\nstep first\nleaving the process: lock screen: exit, exit code 3");
}

// A step that leaves again ends the process at once: no step runs twice and none after it.
TEST(WayOutDeathTest, AStepThatLeavesEndsAtOnce)
{
    EXPECT_EXIT(
        {
            SinkToStandardError();
            AddCleanUpStep("first", [] { Say("step first"); });
            AddCleanUpStep("again", [] { LeaveProcess("nested", 5); });
            LeaveProcess("outer", 0);
        },
        ::testing::ExitedWithCode(5), "^leaving the process: nested, exit code 5\n$");
}

// No destructor and no atexit handler runs on the way out.
TEST(WayOutDeathTest, RunsNoAtexitHandler)
{
    EXPECT_EXIT(
        {
            std::atexit([] { Say("atexit ran"); });
            LeaveProcess("plain", 0);
        },
        ::testing::ExitedWithCode(0), "^$");
}
